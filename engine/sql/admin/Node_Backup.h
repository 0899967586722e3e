// qmx::zsql::Node_Backup: BACKUP [DATABASE] [TO 'folder'] [WITH DIAGNOSE]. Copies the
// files of the statement's database byte for byte into a new sub-folder named after
// the local date and time (YYYYMMDD_hhmmss) of the given folder, or of the folder
// "Backup" beside the database file. The description volume is always copied, the
// data and BLOB volumes where the mode gives them files of their own; index files
// and the temporary volume never. WITH DIAGNOSE diagnoses the database first and
// copies nothing when it finds a fault.
#pragma once

#include <string>

#include "base/object/smart_ptr.h"
#include "base/text/String.h"
#include "engine/diagnostics/EngineErrors.h"
#include "engine/sql/frontend/SqlNode.h"

namespace qmx
{

class I_Disk_Location;
class I_File;
class I_Location;
class I_Volume;

namespace zsql
{

class Node_Backup : public SqlNode
{
public:
    Node_Backup(const String& folder, bool withDiagnose);

    // "Backup", then the folder and "WithDiagnose = 1" one level deeper.
    void Dump(I_OStream& stream) override;
    // ERR_RAM_DATABASE (0x66502) for a database in memory; ERR_INVALID_PATH
    // (0x66501) for a given folder that does not exist (it is never created).
    void PreprocessSql(SqlEnvironment& environment) override;
    // ERR_DATABASE_FAIL (0x66503) when WITH DIAGNOSE finds a fault, before anything
    // is written.
    void ExecuteSql(SqlEnvironment& environment, smart_ptr<Node_Explain> explain) override;

    const String& get_Folder() const { return mFolder; }
    bool get_WithDiagnose() const { return mWithDiagnose; }
    // After preparation the base folder; after execution the time-stamped one.
    const smart_ptr<I_Location>& get_BackupLocation() const { return mBackupLocation; }

private:
    void PrepareBackupLocation_(SqlEnvironment& environment);
    void PrepareBackupedFiles_(SqlEnvironment& environment);
    void CreateBackupLocation_();
    void CopyFiles_();

    String mFolder;
    bool mWithDiagnose;
    smart_ptr<I_Location> mBackupLocation;
    smart_ptr<I_Disk_Location> mDescriptionLocation;
    smart_ptr<I_Disk_Location> mDataLocation;
    smart_ptr<I_Disk_Location> mBlobLocation;
    smart_ptr<I_File> mDescriptionFile;
    smart_ptr<I_File> mDataFile;
    smart_ptr<I_File> mBlobFile;
};

// The file that a volume kept in one file reads and writes; null for any other.
smart_ptr<I_File> GetVolumeFile_(const smart_ptr<I_Volume>& volume);
// A new, empty file in `folder` with the file name of `source`.
smart_ptr<I_File> CreateBackupFile_(const smart_ptr<I_Disk_Location>& source, const smart_ptr<I_Location>& folder);
// Every byte of `source` appended to `target` in chunks of 100000 bytes; closes the
// target.
void DoCopy_(I_File& source, I_File& target);

// The folder is 8-bit text, empty for the default folder.
smart_ptr<SqlNode> make_backupDB(const std::string& folder, bool withDiagnose);

} // namespace zsql
} // namespace qmx
