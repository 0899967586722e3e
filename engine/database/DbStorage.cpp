#include "engine/database/DbStorage.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <exception>
#include <memory>
#include <string>

#include "base/errors/ErrorCodes.h"
#include "base/errors/xException.h"
#include "base/io/File_Posix.h"
#include "base/io/I_Location.h"
#include "base/io/I_Stream.h"
#include "base/object/I_Database.h"
#include "base/object/I_Link.h"
#include "base/object/I_Table.h"
#include "base/text/DbFileNames.h"
#include "base/text/String.h"
#include "engine/database/CreateVolume.h"
#include "engine/diagnostics/DiagnoseReporter.h"
#include "engine/diagnostics/EngineErrors.h"
#include "engine/diagnostics/WarningLog.h"
#include "engine/interfaces/I_DatabaseEx.h"
#include "engine/interfaces/I_TableEx.h"
#include "engine/interfaces/I_TableStorage.h"
#include "engine/storage/journal/RollbackJournal.h"
#include "engine/storage/volumes/I_Volume.h"
#include "engine/storage/volumes/I_VolumeHeader.h"
#include "engine/storage/volumes/VolumeOnFile.h"

namespace qmx
{

namespace
{

constexpr uint32_t kErrDbLocation = 0x51501;
constexpr uint32_t kErrDatabaseAlreadyExists = 0x51506;
constexpr uint32_t kErrFileNotFound = 0x59502;
constexpr uint32_t kErrFileOpen = 0x59504;
constexpr uint32_t kErrNotADatabase = 0x59509; // ERR_OS_FILE_NOT_ZELKOVA_DATABASE
constexpr uint32_t kErrEmbFileIsOpened = 0x99516;
constexpr uint32_t kErrInvalidParameter = 0x99513;

constexpr uint16_t kDescriptionSlot = 0;
constexpr uint16_t kDataSlot = 1;
constexpr uint16_t kBlobSlot = 2;
constexpr uint16_t kIndexSlot = 3;
constexpr uint16_t kTemporarySlot = 4;
constexpr uint16_t kTemporaryAgainSlot = 5;

constexpr uint32_t kMinSegmentSize = 256;
constexpr uint32_t kMaxDescriptionSegmentSize = 4096;

struct Share
{
    uint16_t slot;
    uint16_t from;
};

// Which of slots 1 to 3 own a volume (in the order they are made) and which share
// another slot's, for modes 1 to 8.
struct ModeLayout
{
    uint16_t ownCount;
    uint16_t own[3];
    uint16_t shareCount;
    Share shares[3];
};

const ModeLayout kModeLayouts[8] = {
    {0, {}, 3, {{3, 0}, {2, 0}, {1, 0}}}, // 1 kDscDatBlbInd
    {1, {1}, 2, {{3, 1}, {2, 1}}},        // 2 kDsc_DatBlbInd
    {2, {1, 3}, 1, {{2, 1}}},             // 3 kDsc_DatBlb_Ind
    {3, {1, 3, 2}, 0, {}},                // 4 kDsc_Dat_Blb_Ind
    {1, {3}, 2, {{2, 0}, {1, 0}}},        // 5 kDscDatBlb_Ind
    {2, {2, 3}, 1, {{1, 0}}},             // 6 kDscDat_Blb_Ind
    {1, {2}, 2, {{3, 0}, {1, 0}}},        // 7 kDscDatInd_Blb
    {2, {1, 2}, 1, {{3, 1}}},             // 8 kDsc_DatInd_Blb
};

bool IsValidMode(DbMode mode)
{
    return mode >= kDscDatBlbInd && mode <= kDsc_DatInd_Blb;
}

// Modes whose description file holds nothing but the description.
bool HasOwnDescriptionFile(DbMode mode)
{
    return mode == kDsc_DatBlbInd || mode == kDsc_DatBlb_Ind || mode == kDsc_Dat_Blb_Ind || mode == kDsc_DatInd_Blb;
}

bool gJournaling = true;

const String* PathOf(const I_Volume* volume)
{
    smart_ptr<I_Location> location = volume ? volume->get_Location() : smart_ptr<I_Location>();
    return location ? location->get_Path() : nullptr;
}

// The path as 8-bit text, empty for none.
std::string NativePath(const String* path)
{
    if (!path)
        return std::string();
    const char* bytes = path->getBufferA(static_cast<const char*>(nullptr));
    return bytes ? std::string(bytes) : std::string();
}

std::string NativePathOf(const I_Volume* volume)
{
    return NativePath(PathOf(volume));
}

// The database file `name` in `folder`, null when the folder is undefined. Its kind
// is fixed as a file, which spares the look at the disk that a location of unknown
// kind takes: a folder of that name fails the open or the create of the volume as
// it would with the '/' that look appends.
smart_ptr<I_Location> DatabaseFileIn(const I_Location& folder, const String& name)
{
    const String* path = folder.get_Path();
    if (!path)
        return smart_ptr<I_Location>();
    auto filePath = std::make_unique<String>(*path);
    *filePath += name;
    return smart_ptr<I_Location>(CreateFileLocation(std::move(filePath)));
}

// Claims a path with an exclusive create; false when something, even a dangling
// symbolic link, lies there already.
bool ReservePath(const std::string& path)
{
    if (path.empty())
        return true;
    const int descriptor = open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL, 0600);
    if (descriptor < 0)
        return false;
    close(descriptor);
    return true;
}

// Temporary names are unique only within this process: another process that starts
// in the same clock tick, or a file planted in the shared folder, may hold the
// name. Creating a file replaces what lies at its path, so the name is first
// claimed exclusively: a taken name is never created over (nor a link at it
// followed) and the volume moves to a fresh name, also when another process claims
// the name while the create replaces the claim. After a bounded number of taken
// names creation fails; any other failure gives the claim back.
constexpr int kTemporaryNameAttempts = 64;

void CreateUnderFreeTemporaryName(I_Volume* volume)
{
    const uint32_t taken = static_cast<uint32_t>(EEXIST);
    for (int attempt = 1; attempt < kTemporaryNameAttempts; ++attempt)
    {
        const std::string path = NativePathOf(volume);
        if (ReservePath(path))
        {
            try
            {
                volume->Create();
                return;
            }
            catch (const xOSFileError& error)
            {
                if (error.get_ErrorCode() != taken)
                {
                    unlink(path.c_str());
                    throw;
                }
            }
            catch (...)
            {
                if (!path.empty())
                    unlink(path.c_str());
                throw;
            }
        }
        volume->put_Location(I_Disk_Location::GetTempFile("zel"));
    }
    throw xOSFileError(taken);
}

// Runs calls each whatever failed before it, keeping the first failure.
class FirstFailure
{
public:
    template <class Call> void Run(const Call& call)
    {
        try
        {
            call();
        }
        catch (const xException&)
        {
            if (!mFailure)
                mFailure = std::current_exception();
        }
    }
    bool get_HasFailed() const { return bool(mFailure); }
    void Rethrow() const
    {
        if (mFailure)
            std::rethrow_exception(mFailure);
    }

private:
    std::exception_ptr mFailure;
};

} // namespace

