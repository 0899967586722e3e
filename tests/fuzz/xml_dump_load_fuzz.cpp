// The XML dump loader over any file: the document read by the dumper (signature,
// encoding, expat) and its elements handed to the database, table, field and link
// handlers, which create what the dump describes and fill in its records. Refusing
// the file is the normal outcome; the load must end without a crash, a sanitizer
// report, a leak or a huge allocation, and what was loaded can be read and closed.
//
// Input layout:
//   byte 0   bit 0: loaded into a table of its own (else into a new database);
//            bits 1-2: index into kEncodings
//   rest     the dump file
#include <string>
#include <vector>

#include "base/errors/xException.h"
#include "base/io/Factories.h"
#include "base/io/I_Location.h"
#include "base/text/DbFileNames.h"
#include "base/text/String.h"
#include "base/values/I_Value.h"
#include "engine/database/DatabaseDumps.h"
#include "engine/interfaces/I_TableEx.h"
#include "engine/storage/files/MakeNewFileIterator.h"
#include "tests/fuzz/FuzzDatabases.h"
#include "tests/fuzz/FuzzStorage.h"

namespace
{

using qmx::smart_ptr;

const char* const kEncodings[] = {"", "UTF-8", "UTF-16BE", "ISO-8859-1"};

const char* EncodingOf(uint8_t choice)
{
    return kEncodings[(choice >> 1) % (sizeof(kEncodings) / sizeof(kEncodings[0]))];
}

smart_ptr<qmx::zsql::SqlDatabase> CreatedDatabase(const qmx::fuzz::ScratchFolder& folder)
{
    const smart_ptr<qmx::zsql::SqlDatabase> database = qmx::fuzz::NewSqlDatabase(qmx::kStorage_RAM);
    database->put_Location(smart_ptr<qmx::I_Location>(qmx::CreateDiskLocation(folder.PathOf("fuzz.db").c_str())));
    database->Create();
    return database;
}

// The table that a table dump of the sample database loads into: its fields by
// the sample's names.
smart_ptr<qmx::I_TableEx> TargetTable(qmx::zsql::SqlDatabase& database)
{
    database.SqlExecute(qmx::String("CREATE TABLE people (id LONG, name VARCHAR(40), note TEXT, pic BLOB, d DOUBLE, "
                                    "ok BOOLEAN, born DATE, vb VARBINARY(20))"),
                        smart_ptr<qmx::zsql::ValueList>());
    return smart_ptr<qmx::I_TableEx>(database.get_Table(qmx::String("people")));
}

void LoadDump(const uint8_t* data, size_t size)
{
    if (size == 0)
        return;
    qmx::fuzz::InitializeEngine();
    qmx::SetDefaultExtentions();
    const qmx::fuzz::CacheScope caches;
    const qmx::fuzz::ScratchFolder folder;
    const bool intoTable = (data[0] & 1) != 0;
    const char* encoding = EncodingOf(data[0]);
    const smart_ptr<qmx::I_File> file(qmx::fuzz::RamFile(data + 1, size - 1).get());
    smart_ptr<qmx::zsql::SqlDatabase> database;
    try
    {
        file->Open();
        const smart_ptr<qmx::I_FileIterator> iterator = qmx::MakeNewFileIterator(file, 1);
        const qmx::XmlDumpFunctions& dumps = qmx::RegisteredXmlDumps();
        if (intoTable)
        {
            database = CreatedDatabase(folder);
            dumps.loadTable(TargetTable(*database), iterator, encoding);
        }
        else
        {
            database = qmx::fuzz::NewSqlDatabase(qmx::kStorage_RAM);
            database->put_Location(
                smart_ptr<qmx::I_Location>(qmx::CreateDiskLocation(folder.PathOf("loaded.db").c_str())));
            dumps.loadDatabase(smart_ptr<qmx::I_DatabaseEx>(database.get()), iterator, encoding);
        }
        if (database->get_IsOpen())
            qmx::fuzz::ReadEveryRecord(*database);
    }
    catch (const qmx::xException&)
    {
    }
    qmx::fuzz::CloseQuietly(database.get());
    try
    {
        file->Close();
    }
    catch (const qmx::xException&)
    {
    }
}

// The dump of the sample database in each encoding, and of one of its tables.
std::vector<qmx::fuzz::Bytes> Seeds()
{
    qmx::fuzz::InitializeEngine();
    qmx::SetDefaultExtentions();
    const qmx::fuzz::CacheScope caches;
    const qmx::fuzz::ScratchFolder folder;
    const smart_ptr<qmx::zsql::SqlDatabase> database = CreatedDatabase(folder);
    qmx::fuzz::FillSampleDatabase(*database);
    const qmx::XmlDumpFunctions& dumps = qmx::RegisteredXmlDumps();
    std::vector<qmx::fuzz::Bytes> seeds;
    for (uint8_t choice = 0; choice < 8; ++choice)
    {
        const smart_ptr<qmx::File_RAM> file = qmx::fuzz::MemoryFile();
        file->Create();
        uint64_t length = 0;
        {
            const smart_ptr<qmx::I_FileIterator> iterator =
                qmx::MakeNewFileIterator(smart_ptr<qmx::I_File>(file.get()), 1);
            const bool formatted = choice % 4 != 2;
            if (choice & 1)
                dumps.dumpTable(smart_ptr<qmx::I_TableEx>(database->get_Table(qmx::String("people"))), iterator,
                                qmx::kDumpStructureAndData, formatted, qmx::kOS_Unix, EncodingOf(choice));
            else
                dumps.dumpDatabase(smart_ptr<qmx::I_DatabaseEx>(database.get()), iterator,
                                   qmx::kDumpStructureAndData, formatted, qmx::kOS_Unix, EncodingOf(choice));
            iterator->Flush();
            length = iterator->get_Pos();
        }
        file->Close();
        // The file in memory is whole pages long; the document ends where writing did.
        qmx::fuzz::Bytes seed = qmx::fuzz::ImageOf(file);
        seed.resize(static_cast<size_t>(length));
        seed.insert(seed.begin(), choice);
        seeds.push_back(seed);
    }
    database->Close();
    return seeds;
}

} // namespace

ZK_FUZZ_HARNESS(xml_dump_load, LoadDump, Seeds)
