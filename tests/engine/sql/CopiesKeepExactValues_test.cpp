// Every way of copying a database's values through text or through another database
// gives back the same values, bit for bit: a disk table holds every type that a
// dump carries at its limits and with tiny, negative, fractional, non-finite and
// NULL values (Double 144241.87, 1234567.891, 0.1 + 0.2, DBL_MIN, the smallest
// denormal, DBL_MAX, -0.0; Float likewise; integers at both limits; dates, times
// and date-times at the edges of their range; texts with quotes, line ends and
// characters beyond ASCII; bytes). The source shows dates day first with "." and
// the copy month first with "/"; each copy is closed, opened again and compared
// value by value with the source.
#include <gtest/gtest.h>

#include <algorithm>
#include <cfloat>
#include <cstdint>
#include <functional>
#include <limits>
#include <string>
#include <utility>
#include <vector>

#include "base/errors/xException.h"
#include "base/io/Factories.h"
#include "base/io/I_Location.h"
#include "base/io/I_Property.h"
#include "base/io/PropertyContainer.h"
#include "base/object/I_Field.h"
#include "base/object/I_TypedFields.h"
#include "base/values/DateTimeEncoding.h"
#include "base/values/I_Value.h"
#include "base/values/ValueFactory.h"
#include "engine/exchange/ExchangeRegistry.h"
#include "engine/sql/frontend/SqlDatabase.h"
#include "engine/startup/CloneDatabase.h"
#include "tests/engine/sql/SqlServicesFixture.h"