DbStorage::DbStorage(I_DatabaseEx* database, EStorageType storage)
    : mDatabase(database), mStorageType(storage == kStorage_Default ? kStorage_Disk : storage)
{
    if (mStorageType == kStorage_Disk && gJournaling)
        mJournal.reset(new RollbackJournal);
    MakeNewVolume(kDescriptionSlot);
}

DbStorage::~DbStorage()
{
    try
    {
        Close(true);
    }
    catch (...)
    {
        // A destructor cannot report; the files stay as the last flush left them.
    }
    try
    {
        DestroyVolumes();
    }
    catch (...)
    {
        // As above.
    }
    mDatabase = nullptr;
}

void DbStorage::put_Journaling(bool on)
{
    gJournaling = on;
}

bool DbStorage::get_Journaling()
{
    return gJournaling;
}

const INTERFACE_ITEM* DbStorage::GetInterfaceTable() const
{
    static const INTERFACE_ITEM table[] = {{IID_I_DatabaseStorage, OffsetOf<I_DatabaseStorage>(this)}, {0, 0}};
    return table;
}

bool DbStorage::get_Exists() const
{
    const I_Volume* volume = mVolumes[kDescriptionSlot].get();
    return volume && volume->get_Exists();
}

bool DbStorage::get_IsOpen() const
{
    const I_Volume* volume = mVolumes[kDescriptionSlot].get();
    return volume && volume->get_IsOpen();
}

