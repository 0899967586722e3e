// The table and join nodes over the results of queries: over one table each selected
// record; over a join each parent record once, with the rows joined to it.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "base/io/I_Location.h"
#include "base/io/I_Property.h"
#include "base/object/I_Field.h"
#include "base/values/I_Value.h"
#include "engine/exchange/IndirectTable.h"
#include "engine/exchange/XEnvironment.h"
#include "engine/exchange/XNode_Element_Field.h"
#include "engine/exchange/XNode_Element_Join.h"
#include "engine/index/sorting/SortOrder.h"
#include "engine/interfaces/I_TableEx.h"
#include "engine/schema/tables/Table_Indirect.h"
#include "tests/engine/sql/frontend/SqlRunTestKit.h"
#include "tests/support/MemorySchema.h"
#include "tests/support/RecordingTextStream.h"
#include "tests/support/ScratchFolder.h"

namespace qmx
{
namespace
{

constexpr auto kLocation = zsql::kCursorLocation_Server;
constexpr auto kLock = zsql::kLockType_None;
constexpr auto kDirection = zsql::kCursorDirection_Forward;
constexpr uint32_t kTypeLong = 8;

// Fixture with two small linked tables. Parent 1 has two children, parent 3 has one and parent 2
// has none, so a join over them shows a group of rows, a single row and a parent left out.
class XNodeResultTest : public test::SqlRunTest
{
protected:
    void SetUp() override
    {
        // A fatal failure here ends SetUp, and googletest then skips the test body.
        ASSERT_TRUE(mFolder.ok());
        SqlRunTest::SetUp();
        mSchema = new test::MemorySchema(mDatabase.get());
        // The location is put before Create, which needs to know where the database goes.
        mDatabase->put_Location(smart_ptr<I_Location>(CreateDiskLocation("xnodes.db")));
        mDatabase->Create();
        mParents = MakeTable("parent", {"id"}, {{1}, {2}, {3}});
        mChildren = MakeTable("child", {"pid", "v"}, {{1, 10}, {1, 11}, {3, 30}});
    }
    void TearDown() override
    {
        mDatabase->Close();
        SqlRunTest::TearDown();
    }

    // The i-th number of a row goes to the i-th column, so a row must not be longer than the
    // column list. For "child", {1, 11} becomes a record with pid 1 and v 11.
    smart_ptr<I_TableEx> MakeTable(const char* name, const std::vector<const char*>& columns,
                                   const std::vector<std::vector<int32_t>>& rows)
    {
        const smart_ptr<I_TableEx> table = mDatabase->CreateTableEx(String(name), kTblPermanent, kStorage_Default, 1);
        std::vector<smart_ptr<I_Field>> fields;
        for (const char* column : columns)
            fields.push_back(table->CreateField(String(column), kTypeLong, 0, nullptr));
        for (const std::vector<int32_t>& row : rows)
        {
            // Blank the completion values first, so that nothing of the row before can stay in the
            // record that AddRecord stores.
            table->SetBlank(kValueAccess_Completion);
            for (size_t i = 0; i < row.size(); ++i)
                fields[i]->get_Value(kValueAccess_Completion)->put_Long(row[i]);
            table->AddRecord();
        }
        return table;
    }
    static smart_ptr<I_FieldEx> FieldOf(const smart_ptr<I_TableEx>& table, const char* name)
    {
        return smart_ptr<I_FieldEx>(table->get_Field(String(name)));
    }