namespace qmx
{
namespace
{

// Each round builds a fresh source database, fills it through the field interface so that no value
// passes through SQL text on its way in, and records its content with Facts(). One entry of the
// copies table then produces a second database file, which is opened again and read with the same
// Facts(). Values are compared as hexadecimal bytes, so neither the date format nor number
// formatting can hide a difference. Sql() makes the databases and remembers them in mOpened, from
// which TearDown closes those still open.
constexpr auto kFill = static_cast<EValueAccess>(1);
constexpr auto kBlank = static_cast<EValueAccess>(2);

// The source and the empty copies are created from this one statement, so their columns match. The
// column names are also the keys used in Rows().
const char* const kCreate =
    "CREATE TABLE t (k LONG, b BOOLEAN, y BYTE, s SHORT, us USHORT, m MEDIUM, um UMEDIUM, ul ULONG, ll LLONG, "
    "ull ULLONG, f1 FLOAT, f2 FLOAT, d1 DOUBLE, d2 DOUBLE, d3 DOUBLE, dt DATE, tm TIME, ts DATETIME, "
    "str STRING(40), vc VARCHAR(100), tx TEXT, fb FIXEDBINARY(8), vb VARBINARY(16), bl BLOB, pic PICTURE)";

using Setter = std::function<void(I_Field&)>;
using Row = std::vector<std::pair<const char*, Setter>>;

// The order of the branches matters. std::is_signed_v is true for float and double, so they must
// be taken out before the signed branch sends a number to put_LLong, and uint64_t must be caught
// before the last branch, which would send it to put_ULong.
template <class T> Setter Number(T number)
{
    return [number](I_Field& field)
    {
        I_Value& value = *field.get_Value(kFill);
        if constexpr (std::is_same_v<T, float>)
            value.put_Float(number);
        else if constexpr (std::is_same_v<T, double>)
            value.put_Double(number);
        else if constexpr (std::is_same_v<T, uint64_t>)
            value.put_ULLong(number);
        else if constexpr (std::is_signed_v<T>)
            value.put_LLong(number);
        else
            value.put_ULong(number);
    };
}

// The year is signed because the rows reach from -4194304 to 4194303.
Setter Date(int32_t year, uint16_t month, uint16_t day)
{
    return [=](I_Field& field)
    {
        I_Value& value = *field.get_Value(kFill);
        // The raw encoding goes in unchecked and leaves the null state alone.
        value.put_Long(EncodeDate(year, month, day));
        // Without this the column would stay NULL in the source and in the copy alike, and the
        // comparison would pass without testing a date.
        value.put_IsNull(false);
    };
}

Setter Time(uint16_t hours, uint16_t minutes, uint16_t seconds, uint16_t milliseconds)
{
    return [=](I_Field& field)
    {
        I_Value& value = *field.get_Value(kFill);
        value.put_ULong(EncodeTime(hours, minutes, seconds, milliseconds));
        value.put_IsNull(false);
    };
}

// Date and time are encoded separately and then joined, so the limits of both parts can be
// combined, as in the empty date with hour 24 in record 8.
Setter Stamp(int32_t year, uint16_t month, uint16_t day, uint16_t hours, uint16_t minutes, uint16_t seconds,
             uint16_t milliseconds)
{
    return [=](I_Field& field)
    {
        I_Value& value = *field.get_Value(kFill);
        value.put_LLong(EncodeDateTime(EncodeDate(year, month, day), EncodeTime(hours, minutes, seconds, milliseconds)));
        value.put_IsNull(false);
    };
}

// The closure keeps the pointer and not the characters, so the argument must outlive it; the
// string literals in Rows() do. The length -1 reads up to the terminating zero, which means a text
// cannot contain one.
Setter Text(const char* utf8)
{
    return [utf8](I_Field& field) { field.get_Value(kFill)->put_String(String(utf8, -1, "UTF-8")); };
}

// Binary values take their bytes through put_String of 8-bit text; BLOB and
// Picture fields (`blob`) through their segment storage.
Setter Bytes(std::string bytes, bool blob = false)
{
    // The bytes are captured as a std::string because they may contain zeros. Callers give the
    // length explicitly for the same reason: "\x00\xFF'..." without it would be empty.
    return [bytes, blob](I_Field& field)
    {
        if (blob)
            static_cast<I_FldBlob*>(field.QueryInterface(IID_I_FldBlob))
                ->WriteData(bytes.data(), static_cast<uint32_t>(bytes.size()));
        else
            field.get_Value(kFill)->put_String(bytes.data(), bytes.data() + bytes.size());
    };
}

// Each row lists just the columns it sets, and Fill() leaves the others NULL: pic in record 1, fb
// and pic in record 2. The values of k follow the list order, so k equals the record number that
// Facts() prints.
std::vector<Row> Rows()
{
    // The sum is 0.30000000000000004, which differs from 0.3 in its last bit. A dump that writes
    // fewer than 17 significant digits would give back another number.
    const double sum = 0.1 + 0.2;
    const float floatSum = 0.1f + 0.2f;
    // The integers in the first two records are the ends of their ranges, for example 8388607 and
    // -8388608 for the 24-bit MEDIUM. -0.0 differs from 0.0 in the sign bit alone, and NaN is
    // unequal to itself, so both need the comparison by bytes. 18446744073709551616.0 is 2 to the
    // 64th, one more than the largest ULLONG. Record 2 has empty texts and bytes where record 3
    // has NULLs, so a copy that confuses the two is noticed.
    return {
        {{"k", Number<int32_t>(1)},
         {"b", Number<int32_t>(1)},
         {"y", Number<uint32_t>(255)},
         {"s", Number<int32_t>(32767)},
         {"us", Number<uint32_t>(65535)},
         {"m", Number<int32_t>(8388607)},
         {"um", Number<uint32_t>(16777215)},
         {"ul", Number<uint32_t>(4294967295u)},
         {"ll", Number<int64_t>(std::numeric_limits<int64_t>::max())},
         {"ull", Number<uint64_t>(std::numeric_limits<uint64_t>::max())},
         {"f1", Number(FLT_MAX)},
         {"f2", Number(144241.87f)},
         {"d1", Number(DBL_MAX)},
         {"d2", Number(144241.87)},
         {"d3", Number(1234567.891)},
         {"dt", Date(9999, 12, 31)},
         {"tm", Time(23, 59, 59, 999)},
         {"ts", Stamp(9999, 12, 31, 23, 59, 59, 999)},
         {"str", Text("O'Brien \"q\" \\ ; END")},
         {"vc", Text("line\nnext\r\n\xE2\x82\xAC \xC3\xBC \xE6\x97\xA5\xE6\x9C\xAC")},
         {"tx", Text("'); DROP TABLE t; --\n\\'")},
         {"fb", Bytes(std::string("\x00\xFF'\\\n", 5))},
         {"vb", Bytes(std::string("\x01\x02\x03\x00", 4))},
         {"bl", Bytes(std::string("\x00\x01\xFE\xFF;'", 6), true)}},
        {{"k", Number<int32_t>(2)},
         {"b", Number<int32_t>(0)},
         {"y", Number<uint32_t>(0)},
         {"s", Number<int32_t>(-32768)},
         {"us", Number<uint32_t>(0)},
         {"m", Number<int32_t>(-8388608)},
         {"um", Number<uint32_t>(0)},
         {"ul", Number<uint32_t>(0)},
         {"ll", Number<int64_t>(std::numeric_limits<int64_t>::min())},
         {"ull", Number<uint64_t>(0)},
         {"f1", Number(-FLT_MAX)},
         {"f2", Number(-1234567.891f)},
         {"d1", Number(-DBL_MAX)},
         {"d2", Number(-144241.87)},
         {"d3", Number(-0.0)},
         {"dt", Date(1, 1, 1)},
         {"tm", Time(0, 0, 0, 0)},
         {"ts", Stamp(1, 1, 1, 0, 0, 0, 1)},
         {"str", Text("")},
         {"vc", Text("")},
         {"tx", Text("")},
         {"vb", Bytes(std::string())},
         {"bl", Bytes(std::string(), true)}},
        {{"k", Number<int32_t>(3)},
         {"f1", Number(FLT_MIN)},
         {"f2", Number(std::numeric_limits<float>::denorm_min())},
         {"d1", Number(DBL_MIN)},
         {"d2", Number(std::numeric_limits<double>::denorm_min())},
         {"d3", Number(sum)},
         {"dt", Date(-1, 6, 15)},
         {"tm", Time(12, 0, 0, 1)},
         {"ts", Stamp(2005, 2, 28, 7, 30, 5, 250)}},
        {{"k", Number<int32_t>(4)},
         {"f1", Number(-0.0f)},
         {"f2", Number(floatSum)},
         {"d1", Number(-std::numeric_limits<double>::denorm_min())},
         {"d2", Number(18446744073709551616.0)},
         {"d3", Number(0.1)}},
        {{"k", Number<int32_t>(5)},
         {"f1", Number(std::numeric_limits<float>::infinity())},
         {"f2", Number(std::numeric_limits<float>::quiet_NaN())},
         {"d1", Number(-std::numeric_limits<double>::infinity())},
         {"d2", Number(std::numeric_limits<double>::quiet_NaN())},
         {"d3", Number(std::numeric_limits<double>::infinity())}},
        // Years beyond the four digits of the display text, to the ends of a date's range.
        {{"k", Number<int32_t>(6)},
         {"dt", Date(4194303, 12, 31)},
         {"ts", Stamp(-4194304, 1, 1, 0, 0, 0, 0)}},
        {{"k", Number<int32_t>(7)},
         {"dt", Date(-10000, 2, 29)},
         {"ts", Stamp(12345, 6, 15, 1, 2, 3, 4)}},
        // Texts at their columns' lengths and with what markup, SQL and text lines
        // give meaning to: the end of an XML CDATA section, references, control
        // characters, blanks at both ends, a character beyond the 16-bit range.
        {{"k", Number<int32_t>(8)},
         {"str", Text(" ]]> <a>&amp;&#65; \x01\x1F\t end \xF0\x9F\x98\x80 2345678901234567  ")},
         {"vc", Text("]]]]>><![CDATA[x]]>\r\n\\'\"NULL\"  1234567890123456789012345678901234567890"
                     "123456789012345678901234567890123456789")},
         {"tx", Text("\xF0\x9F\x98\x80]]>\n  ")},
         {"fb", Bytes(std::string("\0\0\0\0\0\0\0\0", 8))},
         {"vb", Bytes(std::string(16, '\xFF'))},
         {"pic", Bytes(std::string("\x89PNG\r\n\x1A\n", 8), true)},
         // The empty date and the hour 24, which the readers take.
         {"dt", Date(0, 0, 0)},
         {"tm", Time(24, 0, 0, 0)},
         {"ts", Stamp(0, 0, 0, 24, 0, 0, 0)}},
        // Every other column NULL.
        {{"k", Number<int32_t>(9)}},
    };
}

std::string Hex(const void* bytes, uint32_t length)
{
    static const char kDigits[] = "0123456789ABCDEF";
    std::string hex;
    for (uint32_t i = 0; i < length; ++i)
    {
        // The unsigned type keeps the table index between 0 and 15; a plain char of 0xFE could be
        // negative. 0xFE splits into 15 and 14 and prints as FE.
        const uint8_t byte = static_cast<const uint8_t*>(bytes)[i];
        hex += {kDigits[byte >> 4], kDigits[byte & 15]};
    }
    return hex;
}

// NULL, or the value's bytes: the bits of a number, the encoding of a date, the
// UTF-16 units of a text, a BLOB's data.
std::string ValueOf(I_Field& field)
{
    // The NULL test comes first so that NULL and an empty value differ: the one gives "NULL", the
    // other an empty string. Hex digits can never spell NULL, so the two cannot collide.
    if (field.get_IsNull())
        return "NULL";
    // A field that does not offer the BLOB interface gives a null pointer here and falls through
    // to the bytes of its value.
    if (const I_FldBlob* blob = static_cast<const I_FldBlob*>(field.QueryInterface(IID_I_FldBlob)))
    {
        std::string bytes(blob->get_DataSize(), '\0');
        if (!bytes.empty())
            blob->ReadData(bytes.data(), static_cast<uint32_t>(bytes.size()));
        return Hex(bytes.data(), static_cast<uint32_t>(bytes.size()));
    }
    const smart_ptr<I_Value> value = field.get_Value();
    // The stored bytes are taken without any conversion to text, so the source and the copy can be
    // compared although they display dates differently.
    return Hex(value->begin(), value->get_Length());
}

class CopiesKeepExactValuesTest : public test::SqlServicesFixture
{
protected:
    // The exporters and importers are registered before the test body runs, ahead of the round
    // that calls Export and Import.
    void SetUp() override
    {
        SqlServicesFixture::SetUp();
        RegisterStandardExporters();
        RegisterStandardImporters();
    }

