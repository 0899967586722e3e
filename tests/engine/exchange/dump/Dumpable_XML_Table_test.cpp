// The table elements of the XML dump: the description and the records in writing,
// their loading into a table, the round trip of every field type, the failure of a
// record write, and the preparation of a database load's record-id correction.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "base/errors/xException.h"
#include "base/io/NamedProperties.h"
#include "base/object/I_TypedFields.h"
#include "base/text/HexDump.h"
#include "base/text/I_Localizable.h"
#include "engine/diagnostics/EngineErrors.h"
#include "engine/interfaces/I_FieldEx.h"
#include "engine/schema/fields/TmpFields.h"
#include "engine/storage/files/FileIterator_NotCached.h"
#include "tests/engine/exchange/dump/XmlDumpTestKit.h"

namespace qmx
{
namespace
{

using test::AsciiOf;

// kFill is passed to get_Value just before a field of the current record is written, and kBlank
// goes to SetBlank to start each new record.
constexpr EValueAccess kFill = kValueAccess_Completion;
constexpr EValueAccess kBlank = kValueAccess_ForChange;
constexpr uint16_t kNullable = 1;

// Fails every write once `budget` bytes have been written.
class FailingIterator : public FileIterator_NotCached
{
public:
    // The iterator starts at the beginning of the file, and the budget counts the bytes that may
    // still be written through it.
    FailingIterator(const smart_ptr<I_File>& file, uint32_t budget)
        : FileIterator_NotCached(file, kPosBegin), mBudget(budget)
    {
    }
    uint32_t Write(const char* source, uint32_t count) override
    {
        // A write larger than the rest of the budget is refused whole, before a byte of it reaches
        // the file. The test must come before the subtraction, as mBudget is unsigned and would
        // wrap. With a budget of 1000, a write of 600 leaves 400, and a following write of 500
        // throws.
        if (count > mBudget)
            throw xOSFileError(0x59503, "disk full");
        mBudget -= count;
        return FileIterator_NotCached::Write(source, count);
    }

private:
    uint32_t mBudget;
};

// Gives each test a fresh database with an empty table "t", so a test adds just the fields it
// needs. Records are filled through the field objects and read back with Values.
class TableDumpTest : public test::XmlDumpTest
{
protected:
    // The order matters: the base fixture is set up first, then the database is created, and the
    // table is made last because it belongs to that database.
    void SetUp() override
    {
        XmlDumpTest::SetUp();
        CreateDatabase();
        mTable = NewTable(String("t"));
    }

    // Creates a field from raw property pointers. Each pointer is put under a smart_ptr here, so
    // callers pass freshly allocated properties and must not delete them or hand the same one to
    // two fields.
    smart_ptr<I_Field> Add(const smart_ptr<I_TableEx>& table, const char* name, uint32_t type, uint16_t flags,
                           std::vector<I_Property*> properties = {})
    {
        const smart_ptr<PropertyContainer> container(new PropertyContainer());
        for (I_Property* property : properties)
            container->Add(smart_ptr<I_Property>(property));
        // The container is wrapped a second time from its raw pointer, which works because the
        // reference count lives in the object and not in the smart_ptr.
        return table->CreateField(String(name), type, flags, smart_ptr<const I_PropertyContainer>(container.get()));
    }

