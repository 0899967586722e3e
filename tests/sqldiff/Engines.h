// The two engines a differential case runs on: this engine through the host's
// path (an SQL database on disk, SQL text in, a client-side cursor read out) and
// SQLite in memory. SQLite is given the engine's text rules: a collation "zk" that
// is an ICU collator of the engine's text column's locale and attributes, and
// UPPER and LOWER that map case by ICU as the engine does, not only over ASCII,
// and a LIKE that tells capitals from small letters.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "base/errors/ZsqlInterfaces.h"
#include "base/object/smart_ptr.h"
#include "tests/sqldiff/Answer.h"

struct sqlite3;

namespace zk_sqldiff
{

// Starts the engine once for the process (components: the folder of message
// texts and ICU data) and stops it at exit.
void StartEngineOnce(const char* components);

// A new folder for the engine's databases: in memory-backed /dev/shm where there
// is one (thousands of small databases are made, and a sync of each statement to
// a real disk would take most of the run), else under /tmp.
std::string NewScratchFolder();

class ZsqlSide
{
public:
    // Databases are made in `folder`, which must exist.
    explicit ZsqlSide(std::string folder);
    ~ZsqlSide();
    ZsqlSide(const ZsqlSide&) = delete;
    ZsqlSide& operator=(const ZsqlSide&) = delete;

    // Closes the current database, removes its files and creates an empty one.
    void Reset();
    // Runs a set-up statement; a refusal is an Answer with `refused`.
    Answer Execute(const std::string& sql);
    Answer Select(const std::string& sql);

    // The collation of a text column of the current database, for SQLite's side:
    // its locale and the attribute values by ICU's attribute numbers.
    std::string ColumnLocale(const std::string& table, const std::string& column,
                             std::vector<int32_t>& attributes) const;

private:
    void Close();

    std::string mFolder;
    uint32_t mSerial = 0;
    qmx::smart_ptr<qmx::zsql::I_SqlDatabase> mDatabase;
};

class SqliteSide
{
public:
    SqliteSide();
    ~SqliteSide();
    SqliteSide(const SqliteSide&) = delete;
    SqliteSide& operator=(const SqliteSide&) = delete;

    // A new empty database in memory whose collation "zk" and UPPER and LOWER use
    // the locale and collator attributes given.
    void Reset(const std::string& locale, const std::vector<int32_t>& attributes);
    Answer Execute(const std::string& sql);
    Answer Select(const std::string& sql) { return Execute(sql); }

private:
    sqlite3* mDb = nullptr;
};

} // namespace zk_sqldiff
