#include "engine/storage/volumes/FilesTableEmb.h"

#include <algorithm>
#include <cstring>

#include "base/errors/xException.h"
#include "engine/storage/files/MakeNewFileIterator.h"
#include "engine/storage/pages/Cache.h"
#include "engine/storage/volumes/VolumeOnFile.h"
#include "engine/storage/volumes/VolumeOnFileHeader.h"

namespace qmx
{

namespace
{

constexpr uint32_t kErrInternal = 0x99000; // ERR_INTERNAL_ERROR
constexpr uint64_t kFilesTableName = uint64_t(kEmbFile_FilesTable) << 32;
// Record 0 of a new volume: the table is segment 2 and holds only that record.
constexpr uint32_t kNewTableSegment = 2;
// What Open reads of the table with record 0: its first page, as the cache asks it.
constexpr uint32_t kOpeningBytes = Cache::kPageSize;
// Records NoteRecords reads at once: a bound on the bytes of one read.
constexpr uint32_t kNoteBatch = 1 << 16;

} // namespace

FilesTableEmb::FilesTableEmb(VolumeOnFile* volume) : File_Embedded_OnFile(volume, kFilesTableName, kNoRecord)
{
    mRecord.put_Name(kFilesTableName);
}

FilesTableEmb::~FilesTableEmb()
{
    DetachFromCache();
}

void FilesTableEmb::AttachToCache()
{
    mCached = mVolume->get_Cache() != nullptr;
    if (mCached)
        mAspectCache = gCache2;
}

I_FileIterator& FilesTableEmb::Iterator()
{
    if (!mIterator)
        mIterator = MakeNewFileIterator(smart_ptr<I_File>(static_cast<I_File*>(this)), 1);
    return *mIterator;
}

void FilesTableEmb::DetachFromCache()
{
    mIterator.reset();
}

uint32_t FilesTableEmb::get_RecordCount() const
{
    return static_cast<uint32_t>(mRecord.length / FileRecord::kSize);
}

void FilesTableEmb::GetFileRecord(uint32_t index, FileRecord& record)
{
    if (index == kNoRecord)
        return;
    if (mRecordsNoted && index < mRecords.size())
    {
        record = mRecords[index];
        return;
    }
    FileRecord stored;
    Iterator().put_Pos(uint64_t(index) * FileRecord::kSize);
    Iterator().Read(reinterpret_cast<char*>(&stored), FileRecord::kSize);
    if (mVolume->get_NeedSwap())
        stored.SwapBytes();
    record = stored;
}

void FilesTableEmb::WriteFileRecord(const FileRecord& record, uint32_t index, bool flush)
{
    if (index == kNoRecord)
        throw xInternalError(kErrInternal);
    FileRecord stored = record;
    if (mVolume->get_NeedSwap())
        stored.SwapBytes();
    // The table grows here, before the record reaches the cache: growing while the
    // cache writes the table's pages would change the table's page index while the
    // cache walks it.
    const uint64_t end = (uint64_t(index) + 1) * FileRecord::kSize;
    if (end > mRecord.length)
        put_Length(end, true);
    try
    {
        // The volume writes the record of a file at each write to it, most often as
        // the table holds it: bytes that change nothing leave the table's page clean,
        // so that the flush after them has nothing to write.
        FileRecord there;
        if (Iterator().ReadAt(reinterpret_cast<char*>(&there), uint64_t(index) * FileRecord::kSize,
                              FileRecord::kSize) != FileRecord::kSize ||
            std::memcmp(&there, &stored, FileRecord::kSize) != 0)
        {
            Iterator().put_Pos(uint64_t(index) * FileRecord::kSize);
            Iterator().Write(reinterpret_cast<const char*>(&stored), FileRecord::kSize);
        }
    }
    catch (...)
    {
        // What the record holds now is not known: the next search reads them all.
        mRecordsNoted = false;
        throw;
    }
    NoteWrite(index, record);
    if (flush)
        Flush();
}

void FilesTableEmb::DeleteFile(uint32_t index)
{
    if (index == 0 || index >= get_RecordCount())
        throw xInternalError(kErrInternal);
    if (index + 1 == get_RecordCount())
    {
        const uint64_t length = uint64_t(index) * FileRecord::kSize;
        Iterator().OnChangeFileLength(length);
        put_Length(length, true);
        NoteWrite(index, FileRecord{});
        if (mRecordsNoted)
            mRecords.pop_back();
        return;
    }
    WriteFileRecord(FileRecord{}, index, true);
}

uint32_t FilesTableEmb::GetFreeFileRef()
{
    const uint32_t count = get_RecordCount();
    if (count <= 1)
        return count;
    FileRecord record;
    for (uint32_t i = 1; i < count; ++i)
    {
        GetFileRecord(i, record);
        if (record.get_IsFree())
            return i;
    }
    return count;
}

uint32_t FilesTableEmb::FindFileByName(uint64_t name)
{
    if (!mRecordsNoted)
        NoteRecords();
    const auto first = PlaceOfName(name);
    if (name == 0 || first == mFirstOfName.end() || first->name != name)
        return kNoRecord;
    return first->index;
}

FileRecord FilesTableEmb::GetFileByName(uint64_t name, uint32_t* index)
{
    const uint32_t found = FindFileByName(name);
    if (index)
        *index = found;
    FileRecord record{};
    GetFileRecord(found, record);
    return record;
}

std::vector<FilesTableEmb::FirstOfName>::iterator FilesTableEmb::PlaceOfName(uint64_t name)
{
    return std::lower_bound(mFirstOfName.begin(), mFirstOfName.end(), name,
                            [](const FirstOfName& entry, uint64_t wanted) { return entry.name < wanted; });
}

void FilesTableEmb::NoteRecords()
{
    const uint32_t count = get_RecordCount();
    mRecords.assign(count, FileRecord{});
    mFirstOfName.clear();
    mFirstOfName.reserve(count);
    // Straight into the notes, a batch at a time; what the table cannot give stays
    // free records.
    const bool swap = mVolume->get_NeedSwap();
    Iterator().put_Pos(0);
    for (uint32_t first = 0; first < count; first += kNoteBatch)
        Iterator().Read(reinterpret_cast<char*>(&mRecords[first]),
                        std::min(kNoteBatch, count - first) * FileRecord::kSize);
    for (uint32_t i = 0; i < count; ++i)
    {
        FileRecord& record = mRecords[i];
        if (swap)
            record.SwapBytes();
        if (!record.get_IsFree())
            mFirstOfName.push_back({record.get_Name(), i});
    }
    // By name, the lowest record first; then only that one of each name stays.
    std::sort(mFirstOfName.begin(), mFirstOfName.end(),
              [](const FirstOfName& a, const FirstOfName& b)
              { return a.name < b.name || (a.name == b.name && a.index < b.index); });
    mFirstOfName.erase(std::unique(mFirstOfName.begin(), mFirstOfName.end(),
                                   [](const FirstOfName& a, const FirstOfName& b) { return a.name == b.name; }),
                       mFirstOfName.end());
    mRecordsNoted = true;
}

void FilesTableEmb::NoteWrite(uint32_t index, const FileRecord& record)
{
    if (!mRecordsNoted)
        return;
    // The table grows a record at a time (GetFreeFileRef), zero-filled.
    if (index >= mRecords.size())
        mRecords.resize(size_t(index) + 1, FileRecord{});
    const uint64_t old = mRecords[index].get_Name();
    const uint64_t name = record.get_Name();
    mRecords[index] = record;
    if (old == name)
        return;
    if (old != 0)
    {
        const auto first = PlaceOfName(old);
        if (first != mFirstOfName.end() && first->name == old && first->index == index)
        {
            // The name may occur again further on: the next search looks afresh.
            mRecordsNoted = false;
            return;
        }
    }
    if (name == 0)
        return;
    const auto first = PlaceOfName(name);
    if (first == mFirstOfName.end() || first->name != name)
        mFirstOfName.insert(first, {name, index});
    else if (index < first->index)
        first->index = index;
}

bool FilesTableEmb::MoveSegment(uint32_t from, uint32_t to)
{
    VolumeOnFileHeader* header = mVolume->get_HeaderObject();
    if (header->get_BeginOfFilesTable() == from)
        header->put_BeginOfFilesTable(to);
    const uint32_t files = header->get_FilesInTable();
    const uint32_t count = get_RecordCount();
    FileRecord record;
    uint32_t used = 0;
    for (uint32_t i = 0; i < count && used < files; ++i)
    {
        GetFileRecord(i, record);
        if (record.get_IsFree())
            continue;
        ++used;
        if (record.headNode == from)
        {
            record.headNode = to;
            WriteFileRecord(record, i, false);
            return true;
        }
    }
    return false;
}

const char* FilesTableEmb::EmbTypeToString(int16_t kind)
{
    switch (kind)
    {
    case kEmbFile_FilesTable:
        return "Files Table       ";
    case kEmbFile_Table:
        return "Table             ";
    case kEmbFile_Link:
        return "Link              ";
    case kEmbFile_Index:
        return "Index             ";
    case kEmbFile_Index2:
        return "Index2            ";
    case kEmbFile_Blob:
        return "BLOB file         ";
    case kEmbFile_Locks:
        return "Locks file        ";
    case kEmbFile_JoinTable:
        return "Join Table        ";
    case kEmbFile_Nulls:
        return "Nulls             ";
    case kEmbFile_VarChar:
        return "VarChar           ";
    case kEmbFile_TimeStamp:
        return "TimeStamp         ";
    }
    return "Unknown           ";
}

void FilesTableEmb::DoCreate()
{
    mRecordsNoted = false;
    mIndex = 0;
    mOpen = true;
    mRecord.headNode = kNewTableSegment;
    mRecord.segmentCount = 1;
    mRecord.length = FileRecord::kSize;
    // Nothing of the table is stored yet: its pages start out empty.
    mLength = 0;
    WriteFileRecord(mRecord, 0, true);
}

void FilesTableEmb::DoOpen()
{
    mRecordsNoted = false;
    mIndex = 0;
    VolumeOnFileHeader* header = mVolume->get_HeaderObject();
    const uint32_t first = header->get_BeginOfFilesTable();
    if (first == 0 || first <= header->get_MapSize() || first > mVolume->get_SegmentCount())
        throw xInternalError(kErrInternal);
    // Past its first segment the table may continue anywhere: only the first
    // segment's bytes are kept (record 0 is read whole even from a smaller one).
    const uint32_t segment = mVolume->get_SegmentSize();
    const uint32_t wanted = std::max<uint32_t>(FileRecord::kSize, std::min(kOpeningBytes, segment));
    char bytes[std::max<uint32_t>(FileRecord::kSize, kOpeningBytes)];
    const uint32_t got = mVolume->get_VolumeFile()->Read(bytes, mVolume->SegmentPosition(first), wanted);
    if (got < FileRecord::kSize)
        throw xInternalError(kErrInternal);
    FileRecord stored;
    std::memcpy(&stored, bytes, FileRecord::kSize);
    if (mVolume->get_NeedSwap())
        stored.SwapBytes();
    // Every record is read through the table's own length: one past what the
    // volume holds would be read through segments that do not exist.
    mVolume->CheckFileRecord(stored);
    mRecord = stored;
    mLength = mRecord.length;
    // Most tables are a few hundred bytes: only what they hold is kept.
    mOpeningBytes.assign(bytes, bytes + std::min<uint64_t>({got, segment, mRecord.length}));
    mOpen = true;
}

uint32_t FilesTableEmb::DoRead(char* buffer, uint64_t position, uint32_t count)
{
    const size_t kept = mOpeningBytes.size();
    if (position > kept || count > kept - position)
    {
        mOpeningBytes = std::vector<char>();
        return File_Embedded_OnFile::DoRead(buffer, position, count);
    }
    std::memcpy(buffer, mOpeningBytes.data() + position, count);
    // A cached table reads its first page once; from now on the page holds them.
    mOpeningBytes = std::vector<char>();
    return count;
}

uint32_t FilesTableEmb::DoWrite(const char* buffer, uint64_t position, uint32_t count)
{
    mOpeningBytes = std::vector<char>();
    return File_Embedded_OnFile::DoWrite(buffer, position, count);
}

void FilesTableEmb::DoPutLength(uint64_t length)
{
    mOpeningBytes = std::vector<char>();
    File_Embedded_OnFile::DoPutLength(length);
}

void FilesTableEmb::Flush()
{
    if (FlushThroughIterator(mIterator.get(), mFlushing))
        return;
    if (!mCached)
        File_Embedded_OnFile::Flush();
}

void FilesTableEmb::DoClose()
{
    mRecordsNoted = false;
    mOpeningBytes = std::vector<char>();
    if (!mCached)
        Flush();
    if (mIterator)
        mIterator->OnFileClose();
    File_Embedded_OnFile::DoClose();
}

} // namespace qmx
