/*
 * Makes a small sample database that touches many features, turns it into the bytes of its file,
 * and reads a database back as widely as it can. SampleDatabaseImage does the first part in a
 * scratch folder that is gone when it returns. ReadEveryRecord does the second: it walks the
 * records of each table and then searches through the indexes. Errors of the engine pass through
 * both to the caller, while CloseQuietly swallows them so that a database can be closed after such
 * an error.
 */
#include "tests/fuzz/FuzzDatabases.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <vector>

#include "base/errors/xException.h"
#include "base/io/Factories.h"
#include "base/io/I_Location.h"
#include "base/object/I_Field.h"
#include "base/object/I_IndexStyle.h"
#include "base/object/I_Table.h"
#include "base/object/I_TypedFields.h"
#include "base/sets/BitSet.h"
#include "base/text/DbFileNames.h"
#include "base/values/I_Value.h"
#include "engine/interfaces/I_TableEx.h"
#include "engine/sql/CreateSqlDatabase.h"
#include "tests/fuzz/FuzzStorage.h"

namespace qmx
{
namespace fuzz
{

namespace
{

// Small segments keep the images, and so the inputs, small.
constexpr uint32_t kSegmentSize = 512;
// A BLOB is read at most this far: its claimed size is not to be trusted.
constexpr uint32_t kBlobReadLimit = 1 << 16;

// Run in this order, as later statements lean on earlier ones: orders refers to people, the links
// name records of both tables, and the trigger writes to audit. Record 4 is added and deleted
// again so that the table has seen a deletion. The trigger comes after the inserts into orders, so
// it does not fire while the sample is filled and audit stays empty.
const char* const kSampleStatements[] = {
    "CREATE TABLE people (id LONG PRIMARY KEY, name VARCHAR(40) NOT NULL INDEXED, u LONG UNIQUE, born DATE, "
    "seen DATETIME, tm TIME, note TEXT, pic BLOB, d DOUBLE, ok BOOLEAN, s SHORT, ll BIGINT, "
    "fixed STRING(12), fb FIXEDBINARY(4), vb VARBINARY(20))",
    "INSERT INTO people (id, name, u, born, seen, tm, note, pic, d, ok, s, ll, fixed, fb, vb) VALUES "
    "(1, 'Ann <&>', 10, '12/31/1999', '01/02/2003 04:05:06', '07:08:09', 'a longer note\\nline', x'00FF10', 2.5, "
    "TRUE, -3, 1234567890123, 'fixed', x'01020304', x'0A0B')",
    "INSERT INTO people (id, name, u, ok, note, vb) VALUES (2, 'Bob', 20, FALSE, '', x'')",
    "INSERT INTO people (id, name) VALUES (3, '   blanks   ')",
    "INSERT INTO people (id, name) VALUES (4, 'gone')",
    "DELETE FROM people WHERE id = 4",
    "CREATE TABLE orders (n LONG INDEXED, rf LONG, client OBJECTPTR REFERENCES people ON DELETE CASCADE, "
    "w VARCHAR(10))",
    "ALTER TABLE orders ADD CONSTRAINT fk FOREIGN KEY (rf) REFERENCES people(id) ON DELETE CASCADE",
    "INSERT INTO orders (n, rf, client, w) VALUES (100, 1, 3, 'x')",
    "INSERT INTO orders (n, rf, client) VALUES (200, 3, 2)",
    "CREATE BINARY LINK pairs ON TABLES (people, orders) AS MANY TO MANY",
    "LINK RECORDS (2) OF people WITH RECORDS (1) OF orders USING pairs",
    "LINK RECORDS (3) OF people WITH RECORDS (2) OF orders USING pairs",
    "CREATE TABLE audit (a LONG, m LONG METHOD('a * 2'))",
    "CREATE VIEW v AS SELECT id FROM people WHERE id < 3",
    "CREATE PROCEDURE p() BEGIN SELECT 1; END",
    "CREATE TRIGGER tr AFTER INSERT ON orders FOR EACH ROW BEGIN INSERT INTO audit (a) VALUES (NEW.n); END",
};

} // namespace

ScratchFolder::ScratchFolder()
{
    // A folder in memory where there is one: every run creates, syncs and removes
    // database files.
    char memory[] = "/dev/shm/zk_fuzz_db_XXXXXX";
    // Both patterns are writable arrays because mkdtemp puts the name it made in place of the X's.
    // When neither folder can be made, mPath stays empty.
    char disk[] = "/tmp/zk_fuzz_db_XXXXXX";
    if (mkdtemp(memory))
        mPath = memory;
    else if (mkdtemp(disk))
        mPath = disk;
}

ScratchFolder::~ScratchFolder()
{
    if (mPath.empty())
        return;
    // With an error_code, remove_all reports a failure there instead of throwing out of the
    // destructor.
    std::error_code ignored;
    std::filesystem::remove_all(mPath, ignored);
}

smart_ptr<zsql::SqlDatabase> NewSqlDatabase(EStorageType storage)
{
    const smart_ptr<zsql::I_SqlDatabase> made = zsql::CreateSqlDatabase(storage);
    // The result is null if the created object is not a zsql::SqlDatabase.
    return smart_ptr<zsql::SqlDatabase>(dynamic_cast<zsql::SqlDatabase*>(made.get()));
}

void FillSampleDatabase(zsql::SqlDatabase& database)
{
    for (const char* statement : kSampleStatements)
    {
        // The statement is printed before the error goes on, since the exception alone need not
        // tell which one failed. A sample that lacks a part is not accepted.
        try
        {
            database.SqlExecute(String(statement, -1, "UTF-8"), smart_ptr<zsql::ValueList>());
        }
        catch (const xException&)
        {
            std::fprintf(stderr, "fuzz: the sample statement failed: %s\n", statement);
            throw;
        }
    }
    // The SQL above leaves w without an index. The style is assigned before indexing is turned on,
    // so the index starts with it, over records that are already there.
    const smart_ptr<I_IndexStyle> style = database.CreateIndexStyle(String("words"), false);
    const smart_ptr<I_Field> words = database.get_Table(String("orders"))->get_Field(String("w"));
    words->put_IndexStyle(style);
    words->put_Indexed(true);
}

smart_ptr<EncryptionKey> KeyOf(const char* text)
{
    // The key is the text's bytes without the closing zero: "abc" gives 3 bytes. The text must not
    // be null, which is why SampleDatabaseImage tests each key first.
    return smart_ptr<EncryptionKey>(
        new EncryptionKey(reinterpret_cast<const uint8_t*>(text), static_cast<uint32_t>(std::strlen(text))));
}

// The two keys are independent: a null one skips its encryption step, and with both null the image
// is not encrypted here.
Bytes SampleDatabaseImage(bool bigEndian, const char* dataKey, const char* structureKey)
{
    SetDefaultExtentions();
    const CacheScope caches;
    const ScratchFolder folder;
    const std::string path = folder.PathOf("sample.zdb");
    {
        const smart_ptr<zsql::SqlDatabase> database = NewSqlDatabase(kStorage_Disk);
        database->put_Location(smart_ptr<I_Location>(CreateDiskLocation(path.c_str())));
        // Mode, segment size and byte order are chosen before Create, which makes the file by
        // them.
        database->put_Mode(kDscDatBlbInd);
        database->put_SegmentSize(kSegmentSize);
        database->put_BigEndian(bigEndian);
        database->Create();
        FillSampleDatabase(*database);
        // Encryption comes after the filling and before Close, so the file read below already has
        // its final form.
        if (dataKey)
            database->Encrypt(KeyOf(dataKey));
        if (structureKey)
            database->EncryptStructure(KeyOf(structureKey));
        database->Close();
    }
    // Opened only after the inner block has closed and released the database. The bytes are copied
    // into the result before the folder's destructor removes the file.
    std::ifstream in(path, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void WriteFile(const std::string& path, const uint8_t* data, size_t size)
{
    // An existing file is replaced. If the file cannot be opened, nothing is written and the
    // caller is not told. Size 0 still makes an empty file, and data is then not touched.
    if (FILE* out = std::fopen(path.c_str(), "wb"))
    {
        if (size > 0)
            std::fwrite(data, 1, size, out);
        std::fclose(out);
    }
}

namespace
{

// Looks the first record's value of every indexed field up through its index, in
// the catalogue's tables too: an index file is opened at its first use, not when
// the database opens.
void SearchEveryIndex(zsql::SqlDatabase& database)
{
    const smart_ptr<TableExArray> tables = database.get_Tables();
    if (!tables)
        return;
    for (uint32_t t = 1; t <= tables->get_Count(); ++t)
    {
        const smart_ptr<I_TableEx> table = tables->get_ItemAt(t);
        // FirstRecord also moves the table to the record whose values are looked up below; a table
        // without records is passed over. Tables and fields count from 1.
        if (!table || !table->FirstRecord())
            continue;
        for (uint16_t f = 1; f <= table->get_FieldCount(); ++f)
        {
            const smart_ptr<I_Field> field = table->get_Field(f);
            if (!field || !field->get_Indexed() || field->QueryInterface(IID_I_FldBlob))
                continue;
            // What the search finds does not matter, only that the index gets read, so the result
            // is dropped.
            const smart_ptr<I_Value> value = field->get_Value();
            (void)field->FindValue(smart_ptr<const I_Value>(value.get()), smart_ptr<const BitSet>(), kSearch_Indexed);
        }
    }
}

} // namespace

void ReadEveryRecord(zsql::SqlDatabase& database)
{
    // One buffer of 65,536 bytes serves all BLOBs, so a claimed size does not decide how much
    // memory is taken.
    std::vector<char> bytes(kBlobReadLimit);
    for (uint32_t t = 1; t <= database.get_TableCount(); ++t)
    {
        const smart_ptr<I_Table> table = database.get_Table(t);
        if (!table)
            continue;
        for (bool more = table->FirstRecord(); more; more = table->NextRecord())
        {
            for (uint16_t f = 1; f <= table->get_FieldCount(); ++f)
            {
                const smart_ptr<I_Field> field = table->get_Field(f);
                if (!field || field->get_IsNull())
                    continue;
                if (const I_FldBlob* blob = static_cast<I_FldBlob*>(field->QueryInterface(IID_I_FldBlob)))
                {
                    const uint32_t size = blob->get_DataSize();
                    // A BLOB that claims 10 bytes is read for 10; one that claims 4,000,000,000 is
                    // read for 65,536, the size of the buffer.
                    blob->ReadData(bytes.data(), size < kBlobReadLimit ? size : kBlobReadLimit);
                }
                else if (const smart_ptr<I_Value> value = field->get_Value())
                {
                    (void)value->get_String(-1);
                }
            }
        }
    }
    // Reached only if the walk raised no exception: a record that cannot be read ends the call
    // before any index is searched.
    SearchEveryIndex(database);
}

// Takes null and a database that is not open, and does nothing for either. Only xException is held
// back; other exceptions still reach the caller.
void CloseQuietly(zsql::SqlDatabase* database)
{
    try
    {
        if (database && database->get_IsOpen())
            database->Close();
    }
    catch (const xException&)
    {
    }
}

} // namespace fuzz
} // namespace qmx
