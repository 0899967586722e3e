// Every way of copying a database's values keeps the NULL state and the bytes of
// each value: over one disk table that holds an empty value, a NULL and a value
// with bytes in each of BLOB, Picture, Text, Fixed Binary, VarBinary and VarChar
// columns, INSERT ... SELECT, CREATE TABLE ... AS SELECT, the three forms of clone,
// the rebuild of a column by put_MaxLength, the XML dump and load and the SQL dump
// and load each give a copy that, closed and opened again, holds the source's
// values and answers IS NULL as the source does.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "base/errors/xException.h"
#include "base/io/I_Location.h"
#include "base/object/I_Field.h"
#include "base/object/I_TypedFields.h"
#include "base/text/DbFileNames.h"
#include "base/values/I_Value.h"
#include "base/values/TypeCodes.h"
#include "base/values/ValueFactory.h"
#include "engine/sql/frontend/Cursor.h"
#include "engine/sql/frontend/SqlDatabase.h"
#include "engine/startup/CloneDatabase.h"
#include "tests/engine/database/IcuTestBinding.h"
#include "tests/engine/sql/SqlServicesFixture.h"

namespace qmx
{
namespace
{

constexpr auto kLocation = zsql::kCursorLocation_Server;
constexpr auto kLock = zsql::kLockType_None;
constexpr auto kDirection = zsql::kCursorDirection_Forward;

const char* const kColumns[] = {"bl", "pic", "tx", "fb", "vb", "vc"};

// Row 1 holds empty values, row 2 NULLs, row 3 values with bytes.
const char* const kSource[] = {
    "CREATE TABLE t (k LONG, bl BLOB, pic PICTURE, tx TEXT, fb FIXEDBINARY(8), vb VARBINARY(100), vc VARCHAR(20))",
    "INSERT INTO t (k, bl, pic, tx, fb, vb, vc) VALUES (1, X'', X'', '', X'', X'', '')",
    "INSERT INTO t (k, bl, pic, tx, fb, vb, vc) VALUES (2, NULL, NULL, NULL, NULL, NULL, NULL)",
    "INSERT INTO t (k, bl, pic, tx, fb, vb, vc) VALUES (3, X'00FF', X'01', 'ab', X'0102', X'FF00', 'cd')",
};

// The source as every copy must give it back: "NULL", x'hex' of bytes, 'text'.
const std::vector<std::string> kExpected = {
    "1 bl=x'' pic=x'' tx='' fb=x'' vb=x'' vc=''",
    "2 bl=NULL pic=NULL tx=NULL fb=NULL vb=NULL vc=NULL",
    "3 bl=x'00FF' pic=x'01' tx='ab' fb=x'0102' vb=x'FF00' vc='cd'",
    "bl IS NULL: 2",
    "pic IS NULL: 2",
    "tx IS NULL: 2",
    "fb IS NULL: 2",
    "vb IS NULL: 2",
    "vc IS NULL: 2",
};

std::string Hex(const void* bytes, uint32_t length)
{
    static const char kDigits[] = "0123456789ABCDEF";
    std::string hex = "x'";
    for (uint32_t i = 0; i < length; ++i)
    {
        const uint8_t byte = static_cast<const uint8_t*>(bytes)[i];
        hex += {kDigits[byte >> 4], kDigits[byte & 15]};
    }
    return hex + "'";
}

std::string ValueOf(I_Field& field)
{
    if (field.get_IsNull())
        return "NULL";
    const uint32_t type = field.get_Type();
    if (type == kTypeText || type == kTypeVarChar)
    {
        const String text = field.get_Value()->get_String(-1);
        return "'" + (text.isEmpty() ? std::string() : std::string(text.getBufferA("UTF-8"))) + "'";
    }
    if (const I_FldBlob* blob = static_cast<const I_FldBlob*>(field.QueryInterface(IID_I_FldBlob)))
    {
        std::string bytes(blob->get_DataSize(), '\0');
        if (!bytes.empty())
            blob->ReadData(bytes.data(), static_cast<uint32_t>(bytes.size()));
        return Hex(bytes.data(), static_cast<uint32_t>(bytes.size()));
    }
    const smart_ptr<I_Value> value = field.get_Value();
    return Hex(value->begin(), value->get_Length());
}

class CopiesKeepEmptyAndNullTest : public test::SqlServicesFixture
{
protected:
    void TearDown() override
    {
        for (const smart_ptr<zsql::SqlDatabase>& database : mOpened)
            if (database->get_IsOpen())
                database->Close();
        mOpened.clear();
        SqlServicesFixture::TearDown();
    }