bool DbStorage::get_IsReadOnly() const
{
    const I_Volume* volume = mVolumes[kDescriptionSlot].get();
    return volume && volume->get_IsReadOnly();
}

uint64_t DbStorage::get_Size() const
{
    if (!mDatabase)
        return 0;
    const I_Database* database = static_cast<const I_Database*>(mDatabase->QueryInterface(IID_I_Database));
    if (!database)
        return 0;
    uint64_t size = 0;
    for (uint32_t i = 1; i <= database->get_TableCount(); ++i)
        if (smart_ptr<I_Table> table = database->get_Table(i))
            size += table->get_Size();
    for (uint32_t i = 1; i <= database->get_LinkCount(); ++i)
        if (smart_ptr<I_Link> link = database->get_Link(i))
            size += link->get_Size();
    return size;
}

I_Volume* DbStorage::DescriptionVolume() const
{
    I_Volume* volume = mVolumes[kDescriptionSlot].get();
    if (!volume)
        throw xInternalError(kErrInvalidParameter, "storage type");
    return volume;
}

const UChar* DbStorage::DescriptionPath() const
{
    const String* path = PathOf(mVolumes[kDescriptionSlot].get());
    return path ? path->c_str() : u"";
}

void DbStorage::Create()
{
    if (!mLocation)
        throw xDBError(kErrDbLocation);
    // Its own files, with their live journal and lock, are left as they are.
    if (get_IsOpen())
        throw xOSFileError(kErrFileOpen, DescriptionPath());
    DescriptionVolume();
    RefuseMissingFolder();
    // Files there already may be another open's, with its journal: refused untouched.
    LockDescription(false);
    try
    {
        MakeNewVolumes();
        AssignVolumeLocations();
        RefuseExistingFiles();
        if (mJournal)
        {
            mJournal->Discard();
            // Until Create's first flush commits, a crash leaves a journal that removes
            // every file made: a half-made database never opens as one.
            mJournal->StartCreate();
        }
        CreateVolumes(mHeader.get_Mode(), mSegmentSize, mBigEndian);
        if (!mOpenLock.get_IsHeld())
            LockDescription(false);
    }
    catch (...)
    {
        mOpenLock.Release();
        throw;
    }
}

void DbStorage::RefuseExistingFiles() const
{
    if (mStorageType != kStorage_Disk)
        return;
    for (uint16_t slot = kDescriptionSlot; slot <= kIndexSlot; ++slot)
        if (mOwnVolume[slot] && mVolumes[slot]->get_Exists())
        {
            const String* path = PathOf(mVolumes[slot].get());
            throw xDBError(kErrDatabaseAlreadyExists, path ? path->c_str() : u"");
        }
}

void DbStorage::RefuseMissingFolder() const
{
    if (mStorageType != kStorage_Disk)
        return;
    const auto* folder = dynamic_cast<const I_Disk_Location*>(FolderLocations()[0].get());
    const String* path = folder ? folder->get_Path() : nullptr;
    if (!path || path->isEmpty() || folder->get_Exists())
        return;
    String text(u"the folder ");
    text += *path;
    text += u" of the new database ";
    text += DescriptionPath();
    text += u" does not exist";
    throw xOSFileError(ENOENT, text.c_str());
}

void DbStorage::LockDescription(bool shared)
{
    if (mStorageType == kStorage_Disk)
        mOpenLock.Take(NativePathOf(DescriptionVolume()), shared);
}

void DbStorage::OpenDescriptionOnLock()
{
    const SharedDescriptor& descriptor = mOpenLock.get_FileDescriptor();
    const VolumeOnFile* volume = dynamic_cast<const VolumeOnFile*>(DescriptionVolume());
    File_Posix* file = volume ? dynamic_cast<File_Posix*>(volume->get_VolumeFile()) : nullptr;
    if (descriptor && file)
        file->put_DescriptorToOpen(descriptor, !mOpenLock.get_IsExclusive());
}

