/*
 * Presents one file stored inside a volume as an ordinary file. Opening loads its record from the
 * volume's files table, by index when that is known and by numeric name otherwise; reads, writes
 * and length changes are then handed to the volume. Cached pages hang on an aspect that is made
 * when first asked for, and they are freed before the file closes, is deleted or is destroyed. The
 * link to the volume is a plain pointer that OnDestroyVolume clears, after which operations that
 * need the volume throw.
 */
#include "engine/storage/files/File_Embedded_OnFile.h"

#include "base/errors/xException.h"
#include "base/io/I_Location.h"
#include "base/text/NumberText.h"
#include "engine/diagnostics/WarningLog.h"
#include "engine/storage/pages/Cache.h"
#include "engine/storage/pages/CachedFileAddOn.h"
#include "engine/storage/volumes/FilesTableEmb.h"
#include "engine/storage/volumes/RBTree_Node.h"
#include "engine/storage/volumes/VolumeOnFile.h"

namespace qmx
{

namespace
{

constexpr uint32_t kErrInternal = 0x99000;     // ERR_INTERNAL_ERROR
constexpr uint32_t kErrEmbFileEof = 0x99518;   // ERR_INTERNAL_EMBFILE_EOF
constexpr uint32_t kErrFileNotFound = 0x59502; // ERR_OS_FILE_NOT_FOUND
constexpr uint32_t kErrFileNotOpen = 0x59505;  // ERR_OS_FILE_NOT_OPEN

} // namespace

// While true, DoOpen leaves a file open even though its name has no record, instead of throwing.
// Errors raised while the record is read or checked still get through.
bool gReadingShemaNoExceptions = false;

File_Embedded_OnFile::File_Embedded_OnFile(VolumeOnFile* volume, uint64_t numericName, uint32_t recordIndex,
                                           Cache* cache)
    : mVolume(volume), mAspectCache(cache), mName(numericName), mIndex(recordIndex)
{
    // The volume holds a plain pointer to this object from here on, so OnDestroyVolume has to take
    // it back before the object dies. `volume` must not be null.
    mVolume->AddEmbeddedFile(this);
}

File_Embedded_OnFile::~File_Embedded_OnFile()
{
    try
    {
        // The order matters: pages can be written only while the volume is still linked, so the
        // link is cut after both the pages and the flush. No exception may leave a destructor,
        // hence the catch blocks.
        FreeCachedPages(true);
    }
    catch (...)
    {
        // A destructor cannot report the failed write; the pages must not outlive
        // the file that they would be written to.
        LogWarning("Dirty pages of an embedded file lost", get_Name().c_str(), false);
        try
        {
            FreeCachedPages(false);
        }
        catch (...)
        {
        }
    }
    try
    {
        OnCloseVolume();
    }
    catch (...)
    {
        // Flush of an embedded file writes nothing; nothing can be lost here.
    }
    OnDestroyVolume();
    delete mHead;
}

const INTERFACE_ITEM* File_Embedded_OnFile::GetInterfaceTable() const
{
    // Built once, from the first object that asks; the row of zeros closes it.
    static const INTERFACE_ITEM table[] = {{IID_I_File_Embedded, OffsetOf<I_File_Embedded>(this)},
                                           {IID_I_File, OffsetOf<I_File>(this)},
                                           {IID_I_AspectHost, OffsetOf<I_AspectHost>(this)},
                                           {0, 0}};
    return table;
}

smart_ptr<I_Volume> File_Embedded_OnFile::get_Volume() const
{
    return smart_ptr<I_Volume>(mVolume);
}

bool File_Embedded_OnFile::put_NumericName(uint64_t name)
{
    if (name == 0 || !mVolume || !get_Exists())
        return false;
    FilesTableEmb* table = mVolume->get_FilesTable();
    // A name in use is refused, and that includes the file's own present name when the table holds
    // it.
    if (table->FindFileByName(name) != kNoRecord)
        return false;
    Open();
    if (get_IsOpen())
    {
        // The table is written from mRecord, so the name changes in both places first and goes
        // back in both when the write fails with an xException.
        const uint64_t old = mName;
        mName = name;
        mRecord.put_Name(name);
        try
        {
            table->WriteFileRecord(mRecord, mIndex, true);
        }
        catch (const xException&)
        {
            mName = old;
            mRecord.put_Name(old);
            Close();
            return false;
        }
    }
    Close();
    return true;
}

void File_Embedded_OnFile::GetLastUsedSegment(uint32_t& fileSegment, uint32_t& volumeSegment) const
{
    fileSegment = mLastFileSegment;
    volumeSegment = mLastVolumeSegment;
}

// The pair describes segments the file has now, so it must go back to 0, 0 when they are given up,
// as DoCreate and DoThrowOut do.
void File_Embedded_OnFile::SetLastUsedSegment(uint32_t fileSegment, uint32_t volumeSegment)
{
    mLastFileSegment = fileSegment;
    mLastVolumeSegment = volumeSegment;
}

smart_ptr<I_Encryptor> File_Embedded_OnFile::GetEncryptor(I_Encryptor::EDirection direction) const
{
    switch (direction)
    {
    case I_Encryptor::kEncrypt:
        return mEncryptor;
    case I_Encryptor::kDecrypt:
        return mDecryptor;
    }
    return nullptr;
}

// Replaces the cipher of one direction. Cached pages refer to ciphers by plain pointer, so the old
// one moves to mRetiredCiphers and lives until no page names it. The pages themselves change over
// in ApplyEncryptionAttributes, which clearing mApplied makes due again.
void File_Embedded_OnFile::SetEncryptor(const smart_ptr<I_Encryptor>& encryptor, I_Encryptor::EDirection direction)
{
    if (direction != I_Encryptor::kEncrypt && direction != I_Encryptor::kDecrypt)
        throw xInternalError(kErrInternal,
                             "Invalid parameter 'inDir' was specified in File_Embedded_OnFile::SetEncryptor()");
    smart_ptr<I_Encryptor>& slot = direction == I_Encryptor::kEncrypt ? mEncryptor : mDecryptor;
    if (slot && slot != encryptor)
        mRetiredCiphers.push_back(slot);
    slot = encryptor;
    mApplied = false;
    ReleaseRetiredCiphers();
}

void File_Embedded_OnFile::ApplyEncryptionAttributes()
{
    if (mApplied)
        return;
    const smart_ptr<File_Aspect_Cached> aspect = Get_Aspect_Cached(this);
    Cache* cache = aspect ? aspect->get_Cache() : nullptr;
    // Without a cache mApplied stays false, so a later call tries again.
    if (!cache)
        return;
    // Rounds up to whole pages, so a partly filled last page is included: with pages of 4096
    // bytes, a length of 10000 gives 12288, three pages. The mask needs a page size that is a
    // power of two.
    const uint64_t end = (get_Length() + Cache::kPageSize - 1) & ~uint64_t(Cache::kPageSize - 1);
    for (uint64_t offset = 0; offset < end; offset += Cache::kPageSize)
    {
        // Loaded through the decryptor the file has now, marked dirty, and written
        // under the new encryptor.
        PageHeader* page = cache->GetPage(aspect.get(), offset, false);
        page->encryptor = mEncryptor.get();
        page->decryptor = mDecryptor.get();
    }
    // Set ahead of the flush, so a call that arrives during the write-out returns at once.
    mApplied = true;
    cache->Flush(aspect.get(), false);
    // The pages now name the current ciphers, so the replaced ones can usually go.
    ReleaseRetiredCiphers();
}

void File_Embedded_OnFile::OnCloseVolume()
{
    if (mVolume && mVolume->get_IsOpen())
        Flush();
}

// Cuts the link in both directions. A second call does nothing, so it does not matter whether the
// volume or the destructor comes first.
void File_Embedded_OnFile::OnDestroyVolume()
{
    if (!mVolume)
        return;
    mVolume->RemoveEmbeddedFile(this);
    mVolume = nullptr;
}

// Asking for the cached aspect is what creates it: mAspectCache holds the cache only until then,
// and a null there means made already, removed or never wanted.
smart_ptr<I_Aspect> File_Embedded_OnFile::get_Aspect(uint16_t id) const
{
    if (id == File_Aspect_Cached::kAspectID && mAspectCache)
        AttachCachedAspect();
    return File::get_Aspect(id);
}

void File_Embedded_OnFile::AddAspect(const smart_ptr<I_Aspect>& aspect)
{
    // The slot is taken for the aspect to come: another one is refused.
    if (mAspectCache && aspect && aspect->get_ID() == File_Aspect_Cached::kAspectID)
        AttachCachedAspect();
    File::AddAspect(aspect);
}

void File_Embedded_OnFile::RemoveAspect(uint16_t id)
{
    // Forgetting the cache as well keeps get_Aspect from making a new aspect after the removal.
    if (id == File_Aspect_Cached::kAspectID)
        mAspectCache = nullptr;
    File::RemoveAspect(id);
}

// Gives the cached aspect only if it exists already. Clean-up code uses it so that closing or
// destroying a file whose pages were never cached does not create an aspect just to empty it.
smart_ptr<File_Aspect_Cached> File_Embedded_OnFile::MadeCachedAspect()
{
    return mAspectCache ? smart_ptr<File_Aspect_Cached>() : Get_Aspect_Cached(this);
}

void File_Embedded_OnFile::AttachCachedAspect() const
{
    Cache* cache = mAspectCache;
    // Cleared first: the aspect fills the slot through AddAspect.
    mAspectCache = nullptr;
    // The slot holds the aspect; the host's const is that of a getter that makes it.
    File_Embedded_OnFile* self = const_cast<File_Embedded_OnFile*>(this);
    new File_Aspect_Cached(*self, self, self, cache);
}

bool File_Embedded_OnFile::get_Exists() const
{
    // A known record index settles it without a search, even when the volume is closed.
    if (mIndex != kNoRecord)
        return true;
    if (!mVolume || !mVolume->get_IsOpen())
        return false;
    return mVolume->get_FilesTable()->FindFileByName(mName) != kNoRecord;
}

bool File_Embedded_OnFile::get_IsReadOnly() const
{
    return mVolume && mVolume->get_IsReadOnly();
}

void File_Embedded_OnFile::Flush()
{
    if (mOpen && mVolume)
        mVolume->FlushFile(this);
}

const String& File_Embedded_OnFile::get_Name() const
{
    if (!mNameText)
        mNameText.emplace();
    // Set anew at each call because put_NumericName can change the name. The caller gets a
    // reference to this one string, so a copy is needed to keep the old text.
    mNameText->setLLongAsHex(static_cast<int64_t>(mName));
    return *mNameText;
}

const String& File_Embedded_OnFile::get_Path() const
{
    if (!mPathText)
        mPathText.emplace();
    String& path = *mPathText;
    path = "Volume: ";
    const smart_ptr<I_Location> location = mVolume ? mVolume->get_Location() : nullptr;
    // The cast gives null for a volume that is not on disk and also when there is no volume; the
    // file name is then left out of the text.
    if (const I_Disk_Location* disk = dynamic_cast<const I_Disk_Location*>(location.get()))
        path += disk->get_FileName();
    path += ": Embedded File: ";
    path += get_Name();
    return path;
}

void File_Embedded_OnFile::DoClose()
{
    // Pages of a temporary volume are dropped unwritten. Without a volume the flag is true as
    // well, which lets FreeCachedPages log the loss before it drops them.
    FreeCachedPages(!mVolume || mVolume->get_VolumeKind() != VolumeOnFile::kTemporaryVolumeKind);
    mOpen = false;
}

void File_Embedded_OnFile::DoCreate()
{
    VolumeOnFile* volume = RequireVolume();
    SetLastUsedSegment(0, 0);
    volume->CreateFile(this);
    mLength = 0;
    // Set last, so a creation that throws does not leave the file marked open.
    mOpen = true;
}

uint64_t File_Embedded_OnFile::DoGetLengthOfClosed() const
{
    if (!mVolume || !mVolume->get_IsOpen())
        return 0;
    // Goes by name, not by mIndex, and passes null because the index is not wanted.
    return mVolume->get_FilesTable()->GetFileByName(mName, nullptr).length;
}

void File_Embedded_OnFile::DoPutLength(uint64_t length)
{
    CheckHasRecord();
    RequireVolume()->SetFileLength(this, length, I_Volume::kZeroByFlag, I_Volume::kZeroByFlag);
}

void File_Embedded_OnFile::DoOpen()
{
    if (mOpen)
        return;
    VolumeOnFile* volume = RequireVolume();
    mOpen = true;
    // Closing keeps the record, so a file opened again has nothing to look up. A record with name
    // 0 stands for one not loaded.
    if (mRecord.get_Name() != 0)
        return;
    try
    {
        FilesTableEmb* table = volume->get_FilesTable();
        if (mIndex != kNoRecord)
            table->GetFileRecord(mIndex, mRecord);
        else
            mRecord = table->GetFileByName(mName, &mIndex);
        volume->CheckFileRecord(mRecord);
    }
    catch (...)
    {
        // Emptied along with mOpen; a record left half-checked would make the next Open return
        // early and accept it.
        mRecord = FileRecord{};
        mOpen = false;
        throw;
    }
    if (gReadingShemaNoExceptions)
        return;
    if (mIndex == kNoRecord)
    {
        mRecord = FileRecord{};
        mOpen = false;
        throw xOSFileError(kErrFileNotFound, get_Name().c_str());
    }
}

void File_Embedded_OnFile::DoThrowOut()
{
    // Loads the record if it is not there yet, and throws here for a file that does not exist,
    // before anything is dropped.
    DoOpen();
    // The file's bytes are going: its pages must not be written back afterwards,
    // which would give the freed record and segments back to it.
    FreeCachedPages(false);
    RequireVolume()->ThrowOutFile(this, I_Volume::kZeroByFlag);
    mOpen = false;
    // From now on get_Exists asks the table by name, and DoWrite and DoPutLength are refused.
    mIndex = kNoRecord;
    // A later Open looks the name up again instead of reopening the deleted record.
    mRecord = FileRecord{};
    SetLastUsedSegment(0, 0);
}

uint32_t File_Embedded_OnFile::DoRead(char* buffer, uint64_t position, uint32_t count)
{
    const uint64_t length = get_Length();
    // Written without position + count, which could overflow; the first test keeps length - count
    // from wrapping. With length 100 and count 40, position 60 passes and 61 throws: a read that
    // crosses the end gets nothing, not a shorter piece.
    if (count > length || position > length - count)
        throw xInternalError(kErrEmbFileEof, ToCharPtr(mName).c_str());
    return RequireVolume()->ReadFile(this, buffer, position, count);
}

uint32_t File_Embedded_OnFile::DoWrite(const char* buffer, uint64_t position, uint32_t count)
{
    // Unlike a read, a write is not checked against the length here; it only needs a record to
    // belong to.
    CheckHasRecord();
    return RequireVolume()->WriteFile(this, buffer, position, count);
}

void File_Embedded_OnFile::FreeCachedPages(bool flush)
{
    const smart_ptr<File_Aspect_Cached> aspect = MadeCachedAspect();
    Cache* cache = aspect ? aspect->get_Cache() : nullptr;
    if (!cache)
        return;
    if (flush && !mVolume)
    {
        // Without a volume there is nowhere to write them.
        if (aspect->get_DirtyPageCount() != 0)
            LogWarning("Dirty pages of an embedded file without volume dropped", get_Name().c_str(), false);
        flush = false;
    }
    cache->FreePagesOf(aspect.get(), flush);
    // With the pages gone, nothing in the cache names the retired ciphers.
    ReleaseRetiredCiphers();
}

// Drops the replaced ciphers that no cached page points to any more. Each one is checked against
// the pages in the aspect's index, and those still named go into a new list. Without a made aspect
// there are no such pages, so all are let go.
void File_Embedded_OnFile::ReleaseRetiredCiphers()
{
    if (mRetiredCiphers.empty())
        return;
    const smart_ptr<File_Aspect_Cached> aspect = MadeCachedAspect();
    std::vector<smart_ptr<I_Encryptor>> named;
    for (const smart_ptr<I_Encryptor>& cipher : mRetiredCiphers)
    {
        const bool inUse = aspect && !aspect->get_PageIndex().InOrder(
                                         [&cipher](const PageIndex::Node& node)
                                         {
                                             const PageHeader* page = node.value;
                                             // True lets the walk go on; the first page that names
                                             // the cipher in either direction is enough to keep
                                             // it.
                                             return page->encryptor != cipher.get() && page->decryptor != cipher.get();
                                         });
        if (inUse)
            named.push_back(cipher);
    }
    mRetiredCiphers.swap(named);
}

// The gate for operations that cannot do without the volume: it turns a link cut by
// OnDestroyVolume into a "not open" error instead of a null pointer.
VolumeOnFile* File_Embedded_OnFile::RequireVolume() const
{
    if (!mVolume)
        throw xOSFileError(kErrFileNotOpen, get_Name().c_str());
    return mVolume;
}

// Stops changes to a file that was never found or created, or that DoThrowOut has deleted.
void File_Embedded_OnFile::CheckHasRecord() const
{
    if (mIndex == kNoRecord)
        throw xOSFileError(kErrFileNotFound, get_Name().c_str());
}

} // namespace qmx
