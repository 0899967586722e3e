/*
 * Runs a backup in two phases. Preparation refuses a database in memory, settles the base folder
 * and collects the location and file of each volume to copy; execution diagnoses if asked,
 * flushes, makes the time-stamped folder and copies the collected files into it one after another.
 * The phases meet only in the node's members, so PreprocessSql has to run before ExecuteSql. A
 * volume whose members stayed null is passed over by the copy.
 */
#include "engine/sql/admin/Node_Backup.h"

#include <cstdio>
#include <ctime>
#include <vector>

#include "base/io/Factories.h"
#include "base/io/I_File.h"
#include "base/io/I_Location.h"
#include "base/io/I_Stream.h"
#include "base/object/I_Database.h"
#include "engine/expr/NodePrint.h"
#include "engine/interfaces/I_DatabaseStorage.h"
#include "engine/sql/admin/Node_Maintenance.h"
#include "engine/sql/frontend/SqlEnvironment.h"
#include "engine/storage/volumes/I_Volume.h"
#include "engine/storage/volumes/VolumeOnFile.h"

namespace qmx
{
namespace zsql
{

namespace
{

constexpr uint32_t kErrInvalidPath = 0x66501;   // ERR_INVALID_PATH
constexpr uint32_t kErrRamDatabase = 0x66502;   // ERR_RAM_DATABASE
constexpr uint32_t kErrDatabaseFail = 0x66503;  // ERR_DATABASE_FAIL
// Both the size of the copy buffer and the upper limit of one read, so a chunk can't overrun the
// buffer.
constexpr uint32_t kCopyChunk = 100000;

// Slot numbers for get_Volume; they have to agree with the storage's own numbering.
constexpr uint16_t kDescriptionVolume = 0;
constexpr uint16_t kDataVolume = 1;
constexpr uint16_t kBlobVolume = 2;


// Whether the mode keeps the data or the BLOB volume in a file of its own.
bool HasOwnDataFile(DbMode mode)
{
    // Two modes, kDsc_Dat_Blb_Ind and kDsc_DatInd_Blb, are in this list and in the BLOB list, so
    // both volumes are copied for them.
    return mode == kDsc_DatBlbInd || mode == kDsc_DatBlb_Ind || mode == kDsc_Dat_Blb_Ind || mode == kDsc_DatInd_Blb;
}

bool HasOwnBlobFile(DbMode mode)
{
    // A mode in neither list is backed up through its description volume alone.
    return mode == kDsc_Dat_Blb_Ind || mode == kDscDat_Blb_Ind || mode == kDscDatInd_Blb || mode == kDsc_DatInd_Blb;
}

// Fills the location and file for one slot. Without a volume both outputs stay as they were, null
// in a newly built node; a location that is not on disk, or a volume that is not a VolumeOnFile,
// makes its own half null.
void TakeVolume(I_DatabaseStorage& storage, uint16_t slot, smart_ptr<I_Disk_Location>& location,
                smart_ptr<I_File>& file)
{
    const smart_ptr<I_Volume> volume = storage.get_Volume(slot, false);
    if (!volume)
        return;
    location = smart_ptr<I_Disk_Location>(dynamic_cast<I_Disk_Location*>(volume->get_Location().get()));
    file = GetVolumeFile_(volume);
}

// Needs both halves: the location supplies the name of the copy, the file its bytes. If either is
// null nothing is created, which is how volumes without a file of their own drop out.
void CopyOne(const smart_ptr<I_Disk_Location>& location, const smart_ptr<I_File>& file,
             const smart_ptr<I_Location>& folder)
{
    if (!location || !file)
        return;
    const smart_ptr<I_File> copy = CreateBackupFile_(location, folder);
    DoCopy_(*file, *copy);
}

} // namespace

Node_Backup::Node_Backup(const String& folder, bool withDiagnose) : mFolder(folder), mWithDiagnose(withDiagnose) {}

void Node_Backup::Dump(I_OStream& stream)
{
    print(stream, "Backup");
    stream.IndentRight();
    try
    {
        if (!mFolder.isEmpty())
            print(stream, mFolder);
        if (mWithDiagnose)
            printIf(stream, 1, "WithDiagnose");
    }
    catch (...)
    {
        // Puts the indentation back before the exception goes on, or a caller that catches it
        // would keep printing one level too deep.
        stream.IndentLeft();
        throw;
    }
    stream.IndentLeft();
}

void Node_Backup::PreprocessSql(SqlEnvironment& environment)
{
    // Called for its check alone: it throws when the environment has no database, so mDatabase can
    // be dereferenced on the next line.
    maintenance::DatabaseOf(environment);
    const smart_ptr<I_DatabaseStorage> storage = environment.mDatabase->get_Storage();
    // Missing storage is answered like storage in memory. The test stands before the folder work,
    // so a refused statement never reaches CreateFolder.
    if (!storage || storage->get_StorageType() == kStorage_RAM)
        throw xBackupError(kErrRamDatabase, mFolder.c_str());
    PrepareBackupLocation_(environment);
    PrepareBackupedFiles_(environment);
}

// The default folder is obtained through CreateFolder, while a folder given in the statement is
// only looked up and has to exist.
void Node_Backup::PrepareBackupLocation_(SqlEnvironment& environment)
{
    if (mFolder.isEmpty())
    {
        const smart_ptr<I_Location> location = maintenance::DatabaseOf(environment).get_Location();
        const smart_ptr<I_Location> parent = location ? location->get_ParentDirectory() : nullptr;
        mBackupLocation = CreateFolder(parent, "Backup/");
        return;
    }
    // The index is valid because the empty text has returned above. Either slash counts as an
    // ending: "/data/bak" becomes "/data/bak/", while "/data/bak/" stays. mFolder itself changes,
    // so get_Folder and Dump show the added slash after preparation.
    const UChar last = mFolder.charAt(mFolder.length() - 1);
    if (last != '/' && last != '\\')
        mFolder += String("/");
    mBackupLocation = smart_ptr<I_Location>(CreateDiskLocation(mFolder.c_str()));
    const auto* disk = dynamic_cast<I_Disk_Location*>(mBackupLocation.get());
    if (!disk || !disk->get_Exists())
        throw xBackupError(kErrInvalidPath, mFolder.c_str());
}

void Node_Backup::PrepareBackupedFiles_(SqlEnvironment& environment)
{
    I_Database& database = maintenance::DatabaseOf(environment);
    const smart_ptr<I_DatabaseStorage> storage = environment.mDatabase->get_Storage();
    const DbMode mode = database.get_Mode();
    TakeVolume(*storage, kDescriptionVolume, mDescriptionLocation, mDescriptionFile);
    if (HasOwnDataFile(mode))
        TakeVolume(*storage, kDataVolume, mDataLocation, mDataFile);
    if (HasOwnBlobFile(mode))
        TakeVolume(*storage, kBlobVolume, mBlobLocation, mBlobFile);
}

void Node_Backup::ExecuteSql(SqlEnvironment& environment, smart_ptr<Node_Explain>)
{
    I_Database& database = maintenance::DatabaseOf(environment);
    // Only the result matters here, so no report stream is passed.
    if (mWithDiagnose && !database.Diagnose(smart_ptr<I_OStream>(), kVerbose_Normal))
        throw xBackupError(kErrDatabaseFail, database.get_Name().c_str());
    // The files are copied directly, so changes not yet written out have to reach them first or
    // the backup would lack them.
    database.Flush();
    CreateBackupLocation_();
    CopyFiles_();
}

void Node_Backup::CreateBackupLocation_()
{
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    // 16 characters and the terminating zero: 20061231_235959/. The buffer has room
    // for fields outside their ranges, which the calendar never gives.
    char name[48];
    // tm_year counts from 1900 and tm_mon from 0: the last second of 2006 arrives as 106 and 11
    // and is written as 2006 and 12.
    std::snprintf(name, sizeof name, "%.4d%.2u%.2u%c%.2u%.2u%.2u/", local.tm_year + 1900,
                  static_cast<unsigned>(local.tm_mon + 1), static_cast<unsigned>(local.tm_mday), '_',
                  static_cast<unsigned>(local.tm_hour), static_cast<unsigned>(local.tm_min),
                  static_cast<unsigned>(local.tm_sec));
    // Replaces the base folder with the new one, which CopyFiles_ then takes as its target; this
    // step has to come before the copying.
    mBackupLocation = CreateFolder(mBackupLocation, name);
}

void Node_Backup::CopyFiles_()
{
    CopyOne(mDescriptionLocation, mDescriptionFile, mBackupLocation);
    CopyOne(mDataLocation, mDataFile, mBackupLocation);
    CopyOne(mBlobLocation, mBlobFile, mBackupLocation);
}

smart_ptr<I_File> GetVolumeFile_(const smart_ptr<I_Volume>& volume)
{
    const auto* onFile = dynamic_cast<const VolumeOnFile*>(volume.get());
    return smart_ptr<I_File>(onFile ? onFile->get_VolumeFile() : nullptr);
}

smart_ptr<I_File> CreateBackupFile_(const smart_ptr<I_Disk_Location>& source, const smart_ptr<I_Location>& folder)
{
    const smart_ptr<I_Location> child = folder->get_ChildLocation(source->get_FileName());
    const smart_ptr<I_File> file(CreateFile(child));
    file->Create();
    return file;
}

void DoCopy_(I_File& source, I_File& target)
{
    std::vector<char> buffer(kCopyChunk);
    // Taken once, so bytes added to the source during the copy are not included. A length of 0
    // skips the loop and leaves an empty copy.
    uint64_t left = source.get_Length();
    uint64_t position = 0;
    try
    {
        while (left > 0)
        {
            // A file of 250000 bytes goes in chunks of 100000, 100000 and 50000. The comparison is
            // made in 64 bits and only a value below the limit is narrowed, so lengths beyond 32
            // bits are not cut off.
            const uint32_t chunk = left < kCopyChunk ? static_cast<uint32_t>(left) : kCopyChunk;
            source.Read(buffer.data(), position, chunk);
            target.Write(buffer.data(), chunk);
            position += chunk;
            left -= chunk;
        }
    }
    catch (...)
    {
        // The target is closed on failure too; the source is left open because it is the file the
        // database's volume is using.
        target.Close();
        throw;
    }
    target.Close();
}

smart_ptr<SqlNode> make_backupDB(const std::string& folder, bool withDiagnose)
{
    return smart_ptr<SqlNode>(new Node_Backup(String(folder.c_str()), withDiagnose));
}

} // namespace zsql
} // namespace qmx
