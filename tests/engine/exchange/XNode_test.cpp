/*
 * Checks the text that XML nodes print and how they depend on their parent, their table and the
 * environment, with fakes in place of a database. A table node moves ThreeRecordTable from record
 * to record, each move loads the registered fields, and the field nodes print what those fields
 * then hold. Nodes that read fields or tables go through Preprocess before they print and give up
 * what they hold in Finalize, while a plain element prints without either. Print collects the
 * output of one node as a string to compare.
 */
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "base/sets/BitSet.h"
#include "base/values/I_Value.h"
#include "base/values/TypeCodes.h"
#include "base/values/ValueFactory.h"
#include "engine/exchange/CreateXmlNode.h"
#include "engine/exchange/XEnvironment.h"
#include "engine/exchange/XNode_Element.h"
#include "engine/exchange/XNode_Element_Field.h"
#include "engine/exchange/XNode_Element_Table.h"
#include "engine/expr/ENode_Int.h"
#include "engine/expr/ENode_Str.h"
#include "tests/support/FakeFieldEx.h"
#include "tests/support/FakeTableEx.h"
#include "tests/support/RecordingTextStream.h"
#include "tests/support/TestServices.h"

namespace qmx
{
namespace
{

// A table of records 1 to 3, whose fields read the record it moves to.
class ThreeRecordTable : public test::FakeTableEx
{
public:
    ThreeRecordTable() : FakeTableEx(u"people") {}
    smart_ptr<BitSet> SelectAllRecords() const override
    {
        // The record ids start at 1, so the set holds 1, 2 and 3 and not 0.
        smart_ptr<BitSet> records(new BitSet(3));
        for (uint32_t recId = 1; recId <= 3; ++recId)
            records->Append(recId);
        return records;
    }
    uint32_t get_RecID() const override { return mRecId; }
    // Moving to a record must also load the fields, because a field node reads its field and not
    // the table. Without the loop the same text would print for all three records. The id is not
    // checked against the range, and the move reports success for any id.
    bool put_RecID(uint32_t recId) override
    {
        mRecId = recId;
        for (test::FakeFieldEx* field : mFields)
            field->ReadValue(recId);
        return true;
    }
    // The field is not held: the test keeps it.
    void AddReadField(test::FakeFieldEx* field) { mFields.push_back(field); }

private:
    // Stays 0, which is no record's id here, until the first put_RecID.
    uint32_t mRecId = 0;
    // Plain pointers without ownership: a field has to live as long as the table may still be
    // moved.
    std::vector<test::FakeFieldEx*> mFields;
};

// An element whose table prints in join column 3.
class JoinedParent : public XNode_Element
{
public:
    JoinedParent() : XNode_Element(nullptr, String("parent"), nullptr) {}
    // A fixed number in place of a real join, so a child that answers 3 can only have asked its
    // parent.
    uint32_t get_JoinColumnIndex() const override { return 3; }
};

class XNodeTest : public ::testing::Test
{
protected:
    // Both calls come before a test makes its first value or node.
    void SetUp() override
    {
        test::InstallTestServices();
        internal::RegisterStandardValues();
    }

    // Makes a string field that already holds the text, so a node can print it without a table
    // being moved. A test that needs one value for each record passes the table and stores the
    // values itself.
    static smart_ptr<test::FakeFieldEx> TextField(const char* name, const char* text, I_Table* table = nullptr)
    {
        smart_ptr<I_Value> value(internal::CreateValue_String(1, 40, nullptr));
        value->put_String(String(text));
        return smart_ptr<test::FakeFieldEx>(new test::FakeFieldEx(String(name), kTypeString, value, table));
    }
    // Uses a new stream for each call, so the texts of two calls never run together. It does not
    // call Preprocess; a test whose node needs it does that first.
    static std::string Print(I_XNode& node, XEnvironment& environment)
    {
        test::RecordingTextStream stream;
        node.ToStream(stream, environment);
        return stream.get_Text();
    }

