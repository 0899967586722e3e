// Shared set-up of the SQL dump tests: the engine's caches, ICU text services and
// value classes; SQL databases in RAM whose location lies in the test's folder;
// SQL run from UTF-8 text; files read back as bytes.
#pragma once

#include <cstdint>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>

#include <gtest/gtest.h>

#include "base/errors/xException.h"
#include "base/io/Factories.h"
#include "base/io/I_Location.h"
#include "base/text/DbFileNames.h"
#include "base/text/String.h"
#include "base/values/ValueFactory.h"
#include "engine/sql/frontend/SqlDatabase.h"
#include "tests/engine/database/IcuTestBinding.h"
#include "tests/engine/sql/SqlServicesFixture.h"

namespace qmx
{
namespace test
{

class SqlDumpTest : public SqlServicesFixture
{
protected:
    // A new RAM SQL database, created, with its location in the test's folder.
    smart_ptr<zsql::SqlDatabase> NewDatabase(const char* name) const
    {
        const smart_ptr<zsql::SqlDatabase> database = Uncreated();
        database->put_Location(Location(name));
        database->Create();
        return database;
    }

    // A RAM SQL database without a location, neither created nor open.
    static smart_ptr<zsql::SqlDatabase> Uncreated()
    {
        const smart_ptr<zsql::I_SqlDatabase> made = zsql::CreateSqlDatabase(kStorage_RAM);
        return smart_ptr<zsql::SqlDatabase>(dynamic_cast<zsql::SqlDatabase*>(made.get()));
    }

    smart_ptr<I_Location> Location(const char* name) const
    {
        return smart_ptr<I_Location>(CreateDiskLocation(PathOf(name).c_str()));
    }

    // Runs UTF-8 text; a failure names the statement and its error code.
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

    std::string ReadBytes(const char* name) const
    {
        std::ifstream in(PathOf(name), std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }

    void WriteBytes(const char* name, const std::string& bytes) const
    {
        std::ofstream out(PathOf(name), std::ios::binary);
        out << bytes;
    }

    // The database's SQL dump with that content and encoding, as bytes, in a file
    // made anew (a dump refuses a file that exists).
    std::string DumpOf(zsql::SqlDatabase& database, int32_t what, const char* encoding, const char* name = "d.sql")
    {
        std::remove(PathOf(name).c_str());
        database.Dump(Location(name), 1, static_cast<EDumpData>(what), false, static_cast<OS_Type>(0), encoding);
        return ReadBytes(name);
    }
};

// The dump's fixed parts.
inline std::string Dashes()
{
    return std::string(52, '-');
}

inline std::string Header()
{
    return "-- Zelkova 2 SQL dump --\n" + Dashes() + "\n\n";
}

} // namespace test
} // namespace qmx
