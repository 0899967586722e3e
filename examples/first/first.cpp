// A first program: a to-do list kept in a disk database in the folder given as the
// argument, and a scratch table in a RAM database. It prints what it does; run twice,
// it opens the database the first run created and finds the same tasks.
#include <cstdio>
#include <string>

#include "base/errors/ErrorCodes.h"
#include "base/errors/ZsqlInterfaces.h"
#include "base/io/I_Location.h"
#include "base/object/I_Database.h"
#include "base/object/I_Field.h"
#include "base/text/Converters.h"
#include "base/values/ValueFactory.h"
#include "engine/diagnostics/EngineErrors.h"
#include "engine/sql/CreateSqlDatabase.h"
#include "engine/startup/ZelkovaInit.h"

using qmx::smart_ptr;
using qmx::zsql::I_Cursor;
using qmx::zsql::I_SqlDatabase;
using qmx::zsql::ValueList;
using qmx::zsql::ValueLists;

// The engine's strings are UTF-16; a host talks UTF-8.
qmx::String Text(const std::string& utf8)
{
    return qmx::String(utf8.c_str(), static_cast<int32_t>(utf8.size()), "UTF-8");
}

std::string Utf8(const qmx::String& text)
{
    qmx::StFromUTF16 converted(text, "UTF-8");
    return converted.c_str() ? std::string(converted.c_str(), static_cast<size_t>(converted.length())) : std::string();
}

smart_ptr<qmx::I_Value> Number(int32_t number)
{
    smart_ptr<qmx::I_Value> value(qmx::CreateValueLong());
    value->put_Long(number);
    return value;
}

smart_ptr<qmx::I_Value> Word(const std::string& utf8)
{
    const int32_t chars = 40;
    smart_ptr<qmx::I_Value> value(qmx::CreateValueString(false, &chars));
    value->put_String(Text(utf8));
    return value;
}

// A database object of either storage at a file's location: a RAM database needs a
// location too, though it writes nothing there.
smart_ptr<I_SqlDatabase> DatabaseAt(qmx::EStorageType storage, const smart_ptr<qmx::I_Disk_Location>& file)
{
    smart_ptr<I_SqlDatabase> database = qmx::zsql::CreateSqlDatabase(storage);
    database->get_BaseDatabase()->put_Location(file);
    return database;
}

smart_ptr<qmx::I_Disk_Location> File(const std::string& path)
{
    return smart_ptr<qmx::I_Disk_Location>(qmx::CreateDiskLocation(path.c_str()));
}

void CreateTasks(I_SqlDatabase& database)
{
    database.SqlExecute(Text("CREATE TABLE task (title VARCHAR(40) NOT NULL UNIQUE, priority INTEGER)"));
    database.SqlExecute(Text("INSERT INTO task (title, priority) VALUES ('write the report', 2)"));

    // One row with bound values: value i binds the i-th parameter.
    smart_ptr<ValueList> values(new ValueList(2, true));
    values->AddItem(Word("water the plants"));
    values->AddItem(Number(1));
    database.SqlExecute(Text("INSERT INTO task (title, priority) VALUES (?, ?)"), values);

    // A batch of rows: one list per parameter, each holding that parameter's value
    // for every row; the text runs once per row.
    smart_ptr<ValueList> titles(new ValueList(2, true));
    smart_ptr<ValueList> priorities(new ValueList(2, true));
    titles->AddItem(Word("buy bread"));
    priorities->AddItem(Number(1));
    titles->AddItem(Word("call the bank"));
    priorities->AddItem(Number(3));
    smart_ptr<ValueLists> columns(new ValueLists(2, true));
    columns->AddItem(titles);
    columns->AddItem(priorities);
    database.SqlExecute(Text("INSERT INTO task (title, priority) VALUES (?, ?)"), columns);
}

// A field's value as UTF-8 text, whatever its type; fields count from 1.
std::string Cell(I_Cursor& cursor, uint16_t field)
{
    return Utf8(cursor.get_Field(field)->get_Value()->get_String(-1));
}

void ListTasks(I_SqlDatabase& database)
{
    smart_ptr<I_Cursor> cursor =
        database.SqlSelect(Text("SELECT priority, title FROM task ORDER BY priority, title"),
                           qmx::zsql::kCursorLocation_Client, qmx::zsql::kLockType_ReadOnly,
                           qmx::zsql::kCursorDirection_Forward, nullptr);
    for (bool more = cursor->FirstRecord(); more; more = cursor->NextRecord())
        std::printf("  %s %s\n", Cell(*cursor, 1).c_str(), Cell(*cursor, 2).c_str());
}

void PrintError(const qmx::xException& error)
{
    std::printf("error 0x%X: %s\n", unsigned(error.get_ErrorCode()), Utf8(error.get_ErrorString()).c_str());
}

void ToDoList(const std::string& folder)
{
    smart_ptr<I_SqlDatabase> database = DatabaseAt(qmx::kStorage_Disk, File(folder + "/todo.db"));
    smart_ptr<qmx::I_Database> base = database->get_BaseDatabase();
    // The database is the files named after the location ("todo.db.zdb", ...), which
    // the base database looks for.
    if (base->get_Exists())
    {
        base->Open();
        std::printf("opened todo.db\n");
    }
    else
    {
        base->Create();
        CreateTasks(*database);
        std::printf("created todo.db\n");
    }
    ListTasks(*database);

    try
    {
        database->SqlExecute(Text("INSERT INTO task (title, priority) VALUES ('buy bread', 2)"));
    }
    catch (const qmx::xConstraintError& error)
    {
        if (error.get_ErrorCode() == qmx::ERR_CONSTRAINT_UNIQUE_VIOLATION)
            std::printf("a second 'buy bread' is refused\n");
        PrintError(error);
    }
    base->Close();
}

void Scratch(const std::string& folder)
{
    smart_ptr<I_SqlDatabase> database = DatabaseAt(qmx::kStorage_RAM, File(folder + "/scratch.db"));
    database->get_BaseDatabase()->Create();
    database->SqlExecute(Text("CREATE TABLE sample (reading DOUBLE)"));
    database->SqlExecute(Text("INSERT INTO sample (reading) VALUES (1.5)"));
    database->SqlExecute(Text("INSERT INTO sample (reading) VALUES (2.5)"));
    smart_ptr<I_Cursor> cursor =
        database->SqlSelect(Text("SELECT COUNT(*), AVG(reading) FROM sample"), qmx::zsql::kCursorLocation_Client,
                            qmx::zsql::kLockType_ReadOnly, qmx::zsql::kCursorDirection_Forward, nullptr);
    cursor->FirstRecord();
    std::printf("RAM: %s readings, average %s\n", Cell(*cursor, 1).c_str(), Cell(*cursor, 2).c_str());
    database->get_BaseDatabase()->Close();
}

int main(int argc, char** argv)
{
    if (argc != 2)
    {
        std::fprintf(stderr, "usage: %s FOLDER\n", argv[0]);
        return 2;
    }
    // The main page cache's size in bytes; 0 means the engine did not start.
    if (qmx::ZelkovaInit(4u * 1024u * 1024u) == 0)
        return 1;
    int status = 0;
    try
    {
        // Each database object is let go when its function returns, before the
        // engine shuts down.
        ToDoList(argv[1]);
        Scratch(argv[1]);
    }
    catch (const qmx::xException& error)
    {
        PrintError(error);
        status = 1;
    }
    qmx::ZelkovaShutDown();
    return status;
}