    // Reopened copies are not closed in the test body, and a fatal assertion can leave a source
    // open as well. Both are closed here, and the references dropped, before the base fixture
    // tears down.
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

    // kNone leaves the database without a location or file. The XML load needs that, as LoadDump
    // itself receives the copy's location.
    enum class Start
    {
        kCreate,
        kOpen,
        kNone
    };
    // A disk SQL database at `name` (created, opened, or neither) in the date format given.
    smart_ptr<zsql::SqlDatabase> Sql(const std::string& name, Start start, EDateFormat order = kMDY,
                                     UChar dateSeparator = u'/', UChar timeSeparator = u':')
    {
        // The factory returns the interface, while the test uses the concrete class. `made` holds
        // the database until the second pointer has taken its own reference.
        const smart_ptr<zsql::I_SqlDatabase> made = zsql::CreateSqlDatabase(kStorage_Disk);
        smart_ptr<zsql::SqlDatabase> database(dynamic_cast<zsql::SqlDatabase*>(made.get()));
        // The formats are set before Create or Open. The defaults are those of the copy; the
        // source passes day first with dots, so the same day displays as 31.12.9999 in one and
        // 12/31/9999 in the other. A dump that relied on the display format would swap day and
        // month or fail to load.
        database->put_DateFormat(order);
        database->put_DateSep(dateSeparator);
        database->put_TimeSep(timeSeparator);
        if (start != Start::kNone)
            database->put_Location(Location(name));
        if (start == Start::kCreate)
            database->Create();
        else if (start == Start::kOpen)
            database->Open();
        // The stored reference also keeps the database alive for callers that use the result just
        // within one expression.
        mOpened.push_back(database);
        return database;
    }

