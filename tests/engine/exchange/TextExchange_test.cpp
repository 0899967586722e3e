// Delimited text export and import through the entry points: round trips of every
// common value type with NULLs, quoting and multi-byte text; the bytes the exporter
// writes; the importer's column rules on bad and awkward input; record limits and
// the analysis of a file; and the errors of unsupported kinds and missing tables.
#include <cerrno>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "base/errors/xException.h"
#include "base/object/I_TypedFields.h"
#include "base/sets/ArraySet.h"
#include "base/text/HexDump.h"
#include "base/text/I_Localizable.h"
#include "base/values/ExchangeText.h"
#include "engine/diagnostics/EngineErrors.h"
#include "engine/exchange/I_Importer.h"
#include "engine/exchange/ImportExport.h"
#include "engine/exchange/Importer_Text.h"
#include "tests/engine/exchange/TextExchangeTestKit.h"

namespace qmx
{
namespace
{

using test::Rows;

constexpr const char* kColumns = "(l LONG, d DOUBLE, s STRING(40), v VARCHAR(40), dt DATE, b BOOLEAN)";

class TextExportImportTest : public test::TextExchangeTest
{
protected:
    // "<NULL>"; the bytes of a binary or BLOB value in hexadecimal; else the text
    // that reads back to the value.
    static std::string ExactText(I_Field& field)
    {
        if (field.get_IsNull())
            return "<NULL>";
        std::string bytes;
        const uint32_t type = field.get_Type();
        const smart_ptr<I_Value> value = field.get_Value();
        if (type == kTypeBLOB)
        {
            const I_FldBlob* blob = static_cast<const I_FldBlob*>(field.QueryInterface(IID_I_FldBlob));
            bytes.resize(blob->get_DataSize());
            bytes.resize(bytes.empty() ? 0 : blob->ReadData(bytes.data(), static_cast<uint32_t>(bytes.size())));
        }
        else if (type == kTypeFixedBinary || type == kTypeVarBinary)
            bytes.assign(reinterpret_cast<const char*>(value->begin()), value->get_Length());
        else
            return test::Utf8Of(ExchangeText(*value));
        std::string hex = "bytes ";
        for (const char byte : bytes)
            hex += gHexByteTexts[static_cast<uint8_t>(byte)];
        return hex;
    }

    // Every record of the table, each value as ExactText gives it.
    static Rows ExactRows(I_Table& table)
    {
        Rows rows;
        for (bool more = table.FirstRecord(); more; more = table.NextRecord())
        {
            std::vector<std::string> row;
            for (uint16_t i = 1; i <= table.get_FieldCount(); ++i)
                row.push_back(ExactText(*table.get_Field(i)));
            rows.push_back(row);
        }
        return rows;
    }

