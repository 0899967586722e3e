// The field elements of the XML dump: value texts by type ("f"), the field
// description ("FieldDesc") in writing and loading, the refusal of texts XML cannot
// carry, and custom properties of fields.
#include <gtest/gtest.h>

#include <string>

#include "base/errors/xException.h"
#include "base/io/NamedProperties.h"
#include "base/object/I_TypedFields.h"
#include "base/text/I_Localizable.h"
#include "engine/diagnostics/EngineErrors.h"
#include "engine/interfaces/I_SchemaStorable.h"
#include "engine/schema/I_SchemaStorable_Impl.h"
#include "engine/schema/catalogue/StoredProperty.h"
#include "tests/engine/exchange/dump/XmlDumpTestKit.h"

namespace qmx
{
namespace
{

using test::AsciiOf;

// Tests that fill a record by hand keep one order: SetBlank with kBlank, then the values put with
// kFill, then AddRecord. Only after that does a dump see the record.
constexpr EValueAccess kFill = kValueAccess_Completion;
constexpr EValueAccess kBlank = kValueAccess_ForChange;
// The first bit of the field flags. The tests combine or replace it with two others: 2, which is
// written as Indexed 1, and 0x40, which makes an identity field.
constexpr uint16_t kNullable = 1;

// Gives each test its own database and a table "t" without fields. A test adds fields through Add,
// fills a record if it needs one, and then either compares the dump text or loads it into a second
// table. DumpText serves the comparisons, while the result of DumpTable goes to LoadTable
// unchanged and passes through AsciiOf before it is searched.
class FieldDumpTest : public test::XmlDumpTest
{
protected:
    void SetUp() override
    {
        XmlDumpTest::SetUp();
        CreateDatabase();
        mTable = NewTable(String("t"));
    }

    // Takes over the property: callers pass a fresh object from new, and the smart pointer made
    // here is its first owner. Without a property the field still gets a container, an empty one,
    // not null.
    smart_ptr<I_Field> Add(const char* name, uint32_t type, uint16_t flags = kNullable, I_Property* property = nullptr)
    {
        const smart_ptr<PropertyContainer> properties(new PropertyContainer());
        if (property)
            properties->Add(smart_ptr<I_Property>(property));
        // A second smart pointer is built from the raw pointer of the first. That works only
        // because the reference count lives in the object itself.
        return mTable->CreateField(String(name), type, flags, smart_ptr<const I_PropertyContainer>(properties.get()));
    }

    // The "f" elements of the one record, each on its line, as ASCII.
    std::string RecordText(bool formatted)
    {
        // The cut runs from the first RecID element to the first closing Record tag, so it suits a
        // table with exactly one record. In formatted text the line break and tabs before the
        // closing tag stay in the result, which is why formatted expectations end in "\n\t\t".
        const std::string text = DumpText(mTable, kDumpData, formatted);
        const size_t from = text.find("<f n=\"RecID\">");
        const size_t to = text.find("</Record>");
        return text.substr(from, to - from);
    }

    static void SetBlob(const smart_ptr<I_Field>& field, const std::string& bytes)
    {
        // The length is passed along because the bytes may hold zeros. The blob test starts with
        // one, and a terminated text would end there.
        smart_ptr<I_FldBlob>(field)->WriteData(bytes.data(), static_cast<uint32_t>(bytes.size()));
    }

    static void Set(const smart_ptr<I_Field>& field, const String& text) { field->get_Value(kFill)->put_String(text); }

    // The element names of the description of the field, in order, without the tags'
    // attributes and the values.
    std::string DescriptionOf(const char* field)
    {
        // The unformatted dump is cut down to what stands between the opening and the closing
        // FieldDesc tag of this field, so that other fields with the same elements do not mix in.
        const std::string text = DumpText(mTable, kDumpStructure, false);
        const std::string open = std::string("<FieldDesc Name=\"") + field + "\">";
        const size_t from = text.find(open) + open.size();
        const std::string body = text.substr(from, text.find("</FieldDesc>", from) - from);
        std::string names;
        // Each "<" that does not open a closing tag yields a name, up to the next ">" or space.
        // For "<Type>Long</Type>" the ">" is at 5, so 5 - 0 - 1 = 4 characters, "Type", are taken.
        // Nested elements come out flat behind their parent, and each name is followed by a space,
        // so expected texts end with one too.
        for (size_t at = body.find('<'); at != std::string::npos; at = body.find('<', at + 1))
            if (body[at + 1] != '/')
                names += body.substr(at + 1, body.find_first_of("> ", at) - at - 1) + " ";
        return names;
    }