void DbStorage::CheckDescriptionFileRemains() const
{
    if (mOpenLock.get_IsFileRemoved())
        throw xOSFileError(kErrFileNotFound, DescriptionPath());
}

void DbStorage::Open()
{
    // Reopening an open storage must leave its live journal alone.
    if (get_IsOpen())
        throw xOSFileError(kErrFileOpen, DescriptionPath());
    // Before the journal is looked at: a hot journal beside files that another open
    // holds is that open's live one. The lock's open of the file tells whether it is
    // there and may be written.
    if (mStorageType == kStorage_Disk)
        mOpenLock.TakeToOpen(NativePathOf(DescriptionVolume()));
    const bool exists = mOpenLock.get_IsHeld();
    const bool writable = mOpenLock.get_IsExclusive();
    try
    {
        const bool recovered = mJournal && mJournal->Recover(exists && !writable);
        if (mJournal && writable)
            mJournal->StartAtFirstChange();
        try
        {
            // A rollback may have removed the file the lock holds open.
            if (!recovered)
                OpenDescriptionOnLock();
            DescriptionVolume()->Open();
        }
        catch (...)
        {
            if (mJournal)
                mJournal->Finish();
            throw;
        }
    }
    catch (...)
    {
        mOpenLock.Release();
        throw;
    }
    try
    {
        MakeNewVolumes();
        AssignVolumeLocations();
        OpenVolumes();
    }
    catch (...)
    {
        Close(true);
        throw;
    }
}

void DbStorage::Close(bool closeStatic)
{
    if (!get_IsOpen())
        return;
    CheckDescriptionFileRemains();
    // The steps run on after a failure, so that the storage ends closed whatever
    // failed: every volume file closed and the lock given back. Then the journal is
    // not ended but closed as it lies, hot, and the next Open rolls back to the last
    // commit. The first failure is reported.
    FirstFailure failure;
    {
        const RollbackJournal::FlushScope flushing(mJournal.get());
        if (mStorageType != kStorage_RAM)
        {
            failure.Run([&] { ForEachLink(&I_Storage::Close, closeStatic); });
            failure.Run([&] { ForEachTableStorage(&I_Storage::Close, true, closeStatic); });
            // Objects whose files did not close stay until the database goes.
            if (mDatabase && !failure.get_HasFailed())
                failure.Run([&] { mDatabase->DestroyApplicationDomain(); });
        }
        failure.Run([&] { CloseVolumes(); });
        if (mJournal)
            failure.Run([&] { failure.get_HasFailed() ? mJournal->Abandon() : mJournal->Finish(); });
    }
    mOpenLock.Release();
    failure.Rethrow();
}

void DbStorage::ThrowIfWritesFailed() const
{
    if (mJournal)
        mJournal->ThrowIfFailed();
}

void DbStorage::Flush()
{
    if (!get_IsOpen())
        return;
    ThrowIfWritesFailed();
    CheckDescriptionFileRemains();
    const RollbackJournal::FlushScope flushing(mJournal.get());
    ForEachTableStorage(&I_Storage::Flush, false, true);
    ForEachLink(&I_Storage::Flush, true);
    FlushVolumes();
    if (mJournal)
        mJournal->Commit();
}

void DbStorage::ThrowOut()
{
    if (get_IsOpen())
        throw xInternalError(kErrEmbFileIsOpened, DescriptionPath());
    if (!mLocation)
        throw xDBError(kErrDbLocation);
    // Files that another open holds, here or in another process, stay with it: held
    // for the deletion, the lock keeps every other open out until the files are gone.
    LockDescription(false);
    try
    {
        ThrowOutFiles();
    }
    catch (...)
    {
        mOpenLock.Release();
        throw;
    }
    mOpenLock.Release();
}

void DbStorage::ThrowOutFiles()
{
    if (mStorageType != kStorage_RAM)
    {
        // Files are deleted only for a database that is there: its description file
        // must carry a database header, whose mode tells which of the files named
        // after the database are its own. Without that file nothing is known to be
        // the database's.
        I_Volume* description = DescriptionVolume();
        if (!description->get_Exists())
            return;
        put_Mode(GetDatabaseMode(description->get_Location()));
    }
    MakeNewVolumes();
    AssignVolumeLocations();
    // The temporary file went at the close; its name may now be another process's.
    for (uint16_t slot = 0; slot < kSlotCount; ++slot)
        if (mOwnVolume[slot] && slot != kTemporarySlot)
            mVolumes[slot]->ThrowOut();
    if (mJournal)
        mJournal->Discard();
}