    test::ScratchFolder mFolder{"zk_xnodes_"};
    smart_ptr<test::MemorySchema> mSchema;
    smart_ptr<I_TableEx> mParents;
    smart_ptr<I_TableEx> mChildren;
};

// Of the ids 1, 2 and 3 the query keeps 2 and 3, so the node prints twice although its own table
// holds three records.
TEST_F(XNodeResultTest, OverAResultOfOneTableEachSelectedRecordPrints)
{
    const smart_ptr<zsql::I_Cursor> cursor = mDatabase->SqlSelect(String("SELECT id FROM parent WHERE id > 1"),
                                                                  kLocation, kLock, kDirection, nullptr);
    ASSERT_TRUE(cursor);
    const smart_ptr<XNode_Element_Table> parents(new XNode_Element_Table(nullptr, String("p"), mParents));
    parents->AddElement(smart_ptr<I_XNode>(new XNode_Element_Field(parents.get(), String("id"), FieldOf(mParents, "id"))));
    // The node is built over the parent table, but the environment holds the table behind the
    // cursor. The result therefore decides which records print.
    XEnvironment environment{smart_ptr<I_TableEx>(GetIndirectTable(smart_ptr<I_Table>(cursor)))};
    parents->Preprocess(environment);
    test::RecordingTextStream stream;
    parents->ToStream(stream, environment);
    EXPECT_EQ("<p><id>2</id></p><p><id>3</id></p>", stream.get_Text());
}

// The join has the rows (1, 10), (1, 11) and (3, 30). Parent 1 fills two rows but prints one <p>
// with two <c> in it, and parent 2 has no row and does not appear.
TEST_F(XNodeResultTest, EachParentRecordPrintsOnceWithTheRowsJoinedToIt)
{
    const smart_ptr<zsql::I_Cursor> cursor =
        mDatabase->SqlSelect(String("SELECT parent.id, child.v FROM parent, child WHERE parent.id = child.pid"),
                             kLocation, kLock, kDirection, nullptr);
    ASSERT_TRUE(cursor);
    const smart_ptr<Table_Indirect> result = GetIndirectTable(smart_ptr<I_Table>(cursor));
    ASSERT_TRUE(result) << "a cursor's result table";

    // <p id=".."> with a <c><v>..</v></c> for each of its rows
    const smart_ptr<XNode_Element_Table> parents(new XNode_Element_Table(nullptr, String("p"), mParents));
    const smart_ptr<I_XNode> id(new XNode_Element_Field(parents.get(), String("id"), FieldOf(mParents, "id")));
    id->put_IsAttribute(true);
    parents->AddAttribute(id);
    const smart_ptr<XNode_Element_Join> children(new XNode_Element_Join(parents.get(), String("c"), mChildren));
    // The field's parent is the join node, not the table node, so that it belongs to the rows of
    // "child".
    children->AddElement(
        smart_ptr<I_XNode>(new XNode_Element_Field(children.get(), String("v"), FieldOf(mChildren, "v"))));
    parents->AddElement(children);

    XEnvironment environment{smart_ptr<I_TableEx>(result)};
    parents->Preprocess(environment);
    // Preprocess finds the column of each table in the join: "parent" stands first in the FROM
    // list and "child" second.
    EXPECT_EQ(1u, parents->get_JoinColumnIndex());
    EXPECT_EQ(2u, children->get_JoinColumnIndex());
    test::RecordingTextStream stream;
    parents->ToStream(stream, environment);
    EXPECT_EQ("<p id=\"1\"><c><v>10</v></c><c><v>11</v></c></p><p id=\"3\"><c><v>30</v></c></p>", stream.get_Text());

    // A filter added after Preprocess works at the next ToStream without another Preprocess. It
    // drops parent 1 and leaves 3.
    parents->AddFilter(u"id > 1");
    stream.Clear();
    parents->ToStream(stream, environment);
    EXPECT_EQ("<p id=\"3\"><c><v>30</v></c></p>", stream.get_Text()) << "the filter over the parent table";

    // Finalize on the table node reaches its children too, and the join column of the child goes
    // back to 0.
    parents->Finalize();
    EXPECT_EQ(0u, children->get_JoinColumnIndex());
    // This environment is over a plain table, not a join, so Preprocess runs but finds nothing for
    // the join node to print.
    XEnvironment overParents{mParents};
    children->Preprocess(overParents);
    stream.Clear();
    children->ToStream(stream, overParents);
    EXPECT_EQ("", stream.get_Text()) << "a join node prints only inside a join";
}

} // namespace
} // namespace qmx