    XEnvironment mNoTable{nullptr};
};

// The factories are tried without a parent and with one, and return null both times. The child
// count at the end shows that they also attach nothing to the parent on the way.
TEST_F(XNodeTest, EveryFactoryGivesNoNode)
{
    const smart_ptr<I_XNode> parent(new XNode_Element(nullptr, String("root"), nullptr));
    const smart_ptr<I_ENode> value(new ENode_Int(1));
    const smart_ptr<I_FieldEx> field = TextField("f", "x");
    const smart_ptr<I_TableEx> table(new ThreeRecordTable());
    for (const smart_ptr<I_XNode>& under : {smart_ptr<I_XNode>(), parent})
    {
        EXPECT_FALSE(create_xml_element(under, String("e"), value));
        EXPECT_FALSE(create_xml_element(under, String(), nullptr));
        EXPECT_FALSE(create_xml_attribute(under, String("a"), value));
        EXPECT_FALSE(create_xml_element_field(under, String("f"), field));
        EXPECT_FALSE(create_xml_element_table(under, String("t"), table));
        EXPECT_FALSE(create_xml_element_join(under, String("j"), table));
        EXPECT_FALSE(create_xml_element_join(under, String("j"), nullptr));
    }
    EXPECT_EQ(0u, parent->get_ChildCount());
}

// Children are counted from 1: with one child, index 1 finds it and both 0 and 2 give null. The
// child is built with its parent's pointer and also added to it; the pointer leads up to the join
// column, and adding makes it a child.
TEST_F(XNodeTest, ANodeReportsItsParentsJoinColumnAndZeroWithoutAParent)
{
    const smart_ptr<XNode_Element> orphan(new XNode_Element(nullptr, String("e"), nullptr));
    EXPECT_EQ(0u, orphan->get_JoinColumnIndex());
    const smart_ptr<JoinedParent> parent(new JoinedParent());
    const smart_ptr<I_XNode> child(new XNode_Element(parent.get(), String("e"), nullptr));
    parent->AddElement(child);
    EXPECT_EQ(3u, child->get_JoinColumnIndex());
    EXPECT_EQ(1u, parent->get_ChildCount());
    EXPECT_EQ(child.get(), parent->get_ChildAt(1).get());
    EXPECT_FALSE(parent->get_ChildAt(0));
    EXPECT_FALSE(parent->get_ChildAt(2));
}

TEST_F(XNodeTest, ElementsPrintTheirTagsAttributesElementsAndEscapedValue)
{
    // In element text "<", "&" and ">" are escaped but double quotes stay. The control character 1
    // becomes a numeric reference while a tab goes through unchanged. In the C++ literal the "z"
    // ends the hex escape, since it is no hex digit.
    const struct
    {
        const char* what;
        smart_ptr<I_ENode> value;
        const char* printed;
    } cases[] = {
        {"no value", nullptr, "<row></row>"},
        {"a number", smart_ptr<I_ENode>(new ENode_Int(42)), "<row>42</row>"},
        {"markup", smart_ptr<I_ENode>(new ENode_Str(String("a<b & \"c\">"))), "<row>a&lt;b &amp; \"c\"&gt;</row>"},
        {"a control character", smart_ptr<I_ENode>(new ENode_Str(String("a\x01z\tb"))), "<row>a&#x01;z\tb</row>"},
    };
    for (const auto& c : cases)
    {
        const smart_ptr<XNode_Element> row(new XNode_Element(nullptr, String("row"), c.value));
        EXPECT_EQ(c.printed, Print(*row, mNoTable)) << c.what;
    }

    const smart_ptr<XNode_Element> row(new XNode_Element(nullptr, String("row"), nullptr));
    const smart_ptr<I_XNode> id(new XNode_Element_Field(row.get(), String("id"), TextField("id", "7")));
    id->put_IsAttribute(true);
    row->AddAttribute(id);
    row->AddElement(smart_ptr<I_XNode>(new XNode_Element(row.get(), String("name"), new ENode_Str(String("x")))));
    // Preprocess on the row also reaches its attribute node, which reads a field.
    row->Preprocess(mNoTable);
    EXPECT_EQ("<row id=\"7\"><name>x</name></row>", Print(*row, mNoTable));
}

TEST_F(XNodeTest, AFieldPrintsItsEscapedValueAsAttributeOrElement)
{
    const smart_ptr<XNode_Element_Field> node(
        new XNode_Element_Field(nullptr, String("title"), TextField("title", "say \"hi\" & <go>")));
    node->Preprocess(mNoTable);
    // The flag is read when the node prints, so one Preprocess serves both forms. As an attribute
    // the node starts with a space and escapes double quotes, which would otherwise end the
    // attribute; as an element it leaves them alone.
    node->put_IsAttribute(true);
    EXPECT_EQ(" title=\"say &quot;hi&quot; &amp; &lt;go&gt;\"", Print(*node, mNoTable));
    node->put_IsAttribute(false);
    EXPECT_EQ("<title>say \"hi\" &amp; &lt;go&gt;</title>", Print(*node, mNoTable));
    node->Finalize();
    EXPECT_EQ("<title></title>", Print(*node, mNoTable)) << "Finalize drops the value";
}

TEST_F(XNodeTest, ATableNodePrintsEachRecordOfItsTableThatHoldsTheLimitValue)
{
    const smart_ptr<ThreeRecordTable> table(new ThreeRecordTable());
    const smart_ptr<test::FakeFieldEx> name = TextField("name", "", table.get());
    table->AddReadField(name.get());
    // Each text is stored under its record id, so a move to record 2 loads "bob" into the field.
    for (const auto& [recId, text] : {std::pair<uint32_t, const char*>{1, "ann"}, {2, "bob"}, {3, "cy"}})
    {
        smart_ptr<I_Value> stored(internal::CreateValue_String(1, 40, nullptr));
        stored->put_String(String(text));
        name->put_Stored(recId, *stored);
    }
    const smart_ptr<XNode_Element_Table> rows(new XNode_Element_Table(nullptr, String("p"), table));
    rows->AddElement(smart_ptr<I_XNode>(new XNode_Element_Field(rows.get(), String("n"), name)));
    XEnvironment environment(table);

    // This table has the same name and the same number of records, so it is the table object that
    // has to match, not its name.
    XEnvironment other(smart_ptr<I_TableEx>(new ThreeRecordTable()));
    rows->Preprocess(other);
    EXPECT_EQ("", Print(*rows, other)) << "another table's node prints nothing";

    // A node that found no table of its own can be preprocessed again with the right environment
    // and then prints.
    rows->Preprocess(environment);
    EXPECT_EQ(0u, rows->get_JoinColumnIndex());
    EXPECT_EQ("<p><n>ann</n></p><p><n>bob</n></p><p><n>cy</n></p>", Print(*rows, environment));
    // The limit works at the next print without a new Preprocess. Only record 2 holds "bob", so
    // one of the three records is left.
    rows->AddLimitField(name, u"bob");
    EXPECT_EQ("<p><n>bob</n></p>", Print(*rows, environment));
    rows->Finalize();
    EXPECT_EQ("", Print(*rows, environment)) << "a finalized node is inactive";
}

} // namespace
} // namespace qmx