    // Table src with values of every column type, NULLs, and texts that need
    // quoting; an empty table dst of the same columns.
    void MakeTables()
    {
        Execute(std::string("CREATE TABLE src ") + kColumns);
        Execute(std::string("CREATE TABLE dst ") + kColumns);
        const smart_ptr<I_TableEx> src = Find("src");
        ASSERT_TRUE(src);
        // nullptr is NULL.
        const std::vector<std::vector<const char*>> rows = {
            {"1", "1.5", "plain", "v1", "02/29/2024", "1"},
            {"-2147483648", "-0.25", "a,b;;c", "say \"hi\"", "12/31/1999", "0"},
            {nullptr, nullptr, nullptr, nullptr, nullptr, nullptr},
            {"3", "2", "C:\\dir\\", "back\\\"slash", nullptr, "1"},
            {"4", nullptr, "€ 日本語", "", "01/01/2000", nullptr},
            {"5", "1e+100", "NULL", "line\r\nbreak|\t", "01/02/2000", "0"},
        };
        for (const auto& row : rows)
        {
            src->SetBlank(kValueAccess_Completion);
            for (uint16_t i = 0; i < row.size(); ++i)
            {
                const smart_ptr<I_Value> value = src->get_Field(i + 1)->get_Value(kValueAccess_Completion);
                const String text = test::FromUtf8(row[i] ? row[i] : "");
                if (row[i])
                    value->put_String(text.begin(), text.end());
                else
                    value->put_IsNull(true);
            }
            src->AddRecord();
        }
    }
};

TEST_F(TextExportImportTest, RoundTripKeepsEveryValue)
{
    MakeTables();
    const smart_ptr<I_TableEx> src = Find("src");
    const smart_ptr<I_TableEx> dst = Find("dst");
    ASSERT_TRUE(src && dst);
    const Rows expected = test::RowsOf(*src);
    ASSERT_EQ(6u, expected.size());
    ASSERT_EQ("€ 日本語", expected[4][2]) << "the test's own UTF-8 reaches the table";

    const struct
    {
        const char* field;
        const char* record;
        const char* encoding;
        bool header;
    } settings[] = {
        {",", "\r\n", "UTF-8", false},
        {";;", "\n", "UTF-8", true},
        {"\t", "|", "UTF-16", true},
        {",", "\r\n", nullptr, false},
    };
    int round = 0;
    for (const auto& item : settings)
    {
        SCOPED_TRACE(std::string(item.field) + " " + (item.encoding ? item.encoding : "(none)"));
        dst->DeleteAllRecords(nullptr);
        const smart_ptr<const I_PropertyContainer> properties =
            Settings(item.field, item.record, item.encoding, item.header);
        const std::string file = "out" + std::to_string(++round) + ".txt";
        EXPECT_EQ(6u, src->Export(0, Location(file.c_str()), properties));
        EXPECT_EQ(6u, dst->Import(0, Location(file.c_str()), properties, 0));
        EXPECT_EQ(expected, test::RowsOf(*dst));
    }
}

// A file exported without settings imports without settings: every record comes
// back, and every value as it was. The texts hold the delimiters, quotation marks,
// backslashes, line ends, TABs, blanks at either end and the NULL marker, and some
// are longer than a piece of the file the importer reads at a time.
TEST_F(TextExportImportTest, DefaultSettingsCarryEveryRecordAndValue)
{
    const char* const columns = "(k LONG, s STRING(40), v VARCHAR(2000), t TEXT, d DOUBLE)";
    Execute(std::string("CREATE TABLE src ") + columns);
    Execute(std::string("CREATE TABLE dst ") + columns);
    const smart_ptr<I_TableEx> src = Find("src");
    const smart_ptr<I_TableEx> dst = Find("dst");
    ASSERT_TRUE(src && dst);
    // s, v and t of a record; nullptr is NULL.
    const std::vector<std::vector<const char*>> texts = {
        {"", "", ""},
        {" a ", "  ", "\t lead and trail\t "},
        {",", "\"", "\\"},
        {"\\\"", "\"\"", "a\"\"b\""},
        {"\r", "\n", "\r\n"},
        {"x,y\r\nz", ",\r\n,", "\"x\",\r\n\"y\""},
        {"NULL", "null", "\"NULL\""},
        {nullptr, "", nullptr},
        {"€ 日本語", "\\\\", "end\\"},
    };
    const std::string longText(1999, 'v');
    const std::string longerText(70000, 't');
    int32_t key = 0;
    for (int round = 0; round < 40; ++round)
    {
        for (const auto& row : texts)
        {
            src->SetBlank(kValueAccess_Completion);
            src->get_Field(1)->get_Value(kValueAccess_Completion)->put_Long(++key);
            for (uint16_t i = 0; i < row.size(); ++i)
            {
                if (!row[i])
                    continue;
                const String text = test::FromUtf8(row[i]);
                src->get_Field(i + 2)->get_Value(kValueAccess_Completion)->put_String(text.begin(), text.end());
            }
            if (key % 3 != 0)
                src->get_Field(5)->get_Value(kValueAccess_Completion)->put_Double(key * 0.1);
            src->AddRecord();
        }
        src->SetBlank(kValueAccess_Completion);
        src->get_Field(1)->get_Value(kValueAccess_Completion)->put_Long(++key);
        src->get_Field(3)->get_Value(kValueAccess_Completion)->put_String(String(longText.c_str()));
        src->get_Field(4)->get_Value(kValueAccess_Completion)->put_String(String(longerText.c_str()));
        src->AddRecord();
    }
    const Rows expected = ExactRows(*src);
    ASSERT_EQ(400u, expected.size());
    EXPECT_EQ(expected.size(), src->Export(0, Location("defaults.txt"), nullptr));
    EXPECT_EQ(expected.size(), dst->Import(0, Location("defaults.txt"), nullptr, 0));
    const Rows imported = ExactRows(*dst);
    ASSERT_EQ(expected.size(), imported.size());
    for (size_t i = 0; i < expected.size(); ++i)
        EXPECT_EQ(expected[i], imported[i]) << "record " << i + 1;
}

// Byte columns are written as hexadecimal text, so that a byte that is a delimiter,
// a quotation mark or a line end neither splits nor joins records, and read back
// byte for byte; no bytes stay apart from NULL.
TEST_F(TextExportImportTest, ByteColumnsComeBackByteForByte)
{
    const char* const columns = "(k LONG, fb FIXEDBINARY(8), vb VARBINARY(16), bl BLOB)";
    Execute(std::string("CREATE TABLE src ") + columns);
    Execute(std::string("CREATE TABLE dst ") + columns);
    const smart_ptr<I_TableEx> src = Find("src");
    const smart_ptr<I_TableEx> dst = Find("dst");
    ASSERT_TRUE(src && dst);
    using Bytes = const std::string*;
    const std::string awkward("\"a,\r\n\\\0\xFF", 8);
    const std::string quote("\"", 1);
    const std::string empty;
    const std::string many(3000, '\x7F');
    const std::vector<std::vector<Bytes>> rows = {
        {&awkward, &awkward, &awkward}, {&quote, &quote, &quote}, {&empty, &empty, &empty},
        {nullptr, nullptr, nullptr},    {&quote, nullptr, &many},
    };
    for (size_t r = 0; r < rows.size(); ++r)
    {
        src->SetBlank(kValueAccess_Completion);
        src->get_Field(1)->get_Value(kValueAccess_Completion)->put_Long(static_cast<int32_t>(r));
        for (uint16_t i = 0; i < 2; ++i)
            if (const Bytes bytes = rows[r][i])
            {
                const smart_ptr<I_Value> value = src->get_Field(i + 2)->get_Value(kValueAccess_Completion);
                value->put_String(bytes->data(), bytes->data() + bytes->size());
                value->put_IsNull(false);
            }
        if (const Bytes bytes = rows[r][2])
        {
            const smart_ptr<I_Field> blob = src->get_Field(4);
            static_cast<I_FldBlob*>(blob->QueryInterface(IID_I_FldBlob))
                ->WriteData(bytes->data(), static_cast<uint32_t>(bytes->size()));
        }
        src->AddRecord();
    }
    const Rows expected = ExactRows(*src);
    ASSERT_EQ(rows.size(), expected.size());
    ASSERT_EQ("bytes 22612C0D0A5C00FF", expected[0][1]) << "the test's bytes reach the table";
    ASSERT_EQ("bytes ", expected[2][3]) << "an empty BLOB is not NULL";
    int round = 0;
    for (const auto& settings : {smart_ptr<const I_PropertyContainer>(), Settings(";", "\n", "UTF-8", true)})
    {
        dst->DeleteAllRecords(nullptr);
        const std::string file = "bytes" + std::to_string(++round) + ".txt";
        EXPECT_EQ(rows.size(), src->Export(0, Location(file.c_str()), settings));
        EXPECT_EQ(rows.size(), dst->Import(0, Location(file.c_str()), settings, 0));
        EXPECT_EQ(expected, ExactRows(*dst));
    }
    // Bytes are read only from pairs of hexadecimal digits: a line with any other
    // text is reported and its value left NULL.
    WriteBytes("bad.txt", "1,\"4X\",\"ABC\",\"zz\"\r\n2,\"0a\",\"\",\"FF00\"\r\n");
    dst->DeleteAllRecords(nullptr);
    smart_ptr<I_Importer> importer(CreateTextImporter(dst, Location("bad.txt"), Settings(",", "\r\n", "UTF-8", false)));
    while (importer->ImportOneRecord())
    {
    }
    EXPECT_EQ((Rows{{"1", "<NULL>", "<NULL>", "<NULL>"}, {"2", "bytes 0A", "bytes ", "bytes FF00"}}), ExactRows(*dst));
    ASSERT_TRUE(importer->get_SkippedRows());
    EXPECT_EQ(1u, importer->get_SkippedRows()->get_Count());
}

// Half of a surrogate pair has no form in any encoding but UTF-16: a converted
// export refuses it, naming the field, instead of writing U+FFFD; a UTF-16 export
// carries it.
TEST_F(TextExportImportTest, HalfASurrogatePairIsRefusedUnlessTheFileIsUtf16)
{
    Execute("CREATE TABLE src (s VARCHAR(10))");
    Execute("CREATE TABLE dst (s VARCHAR(10))");
    const smart_ptr<I_TableEx> src = Find("src");
    const smart_ptr<I_TableEx> dst = Find("dst");
    ASSERT_TRUE(src && dst);
    const UChar units[] = {u'a', 0xD800, u'b', 0xDC00};
    src->SetBlank(kValueAccess_Completion);
    src->get_Field(1)->get_Value(kValueAccess_Completion)->put_String(units, units + 4);
    src->AddRecord();
    try
    {
        src->Export(0, Location("u8.txt"), Settings(",", "\r\n", "UTF-8", false));
        ADD_FAILURE() << "exported";
    }
    catch (const xInternalError& error)
    {
        EXPECT_EQ(0x99513u, error.get_ErrorCode());
        EXPECT_NE(std::string::npos, test::Narrow(error.get_Param(1)).find("field \"s\""));
    }
    EXPECT_EQ(1u, src->Export(0, Location("u16.txt"), Settings(",", "\r\n", "UTF-16", false)));
    EXPECT_EQ(1u, dst->Import(0, Location("u16.txt"), Settings(",", "\r\n", "UTF-16", false), 0));
    ASSERT_TRUE(dst->FirstRecord());
    const String imported = dst->get_Field(1)->get_Value()->get_String(-1);
    EXPECT_EQ(std::u16string(units, 4), std::u16string(imported.begin(), imported.end()));
}

// An encoding of one byte carries what it maps: a text it maps comes back as it
// was, and a character it cannot carry refuses the export, naming the encoding,
// where it was written as a substitute that imported as another text.
TEST_F(TextExportImportTest, ACharacterThatTheEncodingCannotCarryIsRefused)
{
    Execute("CREATE TABLE src (s VARCHAR(10))");
    Execute("CREATE TABLE dst (s VARCHAR(10))");
    const smart_ptr<I_TableEx> src = Find("src");
    const smart_ptr<I_TableEx> dst = Find("dst");
    ASSERT_TRUE(src && dst);
    Execute("INSERT INTO src (s) VALUES ('caf\xC3\xA9')");
    EXPECT_EQ(1u, src->Export(0, Location("latin.txt"), Settings(",", "\r\n", "ISO-8859-1", false)));
    EXPECT_EQ(1u, dst->Import(0, Location("latin.txt"), Settings(",", "\r\n", "ISO-8859-1", false), 0));
    EXPECT_EQ((Rows{{"caf\xC3\xA9"}}), ExactRows(*dst));

    Execute("INSERT INTO src (s) VALUES ('\xD0\x96')");
    try
    {
        src->Export(0, Location("refused.txt"), Settings(",", "\r\n", "ISO-8859-1", false));
        ADD_FAILURE() << "exported";
    }
    catch (const xInternalError& error)
    {
        EXPECT_EQ(0x99513u, error.get_ErrorCode());
        EXPECT_NE(std::string::npos, test::Narrow(error.get_Param(1)).find("ISO-8859-1")) << test::Narrow(error.get_Param(1));
    }
}

TEST_F(TextExportImportTest, ExportWritesSignatureHeaderQuotesAndEmptyNulls)
{
    Execute("CREATE TABLE t (a LONG, s VARCHAR(20), n ULONG)");
    Execute("INSERT INTO t VALUES (1, 'x\"y,z', 7)");
    Execute("INSERT INTO t VALUES (NULL, '', NULL)");
    Execute("INSERT INTO t VALUES (2, '€', 4000000000)");
    const smart_ptr<I_TableEx> t = Find("t");
    ASSERT_TRUE(t);

    EXPECT_EQ(3u, t->Export(0, Location("u8.txt"), Settings(nullptr, nullptr, "UTF-8", true)));
    EXPECT_EQ("\xEF\xBB\xBF\"a\",\"s\",\"n\"\r\n"
              "1,\"x\\\"y,z\",7\r\n"
              ",\"\",\r\n"
              "2,\"\xE2\x82\xAC\",4000000000\r\n",
              ReadBytes("u8.txt"));

    t->Export(0, Location("u16.txt"), Settings(";;", "\n", "UTF-16", false));
    const std::string bytes = ReadBytes("u16.txt");
    const std::string text = "1;;\"x\\\"y,z\";;7\n;;\"\";;\n2;;\"\x20\xAC\";;4000000000\n";
    std::string expected = "\xFF\xFE";
    for (size_t i = 0; i < text.size(); ++i)
    {
        // "€" is U+20AC: the two bytes of the test text above, swapped into little-endian order.
        if (text[i] == '\x20' && i + 1 < text.size() && text[i + 1] == '\xAC')
        {
            expected += std::string("\xAC\x20", 2);
            ++i;
            continue;
        }
        expected += text[i];
        expected += '\0';
    }
    EXPECT_EQ(expected, bytes);

    Execute("DELETE FROM t");
    EXPECT_EQ(0u, t->Export(0, Location("empty.txt"), Settings(nullptr, nullptr, "UTF-8", true)));
    EXPECT_EQ("\xEF\xBB\xBF\"a\",\"s\",\"n\"\r\n", ReadBytes("empty.txt"));
}

// An export writes a new file, as a dump does: a file that is there already stays
// as it is, and each refuses it with the same error, which names the file.
TEST_F(TextExportImportTest, AnExportRefusesAFileThatExistsAsEveryDumpDoes)
{
    Execute("CREATE TABLE t (a LONG)");
    Execute("INSERT INTO t VALUES (1)");
    const smart_ptr<I_TableEx> t = Find("t");
    ASSERT_TRUE(t);
    WriteBytes("taken.txt", "keep");
    const struct
    {
        const char* what;
        std::function<void()> write;
    } writers[] = {
        {"text export", [&] { t->Export(0, Location("taken.txt"), Settings(nullptr, nullptr, "UTF-8", true)); }},
        {"SQL dump", [&] { mDatabase->Dump(Location("taken.txt"), 1, kDumpStructureAndData, false, kOS_Unix, ""); }},
        {"SQL table dump",
         [&] { mDatabase->DumpTable(t, Location("taken.txt"), 1, kDumpStructureAndData, false, kOS_Unix, ""); }},
        {"XML dump", [&] { mDatabase->Dump(Location("taken.txt"), 2, kDumpStructureAndData, false, kOS_Unix, ""); }},
        {"XML table dump",
         [&] { mDatabase->DumpTable(t, Location("taken.txt"), 2, kDumpStructureAndData, false, kOS_Unix, ""); }},
    };
    for (const auto& writer : writers)
    {
        SCOPED_TRACE(writer.what);
        try
        {
            writer.write();
            ADD_FAILURE() << "the file was written over";
        }
        catch (const xOSFileError& error)
        {
            EXPECT_EQ(static_cast<uint32_t>(EEXIST), error.get_ErrorCode());
            EXPECT_EQ(Path("taken.txt"), test::Narrow(error.get_Param(1)));
            EXPECT_EQ("File exists: " + Path("taken.txt"), test::Narrow(error.get_ErrorString()));
        }
        EXPECT_EQ("keep", ReadBytes("taken.txt"));
    }
    EXPECT_EQ(1u, t->Export(0, Location("new.txt"), Settings(nullptr, nullptr, "UTF-8", true)));
}

// Imports UTF-8 text (after its signature) into t(a LONG, s STRING, u STRING) with
// "," and "\r\n" and gives the importer for its skipped rows.
class TextImportRulesTest : public test::TextExchangeTest
{
protected:
    void SetUp() override
    {
        TextExchangeTest::SetUp();
        Execute("CREATE TABLE t (a LONG, s STRING(80), u STRING(80))");
        mTable = Find("t");
        ASSERT_TRUE(mTable);
    }

