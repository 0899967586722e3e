// Databases for the harnesses that read whole databases and their dumps: a sample
// database made with the engine's own code (tables of every kind of field, indexes,
// links, a view, a procedure, a trigger, records with BLOB and Text values), the
// single-file images of such databases on disk, and a scratch folder per run.
#pragma once

#include <string>

#include "base/object/EncryptionKey.h"
#include "base/object/smart_ptr.h"
#include "engine/sql/frontend/SqlDatabase.h"
#include "tests/fuzz/FuzzHarness.h"

namespace qmx
{
namespace fuzz
{

// A folder of its own under /dev/shm (or /tmp), removed with what it holds when the
// scope ends.
class ScratchFolder
{
public:
    ScratchFolder();
    ~ScratchFolder();
    ScratchFolder(const ScratchFolder&) = delete;
    ScratchFolder& operator=(const ScratchFolder&) = delete;

    std::string PathOf(const char* name) const { return mPath + "/" + name; }

private:
    std::string mPath;
};

// A new SQL database of the storage type (disk or RAM), neither created nor open.
smart_ptr<zsql::SqlDatabase> NewSqlDatabase(EStorageType storage);

// Fills a created database with the sample schema and records.
void FillSampleDatabase(zsql::SqlDatabase& database);

smart_ptr<EncryptionKey> KeyOf(const char* text);

// The one file of a sample database on disk, written with every part in the
// description file (mode 1), in the byte order asked for; encrypted with the data
// key and the structure key when they are given.
Bytes SampleDatabaseImage(bool bigEndian, const char* dataKey = nullptr, const char* structureKey = nullptr);

// Writes the bytes into the file at `path`, replacing what it held.
void WriteFile(const std::string& path, const uint8_t* data, size_t size);

// Reads every record of every table of an open database, each field's value as
// text and each BLOB's bytes, so that what was read at opening is also used; then
// searches every indexed field of every table, the catalogue's included, through
// its index, whose file is opened only then.
void ReadEveryRecord(zsql::SqlDatabase& database);

// Closes the database when it is open; a failure of the close is one the harness
// expects of damaged input and is dropped.
void CloseQuietly(zsql::SqlDatabase* database);

} // namespace fuzz
} // namespace qmx
