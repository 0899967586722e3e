// A host built against an installed Zelkova: it starts the engine, creates a disk
// database in the folder given as its argument, inserts one row through ZSQL and
// two more as one batch, selects them, then asks for a table that is not there. It
// prints the components folder the engine found, the rows, and the message of the
// error, which is read from that folder's resources:
//     components: <folder>
//     row: 1 installed
//     row: 2 batch
//     row: 3 batch
//     xTableError ERR_TABLE_NOT_FOUND: Table: not found (missing)
// It ends with status 1 on any other failure. Every cursor option and error code is
// written by its name, so the host compiles only while the installed headers give
// those names.
#include <cstdio>
#include <string>

#include "base/errors/ZsqlInterfaces.h"
#include "base/io/I_Location.h"
#include "base/object/Enumerations.h"
#include "base/object/I_Database.h"
#include "base/object/I_Field.h"
#include "base/text/Converters.h"
#include "base/text/String.h"
#include "base/values/ValueFactory.h"
#include "engine/diagnostics/EngineErrors.h"
#include "engine/sql/CreateSqlDatabase.h"
#include "engine/startup/ZelkovaInit.h"

namespace
{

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
    database.SqlExecute(Text(sql));
}

// Rows 2 and 3 in one batch: one list per parameter, each holding that parameter's
// value for every row.
void InsertBatch(qmx::zsql::I_SqlDatabase& database)
{
    using qmx::zsql::ValueList;
    const qmx::smart_ptr<ValueList> ids(new ValueList(2, true));
    const qmx::smart_ptr<ValueList> names(new ValueList(2, true));
    for (int32_t id : {2, 3})
    {
        const qmx::smart_ptr<qmx::I_Value> number(qmx::CreateValueLong());
        number->put_Long(id);
        ids->AddItem(number);
        const int32_t chars = 20;
        const qmx::smart_ptr<qmx::I_Value> name(qmx::CreateValueString(false, &chars));
        name->put_String(Text("batch"));
        names->AddItem(name);
    }
    const qmx::smart_ptr<qmx::zsql::ValueLists> columns(new qmx::zsql::ValueLists(2, true));
    columns->AddItem(ids);
    columns->AddItem(names);
    database.SqlExecute(Text("INSERT INTO item (id, name) VALUES (?, ?)"), columns);
}

qmx::smart_ptr<qmx::zsql::I_Cursor> Select(qmx::zsql::I_SqlDatabase& database, const char* sql)
{
    return database.SqlSelect(Text(sql), qmx::zsql::kCursorLocation_Default, qmx::zsql::kLockType_ReadOnly,
                              qmx::zsql::kCursorDirection_Forward, nullptr);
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
        InsertBatch(*database);
        {
            const qmx::smart_ptr<qmx::zsql::I_Cursor> cursor = Select(*database, "SELECT id, name FROM item ORDER BY id");
            for (bool more = cursor && cursor->FirstRecord(); more; more = cursor->NextRecord())
                std::printf("row: %s %s\n", Cell(*cursor, 1).c_str(), Cell(*cursor, 2).c_str());
        }
        try
        {
            Select(*database, "SELECT id FROM missing");
            std::printf("no error for a missing table\n");
        }
        catch (const qmx::xTableError& error)
        {
            if (error.get_ErrorCode() == qmx::ERR_TABLE_NOT_FOUND)
            {
                std::printf("xTableError ERR_TABLE_NOT_FOUND: %s\n", Utf8(error.get_ErrorString()).c_str());
                status = 0;
            }
            else
                std::printf("xTableError 0x%X: %s\n", unsigned(error.get_ErrorCode()), Utf8(error.get_ErrorString()).c_str());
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