    // A new database in the copy's format that holds the empty table t.
    smart_ptr<zsql::SqlDatabase> EmptyCopy(const std::string& name)
    {
        // Meant for the rounds that carry data without structure: the table dumps with kDumpData
        // and the text import. The database is returned open and the caller closes it.
        const smart_ptr<zsql::SqlDatabase> copy = Sql(name, Start::kCreate);
        Run(*copy, kCreate);
        return copy;
    }

    static void Run(zsql::SqlDatabase& database, const std::string& text)
    {
        try
        {
            database.SqlExecute(String(text.c_str(), -1, "UTF-8"), smart_ptr<zsql::ValueList>());
        }
        catch (const xException& e)
        {
            // The failing statement is reported first, since the exception alone would not name
            // it. Rethrowing then ends the test, as the later steps depend on the statement.
            ADD_FAILURE() << text << ": error 0x" << std::hex << e.get_ErrorCode();
            throw;
        }
    }

    static void Fill(zsql::SqlDatabase& database)
    {
        const smart_ptr<I_Table> table = database.get_Table(String("t"));
        for (const Row& row : Rows())
        {
            // Blanking before each record clears what the previous one set. Record 3 names nine
            // columns; without this step the others could carry over the values of record 2.
            table->SetBlank(kBlank);
            // The setters write into the record being completed, and AddRecord then stores it, so
            // it has to come after the last of them.
            for (const auto& [column, set] : row)
                set(*table->get_Field(String(column)));
            table->AddRecord();
        }
    }

