// Random databases through every dump the engine writes and back: each database
// is dumped as SQL text and as XML, in each encoding, loaded into a new database,
// and the two are compared fact by fact (tables, columns with their types, lengths,
// flags and defaults, indexes, links, and every value exactly: the bits of a
// double, the UTF-16 units of a text, the bytes of a BLOB). The databases are the
// differential generator's tables and rows, and a table of its own with a column of
// each type the dumps carry, filled through the table's values with the values a
// text form is apt to change: 1e308, 5e-324, -0.0, 0.1 + 0.2, infinities, the
// bounds of every integer type, texts with quotes, semicolons, line ends, tabs,
// backslashes, markup, blanks at their ends and characters beyond the BMP, empty
// texts and NULLs; odd names (blanks, quotes, markup, keywords), defaults of any
// value, own collation settings, a calculated column, an identity column whose ids
// have gaps (the highest one deleted too) with rows that refer to them by value
// under a foreign key, object pointers to its records and a binary link to them. A
// database N of seed S is the N-th one that seed makes.
#pragma once

#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "base/errors/ZsqlInterfaces.h"
#include "base/object/smart_ptr.h"
#include "tests/sqldiff/QueryGenerator.h"

namespace qmx
{
class I_Database;
}

namespace zk_sqldiff
{

// One way to write a dump and read it back.
struct DumpWay
{
    // 1 SQL text, 2 XML.
    uint8_t kind;
    const char* encoding;
    bool formatted;
    enum class Scope
    {
        kDatabase,
        // The structure and the records in two files, loaded one after the other.
        kStructureThenRecords,
        // The table of every type alone, loaded into a new database.
        kTable
    } scope;

    std::string Name() const;
    // The SQL dump writes the defaults of columns; the XML dump does not.
    bool CarriesDefaults() const { return kind == 1; }
};

// Every kind of dump in the encodings each offers: the default (UTF-16 with its
// signature), UTF-8, UTF-16LE and UTF-16BE (no signature); XML formatted and
// not; an SQL dump also as structure and records apart; a dump of one table of
// either kind.
const std::vector<DumpWay>& DumpWays();

// The database as lines of facts, every value written exactly. Records are listed
// in their table's order and named by their place, not their record id (a dump
// renumbers the records of a table without an identity column; one with it keeps
// its ids, which its values and physical record count show). Without `defaults` the
// columns' defaults are left out.
std::vector<std::string> ImageOf(qmx::I_Database& database, bool defaults);
// The same of one table (whose object pointers name their record ids).
std::vector<std::string> ImageOf(qmx::I_Table& table, bool defaults);

struct RoundTripReport
{
    uint32_t databases = 0;
    uint32_t dumps = 0;
    uint64_t values = 0;
    // XML dumps refused, as specified, for a text holding U+FFFE or U+FFFF.
    uint32_t refusals = 0;
    // Each: the database's seed and number, the way, and the first facts that differ.
    std::vector<std::string> failures;
};

class DumpRoundTrip
{
public:
    // Databases are made in `folder`, which must exist; the engine must be started.
    // `records` above 0 gives the generator's children and the table of every type
    // up to that many records each, whose dumps then span the writers' and readers'
    // buffers; 0 keeps the usual few.
    DumpRoundTrip(std::string folder, uint64_t seed, int records = 0);
    ~DumpRoundTrip();
    DumpRoundTrip(const DumpRoundTrip&) = delete;
    DumpRoundTrip& operator=(const DumpRoundTrip&) = delete;

    // Makes the next random database and runs it through every way.
    void RunOne(RoundTripReport& report);

private:
    // A new empty database folder's path (ends with '/').
    std::string NewFolder();
    // Removes the folders NewFolder made (the dumps that differed stay).
    void RemoveFolders();
    qmx::smart_ptr<qmx::zsql::I_SqlDatabase> NewDatabase();
    void Close(qmx::smart_ptr<qmx::zsql::I_SqlDatabase>& database);
    // The generator's tables and rows, then the table of every type.
    void Fill(qmx::zsql::I_SqlDatabase& database);
    void AddTypesTable(qmx::zsql::I_SqlDatabase& database);
    // Dumps the database (or its table of every type) the way into `dump` and loads
    // the dump into a new database, `loaded`, left open.
    void DumpAndLoad(qmx::I_Database& source, const DumpWay& way, const std::string& dump,
                     qmx::smart_ptr<qmx::zsql::I_SqlDatabase>& loaded);
    // A column of the types table: its SQL type, perhaps NOT NULL, INDEXED or a
    // DEFAULT.
    std::string ColumnOf(uint32_t type, uint32_t length);
    std::string DefaultOf(uint32_t type, uint32_t length);
    void PutRandomValue(qmx::I_Field& field);
    std::string RandomText(uint32_t maxUnits);
    std::string RandomBytes(uint32_t maxLength);
    double RandomDouble();

    bool Chance(double p) { return std::uniform_real_distribution<double>(0, 1)(mRandom) < p; }
    int Pick(int n) { return std::uniform_int_distribution<int>(0, n - 1)(mRandom); }

    std::string mFolder;
    uint64_t mSeed;
    uint32_t mSerial = 0;
    std::vector<std::string> mFolders;
    // The name of the current database's table of every type.
    std::string mTypesTable;
    uint32_t mNumber = 0;
    std::mt19937_64 mRandom;
    // The most records of the table of every type.
    int mTypeRecords;
    QueryGenerator mGenerator;
};

} // namespace zk_sqldiff
