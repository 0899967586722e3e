// A host built against an installed Zelkova: it starts the engine, creates a disk
// database in the folder given as its argument, inserts one row through ZSQL and
// selects it, then asks for a table that is not there. It prints the components
// folder the engine found, the row, and the message of the error, which is read from
// that folder's resources:
//     components: <folder>
//     row: 1 installed
//     error 0x70503: Table: not found
// It ends with status 1 on any other failure.
#include <cstdio>
#include <string>

#include "base/errors/ZsqlInterfaces.h"
#include "base/errors/xException.h"
#include "base/io/I_Location.h"
#include "base/object/Enumerations.h"
#include "base/object/I_Database.h"
#include "base/object/I_Field.h"
#include "base/text/Converters.h"
#include "base/text/String.h"
#include "base/values/I_Value.h"
#include "engine/sql/CreateSqlDatabase.h"
#include "engine/startup/ZelkovaInit.h"

namespace
{

// The options of a client-side cursor that takes no locks, read front to back.
constexpr auto kClientSide = static_cast<qmx::zsql::ECursorLocation>(2);
constexpr auto kNoLocks = static_cast<qmx::zsql::ELockType>(1);
constexpr auto kForward = static_cast<qmx::zsql::ECursorDirection>(1);

qmx::String Text(const std::string& utf8)
{
    return qmx::String(utf8.c_str(), static_cast<int32_t>(utf8.size()), "UTF-8");
}

std::string Utf8(const qmx::String& text)
{
    qmx::StFromUTF16 converted(text, "UTF-8");
    return converted.c_str() ? std::string(converted.c_str(), static_cast<size_t>(converted.length())) : std::string();
}

void Execute(qmx::zsql::I_SqlDatabase& database, const char* sql)
{
    database.SqlExecute(Text(sql), qmx::smart_ptr<qmx::zsql::ValueList>());
}

qmx::smart_ptr<qmx::zsql::I_Cursor> Select(qmx::zsql::I_SqlDatabase& database, const char* sql)
{
    return database.SqlSelect(Text(sql), kClientSide, kNoLocks, kForward, nullptr);
}

std::string Cell(qmx::zsql::I_Cursor& cursor, uint16_t column)
{
    return Utf8(cursor.get_Field(column)->get_Value()->get_String(-1));
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 2)
    {
        std::fprintf(stderr, "usage: %s FOLDER\n", argv[0]);
        return 2;
    }
    if (qmx::ZelkovaInit(4u * 1024u * 1024u) == 0)
    {
        std::printf("the engine did not start\n");
        return 1;
    }
    int status = 1;
    try
    {
        const qmx::String* components = qmx::gComponentsPath ? qmx::gComponentsPath->get_Path() : nullptr;
        std::printf("components: %s\n", components ? Utf8(*components).c_str() : "(none)");

        const qmx::smart_ptr<qmx::zsql::I_SqlDatabase> database = qmx::zsql::CreateSqlDatabase(qmx::kStorage_Disk);
        const qmx::smart_ptr<qmx::I_Database> base = database->get_BaseDatabase();
        base->put_Location(qmx::smart_ptr<qmx::I_Location>(qmx::CreateDiskLocation((std::string(argv[1]) + "/tiny.db").c_str())));
        base->Create();
        Execute(*database, "CREATE TABLE item (id INTEGER, name VARCHAR(20))");
        Execute(*database, "INSERT INTO item (id, name) VALUES (1, 'installed')");
        const qmx::smart_ptr<qmx::zsql::I_Cursor> cursor = Select(*database, "SELECT id, name FROM item");
        for (bool more = cursor && cursor->FirstRecord(); more; more = cursor->NextRecord())
            std::printf("row: %s %s\n", Cell(*cursor, 1).c_str(), Cell(*cursor, 2).c_str());
        try
        {
            Select(*database, "SELECT id FROM missing");
            std::printf("no error for a missing table\n");
        }
        catch (const qmx::xException& error)
        {
            std::printf("error 0x%X: %s\n", unsigned(error.get_ErrorCode()), Utf8(error.get_ErrorString()).c_str());
            status = 0;
        }
        base->Close();
    }
    catch (const qmx::xException& error)
    {
        std::printf("failed: 0x%X %s\n", unsigned(error.get_ErrorCode()), Utf8(error.get_ErrorString()).c_str());
        status = 1;
    }
    qmx::ZelkovaShutDown();
    return status;
}
