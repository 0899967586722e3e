// qmx::DbStorage: the volume files of one database, named after its location, with
// the database header riding in the description volume.
//
// Volume slots and their files (extensions as the base library holds them):
//
//   SLOT  PART         FILE
//      0  description  the location's name with the description extension (".zdb")
//      1  data         base name + ".dat"
//      2  BLOB         base name + ".blb"
//      3  index        base name + ".ind"
//      4  temporary    a new temporary file ("/tmp/zel_tmp_..."), made exclusively
//                      at every create or open and deleted at every close
//      5  temporary    always slot 4's volume, never owned
//
// The mode (the header's Mode field) decides which of slots 1 to 3 own a volume and
// which share another slot's:
//
//   MODE  OWN (besides 0, 4)  SHARED
//      1  none                3, 2, 1 use slot 0
//      2  1                   3, 2 use slot 1
//      3  1, 3                2 uses slot 1
//      4  1, 3, 2             none (the default)
//      5  3                   2, 1 use slot 0
//      6  2, 3                1 uses slot 0
//      7  2                   3, 1 use slot 0
//      8  1, 2                3 uses slot 1
//
// New volumes get the requested segment size (at least 256) and byte order; the
// description volume gets min(size, 4096) when it has a file of its own (modes 2,
// 3, 4, 8) and max(size, 256) when it also holds data (modes 1, 5, 6, 7).
//
// The storage knows nothing of the schema: it only walks the owning database's
// tables and links to close or flush their storages before the volumes under them.
//
// A disk storage keeps a rollback journal beside the description file (its name
// followed by "-journal") over the volumes of slots 0 to 3: Create (through its
// first Flush), Flush and Close are its commit points, and Open first rolls back
// what a crash left since the last one (RollbackJournal.h). The journal of an opened
// storage is made only with its first change: a session that only reads writes
// nothing.
//
// An open disk storage holds a lock on its description file (FileOpenLock.h) from
// Create or Open to Close: exclusive for a writer, shared for a read-only open. Two
// writers of one set of files would overwrite each other's pages, and the Close of
// either would remove the journal the other relies on; so a second open of the
// files, in this process or another, fails at once and changes nothing. The
// description volume reads and writes through the lock's own descriptor; the lock
// ends when that volume has closed and Close (or a failed Open) released it.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "base/object/noncopyable.h"
#include "base/text/String.h"
#include "base/text/UChar.h"
#include "engine/interfaces/I_DatabaseStorage.h"
#include "engine/interfaces/I_DatabaseVolumes.h"
#include "engine/storage/journal/RollbackJournal.h"
#include "engine/storage/locks/FileOpenLock.h"
#include "engine/storage/volumes/DatabaseHeader.h"

namespace qmx
{

class I_Disk_Location;

class DbStorage : public I_DatabaseStorage, public I_DatabaseVolumes, public noncopyable
{
    QMX_IMPLEMENT_UNKNOWN

public:
    static constexpr uint16_t kSlotCount = 6;
    static constexpr uint32_t kDefaultSegmentSize = 32768;

    // Not counted: the database owns the storage. kStorage_Default is kept as
    // kStorage_Disk. The description volume exists from the start, without a
    // location; a storage type that makes no volumes refuses Create and Open.
    DbStorage(I_DatabaseEx* database, EStorageType storage);
    // Close and DestroyVolumes, each with its errors dropped.
    ~DbStorage() override;

    // Whether disk storages made from now on keep a rollback journal (on by
    // default). Without one a crash may leave files that cannot be opened; the files
    // a clean Close leaves are the same bytes either way.
    static void put_Journaling(bool on);
    static bool get_Journaling();

    const INTERFACE_ITEM* GetInterfaceTable() const;