    // One line per value, record after record: "record n column=value".
    static std::vector<std::string> Facts(zsql::SqlDatabase& database)
    {
        std::vector<std::string> facts;
        const smart_ptr<I_Table> table = database.get_Table(String("t"));
        // A missing table gives a single line, which the size check in the test reports as a
        // mismatch.
        if (!table)
            return {"no table"};
        // Records are numbered in table order and not sorted by k, so a copy also has to keep the
        // order of the records.
        int record = 0;
        for (bool more = table->FirstRecord(); more; more = table->NextRecord())
        {
            ++record;
            // Fields are counted from 1. With 25 columns and 9 records the list has 225 lines, and
            // a lost or added column changes that number.
            for (uint16_t i = 1; i <= table->get_FieldCount(); ++i)
            {
                const smart_ptr<I_Field> field = table->get_Field(i);
                // An empty BLOB in record 2 reads "record 2 bl=", and the NULL in record 3 reads
                // "record 3 bl=NULL".
                facts.push_back("record " + std::to_string(record) + " " +
                                std::string(field->get_Name().getBufferA(nullptr)) + "=" + ValueOf(*field));
            }
        }
        return facts;
    }

    // Export and Import are given the same settings, so they agree on encoding and delimiters. The
    // delimiters also occur inside values: record 8 has a tab in str, and record 1 a CR LF in vc.
    // The round therefore succeeds only if such characters survive inside a field.
    static smart_ptr<const I_PropertyContainer> TextSettings()
    {
        const smart_ptr<PropertyContainer> properties(new PropertyContainer());
        for (const auto& [name, value] : {std::pair<const char*, const char*>{"Encoding", "UTF-8"},
                                          {"FieldDelimiter", "\t"},
                                          {"RecordDelimiter", "\r\n"}})
        {
            smart_ptr<I_Property> property(CreateProperty(kPropertyString, String(name)));
            property->put_String(String(value));
            properties->Add(property);
        }
        // The result takes its own reference to the container, as the local pointer gives up its
        // own on return.
        return smart_ptr<const I_PropertyContainer>(properties.get());
    }