smart_ptr<I_DatabaseEx> DbStorage::get_Database() const
{
    return smart_ptr<I_DatabaseEx>(mDatabase);
}

smart_ptr<I_Volume> DbStorage::get_Volume(uint16_t slot, bool temporary) const
{
    if (slot == kIndexSlot)
        return get_IndexVolume(temporary);
    if (slot == kTemporarySlot || slot == kTemporaryAgainSlot)
        return TemporaryVolume();
    return slot < kSlotCount ? mVolumes[slot] : smart_ptr<I_Volume>();
}

smart_ptr<I_Volume> DbStorage::get_IndexVolume(bool temporary) const
{
    if (temporary && get_IsReadOnly())
        return TemporaryVolume();
    return mVolumes[kIndexSlot];
}

void DbStorage::MakeDueTemporaryVolume() const
{
    if (!mTemporaryDue)
        return;
    mTemporaryDue = false;
    mVolumes[kTemporarySlot] = CreateVolume(mStorageType, kTemporarySlot, nullptr);
    mOwnVolume[kTemporarySlot] = bool(mVolumes[kTemporarySlot]);
    mVolumes[kTemporaryAgainSlot] = mVolumes[kTemporarySlot];
    mOwnVolume[kTemporaryAgainSlot] = false;
}

bool DbStorage::OwnsVolume(uint16_t slot) const
{
    return mOwnVolume[slot] || (slot == kTemporarySlot && mTemporaryDue);
}

smart_ptr<I_Volume> DbStorage::TemporaryVolume() const
{
    NameTemporaryVolume();
    I_Volume* volume = mVolumes[kTemporarySlot].get();
    if (volume && !volume->get_IsOpen() && get_IsOpen())
        CreateOwnVolume(kTemporarySlot, kDefaultSegmentSize, DescriptionVolume()->get_Header()->get_BigEndian());
    return mVolumes[kTemporarySlot];
}

uint32_t DbStorage::get_SegmentSize() const
{
    const I_Volume* volume = mVolumes[kDataSlot] ? mVolumes[kDataSlot].get() : mVolumes[kDescriptionSlot].get();
    return volume ? volume->get_SegmentSize() : 0;
}

void DbStorage::put_Mode(DbMode mode)
{
    if (!get_IsOpen())
        mHeader.put_Mode(mode);
}

smart_ptr<I_Location> DbStorage::get_Location() const
{
    const I_Volume* volume = mVolumes[kDescriptionSlot].get();
    return volume ? volume->get_Location() : smart_ptr<I_Location>();
}

void DbStorage::put_Location(smart_ptr<I_Location> location)
{
    I_Disk_Location* onDisk = dynamic_cast<I_Disk_Location*>(location.get());
    if (!onDisk)
        return;
    mLocation = smart_ptr<I_Disk_Location>(onDisk);
    // A name that already ends in the description extension (in any case) is kept.
    const String name(mLocation->get_FileName());
    String description;
    MakeDbFileNames(name, &description, nullptr, nullptr, nullptr, nullptr);
    // A name kept as it is names mLocation's own path: a copy spares the probe.
    if (description.caseCompare(name) == 0)
        AssignVolumeLocation(kDescriptionSlot, mLocation->Clone());
    else
        AssignVolumeLocation(kDescriptionSlot, FolderLocations()[0]->get_ChildLocation(description));
    AssignJournalPaths();
}

void DbStorage::AssignJournalPaths()
{
    if (!mJournal || !mLocation)
        return;
    const smart_ptr<I_Location>* in = FolderLocations();
    for (uint16_t slot = kDataSlot; slot <= kIndexSlot; ++slot)
        mJournalFiles.mFiles[slot] = in[slot];
    mJournal->put_Paths(NativePathOf(mVolumes[kDescriptionSlot].get()), &mJournalFiles);
}

std::string DbStorage::JournalFilePaths::PathOf(uint16_t slot) const
{
    return NativePath(mFiles[slot]->get_Path());
}