    bool get_Exists() const override;
    bool get_IsOpen() const override;
    bool get_IsReadOnly() const override;
    // Tables and links of the owning database.
    uint64_t get_Size() const override;
    // xDBError ERR_DB_LOCATION (0x51501) without a location, nothing made. Refused
    // before anything changes: an open storage and files that another open holds, as
    // by Open; and on disk a location where a file of the database lies already (its
    // description file, or a data, BLOB or index file of its mode), with xDBError
    // ERR_DATABASE_ALREADY_EXISTS (0x51506) and that file's path: a database there is
    // thrown out first, never created over. A journal left at a location without
    // files goes with the files it described; the new one gives every file as missing
    // until the first flush, so that the Open after a crash inside Create removes
    // what it made and fails as for a database that is not there.
    void Create() override;
    // An open storage is refused with xOSFileError ERR_OS_FILE_OPEN (0x59504) and
    // the description path, and files that another open holds (a writer, or a reader
    // when this open writes) with xOSFileError ERR_OS_FILE_BUSY (0x59501) and the
    // description path, both before anything changes. A hot journal is rolled back
    // first (its errors pass unchanged, and a read-only description file refuses it);
    // the journal of the new interval starts before a volume opens. A failure of the
    // description volume passes unchanged; a failure after it closes the storage first.
    // A missing data volume of its own is refused with xOSFileError
    // ERR_OS_FILE_NOT_FOUND (0x59502) and its path; missing index and BLOB volumes are
    // made empty, with a warning. A volume file that is damaged (cut short, its header
    // overwritten) is refused with xOSFileError ERR_OS_FILE_DAMAGED (0x59514), its path
    // and what is wrong (VolumeOnFile::ThrowDamaged), the files unchanged.
    void Open() override;
    // A description file removed since the open (its link count is 0) makes Close and
    // Flush fail with xOSFileError ERR_OS_FILE_NOT_FOUND (0x59502) and its path,
    // before anything is written: what they wrote would go to files without a name.
    // Any other failure of Close comes after it has closed every volume and given
    // the lock back, leaving the journal hot: the storage is closed all the same.
    void Close() override { Close(true); }
    // Tables (not temporary ones) and links first; the temporary volume is never
    // flushed.
    void Flush() override;
    // Deletes the files the database owns by the mode of its description file's
    // header; nothing when there is no description file. Deleting nothing, it throws
    // xInternalError ERR_INTERNAL_EMBFILE_IS_OPENED (0x99516) with the description
    // path on an open storage, xDBError ERR_DB_LOCATION (0x51501) without a location,
    // xOSFileError ERR_OS_FILE_BUSY (0x59501) with the description path while another
    // open (another object, here or in another process) holds the files, and on disk
    // what the header probe throws: xOSFileError
    // ERR_OS_FILE_NOT_ZELKOVA_DATABASE (0x59509) with the path for a file that is no
    // database, xDBError ERR_DB_VERSION (0x51502) for one of an earlier generation.
    void ThrowOut() override;

    smart_ptr<I_DatabaseEx> get_Database() const override;
    // The owning database is being taken apart: a Close from now on (the one of the
    // destructor, after a Close that failed) closes the volumes without walking its
    // tables and links.
    void ForgetDatabase() { mDatabase = nullptr; }
    // The temporary volume (slots 4 and 5) of an open storage has its file made first.
    smart_ptr<I_Volume> get_Volume(uint16_t slot, bool temporary) const override;
    uint32_t get_SegmentSize() const override;
    void put_SegmentSize(uint32_t size) override { mSegmentSize = size; }
    DbMode get_Mode() const override { return mHeader.get_Mode(); }
    // Ignored while open; any value is taken (an invalid one becomes 4 when the
    // volumes are made).
    void put_Mode(DbMode mode) override;
    bool get_BigEndian() const override { return mBigEndian; }
    void put_BigEndian(bool bigEndian) override { mBigEndian = bigEndian; }
    smart_ptr<I_Location> get_Location() const override;
    // A null location, or one not on disk, is ignored.
    void put_Location(smart_ptr<I_Location> location) override;
    EStorageType get_StorageType() const override { return mStorageType; }
    // These three visit each distinct volume of slots 1 to 4 once, in slot order.
    void Compact() override;
    void Defragment() override;
    // Without a stream the walk stops at the first failing volume.
    bool Diagnose(smart_ptr<I_OStream> stream, EVerboseLevel level) override;
    void SetMacTypes(uint32_t creator, uint32_t type, uint32_t dataCreator, uint32_t dataType) override;
    void CloseNonStatic() override { Close(false); }
    void DumpEmbeddedFiles(smart_ptr<I_OStream> stream) override;

    // Slots that own their volume, less one.
    uint16_t get_VolumeCount() const;
    // The 8-bit paths of the files of the slots 0 to 3 that own their volume (the
    // temporary volume not included), in slot order; empty in memory.
    std::vector<std::string> get_VolumeFilePaths() const;
    // The temporary volume for a read-only storage asked for a temporary index,
    // else the index volume.
    smart_ptr<I_Volume> get_IndexVolume(bool temporary) const;
    // The BLOB volume, created when its file does not exist and opened when closed.
    smart_ptr<I_Volume> GetBlobVolume();
    DatabaseHeader& get_Header() { return mHeader; }

    void MakeNewVolume(uint16_t slot);
    // An invalid mode is first replaced by 4.
    void MakeNewVolumes();
    void AssignVolumeLocation(uint16_t slot, const smart_ptr<I_Location>& location);
    // xDBError ERR_DB_LOCATION without a location.
    void AssignVolumeLocations();
    void CreateVolumes(DbMode mode, uint32_t segmentSize, bool bigEndian);
    void OpenVolumes();
    // Opens the volume of a slot; a data, BLOB or index file whose header describes no
    // volume is refused with xOSFileError ERR_OS_FILE_DAMAGED (0x59514) and its path.
    void OpenOwnVolume(uint16_t slot, I_Volume* volume);
    // OpenOwnVolume, false when the volume's file is not there (nothing opened);
    // every other failure is thrown.
    bool OpenOwnVolumeThere(uint16_t slot, I_Volume* volume);
    // Every open volume of its own, each whatever failed before it; the temporary
    // file is removed. The first failure is thrown at the end.
    void CloseVolumes();
    void FlushVolumes() override;
    uint16_t get_FormatVersion() const override { return mHeader.get_FormatVersion(); }
    void ThrowIfWritesFailed() const override;
    void DestroyVolumes();
    void Close(bool closeStatic);
    // The journal of a disk storage, null in memory or without journaling.
    RollbackJournal* get_Journal() const { return mJournal.get(); }

private:
    using StorageOperation = void (I_Storage::*)();