    // Holds the databases made by Sql(), closed ones included, which is why TearDown asks
    // get_IsOpen first.
    std::vector<smart_ptr<zsql::SqlDatabase>> mOpened;
};

// A way of copying the open source database into the file `copy`, left closed.
struct Copy
{
    const char* name;
    // The function must leave the source open, because the test closes it afterwards, and must
    // close any database it opened on the copy, because the test opens that file again.
    std::function<void(zsql::SqlDatabase& source, const std::string& copy, const std::string& dump)> run;
};

TEST_F(CopiesKeepExactValuesTest, EveryCopyGivesBackTheSameValuesWhateverTheDateFormat)
{
    // DumpTable and LoadDumpTable are called with the I_TableEx interface, while get_Table returns
    // I_Table.
    const auto table = [](zsql::SqlDatabase& database)
    { return smart_ptr<I_TableEx>(dynamic_cast<I_TableEx*>(database.get_Table(String("t")).get())); };
    // Builds a round from an SQL statement: the path of the copy is appended in quotes and the
    // statement runs on the source. The dump name is ignored because no intermediate file is
    // involved.
    const auto cloneBy = [this](const char* statement)
    {
        return [this, statement](zsql::SqlDatabase& source, const std::string& copy, const std::string&)
        { Run(source, std::string(statement) + " '" + PathOf(copy.c_str()) + "'"); };
    };
    // The rounds differ in what the target must already have. The XML dump brings the structure
    // and is given the location of the new database; the SQL dump is loaded into a database
    // already created, hence the null location; the table dumps and the text import need the table
    // t as well. The two clones write the copy straight from the source.
    const Copy copies[] = {
        {"XML Dump and LoadDump",
         [this](zsql::SqlDatabase& source, const std::string& copy, const std::string& dump)
         {
             source.Dump(Location(dump), 2, kDumpStructureAndData, true, kOS_Unix, "UTF-8");
             const smart_ptr<zsql::SqlDatabase> loaded = Sql(copy, Start::kNone);
             loaded->LoadDump(Location(dump), Location(copy), 2, "UTF-8");
             loaded->Close();
         }},
        {"SQL Dump and LoadDump",
         [this](zsql::SqlDatabase& source, const std::string& copy, const std::string& dump)
         {
             source.Dump(Location(dump), 1, kDumpStructureAndData, false, kOS_Unix, "UTF-8");
             const smart_ptr<zsql::SqlDatabase> loaded = Sql(copy, Start::kCreate);
             loaded->LoadDump(Location(dump), nullptr, 1, "UTF-8");
             loaded->Close();
         }},
        {"XML DumpTable and LoadDumpTable",
         [&](zsql::SqlDatabase& source, const std::string& copy, const std::string& dump)
         {
             source.DumpTable(table(source), Location(dump), 2, kDumpData, true, kOS_Unix, "UTF-8");
             const smart_ptr<zsql::SqlDatabase> loaded = EmptyCopy(copy);
             loaded->LoadDumpTable(table(*loaded), Location(dump), 2, "UTF-8");
             loaded->Close();
         }},
        {"SQL DumpTable and LoadDumpTable",
         [&](zsql::SqlDatabase& source, const std::string& copy, const std::string& dump)
         {
             source.DumpTable(table(source), Location(dump), 1, kDumpData, false, kOS_Unix, "UTF-8");
             const smart_ptr<zsql::SqlDatabase> loaded = EmptyCopy(copy);
             loaded->LoadDumpTable(table(*loaded), Location(dump), 1, "UTF-8");
             loaded->Close();
         }},
        {"text Export and Import",
         [&](zsql::SqlDatabase& source, const std::string& copy, const std::string& dump)
         {
             source.get_Table(String("t"))->Export(0, Location(dump), TextSettings());
             const smart_ptr<zsql::SqlDatabase> loaded = EmptyCopy(copy);
             loaded->get_Table(String("t"))->Import(0, Location(dump), TextSettings(), 0);
             loaded->Close();
         }},
        {"CLONE DATABASE TO", cloneBy("CLONE DATABASE TO")},
        {"CloneDB",
         [this](zsql::SqlDatabase& source, const std::string& copy, const std::string&)
         { CloneDB(smart_ptr<I_DatabaseEx>(static_cast<I_DatabaseEx*>(&source)), Location(copy), true); }},
    };
    int round = 0;
    for (const Copy& copy : copies)
    {
        SCOPED_TRACE(copy.name);
        // The number goes into the file names, source1.zdb, copy1.zdb and dump1.txt in the first
        // round, so a round never meets the files of an earlier one, whose copy may still be open.
        const std::string n = std::to_string(++round);
        const std::string sourceFile = "source" + n + ".zdb";
        const std::string copyFile = "copy" + n + ".zdb";
        const smart_ptr<zsql::SqlDatabase> source = Sql(sourceFile, Start::kCreate, kDMY, u'.', u'.');
        Run(*source, kCreate);
        Fill(*source);
        // Taken from the source as stored and not from Rows(), so the copy is measured against
        // what the database really holds. The three literal facts below guard against a source
        // that lost its bytes before the copying began.
        const std::vector<std::string> expected = Facts(*source);
        // The source holds what the rows give, BLOB and Picture bytes too.
        for (const char* fact : {"record 1 bl=0001FEFF3B27", "record 2 bl=", "record 8 pic=89504E470D0A1A0A"})
            ASSERT_NE(expected.end(), std::find(expected.begin(), expected.end(), fact)) << fact;
        copy.run(*source, copyFile, "dump" + n + ".txt");
        // The source is closed before the copy is read, so the result cannot depend on the source
        // still being open.
        source->Close();
        const std::vector<std::string> copied = Facts(*Sql(copyFile, Start::kOpen));
        // The sizes must agree first because the loop indexes both lists. A failure here is fatal
        // and ends the test, including the remaining rounds.
        ASSERT_EQ(expected.size(), copied.size());
        // Comparing line by line makes a failure name the record and column that changed, and the
        // other differences of the round are still reported.
        for (size_t i = 0; i < expected.size(); ++i)
            EXPECT_EQ(expected[i], copied[i]);
    }
}

} // namespace
} // namespace qmx