    smart_ptr<I_Importer> Run(const std::string& text, bool header = false)
    {
        WriteBytes("in.txt", "\xEF\xBB\xBF" + text);
        mTable->DeleteAllRecords(nullptr);
        smart_ptr<I_Importer> importer(
            CreateTextImporter(mTable, Location("in.txt"), Settings(",", "\r\n", "ISO-8859-1", header)));
        const int32_t mode = gWarningsMode;
        gWarningsMode = 1;
        while (importer->ImportOneRecord())
        {
        }
        gWarningsMode = mode;
        return importer;
    }

    static std::vector<uint32_t> Skipped(const I_Importer& importer)
    {
        const smart_ptr<ArraySet> rows = importer.get_SkippedRows();
        return rows ? std::vector<uint32_t>(rows->get_Begin(), rows->get_End()) : std::vector<uint32_t>();
    }

    smart_ptr<I_TableEx> mTable;
};

TEST_F(TextImportRulesTest, ColumnTextsQuotesAndNullMarkers)
{
    const struct
    {
        const char* text;
        Rows rows;
    } cases[] = {
        {"1,\"a,b\",NULL\r\n", {{"1", "a,b", "<NULL>"}}},
        {"2,\"x\"\"y\",\"p\\\"q\"\r\n", {{"2", "x\"y", "p\"q"}}},
        {"3,\"\"\"z\",a\"b\r\n", {{"3", "\"z", "a\"b"}}},
        {"4,a\\\"b,null\r\n", {{"4", "a\\\"b", "null"}}},
        // A quoted NULL is text, so that the String "NULL" comes back as written.
        {"5,\"NULL\",Null\r\n", {{"5", "NULL", "Null"}}},
        {"6,\"c:\\\\dir\\\\\",\"\"\r\n", {{"6", "c:\\dir\\", ""}}},
        {"7,\"two\r\nlines\",x\r\n", {{"7", "two\r\nlines", "x"}}},
        {"8,€,日本語\r\n", {{"8", "€", "日本語"}}},
        // More columns than fields: the rest is ignored; fewer: the fields stay blank.
        {"9,a,b,c,d\r\n10\r\n", {{"9", "a", "b"}, {"10", "<NULL>", "<NULL>"}}},
        // The last line counts without its record delimiter, even with one column.
        {"11,a\r\n12", {{"11", "a", "<NULL>"}, {"12", "<NULL>", "<NULL>"}}},
        {"13,a\r\n", {{"13", "a", "<NULL>"}}},
        {"", {}},
    };
    for (const auto& item : cases)
    {
        SCOPED_TRACE(item.text);
        const smart_ptr<I_Importer> importer = Run(item.text);
        EXPECT_EQ(item.rows, test::RowsOf(*mTable));
        EXPECT_EQ(item.rows.size(), importer->get_AffectedRecords()->get_Count());
        EXPECT_TRUE(Skipped(*importer).empty());
    }
}

TEST_F(TextImportRulesTest, BadLinesAreLoggedAndSkippedWithoutLosingTheOthers)
{
    // Letters in a Long column: the column stays blank, the record is still added.
    smart_ptr<I_Importer> importer = Run("\"a\",\"s\",\"u\"\r\n1,x,y\r\nabc,p,q\r\n3,r,s\r\n", true);
    EXPECT_EQ((Rows{{"1", "x", "y"}, {"<NULL>", "p", "q"}, {"3", "r", "s"}}), test::RowsOf(*mTable));
    EXPECT_EQ(std::vector<uint32_t>{2}, Skipped(*importer)) << "the header is line 0";

    // An unclosed quotation takes in the rest of the file: that line is not added.
    importer = Run("1,x,y\r\n2,\"open,z\r\n3,r,s\r\n");
    EXPECT_EQ((Rows{{"1", "x", "y"}}), test::RowsOf(*mTable));
    EXPECT_EQ(std::vector<uint32_t>{1}, Skipped(*importer));

    // A date that its value class refuses: the column stays blank, the record is added.
    Execute("CREATE TABLE d (dt DATE, n LONG)");
    const smart_ptr<I_TableEx> d = Find("d");
    ASSERT_TRUE(d);
    WriteBytes("dates.txt", "13/45/2000,1\r\n01/02/2000,2\r\n");
    smart_ptr<I_Importer> dates(CreateTextImporter(d, Location("dates.txt"), Settings(",", "\r\n", "UTF-8", false)));
    while (dates->ImportOneRecord())
    {
    }
    EXPECT_EQ((Rows{{"<NULL>", "1"}, {"01/02/2000", "2"}}), test::RowsOf(*d));
    EXPECT_EQ(std::vector<uint32_t>{0}, Skipped(*dates));

    // A short row keeps its record with blank fields.
    importer = Run("1\r\n2,x\r\n");
    EXPECT_EQ((Rows{{"1", "<NULL>", "<NULL>"}, {"2", "x", "<NULL>"}}), test::RowsOf(*mTable));
    EXPECT_TRUE(Skipped(*importer).empty());
}

TEST_F(TextImportRulesTest, LimitCountsRecordsAddedWithOrWithoutHeader)
{
    std::string lines;
    for (int i = 1; i <= 10; ++i)
        lines += std::to_string(i) + ",x,y\r\n";
    WriteBytes("ten.txt", lines);
    WriteBytes("ten_header.txt", "\"a\",\"s\",\"u\"\r\n" + lines);
    const struct
    {
        const char* file;
        bool header;
        uint32_t limit;
        uint32_t added;
    } cases[] = {{"ten.txt", false, 3, 3},
                 {"ten_header.txt", true, 3, 3},
                 {"ten.txt", false, 0, 10},
                 {"ten_header.txt", true, 0, 10},
                 {"ten.txt", false, 20, 10}};
    for (const auto& item : cases)
    {
        SCOPED_TRACE(std::string(item.file) + " limit " + std::to_string(item.limit));
        mTable->DeleteAllRecords(nullptr);
        EXPECT_EQ(item.added,
                  Import(0, mTable, Location(item.file), Settings(",", "\r\n", "UTF-8", item.header), item.limit));
        EXPECT_EQ(item.added, mTable->get_RecordCount());
        mTable->FirstRecord();
        EXPECT_EQ(1, mTable->get_Field(1)->get_Value()->get_Long()) << "the first data line comes first";
    }
}

TEST_F(TextImportRulesTest, AnalyseCountsTheFirstLinesColumns)
{
    const struct
    {
        const char* text;
        uint32_t columns;
    } cases[] = {{"a,b,c\r\n1,2\r\n", 3}, {"a,\"b,c\"\r\n", 2}, {"a,b", 2}, {"a", 1}, {"", 0}};
    for (const auto& item : cases)
    {
        SCOPED_TRACE(item.text);
        WriteBytes("an.txt", item.text);
        uint32_t columns = 99;
        ImportAnalyse(0, Location("an.txt"), Settings(",", "\r\n", "UTF-8", false), &columns);
        EXPECT_EQ(item.columns, columns);
    }
    ImportAnalyse(0, Location("an.txt"), Settings(",", "\r\n", "UTF-8", false), nullptr);
}

// A file that begins with a signature is read in its encoding, whatever the settings say.
TEST_F(TextImportRulesTest, SignatureDecidesTheEncoding)
{
    WriteBytes("le.txt", std::string("\xFF\xFE"
                                     "1\0,\0\xAC\x20\r\0\n\0",
                                     12));
    EXPECT_EQ(1u, Import(0, mTable, Location("le.txt"), Settings(",", "\r\n", "ISO-8859-1", false), 0));
    EXPECT_EQ((Rows{{"1", "€", "<NULL>"}}), test::RowsOf(*mTable));

    mTable->DeleteAllRecords(nullptr);
    WriteBytes("u8.txt", "\xEF\xBB\xBF"
                         "2,\xE2\x82\xAC\r\n");
    EXPECT_EQ(1u, Import(0, mTable, Location("u8.txt"), Settings(",", "\r\n", "UTF-16", false), 0));
    EXPECT_EQ((Rows{{"2", "€", "<NULL>"}}), test::RowsOf(*mTable));
}

TEST_F(TextImportRulesTest, KindsWithoutExchangeAndMissingTablesAreRefused)
{
    for (uint32_t kind : {1u, 2u, 7u})
    {
        SCOPED_TRACE(kind);
        try
        {
            // The new file is made before the kind is looked at, and stays empty.
            Export(kind, mTable, Location(("k" + std::to_string(kind) + ".txt").c_str()), nullptr);
            ADD_FAILURE() << "export accepted";
        }
        catch (const xFeatureError& error)
        {
            EXPECT_EQ(0xA501u, error.get_ErrorCode());
            EXPECT_EQ(std::to_string(kind), test::Narrow(error.get_Param(1)));
        }
        try
        {
            Import(kind, mTable, Location("k.txt"), nullptr, 0);
            ADD_FAILURE() << "import accepted";
        }
        catch (const xFeatureError& error)
        {
            EXPECT_EQ(0xA501u, error.get_ErrorCode());
            EXPECT_EQ(std::to_string(kind), test::Narrow(error.get_Param(1)));
        }
        EXPECT_THROW(ImportAnalyse(kind, Location("k.txt"), nullptr, nullptr), xFeatureError);
    }
    const struct
    {
        std::function<void()> run;
        const char* param;
    } nulls[] = {{[this] { Export(0, nullptr, Location("k.txt"), nullptr); }, "Export"},
                 {[this] { Import(0, nullptr, Location("k.txt"), nullptr, 0); }, "inTable != NULL"}};
    for (const auto& item : nulls)
    {
        try
        {
            item.run();
            ADD_FAILURE() << "null table accepted";
        }
        catch (const xInternalError& error)
        {
            EXPECT_EQ(0x99513u, error.get_ErrorCode());
            EXPECT_EQ(item.param, test::Narrow(error.get_Param(1)));
        }
    }
    EXPECT_THROW(Import(0, mTable, Location("missing.txt"), nullptr, 0), xException) << "the file must exist";
}

} // namespace
} // namespace qmx
