// The SQL dump loader over any file: it must end, hand over commands whose text
// together is no longer than the decoded file, and fail only with an xException
// (an unknown encoding, a file that cannot be decoded).
//
// Input layout: byte 0 chooses the encoding given to the loader (its value modulo
// the five names below); the rest is the dump file.
#include <unistd.h>

#include <cstdio>
#include <string>

#include "base/errors/xException.h"
#include "base/io/Factories.h"
#include "base/io/I_Location.h"
#include "base/text/String.h"
#include "engine/sql/dump/Loader_SQL.h"
#include "tests/fuzz/FuzzHarness.h"
#include "tests/support/FakeSqlDatabase.h"

namespace
{

const char* const kEncodings[] = {"UTF-8", "utf-16le", "UTF-16BE", "ISO-8859-1", ""};

// Counts the commands and their units.
class CountingSqlDatabase : public qmx::test::FakeSqlDatabase
{
public:
    CountingSqlDatabase() : FakeSqlDatabase(u"fuzz") {}

    uint32_t SqlExecute(const qmx::String& query, qmx::smart_ptr<qmx::zsql::ValueList>) override
    {
        mUnits += static_cast<size_t>(query.length());
        return 0;
    }

    size_t mUnits = 0;
};

void LoadDump(const uint8_t* data, size_t size)
{
    if (size == 0)
        return;
    qmx::fuzz::InitializeEngine();
    char pattern[] = "/tmp/zk_fuzz_sqldump_XXXXXX";
    if (!mkdtemp(pattern))
        return;
    const std::string path = std::string(pattern) + "/dump.sql";
    if (FILE* file = std::fopen(path.c_str(), "wb"))
    {
        std::fwrite(data + 1, 1, size - 1, file);
        std::fclose(file);
    }
    const qmx::smart_ptr<CountingSqlDatabase> database(new CountingSqlDatabase());
    try
    {
        const qmx::smart_ptr<qmx::zsql::Loader_SQL> loader(
            new qmx::zsql::Loader_SQL(qmx::smart_ptr<qmx::I_Location>(qmx::CreateDiskLocation(path.c_str())),
                                      qmx::smart_ptr<qmx::zsql::I_SqlDatabase>(database.get()),
                                      qmx::String(kEncodings[data[0] % (sizeof(kEncodings) / sizeof(kEncodings[0]))])));
        loader->Load();
    }
    catch (const qmx::xException&)
    {
    }
    // A decoded unit comes from at least one byte, except for single bytes that
    // a converter may turn into a surrogate pair.
    if (database->mUnits > 2 * size)
        qmx::fuzz::Finding("commands longer than the file");
    unlink(path.c_str());
    rmdir(pattern);
}

std::vector<qmx::fuzz::Bytes> Seeds()
{
    const std::string dump = std::string(1, '\0') +
                             "-- Zelkova 2 SQL dump --\nCREATE TABLE \"t\" (\n\t\"s\" VARCHAR (10) );\n"
                             "INSERT INTO \"t\" (\"s\") VALUES ('O\\'Brien;');\n-- it's\n"
                             ";CREATE PROCEDURE p() BEGIN IF a THEN SET x = 1; END IF SET y = CASE WHEN b THEN 1 END; "
                             "END;\n/* x;y */ SELECT \"a;b\";\n";
    return {qmx::fuzz::Bytes(dump.begin(), dump.end())};
}

} // namespace

ZK_FUZZ_HARNESS(sql_dump_load, LoadDump, Seeds)