    // Every value of every record, one text per field and record: NULL, the text
    // form, or the bytes in hexadecimal.
    static std::vector<std::string> Values(const smart_ptr<I_TableEx>& table)
    {
        // The list runs record by record, and within a record by field number, which starts at 1.
        // Value i (from 0) of record r (from 0) is therefore at r * FieldCount + i. The walk moves
        // the table's current record, so a caller can't rely on its position afterwards.
        std::vector<std::string> values;
        for (bool more = table->FirstRecord(); more; more = table->NextRecord())
            for (uint16_t i = 1; i <= table->get_FieldCount(); ++i)
            {
                const smart_ptr<I_Field> field = table->get_Field(i);
                const smart_ptr<I_Value> value = field->get_Value();
                std::string text = AsciiOf(field->get_Name()) + "=";
                if (field->get_IsNull())
                    text += "NULL";
                else if (const smart_ptr<I_FldBlob> blob = smart_ptr<I_FldBlob>(field))
                {
                    // The buffer gets the blob's full size before the read. An empty blob is fine
                    // too, since &bytes[0] then points to the string's terminator and zero bytes
                    // are asked for.
                    std::string bytes(blob->get_DataSize(), '\0');
                    blob->ReadData(&bytes[0], static_cast<uint32_t>(bytes.size()));
                    // Type 24 is compared by its string form, while the other blobs are added as
                    // raw bytes. Types 21 and 22 below also take their bytes directly, with the
                    // length given, so a zero byte would not cut them short.
                    text += field->get_Type() == 24 ? AsciiOf(value->get_String(-1)) : bytes;
                }
                else if (field->get_Type() == 21 || field->get_Type() == 22)
                    text += std::string(reinterpret_cast<const char*>(value->begin()), value->get_Length());
                else
                    text += AsciiOf(value->get_String(-1));
                values.push_back(text);
            }
        return values;
    }

