// Text export and import: a table of fruit written to a delimited text file,
// fruit.txt in the folder given as the argument, and read back into a second table
// of a RAM database. It prints the records read back.
#include <cstdio>
#include <string>

#include "base/errors/ZsqlInterfaces.h"
#include "base/errors/xException.h"
#include "base/io/Factories.h"
#include "base/io/I_Location.h"
#include "base/io/PropertyContainer.h"
#include "base/object/I_Database.h"
#include "base/object/I_Field.h"
#include "base/object/I_Table.h"
#include "base/text/Converters.h"
#include "engine/sql/CreateSqlDatabase.h"
#include "engine/startup/ZelkovaInit.h"

using qmx::smart_ptr;

// A conversion that yields no buffer gives an empty string; passing the length keeps any zero
// character inside the text.
std::string Utf8(const qmx::String& text)
{
    qmx::StFromUTF16 converted(text, "UTF-8");
    return converted.c_str() ? std::string(converted.c_str(), static_cast<size_t>(converted.length())) : std::string();
}

// The settings travel as a property list: a property of each setting's type and name.
void ExportAndImport(qmx::zsql::I_SqlDatabase& database, const std::string& file)
{
    // One list serves both calls, so the import splits the text by the same delimiters, encoding
    // and header setting that the export wrote it with.
    const smart_ptr<qmx::PropertyContainer> settings(new qmx::PropertyContainer());
    const auto text = [&settings](const char* name, const char* value) {
        smart_ptr<qmx::I_Property> property(qmx::CreateProperty(qmx::kPropertyString, qmx::String(name)));
        property->put_String(qmx::String(value));
        settings->Add(property);
    };
    text("FieldDelimiter", ";");
    text("RecordDelimiter", "\n");
    text("Encoding", "UTF-8");
    smart_ptr<qmx::I_Property> header(qmx::CreateProperty(qmx::kPropertyBoolean, qmx::String("HasColumnHeader")));
    header->put_Boolean(true);
    settings->Add(header);

    const smart_ptr<qmx::I_Database> base = database.get_BaseDatabase();
    const smart_ptr<qmx::I_Location> location(qmx::CreateDiskLocation(file.c_str()));
    const int kDelimitedText = 0; // the kind of the text exporter and importer
    // The export comes first because the import reads the file it writes. Both tables must exist
    // by now, as the pointers that get_Table returns are used unchecked.
    base->get_Table(qmx::String("fruit"))->Export(kDelimitedText, location, settings);
    base->get_Table(qmx::String("basket"))->Import(kDelimitedText, location, settings, 0);
}

// Creates the database, then both tables, then the two fruit rows; basket stays empty until the
// import, so each row printed from it has passed through the text file.
void Exchange(const std::string& folder)
{
    smart_ptr<qmx::zsql::I_SqlDatabase> database = qmx::zsql::CreateSqlDatabase(qmx::kStorage_RAM);
    const smart_ptr<qmx::I_Database> base = database->get_BaseDatabase();
    // The location is set before Create, for the RAM database too.
    base->put_Location(smart_ptr<qmx::I_Location>(qmx::CreateDiskLocation((folder + "/fruit.db").c_str())));
    base->Create();
    database->SqlExecute(qmx::String("CREATE TABLE fruit (name VARCHAR(10), kilos DOUBLE)"));
    database->SqlExecute(qmx::String("CREATE TABLE basket (name VARCHAR(10), kilos DOUBLE)"));
    database->SqlExecute(qmx::String("INSERT INTO fruit (name, kilos) VALUES ('apple', 2.5)"));
    database->SqlExecute(qmx::String("INSERT INTO fruit (name, kilos) VALUES ('pear', 1)"));

    ExportAndImport(*database, folder + "/fruit.txt");

    smart_ptr<qmx::zsql::I_Cursor> cursor =
        database->SqlSelect(qmx::String("SELECT name, kilos FROM basket"), qmx::zsql::kCursorLocation_Client,
                            qmx::zsql::kLockType_ReadOnly, qmx::zsql::kCursorDirection_Forward, nullptr);
    // Fields count from 1 in the order of the SELECT list: 1 is name, 2 is kilos. Each value is
    // fetched as text, so the DOUBLE needs no formatting here.
    for (bool more = cursor->FirstRecord(); more; more = cursor->NextRecord())
        std::printf("basket: %s %s\n", Utf8(cursor->get_Field(1)->get_Value()->get_String(-1)).c_str(),
                    Utf8(cursor->get_Field(2)->get_Value()->get_String(-1)).c_str());
    // Lets the cursor go before the database that it reads from is closed.
    cursor = nullptr;
    base->Close();
}

int main(int argc, char** argv)
{
    if (argc != 2)
    {
        std::fprintf(stderr, "usage: %s FOLDER\n", argv[0]);
        return 2;
    }
    // The argument is 4194304 bytes. A result of 0 means that the start failed, and the program
    // leaves without the shutdown call.
    if (qmx::ZelkovaInit(4u * 1024u * 1024u) == 0)
        return 1;
    int status = 0;
    try
    {
        // Every smart pointer to the database, its tables and the cursor lives inside this call,
        // so all are released before the shutdown below, also when an exception ends it early.
        Exchange(argv[1]);
    }
    catch (const qmx::xException& error)
    {
        std::printf("error 0x%X: %s\n", unsigned(error.get_ErrorCode()), Utf8(error.get_ErrorString()).c_str());
        // An engine error is printed and turned into exit status 1, and control still reaches the
        // shutdown.
        status = 1;
    }
    qmx::ZelkovaShutDown();
    return status;
}