    smart_ptr<I_Location> Location(const std::string& name) const
    {
        return smart_ptr<I_Location>(CreateDiskLocation(PathOf(name.c_str()).c_str()));
    }

    // A disk SQL database at `name`: created or opened, or with neither.
    enum class Start
    {
        kCreate,
        kOpen,
        kNone
    };
    smart_ptr<zsql::SqlDatabase> Sql(const std::string& name, Start start)
    {
        const smart_ptr<zsql::I_SqlDatabase> made = zsql::CreateSqlDatabase(kStorage_Disk);
        smart_ptr<zsql::SqlDatabase> database(dynamic_cast<zsql::SqlDatabase*>(made.get()));
        if (start != Start::kNone)
            database->put_Location(Location(name));
        if (start == Start::kCreate)
            database->Create();
        else if (start == Start::kOpen)
            database->Open();
        mOpened.push_back(database);
        return database;
    }

    static void Run(zsql::SqlDatabase& database, const std::string& text)
    {
        try
        {
            database.SqlExecute(String(text.c_str(), -1, "UTF-8"), smart_ptr<zsql::ValueList>());
        }
        catch (const xException& e)
        {
            ADD_FAILURE() << text << ": error 0x" << std::hex << e.get_ErrorCode();
            throw;
        }
    }

    // The rows of `table` sorted by k, then for each column the k of its IS NULL rows.
    static std::vector<std::string> Facts(zsql::SqlDatabase& database, const char* tableName)
    {
        std::vector<std::string> facts;
        const smart_ptr<I_Table> table = database.get_Table(String(tableName));
        if (!table)
            return {"no table"};
        std::vector<std::pair<int32_t, std::string>> rows;
        for (bool more = table->FirstRecord(); more; more = table->NextRecord())
        {
            std::string row;
            for (const char* column : kColumns)
                row += std::string(" ") + column + "=" + ValueOf(*table->get_Field(String(column)));
            rows.emplace_back(table->get_Field(String("k"))->get_Value()->get_Long(), row);
        }
        std::sort(rows.begin(), rows.end());
        for (const auto& [k, row] : rows)
            facts.push_back(std::to_string(k) + row);
        for (const char* column : kColumns)
        {
            const std::string query =
                std::string("SELECT k FROM ") + tableName + " WHERE " + column + " IS NULL ORDER BY k";
            std::string fact = std::string(column) + " IS NULL:";
            const smart_ptr<zsql::I_Cursor> cursor =
                database.SqlSelect(String(query.c_str()), kLocation, kLock, kDirection, nullptr);
            for (bool more = cursor && cursor->FirstRecord(); more; more = cursor->NextRecord())
                fact += " " + std::to_string(cursor->get_Field(1)->get_Value()->get_Long());
            facts.push_back(fact);
        }
        return facts;
    }

