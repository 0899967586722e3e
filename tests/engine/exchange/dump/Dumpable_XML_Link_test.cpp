// The link elements of the XML dump: what each kind of link writes, how a loaded
// description becomes a link (or none), and how the pairs of a binary link find the
// records their former record ids became.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/io/LinkProperties.h"
#include "base/object/Array.h"
#include "base/object/I_Link.h"
#include "base/sets/ArraySet.h"
#include "base/values/I_Value.h"
#include "engine/database/Database_imp.h"
#include "engine/exchange/dump/Dumpable_XML_Link.h"
#include "engine/exchange/dump/Dumper_XML_Database.h"
#include "engine/expr/I_ENode.h"
#include "engine/schema/I_SchemaStorable_Impl.h"
#include "engine/schema/links/CreateLink.h"
#include "tests/engine/exchange/dump/XmlDumpTestKit.h"

namespace qmx
{
namespace
{

using test::AsciiOf;

// Builds a database with two tables and two links between them: the pointer field p, which is a
// link itself, and the binary link ab. Written shows what a single link puts into a dump, while
// the loading tests feed whole documents to the open database and then look at its links. Expected
// record ids rely on each table numbering its records from 1 in the order they are added.
class LinkDumpTest : public test::XmlDumpTest
{
protected:
    void SetUp() override
    {
        XmlDumpTest::SetUp();
        CreateDatabase();
        Run(*mDatabase, "CREATE TABLE a (k LONG UNIQUE)");
        // SET NULL is the deletion rule that appears as OnDelete 1 in the pointer's description,
        // and that a loaded description later replaces.
        Run(*mDatabase, "CREATE TABLE b (y LONG INDEXED, p OBJECTPTR REFERENCES a ON DELETE SET NULL)");
        // ONE TO MANY is written as Type 1 for the left side, a, and Type 0 for the right side, b.
        Run(*mDatabase, "CREATE BINARY LINK ab ON TABLES (a, b) AS ONE TO MANY");
    }

    // The link's elements as written by a database dumper (UTF-16, formatted, LF),
    // the document frame left out.
    std::string Written(const smart_ptr<I_Link>& link, EDumpData data)
    {
        const smart_ptr<I_FileIterator> file = OpenFile("link.xml", true);
        const smart_ptr<Dumper_XML_Database> dumper(new Dumper_XML_Database(file, data, true, kOS_Unix, String()));
        dumper->DoDump(smart_ptr<I_Dumpable>(new Dumpable_XML_Link(link)));
        // The file is closed before it is read back, so that all that was written is in it.
        CloseFile(file);
        // The first two bytes are the byte order mark of UTF-16 and not part of the text.
        const std::string text = AsciiOf(ReadBytes("link.xml").substr(2));
        const std::string begin = "<Database>\n";
        // The frame ends at the last closing Database tag. A link that writes nothing leaves an
        // empty string, which the tests use to check that it was left out.
        const size_t from = text.find(begin) + begin.size();
        return text.substr(from, text.rfind("</Database>") - from);
    }