    void ForEachLink(StorageOperation operation, bool includeStatic) const;
    void ForEachTableStorage(StorageOperation operation, bool includeTemporary, bool includeStatic) const;
    // The distinct volumes of slots 1 to 4, in slot order; returns the count.
    uint16_t DistinctDataVolumes(I_Volume* volumes[4]) const;
    // The description volume; xInternalError ERR_INTERNAL_INVALID_PARAMETER (0x99513)
    // when the storage type made none.
    I_Volume* DescriptionVolume() const;
    // Creates the volume of an own slot; the temporary volume's file must not exist
    // yet (a planted file or link makes it fail rather than be followed or removed).
    void CreateOwnVolume(uint16_t slot, uint32_t segmentSize, bool bigEndian) const;
    // The temporary volume, its file made when an open storage first asks for it: a
    // session that needs none makes none.
    smart_ptr<I_Volume> TemporaryVolume() const;
    // Makes the temporary volume's object (slots 4 and 5) when MakeNewVolumes left it
    // due; every look at those slots' volumes comes through here.
    void MakeDueTemporaryVolume() const;
    // The slot owns its volume, made or due.
    bool OwnsVolume(uint16_t slot) const;
    // Gives the temporary volume a new temporary name when it has none: the name too
    // waits until the volume is asked for (or walked by maintenance), as making one
    // costs system calls.
    void NameTemporaryVolume() const;
    // The description file's path, empty without one.
    const UChar* DescriptionPath() const;
    // Gives the journal the paths of the four volume files of the location: the
    // description's at once, the others through mJournalFiles when it asks.
    void AssignJournalPaths();
    // The folder of mLocation, then the locations of the data, BLOB and index files
    // in it: made once for each path of mLocation, without a look at the disk. A
    // volume shares its location with this list: nothing in the engine changes a
    // location once it is made (a new path makes a new list), so a copy would only
    // cost an object and its path's String.
    const smart_ptr<I_Location>* FolderLocations() const;
    // ERR_DATABASE_ALREADY_EXISTS for the first file of an own volume of slots 0 to 3
    // that exists; nothing in memory.
    void RefuseExistingFiles() const;
    // ENOENT naming the folder of a disk storage's files when that folder is not
    // there: the journal, the first file made, would otherwise be the one named.
    void RefuseMissingFolder() const;
    // ThrowOut's deletion, under the lock.
    void ThrowOutFiles();
    // Takes the lock of a disk storage's description file, shared or exclusive.
    void LockDescription(bool shared);
    // The description volume's next open takes the lock's descriptor of the file.
    void OpenDescriptionOnLock();
    void CheckDescriptionFileRemains() const;

    bool mBigEndian = false;
    uint32_t mSegmentSize = kDefaultSegmentSize;
    smart_ptr<I_Disk_Location> mLocation;
    // FolderLocations' answer and the path of mLocation it was made for.
    mutable String mFolderPath;
    mutable bool mFolderPathKept = false;
    mutable smart_ptr<I_Location> mFolderLocations[4];
    DatabaseHeader mHeader;
    I_DatabaseEx* mDatabase;
    // Before the journal and the volumes, so that it outlives them.
    FileOpenLock mOpenLock;
    // The data, BLOB and index locations FolderLocations gave when the journal last
    // got its paths, turned into paths only when the journal asks for them. Before the
    // journal, so that it outlives it.
    class JournalFilePaths : public RollbackJournal::PathSource
    {
    public:
        std::string PathOf(uint16_t slot) const override;
        smart_ptr<I_Location> mFiles[4];
    };
    JournalFilePaths mJournalFiles;
    // Before the volumes, so that it outlives them.
    std::unique_ptr<RollbackJournal> mJournal;
    // Mutable for the temporary slots, which the const getters fill when they first
    // ask for the temporary volume (MakeDueTemporaryVolume).
    mutable smart_ptr<I_Volume> mVolumes[kSlotCount];
    mutable bool mOwnVolume[kSlotCount] = {};
    // Slot 4 owns a volume whose object is not made yet.
    mutable bool mTemporaryDue = false;
    bool mBlobVolumePrepared = false;
    EStorageType mStorageType;
    uint32_t mMacTypes[4] = {};
};

} // namespace qmx