    // Its field count leaves out the record id: with one added field it is 1, although the dump of
    // a record opens with a RecID element.
    smart_ptr<I_TableEx> mTable;
};

// Tells null from empty: "n" is never set and has no element in the record, while "e" is made not
// null without a text and gets an element with an empty CDATA section.
TEST_F(FieldDumpTest, ValueTextsByType)
{
    const smart_ptr<I_Field> s = Add("s", 19, kNullable, new Prop_MaxLen(20));
    const smart_ptr<I_Field> n = Add("n", 8);
    const smart_ptr<I_Field> vb = Add("vb", 22, kNullable, new Prop_MaxLen(10));
    const smart_ptr<I_Field> empty = Add("e", 19, kNullable, new Prop_MaxLen(20));
    mTable->SetBlank(kBlank);
    // The markup characters are escaped although the text also stands in a CDATA section. A loader
    // therefore has to undo the escapes itself, as an XML parser leaves them alone there.
    Set(s, String("a<&>b"));
    // The text arrives as three bytes and is written in hex, 41 42 0A, with a line break after the
    // last byte even for this short value.
    vb->get_Value(kFill)->put_String("AB\n", static_cast<const char*>(nullptr));
    empty->put_IsNull(false, kFill);
    mTable->AddRecord();
    EXPECT_EQ("<f n=\"RecID\">1</f>"
              "<f n=\"s\"><![CDATA[a&lt;&amp;&gt;b]]></f>"
              "<f n=\"vb\">41 42 0A\n</f>"
              "<f n=\"e\"><![CDATA[]]></f>",
              RecordText(false));
}

// Seventeen bytes are the smallest value that needs a second line: bytes 0 to 15 fill the first,
// and byte 16 stands alone as 10 in hex.
TEST_F(FieldDumpTest, ABlobIsWrittenInLinesOfSixteenOpenedByLevelPlusOneTabs)
{
    const smart_ptr<I_Field> b = Add("b", 23, kNullable, new Prop_SegmentSize(128));
    mTable->SetBlank(kBlank);
    std::string bytes;
    for (int i = 0; i < 17; ++i)
        bytes += static_cast<char>(i);
    SetBlob(b, bytes);
    mTable->AddRecord();
    const std::string lines = "\t\t\t\t00 01 02 03 04 05 06 07 08 09 0A 0B 0C 0D 0E 0F\n\t\t\t\t10\n";
    // The "f" element is indented by three tabs and its byte lines by four.
    EXPECT_EQ("<f n=\"RecID\">1</f>\n\t\t\t<f n=\"b\">\n" + lines + "\t\t\t</f>\n\t\t", RecordText(true));
    // Without formatting, the breaks and tabs around the elements go, but the byte lines keep
    // their four tabs and line ends. They belong to the value text and not to the layout.
    EXPECT_EQ("<f n=\"RecID\">1</f><f n=\"b\">" + lines + "</f>", RecordText(false));
}

// The first four elements are the same for each kind and are written whatever the flags say: "m"
// has no flags and still lists Nullable. What follows depends on the type and on whether the field
// is calculated or an identity.
TEST_F(FieldDumpTest, TheDescriptionHoldsTheElementsOfTheFieldsKindInOrder)
{
    Add("n", 8, kNullable | 2);
    Add("s", 19, kNullable, new Prop_MaxLen(20));
    Add("x", 24, kNullable, new Prop_SegmentSize(256));
    Add("p", 30, kNullable, new Prop_OnDeletion(kOnDelete_Cascade));
    Add("m", 8, 0, new Prop_MethodSql(String("n * 2")));
    // No method is given here, yet the description lists one, because an identity field also
    // writes a Method element.
    Add("i", 9, 0x40);
    const struct
    {
        const char* field;
        const char* names;
    } cases[] = {
        {"n", "Type Indexed Unique Nullable "},
        {"s", "Type Indexed Unique Nullable IndexByWords MaxLength "},
        {"x", "Type Indexed Unique Nullable IndexByWords Compressed SegmentSize "},
        {"p", "Type Indexed Unique Nullable Target DeletionControl "},
        {"m", "Type Indexed Unique Nullable Method "},
        {"i", "Type Indexed Unique Nullable Identity Method "},
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.names, DescriptionOf(c.field)) << c.field;
    const std::string text = DumpText(mTable, kDumpStructure, false);
    EXPECT_NE(std::string::npos, text.find("<FieldDesc Name=\"n\"><Type>Long</Type><Indexed>1</Indexed>"));
    // The pointer field was added without a target, so its Target element is written empty instead
    // of being left out. The 2 is kOnDelete_Cascade.
    EXPECT_NE(std::string::npos, text.find("<Target></Target><DeletionControl>2</DeletionControl>"));
    EXPECT_NE(std::string::npos, text.find("<Method>n * 2</Method>"));
}

// Two string fields differ only in their locale settings, so any extra element of "own" comes from
// those settings.
TEST_F(FieldDumpTest, LocaleInfoHoldsOnlyTheFieldsOwnSettingsAndTheyLoadBack)
{
    const smart_ptr<I_Field> own = Add("own", 19, kNullable, new Prop_MaxLen(20));
    Add("plain", 19, kNullable, new Prop_MaxLen(20));
    // This is the same field seen through another interface, so settings made through it change
    // what the table dumps.
    const smart_ptr<I_Localizable> locale(own);
    locale->put_LocaleName("de_DE");
    locale->put_CollationAttribute(kColAttr_Strength, kColVal_Primary);
    // DescriptionOf flattens the nesting: LocaleName, CollationAttributes and Strength are all
    // parts of LocaleInfo, but appear here as a plain sequence.
    EXPECT_EQ("Type Indexed Unique Nullable IndexByWords MaxLength LocaleInfo LocaleName CollationAttributes "
              "Strength ",
              DescriptionOf("own"));
    EXPECT_EQ("Type Indexed Unique Nullable IndexByWords MaxLength ", DescriptionOf("plain"));

    const std::string dump = DumpTable(mTable, kDumpStructure);
    const smart_ptr<I_TableEx> copy = NewTable(String("copy"));
    LoadTable(copy, dump);
    const smart_ptr<I_Localizable> loaded(copy->get_Field(String("own")));
    // Fails both when the field was not loaded and when the loaded field is not localizable,
    // before the calls below would go through a null pointer.
    ASSERT_TRUE(loaded);
    EXPECT_TRUE(loaded->get_HasOwnLocale());
    EXPECT_EQ(std::string("de_DE"), loaded->get_LocaleName());
    EXPECT_EQ(kColVal_Primary, loaded->get_CollationAttribute(kColAttr_Strength));
    // The field without settings must not pick any up by loading, or its next dump would gain a
    // LocaleInfo element.
    EXPECT_FALSE(smart_ptr<I_Localizable>(copy->get_Field(String("plain")))->get_HasOwnSettings());
}

// The description names the existing table "t", so its fields are added to that table.
TEST_F(FieldDumpTest, LoadedDescriptionsKeepFlagsAndTargetsAsTheyMayBe)
{
    LoadText(mTable, "<BaseObject><BaseObjectDesc Name=\"t\" TableKind=\"Permanent\">"
                     "<FieldDesc Name=\"i\"><Type>Long</Type><Indexed>1</Indexed><Indexed>0</Indexed>"
                     "<Nullable>1</Nullable></FieldDesc>"
                     "<FieldDesc Name=\"p\"><Type>ObjectPtr</Type><Target>missing</Target>"
                     "<DeletionControl>3</DeletionControl></FieldDesc>"
                     "</BaseObjectDesc></BaseObject>");
    const smart_ptr<I_Field> indexed = mTable->get_Field(String("i"));
    ASSERT_TRUE(indexed);
    // The description says Indexed 1 and then Indexed 0. The later 0 does not take the flag back.
    EXPECT_TRUE(indexed->get_Indexed());
    EXPECT_TRUE(indexed->get_Nullable());
    const smart_ptr<I_FldObjectPtr> pointer(mTable->get_Field(String("p")));
    ASSERT_TRUE(pointer);
    // A target table that does not exist raises no error. The field is made as a pointer without a
    // target, and its deletion rule, 3 for kOnDelete_Restrict, is still kept.
    EXPECT_FALSE(pointer->get_Target());
    EXPECT_EQ(kOnDelete_Restrict, pointer->get_OnDelete());
}

// An identity field is described by its flag, and by the method "RecID" that a
// loader which does not read the flag makes a calculated field of, as dumps
// written before the flag are still loaded.
TEST_F(FieldDumpTest, AnIdentityIsLoadedFromItsFlagAndAnOlderDescriptionAsACalculatedField)
{
    Add("i", 9, 0x40);
    // Both forms are written side by side. Nullable is 0 because the flags are 0x40 alone, without
    // kNullable.
    EXPECT_NE(std::string::npos, DumpText(mTable, kDumpStructure, false)
                                     .find("<Nullable>0</Nullable><Identity>1</Identity><Method>RecID</Method>"));
    const std::string dump = DumpTable(mTable, kDumpStructure);
    const smart_ptr<I_TableEx> copy = NewTable(String("copy"));
    LoadTable(copy, dump);
    const smart_ptr<I_Field> identity = copy->get_Field(String("i"));
    ASSERT_TRUE(identity);
    EXPECT_TRUE(identity->get_Identity());
    EXPECT_EQ(9u, identity->get_Type());

    // The text has the RecID method but no Identity element. The method alone must not make an
    // identity field.
    const smart_ptr<I_TableEx> older = NewTable(String("older"));
    LoadText(older, "<BaseObject><BaseObjectDesc Name=\"older\" TableKind=\"Permanent\">"
                    "<FieldDesc Name=\"i\"><Type>Unsigned Long</Type><Nullable>0</Nullable><Method>RecID</Method>"
                    "</FieldDesc></BaseObjectDesc></BaseObject>");
    const smart_ptr<I_Field> calculated = older->get_Field(String("i"));
    ASSERT_TRUE(calculated);
    EXPECT_FALSE(calculated->get_Identity());
    EXPECT_TRUE(calculated->get_IsMethod());
}

// The loaded text contradicts the field on purpose: it says String with a length of 9, while the
// field is of type 8. Type and count stay as they were.
TEST_F(FieldDumpTest, ADescriptionOfAnExistingFieldOnlyAddsItsCustomProperties)
{
    Add("n", 8);
    LoadText(mTable, "<BaseObject><BaseObjectDesc Name=\"t\">"
                     "<FieldDesc Name=\"n\"><Type>String</Type><MaxLength>9</MaxLength>"
                     "<CustomProperty Color=\"red\" Size=\"big\"></CustomProperty></FieldDesc>"
                     "</BaseObjectDesc></BaseObject>");
    EXPECT_EQ(1, mTable->get_FieldCount());
    const smart_ptr<I_Field> field = mTable->get_Field(String("n"));
    EXPECT_EQ(8u, field->get_Type());
    // The property container is reached through the implementation class, hence the cast from the
    // interface.
    const smart_ptr<PropertyContainer> properties =
        dynamic_cast<I_SchemaStorable_Impl*>(smart_ptr<I_SchemaStorable>(field).get())->GetProperties();
    // Of the two attributes only the first, Color, becomes a property; Size is dropped. Properties
    // are counted from 1.
    ASSERT_EQ(1u, properties->get_Count());
    EXPECT_EQ("Color", AsciiOf(properties->get_Property(1)->get_Name()));
    EXPECT_EQ("red", AsciiOf(properties->get_Property(1)->get_String()));
}

// Type names are matched with their case: "Long" makes a field, "long" is unknown.
TEST_F(FieldDumpTest, AnUnknownTypeNameEndsTheLoadWithTheFieldFactorysError)
{
    try
    {
        LoadText(mTable, "<BaseObject><BaseObjectDesc><FieldDesc Name=\"a\"><Type>Long</Type></FieldDesc>"
                         "<FieldDesc Name=\"b\"><Type>long</Type></FieldDesc></BaseObjectDesc></BaseObject>");
        ADD_FAILURE() << "a field of an unknown type was made";
    }
    catch (const xFieldError& e)
    {
        EXPECT_EQ(0x8050Au, e.get_ErrorCode());
    }
    // The load is not undone as a whole. Field "a" was made before the error and stays in the
    // table.
    EXPECT_TRUE(mTable->get_Field(String("a")));
}

TEST_F(FieldDumpTest, NamesWithMarkupCharactersAreEscapedAndLoadBack)
{
    // The name holds all the characters that could end an attribute value or start markup. It has
    // to survive in the description and in the record's "n" attribute, or the value 5 would not
    // find its field.
    const char* name = "a\"<&>b";
    const smart_ptr<I_Field> field = Add(name, 8);
    mTable->SetBlank(kBlank);
    field->get_Value(kFill)->put_Long(5);
    mTable->AddRecord();
    const std::string dump = DumpTable(mTable);
    EXPECT_NE(std::string::npos, AsciiOf(dump).find("<FieldDesc Name=\"a&quot;&lt;&amp;&gt;b\">"));
    const smart_ptr<I_TableEx> copy = NewTable(String("copy"));
    LoadTable(copy, dump);
    ASSERT_EQ(1, copy->get_FieldCount());
    EXPECT_EQ(name, AsciiOf(copy->get_Field(1)->get_Name()));
    ASSERT_TRUE(copy->FirstRecord());
    EXPECT_EQ(5, copy->get_Field(1)->get_Value()->get_Long());
}

// One control character, U+0001, is tried in two places. In a method text the dump is refused; in
// a string value it is written as "&#x01;" inside the CDATA section and turned back on loading.
TEST_F(FieldDumpTest, TextsThatXmlCannotCarryAreRefusedOutsideCData)
{
    const smart_ptr<I_Field> s = Add("s", 19, kNullable, new Prop_MaxLen(20));
    // The character sits in a comment within the expression, so the method is still just 1.
    Add("m", 8, 0, new Prop_MethodSql(String(u"1 /* \u0001 */")));
    mTable->SetBlank(kBlank);
    Set(s, String(u"x\u0001y"));
    mTable->AddRecord();
    try
    {
        DumpTable(mTable, kDumpStructure);
        ADD_FAILURE() << "an unloadable method text was written";
    }
    catch (const xInternalError& e)
    {
        EXPECT_EQ(0x99513u, e.get_ErrorCode());
        // The error's first parameter must lead the user to the field, the table and the part of
        // the description at fault.
        EXPECT_NE(std::string::npos, AsciiOf(e.get_Param(1)).find("field \"m\" of table \"t\", method"))
            << AsciiOf(e.get_Param(1));
    }
    // Dumping only the data leaves out the description of "m", which would be refused again.
    const std::string data = DumpTable(mTable, kDumpData);
    EXPECT_NE(std::string::npos, AsciiOf(data).find("<![CDATA[x&#x01;y]]>"));
    const smart_ptr<I_TableEx> copy = NewTable(String("copy"));
    // A dump of the data alone describes no fields, so the receiving table needs the field
    // beforehand.
    copy->CreateField(String("s"), 19, kNullable, nullptr);
    LoadTable(copy, data);
    ASSERT_TRUE(copy->FirstRecord());
    EXPECT_EQ(String(u"x\u0001y"), copy->get_Field(1)->get_Value()->get_String(-1));
}

// No XML file carries U+FFFE, U+FFFF or an unpaired surrogate, not even in a CDATA
// section: a text value holding one is refused, naming its field, rather than
// written into a dump that cannot be loaded; a surrogate pair loads back.
TEST_F(FieldDumpTest, TextValuesThatNoXmlFileCarriesAreRefused)
{
    const smart_ptr<I_Field> s = Add("s", 19, kNullable, new Prop_MaxLen(20));
    // D83D and DE00 together are one character: 0x10000 + 0x3D * 0x400 + 0x200 = U+1F600. Each
    // half alone would be refused.
    const UChar pair[] = {u'a', 0xD83D, 0xDE00, u'b', 0};
    // The first and the last code unit of the surrogate range, then the two noncharacters.
    for (const UChar unit : {UChar(0xD800), UChar(0xDFFF), UChar(0xFFFE), UChar(0xFFFF)})
    {
        SCOPED_TRACE(unit);
        // Removes the record of the round before, so that an error can only come from the current
        // unit.
        mTable->DeleteAllRecords(nullptr);
        mTable->SetBlank(kBlank);
        const UChar text[] = {u'x', unit, u'y', 0};
        Set(s, String(text));
        mTable->AddRecord();
        try
        {
            DumpTable(mTable, kDumpData);
            ADD_FAILURE() << "an unloadable text value was written";
        }
        catch (const xInternalError& e)
        {
            EXPECT_EQ(0x99513u, e.get_ErrorCode());
            EXPECT_NE(std::string::npos, AsciiOf(e.get_Param(1)).find("field \"s\" of table \"t\""))
                << AsciiOf(e.get_Param(1));
        }
    }
    // The last refused record must go first, or this dump would fail on it instead of showing that
    // the pair is accepted.
    mTable->DeleteAllRecords(nullptr);
    mTable->SetBlank(kBlank);
    Set(s, String(pair));
    mTable->AddRecord();
    const smart_ptr<I_TableEx> copy = NewTable(String("copy"));
    copy->CreateField(String("s"), 19, kNullable, nullptr);
    LoadTable(copy, DumpTable(mTable, kDumpData));
    ASSERT_TRUE(copy->FirstRecord());
    EXPECT_EQ(String(pair), copy->get_Field(1)->get_Value()->get_String(-1));
}

TEST_F(FieldDumpTest, CustomPropertiesRoundTripAndBadNamesAreRefused)
{
    const smart_ptr<I_Field> field = Add("n", 8);
    // A plain pointer without ownership; it stays valid because "field" holds the object to the
    // end of the test.
    I_SchemaStorable_Impl* storable = dynamic_cast<I_SchemaStorable_Impl*>(smart_ptr<I_SchemaStorable>(field).get());
    const smart_ptr<StoredProperty> property(new StoredProperty(String("Note")));
    // Quotes, markup and a line break in one value. Custom properties are written as attributes,
    // and an XML parser turns a raw line break in an attribute into a space, so the break must be
    // written in a form that survives.
    property->put_String(String("say \"a<b & c\"\nbye"));
    storable->GetProperties()->Add(smart_ptr<I_Property>(property.get()));
    const std::string dump = DumpTable(mTable, kDumpStructure);
    const smart_ptr<I_TableEx> copy = NewTable(String("copy"));
    LoadTable(copy, dump);
    const smart_ptr<PropertyContainer> loaded =
        dynamic_cast<I_SchemaStorable_Impl*>(smart_ptr<I_SchemaStorable>(copy->get_Field(1)).get())->GetProperties();
    ASSERT_EQ(1u, loaded->get_Count());
    EXPECT_EQ("say \"a<b & c\"\nbye", AsciiOf(loaded->get_Property(1)->get_String()));

    // The property's name becomes an attribute name, which cannot contain a space and, unlike a
    // value, cannot be escaped.
    const smart_ptr<StoredProperty> bad(new StoredProperty(String("two words")));
    // The good property stays in place, so the dump that worked above now fails because of this
    // one alone.
    storable->GetProperties()->Add(smart_ptr<I_Property>(bad.get()));
    try
    {
        DumpTable(mTable, kDumpStructure);
        ADD_FAILURE() << "a property name that is no XML name was written";
    }
    catch (const xInternalError& e)
    {
        EXPECT_EQ(0x99513u, e.get_ErrorCode());
        EXPECT_NE(std::string::npos, AsciiOf(e.get_Param(1)).find("custom property \"two words\""));
    }
}

} // namespace
} // namespace qmx