    smart_ptr<I_TableEx> mTable;
};

TEST_F(TableDumpTest, TheTableKindIsNamedForPermanentAndSystemTablesOnly)
{
    // Kind 1 has no name in the dump: the TableKind attribute is still written, but empty.
    const struct
    {
        int32_t kind;
        const char* text;
    } cases[] = {{0, "Permanent"}, {2, "System"}, {1, ""}};
    for (const auto& c : cases)
    {
        // The name is built from the kind, giving "k0", "k2" and "k1", so the three tables in the
        // one database don't clash.
        const String name(("k" + std::to_string(c.kind)).c_str());
        // The expected text has no line breaks or indents between the elements, so the comparison
        // is exact to the character.
        const std::string text = DumpText(NewTable(name, ETableKind(c.kind)), kDumpStructure, false);
        EXPECT_EQ("<BaseObject><BaseObjectDesc Name=\"" + AsciiOf(name) + "\" TableKind=\"" + c.text +
                      "\"><FieldCount>0</FieldCount></BaseObjectDesc></BaseObject>",
                  text);
    }
}

TEST_F(TableDumpTest, RecordsWriteTheirRecIdAndTheirStoredValuesThatAreNotNull)
{
    // With no record added, the data element still carries its count of 0 and holds no Record
    // element.
    EXPECT_EQ("<BaseObject><BaseObjectData Name=\"t\"><RecordCount>0</RecordCount></BaseObjectData></BaseObject>",
              DumpText(mTable, kDumpData, false));
    const smart_ptr<I_Field> n = Add(mTable, "n", 8, kNullable);
    // "twice" is computed from "n" by its method text and has no stored value, which makes it the
    // field that must be missing from the records.
    Add(mTable, "twice", 8, 0, {new Prop_MethodSql(String("n * 2"))});
    // The first record is added without a value, so "n" stays null and its Record element holds
    // nothing but the RecID. The second stores 4 in "n" and shows both.
    mTable->SetBlank(kBlank);
    mTable->AddRecord();
    mTable->SetBlank(kBlank);
    n->get_Value(kFill)->put_Long(4);
    mTable->AddRecord();
    const std::string text = DumpText(mTable, kDumpStructureAndData, false);
    // The computed field must still appear in the structure, as its description is needed to
    // create it again. Its absence from the data is checked last.
    EXPECT_NE(std::string::npos, text.find("<FieldDesc Name=\"twice\">"));
    EXPECT_NE(std::string::npos, text.find("<RecordCount>2</RecordCount><Record><f n=\"RecID\">1</f></Record>"
                                           "<Record><f n=\"RecID\">2</f><f n=\"n\">4</f></Record></BaseObjectData>"));
    EXPECT_EQ(std::string::npos, text.find("<f n=\"twice\">"));
}

TEST_F(TableDumpTest, ValuesOfUnknownFieldsAreDroppedAndMissingOnesStayBlank)
{
    Add(mTable, "n", 8, kNullable);
    Add(mTable, "s", 19, kNullable, {new Prop_MaxLen(20)});
    // The document disagrees with the table on purpose. Its name is "other" and it announces 9
    // records but holds 2, and neither stops the load. Values are matched by field name, so "s"
    // may come before "n", and the unknown "gone" is dropped.
    LoadText(mTable, "<BaseObject><BaseObjectData Name=\"other\"><RecordCount>9</RecordCount>"
                     "<Record><f n=\"RecID\">7</f><f n=\"gone\">1</f><f n=\"n\"> 12 </f></Record>"
                     "<Record><f n=\"s\">\n\t<![CDATA[ a\tb ]]>\n</f><f n=\"n\">&#x20;3</f></Record>"
                     "</BaseObjectData></BaseObject>");
    // Blanks around a number are ignored, written plainly or as a character reference: " 12 "
    // gives 12 and "&#x20;3" gives 3. For the text field, the line breaks and tab outside the
    // CDATA section are dropped, while the blanks and the tab inside it are kept.
    EXPECT_EQ(std::vector<std::string>({"n=12", "s=NULL", "n=3", "s= a\tb "}), Values(mTable));
}

TEST_F(TableDumpTest, HexadecimalValuesReadBackWithAndWithoutSeparators)
{
    Add(mTable, "v", 22, kNullable, {new Prop_MaxLen(10)});
    Add(mTable, "b", 23, kNullable, {new Prop_SegmentSize(64)});
    // Two hexadecimal digits make one byte, so 41420a becomes "A", "B" and a line feed. The second
    // record holds the digits in groups split by blanks, tabs and line breaks, which must not
    // count as data.
    LoadText(mTable, "<BaseObject><BaseObjectData><Record><f n=\"v\">41420a</f><f n=\"b\">414243</f></Record>"
                     "<Record><f n=\"v\">41 42\n</f><f n=\"b\">\n\t\t\t41 "
                     "42\n\t\t\t43\n\t\t</f></Record></BaseObjectData></BaseObject>");
    // The line feed in the first "v" comes from the digits 0a. The one after "41 42" in the second
    // record is only layout, so that value ends at "AB".
    EXPECT_EQ(std::vector<std::string>({"v=AB\n", "b=ABC", "v=AB", "b=ABC"}), Values(mTable));
}

TEST_F(TableDumpTest, TheTablesCollationSettingsAreApplied)
{
    // The attribute values are stored as numbers. The checks below tie them to their constants: 0
    // for Strength is kColVal_Primary, 25 for CaseFirst is kColVal_UpperFirst and 17 for CaseLevel
    // is kColVal_On.
    LoadText(mTable, "<BaseObject><BaseObjectDesc Name=\"t\"><LocaleInfo><LocaleName>fr_FR</LocaleName>"
                     "<CollationAttributes><FrenchCollation>17</FrenchCollation><CaseFirst>25</CaseFirst>"
                     "<CaseLevel>17</CaseLevel><Strength>0</Strength></CollationAttributes></LocaleInfo>"
                     "</BaseObjectDesc></BaseObject>");
    const smart_ptr<I_Localizable> locale(mTable);
    EXPECT_EQ(std::string("fr_FR"), locale->get_LocaleName());
    EXPECT_EQ(kColVal_Primary, locale->get_CollationAttribute(kColAttr_Strength));
    EXPECT_EQ(kColVal_UpperFirst, locale->get_CollationAttribute(kColAttr_CaseFirst));
    EXPECT_EQ(kColVal_On, locale->get_CollationAttribute(kColAttr_CaseLevel));
    // FrenchCollation is given in the document too, yet it must not count as the table's own
    // setting after the load.
    EXPECT_FALSE(locale->get_HasOwnCollationAttribute(kColAttr_FrenchCollation));
    // Writing the table again must give the locale name followed by the attributes, so the loaded
    // settings also survive the next dump.
    EXPECT_NE(std::string::npos, DumpText(mTable, kDumpStructure, false)
                                     .find("<LocaleInfo><LocaleName>fr_FR</LocaleName><CollationAttributes>"));
}

TEST_F(TableDumpTest, EveryFieldTypeRoundTrips)
{
    const smart_ptr<I_TableEx> target = NewTable(String("target"));
    // Each entry pairs a field type number with the text stored in it. The texts include what XML
    // handling could damage: leading and trailing blanks, a leading tab, markup characters, a
    // control byte and a carriage return.
    const struct
    {
        uint32_t type;
        const char* text;
    } kinds[] = {{2, "1"},
                 {3, "200"},
                 {4, "-300"},
                 {5, "60000"},
                 {6, "-70000"},
                 {7, "80000"},
                 {8, "-90000"},
                 {9, "4000000000"},
                 {10, "-5000000000"},
                 {11, "9000000000"},
                 {12, "1.5"},
                 {13, "-2.25"},
                 {16, "12/31/2020"},
                 {17, "13:14:15"},
                 {18, "01/02/2003 04:05:06"},
                 {19, "  two blanks  "},
                 {20, "\tleading tab"},
                 {21, "ABCD"},
                 {22, "x<&y"},
                 {23, "blob\n\x01"},
                 {24, "line 1\nline 2\r\n"},
                 {25, "picture"},
                 {28, "17"},
                 {29, "42"}};
    std::vector<smart_ptr<I_Field>> fields;
    for (const auto& kind : kinds)
    {
        const std::string name = "f" + std::to_string(kind.type);
        std::vector<I_Property*> properties;
        // Types 19 to 22 need a maximum length. Type 21 gets exactly 4, the length of "ABCD", so
        // its value fills the field with nothing left over; the others get 40, more than their
        // texts need.
        if (kind.type >= 19 && kind.type <= 22)
            properties.push_back(new Prop_MaxLen(kind.type == 21 ? 4 : 40));
        if (kind.type >= 23 && kind.type <= 25)
            properties.push_back(new Prop_SegmentSize(64));
        fields.push_back(Add(mTable, name.c_str(), kind.type, kNullable, properties));
    }
    // The pointer field is not put into the fields list, so no value is stored in it and it stays
    // null in both records. What is checked for it is its type and its target.
    Add(mTable, "f30", 30, kNullable,
        {new Prop_Target(smart_ptr<I_Table>(target)), new Prop_OnDeletion(kOnDelete_SetNull)});
    // The line break and tab in the method text are there to show that a dump keeps the text as it
    // is and doesn't fold its white space.
    Add(mTable, "calc", 8, 0, {new Prop_MethodSql(String("f8\n\t+ 1"))});
    // The first record has a value for each entry of kinds, and the second is left blank, so nulls
    // make the round trip as well.
    for (int record = 0; record < 2; ++record)
    {
        mTable->SetBlank(kBlank);
        if (record == 0)
            for (size_t i = 0; i < fields.size(); ++i)
            {
                const std::string text = kinds[i].text;
                // Blobs other than type 24 take raw bytes through WriteData. Types 21 and 22 take
                // a begin and end pointer, and the rest are set from a converted string, which the
                // field turns into its own type.
                if (const smart_ptr<I_FldBlob> blob = smart_ptr<I_FldBlob>(fields[i]); blob && kinds[i].type != 24)
                    blob->WriteData(text.data(), static_cast<uint32_t>(text.size()));
                else if (kinds[i].type == 21 || kinds[i].type == 22)
                    fields[i]->get_Value(kFill)->put_String(text.data(), text.data() + text.size());
                else
                    fields[i]->get_Value(kFill)->put_String(test::FromAscii(text));
            }
        mTable->AddRecord();
    }
    const std::vector<std::string> before = Values(mTable);
    // Entry 15 is the first record's f19, the sixteenth in kinds. Checking it before the dump
    // makes sure the blanks were really stored; otherwise a field that trimmed them would look the
    // same on both sides.
    ASSERT_EQ("f19=  two blanks  ", before[15]);

    const std::string dump = DumpTable(mTable);
    // The copy starts without fields, so its whole structure has to come from the dump.
    const smart_ptr<I_TableEx> copy = NewTable(String("copy"));
    LoadTable(copy, dump);
    // This has to be an ASSERT, as the loop below uses one field number for both tables and must
    // not ask the copy for a field it lacks.
    ASSERT_EQ(mTable->get_FieldCount(), copy->get_FieldCount());
    for (uint16_t i = 1; i <= mTable->get_FieldCount(); ++i)
    {
        const smart_ptr<I_Field> from = mTable->get_Field(i);
        const smart_ptr<I_Field> to = copy->get_Field(i);
        EXPECT_EQ(AsciiOf(from->get_Name()), AsciiOf(to->get_Name()));
        EXPECT_EQ(from->get_Type(), to->get_Type()) << AsciiOf(from->get_Name());
        EXPECT_EQ(AsciiOf(from->get_MethodText()), AsciiOf(to->get_MethodText())) << AsciiOf(from->get_Name());
    }
    EXPECT_EQ("f8\n\t+ 1", AsciiOf(copy->get_Field(String("calc"))->get_MethodText()));
    // The pointer field must be tied to the very same target table object, not just to one of
    // equal name.
    EXPECT_EQ(smart_ptr<I_Table>(target), smart_ptr<I_FldObjectPtr>(copy->get_Field(String("f30")))->get_Target());
    // RecID and OID fields show the record's own identity; an OID holds the table's ID.
    const auto withoutOids = [](std::vector<std::string> values)
    {
        // The f29 values are taken out of both lists, found by their first four characters. With
        // 26 fields and two records, 50 of the 52 values remain to be compared in order.
        values.erase(std::remove_if(values.begin(), values.end(),
                                    [](const std::string& value) { return value.compare(0, 4, "f29=") == 0; }),
                     values.end());
        return values;
    };
    EXPECT_EQ(withoutOids(before), withoutOids(Values(copy)));
}

TEST_F(TableDumpTest, AFailureWhileRecordsAreWrittenReachesTheCaller)
{
    const smart_ptr<I_Field> n = Add(mTable, "n", 8, kNullable);
    // Fifty records make sure the budget runs out. A record takes at least 49 characters, as in
    // <Record><f n="RecID">1</f><f n="n">0</f></Record>, so they need over 2400 bytes against the
    // 1000 allowed.
    for (int32_t i = 0; i < 50; ++i)
    {
        mTable->SetBlank(kBlank);
        n->get_Value(kFill)->put_Long(i);
        mTable->AddRecord();
    }
    // The file is created by hand here because the dumper must write through the FailingIterator.
    // It is kept in mFile so that it can be closed at the end.
    mFile = smart_ptr<I_File>(new File_Posix);
    mFile->put_Location(smart_ptr<I_Location>(CreateDiskLocation(PathOf("cut.xml").c_str())));
    mFile->Create();
    const smart_ptr<I_FileIterator> file(new FailingIterator(mFile, 1000));
    const smart_ptr<Dumper_XML_Table> dumper(new Dumper_XML_Table(file, kDumpData, true, kOS_Unix, ""));
    try
    {
        dumper->DoDump(smart_ptr<I_Dumpable>(new Dumpable_XML_Table(mTable)));
        ADD_FAILURE() << "a dump without its last records passed for a whole one";
    }
    catch (const xOSFileError& e)
    {
        // The code is the one FailingIterator throws, which shows that the original exception
        // arrived and was neither swallowed nor replaced on the way.
        EXPECT_EQ(0x59503u, e.get_ErrorCode());
    }
    // An abandoned dump must not leave the table with forced reading switched on.
    EXPECT_FALSE(mTable->get_ForceRead());
    mFile->Close();
}

TEST_F(TableDumpTest, PrepareCorrectionKeepsFormerRecIdsAndPointers)
{
    const smart_ptr<I_TableEx> target = NewTable(String("target"));
    const smart_ptr<I_Field> pointer =
        Add(mTable, "p", 30, kNullable,
            {new Prop_Target(smart_ptr<I_Table>(target)), new Prop_OnDeletion(kOnDelete_SetNull)});
    const smart_ptr<Dumpable_XML_Table> handler(new Dumpable_XML_Table(mTable));
    // The second call must find the fields of the first and add nothing, which the field count of
    // 3 below confirms.
    handler->PrepareCorrection();
    handler->PrepareCorrection();
    const smart_ptr<I_FieldEx> key = Get_TMPKey_Field(mTable);
    ASSERT_TRUE(key);
    // The companion has no handle of its own; it is found by the name that GetTmpPtrName derives
    // from the pointer field.
    const smart_ptr<I_FieldEx> companion = mTable->get_FieldEx(GetTmpPtrName(smart_ptr<I_FieldEx>(pointer)));
    ASSERT_TRUE(companion);
    EXPECT_EQ(3, mTable->get_FieldCount()) << "p, the key field and one companion";

    // The target has no record 7, and the loaded record need not get the id 41. Both numbers are
    // the former ids that a later correction works from.
    WriteBytes("load.xml", "\xFF\xFE" + test::Utf16Of("<BaseObject><BaseObjectData><Record><f n=\"RecID\">41</f>"
                                                      "<f n=\"p\">7</f></Record></BaseObjectData></BaseObject>"));
    const smart_ptr<I_FileIterator> file = OpenFile("load.xml", false);
    const smart_ptr<Dumper_XML_Table> dumper(new Dumper_XML_Table(file, ""));
    dumper->LoadDump(smart_ptr<I_Dumpable>(handler.get()));
    mFile->Close();
    ASSERT_TRUE(mTable->FirstRecord());
    // The old record id 41 lands in the key field and the old pointer value 7 in the companion.
    // The pointer itself stays null, so it never refers to a record by an outdated id.
    EXPECT_EQ(41u, key->get_Value()->get_ULong());
    EXPECT_EQ(7u, companion->get_Value()->get_ULong());
    EXPECT_TRUE(pointer->get_IsNull());
}

// A load that fails inside a field's description leaves the table handler and the
// field handler on the loader's stack; the loader releases both, so only the
// caller's count of the table handler is left.
TEST_F(TableDumpTest, AFailedLoadReleasesTheHandlersItWasIn)
{
    const smart_ptr<Dumpable_XML_Table> handler(new Dumpable_XML_Table(mTable));
    // AddRef returns the new count, so a pair of AddRef and Release reads it. The value is taken
    // while the table handler already exists, so the handler's own hold on the table is part of
    // it.
    const int32_t tableCount = mTable->AddRef();
    mTable->Release();
    // The word "long" is not accepted as a field type here, which makes the load fail while both
    // the table element and the field element are still open.
    WriteBytes("load.xml", "\xFF\xFE" + test::Utf16Of("<BaseObject><BaseObjectDesc><FieldDesc Name=\"b\">"
                                                       "<Type>long</Type></FieldDesc></BaseObjectDesc></BaseObject>"));
    {
        // The inner block destroys the loader before the counts are read; a loader still alive
        // could hold references of its own.
        const smart_ptr<Dumper_XML_Table> dumper(new Dumper_XML_Table(OpenFile("load.xml", false), ""));
        EXPECT_THROW(dumper->LoadDump(smart_ptr<I_Dumpable>(handler.get())), xFieldError);
    }
    mFile->Close();
    // The expected 2 is the test's own reference plus the one this AddRef adds. The Release that
    // follows takes the added one back.
    EXPECT_EQ(2, handler->AddRef()) << "the table handler is still counted by the loader";
    handler->Release();
    EXPECT_EQ(tableCount, mTable->AddRef()) << "the field handler still holds the table";
    mTable->Release();
}

} // namespace
} // namespace qmx