    std::vector<smart_ptr<zsql::SqlDatabase>> mOpened;
};

// The files of one round: the source database, the copy's database and the dump.
struct Files
{
    std::string source;
    std::string copy;
    std::string dump;
};

// A way of copying: from the open source database, the copy, left closed; answers
// the names of the database file and of the table that hold it.
struct Copy
{
    const char* name;
    std::function<std::pair<std::string, std::string>(zsql::SqlDatabase& source, const Files& files)> run;
};

TEST_F(CopiesKeepEmptyAndNullTest, EveryCopyKeepsEmptyValuesEmptyAndNullsNull)
{
    const auto cloneBy = [this](const char* statement)
    {
        return [this, statement](zsql::SqlDatabase& source, const Files& files)
        {
            Run(source, std::string(statement) + " '" + PathOf(files.copy.c_str()) + "'");
            return std::make_pair(files.copy, std::string("t"));
        };
    };
    const Copy copies[] = {
        {"INSERT ... SELECT",
         [](zsql::SqlDatabase& source, const Files& files)
         {
             Run(source, "CREATE TABLE t2 (k LONG, bl BLOB, pic PICTURE, tx TEXT, fb FIXEDBINARY(8), vb VARBINARY(100), "
                         "vc VARCHAR(20))");
             Run(source, "INSERT INTO t2 SELECT k, bl, pic, tx, fb, vb, vc FROM t");
             return std::make_pair(files.source, std::string("t2"));
         }},
        {"CREATE TABLE ... AS SELECT",
         [](zsql::SqlDatabase& source, const Files& files)
         {
             Run(source, "CREATE TABLE t2 AS SELECT k, bl, pic, tx, fb, vb, vc FROM t");
             return std::make_pair(files.source, std::string("t2"));
         }},
        {"CLONE DATABASE TO", cloneBy("CLONE DATABASE TO")},
        {"CLONE DATABASE DATA TO", cloneBy("CLONE DATABASE DATA TO")},
        {"CloneDB",
         [this](zsql::SqlDatabase& source, const Files& files)
         {
             CloneDB(smart_ptr<I_DatabaseEx>(static_cast<I_DatabaseEx*>(&source)), Location(files.copy), true);
             return std::make_pair(files.copy, std::string("t"));
         }},
        {"put_MaxLength",
         [](zsql::SqlDatabase& source, const Files& files)
         {
             const smart_ptr<I_Table> table = source.get_Table(String("t"));
             table->get_Field(String("fb"))->put_MaxLength(12);
             table->get_Field(String("vb"))->put_MaxLength(200);
             table->get_Field(String("vc"))->put_MaxLength(30);
             return std::make_pair(files.source, std::string("t"));
         }},
        {"XML dump and load",
         [this](zsql::SqlDatabase& source, const Files& files)
         {
             source.Dump(Location(files.dump), 2, kDumpStructureAndData, true, kOS_Unix, "UTF-8");
             const smart_ptr<zsql::SqlDatabase> loaded = Sql(files.copy, Start::kNone);
             loaded->LoadDump(Location(files.dump), Location(files.copy), 2, "UTF-8");
             loaded->Close();
             return std::make_pair(files.copy, std::string("t"));
         }},
        {"SQL dump and load",
         [this](zsql::SqlDatabase& source, const Files& files)
         {
             source.Dump(Location(files.dump), 1, kDumpStructureAndData, false, kOS_Unix, "UTF-8");
             const smart_ptr<zsql::SqlDatabase> loaded = Sql(files.copy, Start::kCreate);
             loaded->LoadDump(Location(files.dump), nullptr, 1, "UTF-8");
             loaded->Close();
             return std::make_pair(files.copy, std::string("t"));
         }},
    };
    int round = 0;
    for (const Copy& copy : copies)
    {
        SCOPED_TRACE(copy.name);
        const std::string n = std::to_string(++round);
        const Files files{"source" + n + ".zdb", "copy" + n + ".zdb", "dump" + n + ".txt"};
        const smart_ptr<zsql::SqlDatabase> source = Sql(files.source, Start::kCreate);
        for (const char* text : kSource)
            Run(*source, text);
        ASSERT_EQ(kExpected, Facts(*source, "t"));
        const auto [file, table] = copy.run(*source, files);
        source->Close();
        EXPECT_EQ(kExpected, Facts(*Sql(file, Start::kOpen), table.c_str()));
    }
}

} // namespace
} // namespace qmx