const smart_ptr<I_Location>* DbStorage::FolderLocations() const
{
    // A path of none and an empty one make other locations.
    const String* path = mLocation->get_Path();
    if (mFolderLocations[0] && (path ? mFolderPathKept && *path == mFolderPath : !mFolderPathKept))
        return mFolderLocations;
    String data, blobs, index;
    MakeDbFileNames(mLocation->get_FileName(), nullptr, &data, &blobs, &index, nullptr);
    const smart_ptr<I_Location> folder = mLocation->get_ParentDirectory();
    mFolderLocations[1] = DatabaseFileIn(*folder, data);
    mFolderLocations[2] = DatabaseFileIn(*folder, blobs);
    mFolderLocations[3] = DatabaseFileIn(*folder, index);
    mFolderLocations[0] = folder;
    mFolderPathKept = path != nullptr;
    mFolderPath = path ? *path : String();
    return mFolderLocations;
}

void DbStorage::SetMacTypes(uint32_t creator, uint32_t type, uint32_t dataCreator, uint32_t dataType)
{
    mMacTypes[0] = creator;
    mMacTypes[1] = type;
    mMacTypes[2] = dataCreator;
    mMacTypes[3] = dataType;
}

std::vector<std::string> DbStorage::get_VolumeFilePaths() const
{
    std::vector<std::string> paths;
    for (uint16_t slot = kDescriptionSlot; slot <= kIndexSlot; ++slot)
    {
        const std::string path = mOwnVolume[slot] ? NativePathOf(mVolumes[slot].get()) : std::string();
        if (!path.empty())
            paths.push_back(path);
    }
    return paths;
}

uint16_t DbStorage::get_VolumeCount() const
{
    uint16_t own = 0;
    for (uint16_t slot = 0; slot < kSlotCount; ++slot)
        own += OwnsVolume(slot) ? 1 : 0;
    return own > 0 ? own - 1 : 0;
}

void DbStorage::MakeNewVolume(uint16_t slot)
{
    if (mVolumes[slot])
        return;
    mVolumes[slot] = CreateVolume(mStorageType, slot, slot <= kIndexSlot ? mJournal.get() : nullptr);
    mOwnVolume[slot] = bool(mVolumes[slot]);
}

void DbStorage::MakeNewVolumes()
{
    // The header's own setter: while a storage opens, its description volume is
    // already open and put_Mode would leave a mode read from a damaged file as it is.
    if (!IsValidMode(get_Mode()))
        mHeader.put_Mode(kDsc_Dat_Blb_Ind);
    const ModeLayout& layout = kModeLayouts[get_Mode() - 1];
    for (uint16_t i = 0; i < layout.ownCount; ++i)
        MakeNewVolume(layout.own[i]);
    for (uint16_t i = 0; i < layout.shareCount; ++i)
    {
        const Share& share = layout.shares[i];
        mVolumes[share.slot] = mVolumes[share.from];
        mOwnVolume[share.slot] = false;
    }
    // Most sessions never ask for the temporary volume: even its object waits.
    if (!mVolumes[kTemporarySlot])
        mTemporaryDue = true;
}

void DbStorage::AssignVolumeLocation(uint16_t slot, const smart_ptr<I_Location>& location)
{
    I_Volume* volume = mVolumes[slot].get();
    if (!volume)
        return;
    if (slot == kDescriptionSlot)
    {
        if (location && !location->get_IsUndefined())
            volume->put_Location(location);
        volume->get_Header()->put_CustomHeader(&mHeader);
        return;
    }
    if (mOwnVolume[slot] && !volume->get_Location())
        volume->put_Location(location);
}

void DbStorage::AssignVolumeLocations()
{
    if (!mLocation)
        throw xDBError(kErrDbLocation);
    const smart_ptr<I_Location>* in = FolderLocations();
    for (uint16_t slot = kDataSlot; slot <= kIndexSlot; ++slot)
        AssignVolumeLocation(slot, in[slot]);
}

void DbStorage::NameTemporaryVolume() const
{
    MakeDueTemporaryVolume();
    I_Volume* volume = mVolumes[kTemporarySlot].get();
    if (volume && mOwnVolume[kTemporarySlot] && !volume->get_Location())
        volume->put_Location(I_Disk_Location::GetTempFile("zel"));
}

