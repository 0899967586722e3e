#include "engine/storage/volumes/VolumeOnFile.h"

#include <algorithm>
#include <exception>
#include <memory>

#include "base/errors/ErrorCodes.h"
#include "base/errors/xException.h"
#include "base/io/File_Posix.h"
#include "base/io/File_RAM.h"
#include "base/io/I_Location.h"
#include "base/io/I_Stream.h"
#include "base/text/NumberText.h"
#include "base/text/String.h"
#include "engine/diagnostics/DiagnoseReporter.h"
#include "engine/diagnostics/WarningLog.h"
#include "engine/storage/pages/Cache.h"
#include "engine/storage/volumes/FileRecord.h"
#include "engine/storage/files/File_Embedded_OnFile.h"
#include "engine/storage/volumes/FilesTableEmb.h"
#include "engine/storage/journal/JournaledFile.h"
#include "engine/storage/volumes/SegmentMap_RBTree.h"
#include "engine/storage/volumes/VolumeOnFileHeader.h"

namespace qmx
{

namespace
{

constexpr uint32_t kErrOsFile = 0x59000;           // ERR_OS_FILE
constexpr uint32_t kErrFileOpen = 0x59504;         // ERR_OS_FILE_OPEN
constexpr uint32_t kErrFileNotOpen = 0x59505;      // ERR_OS_FILE_NOT_OPEN
constexpr uint32_t kErrNotADatabase = 0x59509;     // ERR_OS_FILE_NOT_ZELKOVA_DATABASE
constexpr uint32_t kErrDiskSpace = 0x53501;        // ERR_INSUFFICIENT_DISKSPACE
constexpr uint32_t kErrInternal = 0x99000;         // ERR_INTERNAL_ERROR
constexpr uint32_t kErrInvalidParameter = 0x99513; // ERR_INTERNAL_INVALID_PARAMETER
constexpr uint32_t kInitialFileListCapacity = 100;
// Segments are copied and zero-filled in pieces of at most this many bytes.
constexpr uint32_t kCopyPiece = 0x10000;
// The map needs two nodes per segment at least to grow (the moved segment and the
// map's new one), and nodes are 8 bytes.
constexpr uint32_t kMinSegmentSize = 16;

bool IsUsableSegmentSize(uint32_t size)
{
    return size >= kMinSegmentSize && size % 8 == 0;
}

} // namespace

VolumeOnFile::VolumeOnFile(uint16_t kind, const smart_ptr<I_File>& file, Cache* cache)
    : mKind(kind), mFile(file), mCache(cache), mFiles(kInitialFileListCapacity, false),
      mHeader(new VolumeOnFileHeader(file.get()))
{
    mFilesTable = new FilesTableEmb(this);
}

void VolumeOnFile::AttachMapAndFilesTable()
{
    if (mMap)
        return;
    mMap = new SegmentMap_RBTree(this);
    mFilesTable->AttachToCache();
}

VolumeOnFile::~VolumeOnFile()
{
    // Collaborators hand out counted references to the volume while it closes;
    // this count keeps them from deleting it a second time.
    ++mRefCount;
    if (mFile->get_IsOpen())
    {
        try
        {
            Close();
        }
        catch (...)
        {
            // A destructor cannot report it; what was written stays.
        }
    }
    // Detached files never write through the volume again, the files table
    // included, whose pages a failed Close may have left dirty.
    while (mFiles.get_Count() != 0)
        mFiles.get_ItemAt(mFiles.get_Count())->OnDestroyVolume();
    mMap = nullptr;
    mFilesTable->DetachFromCache();
    mFilesTable = nullptr;
    mHeader = nullptr;
    mFile = nullptr;
}

const INTERFACE_ITEM* VolumeOnFile::GetInterfaceTable() const
{
    static const INTERFACE_ITEM table[] = {{IID_I_Volume, OffsetOf<I_Volume>(this)}, {0, 0}};
    return table;
}

bool VolumeOnFile::get_Exists() const
{
    return mFile->get_Exists();
}

bool VolumeOnFile::get_IsOpen() const
{
    return mFile->get_IsOpen();
}

bool VolumeOnFile::get_IsReadOnly() const
{
    return mFile->get_IsReadOnly();
}

uint64_t VolumeOnFile::get_Size() const
{
    return mFile->get_Length();
}

void VolumeOnFile::Create()
{
    const uint32_t size = mHeader->get_SegmentSize();
    if (!IsUsableSegmentSize(size))
        throw xInternalError(kErrInvalidParameter);
    AttachMapAndFilesTable();
    mFile->Create();
    mHeader->OnCreate(size, mHeader->get_BigEndian());
    mFile->put_Length(kFirstSegmentOffset + 2 * uint64_t(size), true);
    mHeader->Write();
    mMap->OnVolumeCreate();
    mFilesTable->DoCreate();
}

void VolumeOnFile::Open()
{
    if (mFile->get_IsOpen())
        ThrowWithPath(kErrFileOpen);
    AttachMapAndFilesTable();
    mFile->Open();
    try
    {
        // Every volume the engine writes holds its header: an empty file at a
        // database's name is one of its files cut short, not a file of another kind.
        if (mFile->get_Length() == 0)
            ThrowDamaged("the file is empty");
        mFile->KeepHead(HeadToKeep());
        mHeader->Read();
        if (!IsUsableSegmentSize(mHeader->get_SegmentSize()))
            ThrowWithPath(kErrNotADatabase);
        CheckShape();
        if (!mHeader->get_IsOpenFlag())
            MarkOpenAtFirstChange();
        mMap->OnVolumeOpen();
        mFilesTable->DoOpen();
    }
    catch (...)
    {
        mFile->Close();
        throw;
    }
}

uint32_t VolumeOnFile::HeadToKeep() const
{
    // A volume in memory reads nothing from a disk.
    if (!mCache)
        return 0;
    // The schema is read next from a dozen small embedded files, which lie all over
    // a small description volume: one read of the whole file costs less than a
    // read of each of their pages, though the page cache copies each page it
    // takes from the head and a few pages go unread.
    const uint64_t length = mFile->get_Length();
    if (mKind == kDescriptionVolumeKind && length <= File::kMaxKeptHead)
        return static_cast<uint32_t>(length);
    // The header is read next, and the map's first page as soon as an embedded file
    // reaches past its first segment. The page after it is read by nearly every
    // open too: the files table's first page where segments are a page long, else
    // the map's second page, which holds the nodes of segments 513 to 1024: the
    // upper nodes of a large file's tree in a volume of more than 512 segments,
    // which its first search walks through. Further pages come one read each into
    // the page cache, which holds them from then on.
    return static_cast<uint32_t>(std::min<uint64_t>(length, kFirstSegmentOffset + 2 * Cache::kPageSize));
}

void VolumeOnFile::CheckShape() const
{
    const uint64_t length = mFile->get_Length();
    const uint32_t size = mHeader->get_SegmentSize();
    if (length < kFirstSegmentOffset || (length - kFirstSegmentOffset) % size != 0)
    {
        String what("the file ends inside a segment: ");
        what.addULLong(length);
        what += " bytes, in segments of ";
        what.addUInt(size);
        what += " after a header of 4096";
        ThrowDamaged(what);
    }
    const uint64_t segments = (length - kFirstSegmentOffset) / size;
    const uint32_t mapSize = mHeader->get_MapSize();
    const uint32_t first = mHeader->get_BeginOfFilesTable();
    if (mapSize == 0 || mapSize >= segments || first <= mapSize || first > segments)
    {
        String what("the header places the segment map (");
        what.addUInt(mapSize);
        what += " segments) or the files table (segment ";
        what.addUInt(first);
        what += ") outside the file's ";
        what.addULLong(segments);
        what += " segments";
        ThrowDamaged(what);
    }
}

void VolumeOnFile::MarkOpenAtFirstChange()
{
    const auto markOpen = [this]
    {
        mHeader->put_IsOpenFlag(true);
        mHeader->WriteOpenFlag();
    };
    // A journaled file flags the volume open with the session's first change, so
    // that a session that changes nothing leaves the file as it found it.
    if (JournaledFile* journaled = dynamic_cast<JournaledFile*>(mFile.get()))
        journaled->AtFirstChange(markOpen);
    else
        markOpen();
}

void VolumeOnFile::Close()
{
    // A change during the Close must not flag open a volume that is closing.
    if (JournaledFile* journaled = dynamic_cast<JournaledFile*>(mFile.get()))
        journaled->DropFirstChangeStep();
    for (uint32_t i = 2; i <= mFiles.get_Count(); ++i)
        mFiles.get_ItemAt(i)->OnCloseVolume();
    // The table's records reach the cache and the map before the map closes, so
    // that no map page is dirtied once its pages have been written.
    if (mFile->get_IsOpen())
        mFilesTable->Flush();
    if (mMap)
        mMap->OnVolumeClose();
    if (!mFile->get_IsOpen())
        ThrowWithPath(kErrFileNotOpen);
    mHeader->put_IsOpenFlag(false);
    mHeader->Write();
    mFilesTable->Close();
    mFile->Close();
}

void VolumeOnFile::Flush()
{
    if (!mFile->get_IsOpen())
        return;
    mFilesTable->Flush();
    mMap->OnVolumeFlush();
    mHeader->Write();
}

void VolumeOnFile::ThrowOut()
{
    if (!mFile->get_IsOpen())
        mFile->ThrowOut();
}

smart_ptr<I_Location> VolumeOnFile::get_Location() const
{
    return mFile->get_Location();
}

void VolumeOnFile::put_Location(const smart_ptr<I_Location>& location)
{
    mFile->put_Location(location);
}

uint32_t VolumeOnFile::get_SegmentSize() const
{
    return mHeader->get_SegmentSize();
}

void VolumeOnFile::put_SegmentSize(uint32_t size)
{
    mHeader->put_SegmentSize(size);
}

void VolumeOnFile::put_BigEndian(bool bigEndian)
{
    mHeader->put_BigEndian(bigEndian);
}

bool VolumeOnFile::get_NeedSwap() const
{
    return mHeader->get_NeedSwap();
}

uint32_t VolumeOnFile::get_SegmentCount() const
{
    const uint64_t length = mFile->get_Length();
    const uint32_t size = mHeader->get_SegmentSize();
    if (length <= kFirstSegmentOffset || size == 0)
        return 0;
    return static_cast<uint32_t>(std::min<uint64_t>((length - kFirstSegmentOffset) / size, UINT32_MAX));
}

smart_ptr<I_SegmentMap> VolumeOnFile::get_SegmentMap() const
{
    return smart_ptr<I_SegmentMap>(mMap.get());
}

smart_ptr<I_VolumeHeader> VolumeOnFile::get_Header() const
{
    return smart_ptr<I_VolumeHeader>(mHeader.get());
}

smart_ptr<I_File_Embedded> VolumeOnFile::get_File(uint32_t index) const
{
    if (index == 0 || index > mFiles.get_Count())
        return nullptr;
    return smart_ptr<I_File_Embedded>(mFiles.get_ItemAt(index));
}

void VolumeOnFile::Compact()
{
    if (!mFile->get_IsOpen())
        return;
    AsChange(
        [&]
        {
            for (uint32_t s = mHeader->get_MapSize() + 1;; ++s)
            {
                s = mMap->FindIndexOfSegmentWithValue(0, s);
                if (s == 0)
                    break;
                const uint32_t last = get_SegmentCount();
                if (s > last)
                    break;
                MoveSegment(last, s, kZeroNever, 0);
                Truncate(kZeroNever);
            }
            mFile->Flush();
        });
}

bool VolumeOnFile::Diagnose(String* report, uint32_t* first, uint32_t* second)
{
    if (!mFile->get_IsOpen())
        return false;
    if (report)
        report->clear();
    if (first)
        *first = 0;
    if (second)
        *second = 0;
    return true;
}

bool VolumeOnFile::Diagnose(const smart_ptr<I_OStream>& stream, EVerboseLevel level)
{
    String title("VolumeOnFile: ");
    title += get_PathText();
    DiagnoseReporter reporter(stream, level, kObjectLevel_Storage, title);
    bool ok = true;
    // Without a map the volume was never opened: no file has a segment to check.
    for (uint32_t i = 1; mMap && i <= mFiles.get_Count(); ++i)
    {
        if (!mMap->Diagnose(mFiles.get_ItemAt(i), stream, level))
        {
            ok = false;
            if (!stream)
                break;
        }
    }
    reporter.put_Result(ok);
    return ok;
}

smart_ptr<I_File> VolumeOnFile::MakeEmbeddedFile(uint64_t numericName)
{
    return smart_ptr<I_File>(
        static_cast<I_File*>(new File_Embedded_OnFile(this, numericName, File_Embedded_OnFile::kNoRecord, mCache)));
}

void VolumeOnFile::CreateFile(I_File_Embedded* file)
{
    // A volume that was never made (a database's Create failed before it) has no map
    // yet, and a closed one no file to grow: refused before anything changes.
    if (!mFile->get_IsOpen())
        ThrowWithPath(kErrFileNotOpen);
    AsChange(
        [&]
        {
            const uint32_t segment = AllocateSegment(kZeroAlways);
            const uint32_t index = mFilesTable->GetFreeFileRef();
            file->put_FileRef(index);
            mHeader->put_FilesInTable(mHeader->get_FilesInTable() + 1);
            FileRecord* record = file->get_FileRecord();
            *record = FileRecord{};
            record->put_Name(file->get_NumericName());
            record->segmentCount = 1;
            mHeader->Write();
            mMap->AllocateSegment(file, segment);
            mFilesTable->WriteFileRecord(*record, index, true);
        });
}

void VolumeOnFile::ThrowOutFile(I_File_Embedded* file, EZeroInfo zeroing)
{
    AsChange([&] { DoThrowOutFile(file, file->get_FileRef(), zeroing); });
}

void VolumeOnFile::DoThrowOutFile(I_File_Embedded* file, uint32_t recordIndex, EZeroInfo zeroing)
{
    if (recordIndex == File_Embedded_OnFile::kNoRecord)
        return;
    if (mHeader->get_FilesInTable() != 0)
        mHeader->put_FilesInTable(mHeader->get_FilesInTable() - 1);
    mHeader->Write();
    mFilesTable->DeleteFile(recordIndex);
    DeallocateSegments(file, file->get_FileRecord()->segmentCount, zeroing);
    file->get_FileRecord()->length = 0;
}

void VolumeOnFile::SetFileLength(I_File_Embedded* file, uint64_t length, EZeroInfo zeroingForAllocation,
                                 EZeroInfo zeroingForRelease)
{
    if (FileOf(file)->get_Length() == length)
        return;
    AsChange([&] { ChangeFileLength(file, length, zeroingForAllocation, zeroingForRelease); });
}

void VolumeOnFile::ChangeFileLength(I_File_Embedded* file, uint64_t length, EZeroInfo zeroingForAllocation,
                                    EZeroInfo zeroingForRelease)
{
    const uint32_t size = mHeader->get_SegmentSize();
    const uint64_t needed = length == 0 ? 1 : (length - 1) / size + 1;
    if (needed >= kSegmentLimit)
        RefuseAtSegmentLimit();
    FileRecord* record = file->get_FileRecord();
    const uint32_t count = record->segmentCount;
    if (needed < count)
        DeallocateSegments(file, count - static_cast<uint32_t>(needed), zeroingForRelease);
    else if (needed > count)
        AllocateSegments(file, static_cast<uint32_t>(needed) - count, zeroingForAllocation);
    // The bytes cut off in the segment that stays are zeroed, so that a later growth
    // reads zeros there whatever was cached: a kept segment never shows them again.
    const uint64_t keptEnd = std::min(record->length, needed * size);
    if (length < keptEnd)
    {
        const std::unique_ptr<char[]> zeros(new char[kCopyPiece]());
        for (uint64_t at = length; at < keptEnd; at += kCopyPiece)
            ForEachPiece(file, at, static_cast<uint32_t>(std::min<uint64_t>(kCopyPiece, keptEnd - at)),
                         [&](uint64_t to, uint32_t, uint32_t piece) { WriteAll(zeros.get(), to, piece); });
    }
    record->length = length;
    record->segmentCount = static_cast<uint32_t>(needed);
    mFilesTable->WriteFileRecord(*record, file->get_FileRef(), false);
}

uint32_t VolumeOnFile::ReadFile(I_File_Embedded* file, char* buffer, uint64_t position, uint32_t count)
{
    CheckOpen(file);
    ForEachPiece(file, position, count,
                 [&](uint64_t at, uint32_t done, uint32_t piece)
                 {
                     // A volume file that ends inside a segment is damaged; the caller
                     // must not take what the buffer held for the file's bytes.
                     if (mFile->Read(buffer + done, at, piece) != piece)
                     {
                         String what("embedded file ");
                         what += String().setLLongAsHex(int64_t(file->get_NumericName()));
                         what += " has segments past the end of the file";
                         ThrowDamaged(what);
                     }
                 });
    return count;
}

template <class Visit>
uint32_t VolumeOnFile::ForEachPiece(I_File_Embedded* file, uint64_t position, uint32_t count, Visit visit)
{
    const uint32_t size = mHeader->get_SegmentSize();
    uint64_t fileSegment = position / size + 1;
    uint32_t offset = static_cast<uint32_t>(position % size);
    uint32_t segment = 0;
    for (uint32_t done = 0; done < count;)
    {
        const uint32_t piece = std::min(count - done, size - offset);
        segment = fileSegment < kSegmentLimit ? mMap->Search(file, uint32_t(fileSegment)) : 0;
        CheckSegment(segment);
        visit(SegmentPosition(segment) + offset, done, piece);
        done += piece;
        offset += piece;
        if (offset == size)
        {
            ++fileSegment;
            offset = 0;
        }
    }
    return segment;
}

uint32_t VolumeOnFile::WriteFile(I_File_Embedded* file, const char* buffer, uint64_t position, uint32_t count)
{
    CheckOpen(file);
    AsChange([&] { WriteOpenFile(file, buffer, position, count); });
    return count;
}

void VolumeOnFile::WriteOpenFile(I_File_Embedded* file, const char* buffer, uint64_t position, uint32_t count)
{
    const uint32_t size = mHeader->get_SegmentSize();
    FileRecord* record = file->get_FileRecord();
    const uint64_t end = position + count;
    uint64_t growth = 0;
    bool allocated = false;
    if (end > record->length)
    {
        growth = end - record->length;
        const uint64_t needed = (end - 1) / size + 1;
        if (needed >= kSegmentLimit)
            RefuseAtSegmentLimit();
        if (needed > record->segmentCount)
        {
            AllocateSegments(file, static_cast<uint32_t>(needed) - record->segmentCount, kZeroNever);
            allocated = true;
        }
    }

    const uint32_t last = ForEachPiece(file, position, count, [&](uint64_t at, uint32_t done, uint32_t piece)
                                       { WriteAll(buffer + done, at, piece); });
    const uint32_t endOffset = static_cast<uint32_t>((end - 1) % size) + 1;
    if (allocated && last != 0 && endOffset < size)
        WriteZeros(SegmentPosition(last) + endOffset, size - endOffset);

    if (growth != 0)
    {
        record->length += growth;
        mFilesTable->WriteFileRecord(*record, file->get_FileRef(), true);
    }
    else if (file != static_cast<I_File_Embedded*>(mFilesTable.get()))
    {
        mFilesTable->WriteFileRecord(*record, file->get_FileRef(), true);
    }
}

void VolumeOnFile::ForEachEmbeddedFile(EmbeddedFileFunction function)
{
    const uint32_t count = static_cast<uint32_t>(mFilesTable->get_FileRecord()->length / FileRecord::kSize);
    const smart_ptr<I_Volume> self(this);
    for (uint32_t i = 1; i < count; ++i)
    {
        FileRecord record{};
        mFilesTable->GetFileRecord(i, record);
        if (record.get_IsFree())
            continue;
        const smart_ptr<I_File> file(static_cast<I_File*>(new File_Embedded_OnFile(this, record.get_Name(), i)));
        file->Open();
        function(self, file);
    }
}

void VolumeOnFile::DumpEmbeddedFiles(const smart_ptr<I_OStream>& stream)
{
    String text(get_PathText());
    text += "\n\n";
    stream->put(text.c_str(), text.length());
    const uint32_t count = static_cast<uint32_t>(mFilesTable->get_FileRecord()->length / FileRecord::kSize);
    for (uint32_t i = 0; i < count; ++i)
    {
        FileRecord record{};
        mFilesTable->GetFileRecord(i, record);
        if (record.get_IsFree())
            continue;
        String line(FilesTableEmb::EmbTypeToString(static_cast<int16_t>(record.kind)));
        line.addUInt(record.number);
        line += "\t";
        line.addUInt(record.qualifier);
        line += "\n";
        stream->put(line.c_str(), line.length());
    }
}

uint32_t VolumeOnFile::AllocateSegment(EZeroInfo zeroing)
{
    uint32_t segment = mMap->FindFreeSegment();
    // A search that started after the last segment handed out ends at the end of
    // the map; only one from the beginning tells that the map is full.
    if (segment == 0)
        segment = mMap->FindFreeSegment();
    if (segment == 0)
    {
        // The map's growth makes segment capacity + 1 the volume's last.
        const uint64_t capacity = uint64_t(mHeader->get_MapSize()) * mMap->get_HandlesPerSegment();
        if (capacity + 1 >= kSegmentLimit)
            RefuseAtSegmentLimit();
        CheckFreeSegment(capacity + 1);
        IncreaseMapSize();
        segment = mMap->FindFreeSegment();
    }
    if (segment == 0)
        throw xInternalError(kErrInternal);
    CheckFreeSegment(segment);
    if (segment >= kSegmentLimit)
        RefuseAtSegmentLimit();

    // A free segment inside the file still holds the bytes of the file that had it;
    // zeroing clears them as well, so that a file grown by its length never shows
    // another file's bytes.
    const uint32_t size = mHeader->get_SegmentSize();
    const uint64_t end = SegmentPosition(segment) + size;
    if (WantsZero(zeroing, mZeroAllocated))
        WriteZeros(SegmentPosition(segment), size);
    else if (end > mFile->get_Length())
        mFile->put_Length(end, true);
    return segment;
}

void VolumeOnFile::AllocateSegments(I_File_Embedded* file, uint32_t count, EZeroInfo zeroing)
{
    FileRecord* record = file->get_FileRecord();
    for (uint32_t i = 0; i < count; ++i)
    {
        const uint32_t segment = AllocateSegment(zeroing);
        mMap->AllocateSegment(file, segment);
        ++record->segmentCount;
    }
}

void VolumeOnFile::DeallocateSegments(I_File_Embedded* file, uint32_t count, EZeroInfo zeroing)
{
    FileRecord* record = file->get_FileRecord();
    try
    {
        if (count != 0)
            mMap->DeallocateSegments(file, count);
    }
    catch (const xException& error)
    {
        // Throwing out a damaged file must still work, so that it can be rebuilt;
        // the damage is reported, not raised.
        String text("Embedded file ");
        text.addULLong(file->get_NumericName());
        text += ": ";
        text += error.get_ErrorString();
        LogWarning("DeallocateSegments", text.c_str(), true);
        file->SetLastUsedSegment(0, 0);
    }
    record->segmentCount -= std::min(count, record->segmentCount);
    Truncate(zeroing);
}

void VolumeOnFile::IncreaseMapSize()
{
    const uint32_t size = mHeader->get_SegmentSize();
    const uint32_t mapSize = mHeader->get_MapSize();
    const uint64_t capacity = uint64_t(mapSize) * mMap->get_HandlesPerSegment();
    mFile->put_Length(kFirstSegmentOffset + (capacity + 1) * size, true);
    const uint32_t last = get_SegmentCount();
    mHeader->put_MapSize(mapSize + 1);
    MoveSegment(mapSize + 1, last, kZeroAlways, mapSize + 1);
    mHeader->put_BeginOfFilesTable(mMap->Search(mFilesTable.get(), 1));
    mHeader->Write();
    if (gWarningsMode != 0)
    {
        String text("SegmentMap size = ");
        text.addUInt(mapSize + 1);
        LogWarning("IncreaseMapSize", text.c_str(), false);
    }
}

void VolumeOnFile::MoveSegment(uint32_t from, uint32_t to, EZeroInfo zeroing, uint32_t value)
{
    CheckSegment(from);
    CheckSegment(to);
    const uint32_t size = mHeader->get_SegmentSize();
    const uint32_t pieceSize = std::min(size, kCopyPiece);
    const std::unique_ptr<char[]> buffer(new char[pieceSize]);
    for (uint32_t done = 0; done < size; done += pieceSize)
    {
        const uint32_t piece = std::min(pieceSize, size - done);
        const uint32_t got = mFile->Read(buffer.get(), SegmentPosition(from) + done, piece);
        // The volume file may end inside a damaged last segment: zeros stand in.
        std::fill(buffer.get() + got, buffer.get() + piece, '\0');
        WriteAll(buffer.get(), SegmentPosition(to) + done, piece);
    }
    if (WantsZero(zeroing, mZeroDeleted))
        WriteZeros(SegmentPosition(from), size);
    mMap->MoveSegment(from, to, value, false);
    UpdateEmbeddedFiles(from, to);
    mFilesTable->MoveSegment(from, to);
    mFile->Flush();
}

void VolumeOnFile::Truncate(EZeroInfo)
{
    const uint64_t free = mMap->TruncateSegments();
    if (free != 0)
        mFile->put_Length(mFile->get_Length() - free * mHeader->get_SegmentSize(), true);
}

void VolumeOnFile::UpdateEmbeddedFiles(uint32_t from, uint32_t to)
{
    for (uint32_t i = 1; i <= mFiles.get_Count(); ++i)
    {
        I_File_Embedded* file = mFiles.get_ItemAt(i);
        bool changed = false;
        uint32_t fileSegment = 0;
        uint32_t volumeSegment = 0;
        file->GetLastUsedSegment(fileSegment, volumeSegment);
        if (volumeSegment == from)
        {
            file->SetLastUsedSegment(fileSegment, to);
            changed = true;
        }
        FileRecord* record = file->get_FileRecord();
        if (record->headNode == from)
        {
            record->headNode = to;
            changed = true;
        }
        if (changed)
            return;
    }
}

void VolumeOnFile::RemoveEmbeddedFile(I_File_Embedded* file)
{
    const uint32_t index = mFiles.FindIndex(file);
    if (index != 0)
        mFiles.RemoveItemAt(index);
}

uint64_t VolumeOnFile::SegmentPosition(uint32_t segment) const
{
    return kFirstSegmentOffset + uint64_t(segment - 1) * mHeader->get_SegmentSize();
}

void VolumeOnFile::CheckFileRecord(const FileRecord& record) const
{
    // Every embedded file a database opens passes here: the text of the error is
    // made only for a record that fails.
    const auto what = [&record](const char* wrong)
    {
        String text("the files table gives embedded file ");
        text += String().setLLongAsHex(int64_t(record.get_Name()));
        text += wrong;
        return text;
    };
    if (record.segmentCount > get_SegmentCount() ||
        record.length > uint64_t(record.segmentCount) * mHeader->get_SegmentSize())
        ThrowDamaged(what(" more bytes or segments than the file holds"));
    // Only a file without segments (a free record) has no head node.
    if (record.headNode == 0 ? record.segmentCount != 0 : !IsFileSegment(record.headNode))
        ThrowOutsideFileSegments(what(" the head segment"), record.headNode);
}

bool VolumeOnFile::IsFileSegment(uint32_t segment) const
{
    return segment > mHeader->get_MapSize() && segment <= get_SegmentCount();
}

void VolumeOnFile::ThrowOutsideFileSegments(String what, uint32_t segment) const
{
    what += " ";
    what.addUInt(segment);
    what += ", outside segments ";
    what.addUInt(mHeader->get_MapSize() + 1);
    what += " to ";
    what.addUInt(get_SegmentCount());
    what += ", which hold the embedded files";
    ThrowDamaged(what);
}

void VolumeOnFile::CheckFreeSegment(uint64_t segment) const
{
    // Every node past the end of a sound volume's file is free, and a search for a
    // free node stops at the first: it is at most one past the end.
    if (segment <= uint64_t(get_SegmentCount()) + 1)
        return;
    String what("the segment map has nodes in use past the end of the file: its first free node is ");
    what.addULLong(segment);
    what += ", after segment ";
    what.addUInt(get_SegmentCount());
    ThrowDamaged(what);
}

void VolumeOnFile::RefuseAtSegmentLimit() const
{
    String what("its segment limit is reached: a volume holds at most ");
    what.addUInt(kSegmentLimit - 1);
    what += " segments, here of ";
    what.addUInt(mHeader->get_SegmentSize());
    what += " bytes";
    throw xInsufficientError(kErrDiskSpace, get_PathText().c_str(), what.c_str());
}

template <class Change> void VolumeOnFile::AsChange(const Change& change)
{
    try
    {
        change();
    }
    catch (const xException&)
    {
        if (JournaledFile* journaled = dynamic_cast<JournaledFile*>(mFile.get()))
            journaled->OnChangeFailed(std::current_exception());
        throw;
    }
}

void VolumeOnFile::ThrowDamaged(const String& what) const
{
    throw xOSFileError(ERR_OS_FILE_DAMAGED, get_PathText().c_str(), what.c_str());
}

String VolumeOnFile::get_PathText() const
{
    const smart_ptr<I_Location> location = mFile->get_Location();
    const String* path = location ? location->get_Path() : nullptr;
    return path ? *path : String();
}

void VolumeOnFile::ThrowWithPath(uint32_t code) const
{
    const String path = get_PathText();
    if (path.isEmpty())
        throw xOSFileError(code);
    throw xOSFileError(code, path.c_str());
}

bool VolumeOnFile::WantsZero(EZeroInfo zeroing, bool flag) const
{
    return zeroing == kZeroAlways || (zeroing == kZeroByFlag && flag);
}

void VolumeOnFile::WriteZeros(uint64_t position, uint64_t count)
{
    const uint32_t pieceSize = static_cast<uint32_t>(std::min<uint64_t>(count, kCopyPiece));
    const std::unique_ptr<char[]> zeros(new char[pieceSize]());
    for (uint64_t done = 0; done < count; done += pieceSize)
        WriteAll(zeros.get(), position + done, static_cast<uint32_t>(std::min<uint64_t>(pieceSize, count - done)));
}

void VolumeOnFile::WriteAll(const char* buffer, uint64_t position, uint32_t count)
{
    if (mFile->Write(buffer, position, count) != count)
        ThrowWithPath(kErrOsFile);
}

void VolumeOnFile::CheckSegment(uint32_t segment)
{
    if (segment == 0)
        throw xInternalError(kErrInternal);
}

I_File* VolumeOnFile::FileOf(I_File_Embedded* file)
{
    return static_cast<I_File*>(file->QueryInterface(IID_I_File));
}

void VolumeOnFile::CheckOpen(I_File_Embedded* file) const
{
    I_File* asFile = FileOf(file);
    if (!asFile || !asFile->get_IsOpen())
        ThrowWithPath(kErrFileNotOpen);
}

I_Volume* Create_VolumeOnFile(uint16_t kind, RollbackJournal* journal)
{
    File_Posix* file = journal ? new JournaledFile(journal, kind) : new File_Posix;
    return new VolumeOnFile(kind, smart_ptr<I_File>(file), gCache);
}

I_Volume* Create_VolumeOnRAM(uint16_t kind)
{
    // Counted as a File_RAM and handed over without a second count: GCC 12 at -O2
    // turns AddRef through I_File of an object it knows to be a File_RAM into a call
    // of a pure function.
    smart_ptr<File_RAM> file(new File_RAM);
    return new VolumeOnFile(kind, smart_ptr<I_File>(file.detach(), false), nullptr);
}

} // namespace qmx
