// A first client program: a table of cities in the SQL database that a database
// server serves, reached over TLS. The first run makes and fills the table; every
// run then asks for the cities above a bound number of people and shows that a
// second city of the same name is refused. The password is the first line of the
// standard input, so that it shows in no list of processes.
#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <string>

#include "base/errors/ErrorCodes.h"
#include "base/errors/ZsqlInterfaces.h"
#include "base/object/I_Database.h"
#include "base/object/I_Field.h"
#include "base/text/Converters.h"
#include "base/values/ValueFactory.h"
#include "remote/core/ZelkovaClient.h"

using qmx::smart_ptr;
using qmx::zsql::I_Cursor;
using qmx::zsql::I_SqlDatabase;
using qmx::zsql::ValueList;
using qmx::zsql::ValueLists;

// The client's strings are UTF-16; a host talks UTF-8.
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
    const int32_t chars = 20;
    smart_ptr<qmx::I_Value> value(qmx::CreateValueString(false, &chars));
    value->put_String(Text(utf8));
    return value;
}

// A field's value as UTF-8 text, whatever its type; fields count from 1.
std::string Cell(I_Cursor& cursor, uint16_t field)
{
    return Utf8(cursor.get_Field(field)->get_Value()->get_String(-1));
}

void PrintError(const qmx::xException& error)
{
    std::printf("error 0x%X: %s\n", unsigned(error.get_ErrorCode()), Utf8(error.get_ErrorString()).c_str());
}

// The table and its rows, in one batch of bound values: one list per parameter,
// each holding that parameter's value for every row; the text runs once per row.
void CreateCities(I_SqlDatabase& database)
{
    database.SqlExecute(Text("CREATE TABLE city (name VARCHAR(20) NOT NULL UNIQUE, people LONG)"));
    smart_ptr<ValueList> names(new ValueList(3, true));
    smart_ptr<ValueList> people(new ValueList(3, true));
    names->AddItem(Word("Lisbon"));
    people->AddItem(Number(545000));
    names->AddItem(Word("Porto"));
    people->AddItem(Number(232000));
    names->AddItem(Word("Braga"));
    people->AddItem(Number(193000));
    smart_ptr<ValueLists> columns(new ValueLists(2, true));
    columns->AddItem(names);
    columns->AddItem(people);
    database.SqlExecute(Text("INSERT INTO city (name, people) VALUES (?, ?)"), columns);
}

void Cities(I_SqlDatabase& database)
{
    // The served database keeps its tables from one run to the next.
    if (database.get_BaseDatabase()->get_Table(Text("city")))
        std::printf("found city\n");
    else
    {
        CreateCities(database);
        std::printf("created city\n");
    }

    // Value i of the list binds the i-th parameter.
    smart_ptr<ValueList> least(new ValueList(1, true));
    least->AddItem(Number(200000));
    smart_ptr<I_Cursor> cursor =
        database.SqlSelect(Text("SELECT name, people FROM city WHERE people > ? ORDER BY people DESC"),
                           qmx::zsql::kCursorLocation_Client, qmx::zsql::kLockType_ReadOnly,
                           qmx::zsql::kCursorDirection_Forward, least);
    for (bool more = cursor->FirstRecord(); more; more = cursor->NextRecord())
        std::printf("  %s %s\n", Cell(*cursor, 1).c_str(), Cell(*cursor, 2).c_str());

    // The server's error arrives as an exception with the server's code and message.
    try
    {
        smart_ptr<ValueList> again(new ValueList(2, true));
        again->AddItem(Word("Porto"));
        again->AddItem(Number(1));
        database.SqlExecute(Text("INSERT INTO city (name, people) VALUES (?, ?)"), again);
    }
    catch (const qmx::xException& error)
    {
        if (error.get_ErrorCode() == qmx::ERR_CONSTRAINT_UNIQUE_VIOLATION)
            std::printf("a second 'Porto' is refused\n");
        PrintError(error);
    }
}

int main(int argc, char** argv)
{
    if (argc != 4)
    {
        std::fprintf(stderr, "usage: %s HOST PORT USER < password\n", argv[0]);
        return 2;
    }
    std::string password;
    std::getline(std::cin, password);
    // The client keeps no pages of its own: the size is recorded and not used.
    if (qmx::ZelkovaInitC(8u * 1024u * 1024u) == 0)
        return 1;
    int status = 0;
    try
    {
        smart_ptr<qmx::I_Connection> connection =
            qmx::CreateConnection(Text(argv[1]), Text(argv[3]), Text(password), "UTF-8",
                                  static_cast<uint16_t>(std::atoi(argv[2])));
        // TLS, asked before Open: the server's certificate must be one the platform
        // trusts (SSL_CERT_FILE names another file of trusted certificates) and name
        // the host.
        connection->UseSSL();
        connection->Open();
        std::printf("connected over TLS\n");
        {
            // The proxy answers without a reference: the smart pointer takes the first.
            smart_ptr<I_SqlDatabase> database = qmx::zsql::CreateSqlDatabase(connection);
            Cities(*database);
            // The proxy and its cursors are let go here, while the connection is open.
        }
        connection->Close(true);
    }
    catch (const qmx::xException& error)
    {
        PrintError(error);
        status = 1;
    }
    // After every connection, database, cursor and value is let go.
    qmx::ZelkovaShutDownC();
    return status;
}