void DbStorage::CreateOwnVolume(uint16_t slot, uint32_t segmentSize, bool bigEndian) const
{
    if (slot == kTemporarySlot)
        NameTemporaryVolume();
    I_Volume* volume = mVolumes[slot].get();
    volume->put_SegmentSize(segmentSize);
    volume->put_BigEndian(bigEndian);
    if (slot == kTemporarySlot && mStorageType != kStorage_RAM)
        CreateUnderFreeTemporaryName(volume);
    else
        volume->Create();
}

void DbStorage::CreateVolumes(DbMode mode, uint32_t segmentSize, bool bigEndian)
{
    const uint32_t descriptionSize = HasOwnDescriptionFile(mode) ? std::min(segmentSize, kMaxDescriptionSegmentSize)
                                                                 : std::max(segmentSize, kMinSegmentSize);
    const uint32_t otherSize = std::max(segmentSize, kMinSegmentSize);
    // The temporary volume is made when it is first asked for (TemporaryVolume).
    for (uint16_t slot = 0; slot < kSlotCount; ++slot)
        if (mOwnVolume[slot] && slot != kTemporarySlot)
            CreateOwnVolume(slot, slot == kDescriptionSlot ? descriptionSize : otherSize, bigEndian);
}

void DbStorage::OpenVolumes()
{
    const bool bigEndian = DescriptionVolume()->get_Header()->get_BigEndian();
    for (uint16_t slot = kDescriptionSlot; slot <= kIndexSlot; ++slot)
    {
        I_Volume* volume = mVolumes[slot].get();
        if (!mOwnVolume[slot] || volume->get_IsOpen())
            continue;
        if (OpenOwnVolumeThere(slot, volume))
            continue;
        // Records live in the data volume: opening without it would show an empty
        // database. Indexes and BLOB segments of a lost file start again empty.
        const String* path = PathOf(volume);
        if (slot == kDataSlot)
            throw xOSFileError(kErrFileNotFound, path ? path->c_str() : u"");
        String warning("Missing volume file is created empty: ");
        if (path)
            warning += *path;
        LogWarning("Warning", warning.c_str(), true);
        CreateOwnVolume(slot, kDefaultSegmentSize, bigEndian);
    }
}

void DbStorage::OpenOwnVolume(uint16_t slot, I_Volume* volume)
{
    try
    {
        volume->Open();
    }
    catch (const xOSFileError& error)
    {
        // The description file is this database's: another of its files whose header
        // describes no volume is a damaged file of it, not a file of another kind.
        if (slot == kDescriptionSlot || error.get_ErrorCode() != kErrNotADatabase)
            throw;
        const String* path = PathOf(volume);
        throw xOSFileError(ERR_OS_FILE_DAMAGED, path ? path->c_str() : u"", u"its header describes no volume");
    }
}

bool DbStorage::OpenOwnVolumeThere(uint16_t slot, I_Volume* volume)
{
    // The open tells whether the file is there: only a failed one asks the disk.
    try
    {
        OpenOwnVolume(slot, volume);
        return true;
    }
    catch (const xOSFileError& error)
    {
        if (error.get_ErrorCode() != kErrFileNotFound || volume->get_IsOpen() || volume->get_Exists())
            throw;
    }
    return false;
}

void DbStorage::CloseVolumes()
{
    // Each volume closes whatever failed before it; the first failure is reported.
    FirstFailure failure;
    for (uint16_t slot = 0; slot < kSlotCount; ++slot)
    {
        if (!mOwnVolume[slot])
            continue;
        I_Volume* volume = mVolumes[slot].get();
        if (!volume->get_IsOpen())
            continue;
        failure.Run(
            [&]
            {
                volume->Close();
                // Only a temporary file this storage made is removed: after a failed
                // open its name may be another process's file.
                if (slot == kTemporarySlot)
                    volume->ThrowOut();
            });
    }
    failure.Rethrow();
}

void DbStorage::FlushVolumes()
{
    for (uint16_t slot = 0; slot < kSlotCount; ++slot)
        if (mOwnVolume[slot] && slot != kTemporarySlot)
            mVolumes[slot]->Flush();
}