    // A record whose first field holds the value.
    void Add(const char* table, int32_t value)
    {
        // The std::string makes this a comparison of the texts; two plain char pointers would be
        // compared by address.
        const std::string column = table == std::string("a") ? "k" : "y";
        Run(*mDatabase,
            std::string("INSERT INTO ") + table + " (" + column + ") VALUES (" + std::to_string(value) + ")");
    }
};

// The expected texts take from the link itself what the statements above do not fix, such as the
// name of the pointer's link and the rules of the binary one.
TEST_F(LinkDumpTest, EachKindWritesItsDescription)
{
    const smart_ptr<I_Link> binary = mDatabase->get_Link(String("ab"));
    // The field object is itself the link, so a cast is enough and no lookup by name is needed.
    const smart_ptr<I_Link> pointer(mDatabase->get_Table(String("b"))->get_Field(String("p")));
    // The predicate argument is null, and the description has no element for one. Cascade and
    // SetNull show up as OnDelete 2 and OnUpdate 1.
    const smart_ptr<I_Link> predicate(CreateLinkOnPredicate(
        smart_ptr<I_DatabaseEx>(mDatabase), 77, String("pr"), mDatabase->get_Table(String("a")),
        mDatabase->get_Table(String("b")), nullptr, kOnDelete_Cascade, kOnUpdate_SetNull, false, false));
    String property("color");
    String value("a<b");
    // Attaches the property through the handler of the dump classes. Its value holds a "<" to show
    // that attribute values are escaped.
    Dumpable_XML::CustomProperties_Nandler(
        smart_ptr<I_SchemaStorable>(static_cast<I_SchemaStorable*>(LinkSchemaPart(predicate.get()))), property, value);
    struct Case
    {
        const char* what;
        smart_ptr<I_Link> link;
        std::string expected;
    };
    const Case cases[] = {
        {"binary", binary,
         "\t<LinkDesc Name=\"ab\">\n\t\t<Kind>2</Kind>\n\t\t<Name>ab</Name>\n\t\t<OnDelete>" +
             std::to_string(binary->get_OnDelete()) + "</OnDelete>\n\t\t<OnUpdate>" +
             std::to_string(binary->get_OnUpdate()) +
             "</OnUpdate>\n\t\t<Left>\n\t\t\t<Table>a</Table>\n\t\t\t<Type>1</Type>\n\t\t</Left>\n"
             "\t\t<Right>\n\t\t\t<Table>b</Table>\n\t\t\t<Type>0</Type>\n\t\t</Right>\n\t</LinkDesc>\n"},
        {"object pointer", pointer,
         "\t<LinkDesc Name=\"" + AsciiOf(pointer->get_LinkName()) + "\">\n\t\t<Kind>0</Kind>\n\t\t<Name>" +
             AsciiOf(pointer->get_LinkName()) + "</Name>\n\t\t<OnDelete>1</OnDelete>\n\t\t<OnUpdate>" +
             std::to_string(pointer->get_OnUpdate()) +
             "</OnUpdate>\n\t\t<Ptr>\n\t\t\t<Table>b</Table>\n\t\t\t<Field>p</Field>\n\t\t</Ptr>\n\t</LinkDesc>\n"},
        {"predicate", predicate,
         "\t<LinkDesc Name=\"pr\">\n\t\t<Kind>4</Kind>\n\t\t<Name>pr</Name>\n\t\t<OnDelete>2</OnDelete>\n"
         "\t\t<OnUpdate>1</OnUpdate>\n\t\t<CustomProperty color=\"a&lt;b\">\n\t\t</CustomProperty>\n"
         "\t</LinkDesc>\n"},
    };
    for (const Case& c : cases)
    {
        EXPECT_EQ(c.expected, Written(c.link, kDumpStructure)) << c.what;
        // Only a binary link has data, and only with pairs.
        EXPECT_EQ("", Written(c.link, kDumpData)) << c.what;
    }
}

// The links are made in the order 2-3, 2-1, 1-2 but written as 1-2, 2-1, 2-3: by left record
// first, then by right record.
TEST_F(LinkDumpTest, PairsAreWrittenPerRecordOfTheFirstTable)
{
    for (int32_t i = 1; i <= 2; ++i)
        Add("a", i);
    for (int32_t i = 1; i <= 3; ++i)
        Add("b", i);
    const smart_ptr<I_Link2> link(mDatabase->get_Link(String("ab")));
    link->LinkRecords(2, 3);
    link->LinkRecords(2, 1);
    link->LinkRecords(1, 2);
    EXPECT_EQ("\t<BinaryLinkData Name=\"ab\">\n\t\t<pair l=\"1\" r=\"2\"/>\n\t\t<pair l=\"2\" r=\"1\"/>\n"
              "\t\t<pair l=\"2\" r=\"3\"/>\n\t</BinaryLinkData>\n",
              Written(mDatabase->get_Link(String("ab")), kDumpData));
}

TEST_F(LinkDumpTest, LoadedDescriptionsMakeTheLinksTheirKindsHave)
{
    // Taken before loading, because the tables and links of SetUp already count.
    const uint32_t links = mDatabase->get_LinkCount();
    // Placed under the root: an open database skips its "DatabaseDesc".
    LoadXml(*mDatabase, "<Database>"
                        "<LinkDesc Name=\"pr\"><Kind>4</Kind><Name>pr</Name><OnDelete>2</OnDelete>"
                        "<OnUpdate>1</OnUpdate><CustomProperty c=\"1\"></CustomProperty></LinkDesc>"
                        "<LinkDesc Name=\"pointer\"><Kind>0</Kind><OnDelete>2</OnDelete><OnUpdate>2</OnUpdate>"
                        "<Ptr><Table>b</Table><Field>p</Field></Ptr>"
                        "<CustomProperty shade=\"dark\"></CustomProperty></LinkDesc>"
                        "<LinkDesc Name=\"fk\"><Kind>3</Kind><OnDelete>3</OnDelete><OnUpdate>2</OnUpdate>"
                        "<Key><Table>a</Table><Field>k</Field></Key><Ptr><Table>b</Table><Field>y</Field></Ptr>"
                        "</LinkDesc>"
                        "<LinkDesc Name=\"ba\"><Kind>2</Kind><OnDelete>3</OnDelete>"
                        "<Left><Table>b</Table><Type>0</Type></Left><Right><Table>a</Table><Type>0</Type></Right>"
                        "</LinkDesc>"
                        "</Database>");
    // The predicate made nothing; the pointer is the field's own link, renamed.
    EXPECT_EQ(links + 2, mDatabase->get_LinkCount());
    // A description of kind 4 is read over without an error and leaves no link, even with a custom
    // property in it.
    EXPECT_FALSE(mDatabase->get_Link(String("pr")));
    const smart_ptr<I_Link> pointer(mDatabase->get_Table(String("b"))->get_Field(String("p")));
    // The link is found through the table and field in the Ptr element, as the name in the
    // description is not yet its name. Its rules change too: deletion from SET NULL to 2, which is
    // Cascade.
    EXPECT_EQ("pointer", AsciiOf(pointer->get_LinkName()));
    EXPECT_EQ(kOnDelete_Cascade, pointer->get_OnDelete());
    EXPECT_EQ(kOnUpdate_Cascade, pointer->get_OnUpdate());
    // Custom properties belong to the schema part of a link. Both the part and its container are
    // checked before use, since either may be null.
    const I_SchemaStorable_Impl* part = LinkSchemaPart(pointer.get());
    ASSERT_TRUE(part && part->GetProperties());
    EXPECT_EQ("dark", AsciiOf(part->GetProperties()->get_Property(String("shade"))->get_String()));
    const smart_ptr<I_Link> fk = mDatabase->get_Link(String("fk"));
    ASSERT_TRUE(fk);
    EXPECT_EQ(kLinkKind_OnValues, fk->get_Kind());
    EXPECT_EQ(kOnDelete_Restrict, fk->get_OnDelete());
    const smart_ptr<I_Link2> many(mDatabase->get_Link(String("ba")));
    ASSERT_TRUE(many);
    // Table 1 is the left side. This link runs from b to a, the reverse of "ab".
    EXPECT_EQ("b", AsciiOf(mDatabase->get_Link(String("ba"))->get_Table(1)->get_Name()));
    // Type 0 on both sides makes the link many to many; the sum checks both at once.
    EXPECT_EQ(0, many->get_LeftType() + many->get_RightType());
}

TEST_F(LinkDumpTest, PairsLinkTheRecordsTheirFormerIdsBecame)
{
    // Takes record id 1 in table a before the load, so that the loaded records cannot keep their
    // place and a pair linked by its former ids would be noticed.
    Add("a", 100);
    // The dump's records had ids 7 and 9 in a, 4 and 5 in b; here they become 2, 3
    // and 1, 2. The pair for a missing link and the pair without its r are passed over.
    LoadXml(*mDatabase, "<Database><DatabaseData>"
                        "<BaseObjectData Name=\"a\"><Record><f n=\"RecID\">7</f><f n=\"k\">7</f></Record>"
                        "<Record><f n=\"RecID\">9</f><f n=\"k\">9</f></Record></BaseObjectData>"
                        "<BaseObjectData Name=\"b\"><Record><f n=\"RecID\">4</f><f n=\"y\">4</f></Record>"
                        "<Record><f n=\"RecID\">5</f><f n=\"y\">5</f></Record></BaseObjectData>"
                        "<BinaryLinkData Name=\"ab\"><pair l=\"9\" r=\"4\"/><pair l=\"7\" r=\"5\"/><pair l=\"7\"/>"
                        "</BinaryLinkData>"
                        "<BinaryLinkData Name=\"missing\"><pair l=\"1\" r=\"1\"/></BinaryLinkData>"
                        "</DatabaseData></Database>");
    const smart_ptr<I_Link2> link(mDatabase->get_Link(String("ab")));
    // The pair 9-4 is followed here: 9 was the second loaded record of a and is now 3, and 4 was
    // the first of b and is now 1.
    const smart_ptr<ArraySet> ofNine = link->FindLinkedFrom1ToMany(3);
    // The pair 7-5 becomes 2-2. The pair with l="7" but no r must not add anything to this set.
    const smart_ptr<ArraySet> ofSeven = link->FindLinkedFrom1ToMany(2);
    ASSERT_TRUE(ofNine && ofSeven);
    EXPECT_EQ(std::vector<uint32_t>({1}), std::vector<uint32_t>(ofNine->get_Begin(), ofNine->get_End()));
    EXPECT_EQ(std::vector<uint32_t>({2}), std::vector<uint32_t>(ofSeven->get_Begin(), ofSeven->get_End()));
    // The record that was there before the load has no links. Both a null result and an empty set
    // count as none.
    EXPECT_FALSE(link->FindLinkedFrom1ToMany(1) && link->FindLinkedFrom1ToMany(1)->get_Count() != 0);
    // The temporary fields of the load are gone.
    EXPECT_EQ(1u, mDatabase->get_Table(String("a"))->get_FieldCount());
    // Only y and p are left. A field kept from the load would also show up in later dumps of the
    // table.
    EXPECT_EQ(2u, mDatabase->get_Table(String("b"))->get_FieldCount());
}

// A link on values over two fields cannot be described by the single Key and Ptr elements seen
// above. It is left out of the dump without an error, and the other tables and links must still
// load.
TEST_F(LinkDumpTest, ALinkOnSeveralFieldsIsLeftOutSoThatTheRestLoads)
{
    Run(*mDatabase, "CREATE TABLE k (k1 LONG UNIQUE, k2 LONG UNIQUE)");
    Run(*mDatabase, "CREATE TABLE r (r1 LONG INDEXED, r2 LONG INDEXED)");
    // Collects two fields of one table in the order given; it is called once for the key side and
    // once for the referring side.
    const auto fields = [&](const char* table, const char* first, const char* second)
    {
        const smart_ptr<ArrayOfSmartPtrs<smart_ptr<I_Field>>> array(new ArrayOfSmartPtrs<smart_ptr<I_Field>>(2, true));
        array->AddItem(mDatabase->get_Table(String(table))->get_Field(String(first)));
        array->AddItem(mDatabase->get_Table(String(table))->get_Field(String(second)));
        return array;
    };
    const smart_ptr<I_Link> two = mDatabase->CreateLink(
        String("two"), kLinkKind_OnValues,
        smart_ptr<const I_PropertyContainer>(Create_Link_On_Values_N_Properties(
            fields("k", "k1", "k2"), fields("r", "r1", "r2"), kOnDelete_Cascade, kOnUpdate_Cascade)),
        false, true);
    ASSERT_TRUE(two);
    // Asks for structure and data together, so neither part may write anything for this link.
    EXPECT_EQ("", Written(two, kDumpStructureAndData));
    const std::string dump = DumpXml(*mDatabase);
    EXPECT_EQ(std::string::npos, dump.find("LinkDesc Name=\"two\""));
    // Loads into a database not yet created, because an open one would skip the DatabaseDesc
    // element of a full dump.
    const smart_ptr<zsql::SqlDatabase> loaded = UncreatedDatabase();
    LoadXml(*loaded, dump);
    EXPECT_TRUE(loaded->get_Link(String("ab")));
    // Table r took part in the link that was left out, and it must arrive all the same.
    EXPECT_TRUE(loaded->get_Table(String("r")));
    loaded->Close();
}

} // namespace
} // namespace qmx