void DbStorage::DestroyVolumes()
{
    for (uint16_t slot = 0; slot < kSlotCount; ++slot)
    {
        mVolumes[slot] = nullptr;
        mOwnVolume[slot] = false;
    }
    mTemporaryDue = false;
    mBlobVolumePrepared = false;
}

smart_ptr<I_Volume> DbStorage::GetBlobVolume()
{
    I_Volume* volume = mVolumes[kBlobSlot].get();
    if (!volume)
        return smart_ptr<I_Volume>();
    if (!volume->get_Exists())
    {
        String warning("BLOB volume file is created: ");
        if (const String* path = PathOf(volume))
            warning += *path;
        LogWarning("Warning", warning.c_str(), true);
        CreateOwnVolume(kBlobSlot, kDefaultSegmentSize, DescriptionVolume()->get_Header()->get_BigEndian());
    }
    mBlobVolumePrepared = true;
    if (!volume->get_IsOpen())
        volume->Open();
    return mVolumes[kBlobSlot];
}

uint16_t DbStorage::DistinctDataVolumes(I_Volume* volumes[4]) const
{
    NameTemporaryVolume();
    uint16_t count = 0;
    for (uint16_t slot = kDataSlot; slot <= kTemporarySlot; ++slot)
    {
        I_Volume* volume = mVolumes[slot].get();
        if (volume && std::find(volumes, volumes + count, volume) == volumes + count)
            volumes[count++] = volume;
    }
    return count;
}

void DbStorage::Compact()
{
    I_Volume* volumes[4];
    const uint16_t count = DistinctDataVolumes(volumes);
    for (uint16_t i = 0; i < count; ++i)
        volumes[i]->Compact();
}

void DbStorage::Defragment()
{
    I_Volume* volumes[4];
    const uint16_t count = DistinctDataVolumes(volumes);
    for (uint16_t i = 0; i < count; ++i)
        volumes[i]->Defragment();
}

bool DbStorage::Diagnose(smart_ptr<I_OStream> stream, EVerboseLevel level)
{
    DiagnoseReporter reporter(stream, level, kObjectLevel_Storage, String("DBStorage:"));
    I_Volume* volumes[4];
    const uint16_t count = DistinctDataVolumes(volumes);
    bool result = true;
    for (uint16_t i = 0; i < count; ++i)
    {
        if (!volumes[i]->Diagnose(stream, level))
        {
            result = false;
            if (!stream)
                break;
        }
    }
    reporter.put_Result(result);
    return result;
}

void DbStorage::DumpEmbeddedFiles(smart_ptr<I_OStream> stream)
{
    for (uint16_t slot = 0; slot < kSlotCount; ++slot)
        if (OwnsVolume(slot))
            get_Volume(slot, false)->DumpEmbeddedFiles(stream);
    if (stream)
        stream->Flush();
}

void DbStorage::ForEachLink(StorageOperation operation, bool includeStatic) const
{
    if (!mDatabase)
        return;
    const I_Database* database = static_cast<const I_Database*>(mDatabase->QueryInterface(IID_I_Database));
    if (!database)
        return;
    for (uint32_t i = 1; i <= database->get_LinkCount(); ++i)
    {
        smart_ptr<I_Link> link = database->get_Link(i);
        if (link && (includeStatic || !link->get_IsStatic()))
            (link.get()->*operation)();
    }
}

void DbStorage::ForEachTableStorage(StorageOperation operation, bool includeTemporary, bool includeStatic) const
{
    if (!mDatabase)
        return;
    smart_ptr<TableExArray> tables = mDatabase->get_Tables();
    if (!tables)
        return;
    for (uint32_t i = 1; i <= tables->get_Count(); ++i)
    {
        const smart_ptr<I_TableEx>& table = tables->get_ItemAt(i);
        if (!table || (!includeTemporary && table->get_IsTemporary()) || (!includeStatic && table->get_IsStatic()))
            continue;
        smart_ptr<I_TableStorage> storage = table->get_Storage();
        if (I_Storage* stored = dynamic_cast<I_Storage*>(storage.get()))
            (stored->*operation)();
    }
}

} // namespace qmx
