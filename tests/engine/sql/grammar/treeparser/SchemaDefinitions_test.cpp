// The walks of CREATE TABLE, CREATE and DROP INDEX, CREATE BINARY LINK, DROP LINK and
// CREATE and DROP DATABASE: the statement nodes and what they hold.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "engine/expr/ENode_TypeDef.h"
#include "engine/sql/query/Node_Select.h"
#include "engine/sql/schema/Node_AlterTable.h"
#include "engine/sql/schema/Node_Alter_Constraints.h"
#include "engine/sql/schema/Node_DatabaseDef.h"
#include "engine/sql/schema/Node_FieldDef.h"
#include "engine/sql/schema/Node_LinkDef.h"
#include "engine/sql/schema/Node_TabledDef.h"
#include "engine/sql/schema/Node_TabledDef_FromSelect.h"
#include "tests/engine/sql/grammar/treeparser/ConstraintDescription.h"
#include "tests/support/RecordingTextStream.h"

namespace qmx
{
namespace zsql
{
namespace
{

using test::DescribeConstraints;
using test::Narrow;

using SchemaDefinitionWalk = test::ExprTest;

// The node of the text's only statement, as T.
template <class T> smart_ptr<T> WalkOne(const std::string& text)
{
    test::TextRecognisers recognisers(text);
    // The array and the recognisers live only until the function returns.
    const StatementArrayPtr statements = recognisers.TreeParser().sql(recognisers.ParseStatements());
    EXPECT_EQ(1u, statements->get_Count());
    // Gives null when the statement is of another kind.
    T* node = dynamic_cast<T*>(statements->get_ItemAt(1).get());
    EXPECT_NE(nullptr, node) << text;
    // Takes a reference of its own while the array still holds the node, so the node outlives the
    // array. After a failed cast the result is empty, which is why callers assert on it before
    // reading members.
    return smart_ptr<T>(node);
}

std::string ColumnNames(const FieldDefList& fields)
{
    std::string names;
    // Joins the names with commas and none in front of the first, so three columns give a,b,c and
    // an empty list gives an empty string.
    for (uint32_t i = 1; i <= fields.get_Count(); ++i)
        names += (i > 1 ? "," : "") + Narrow(fields.get_ItemAt(i)->mName);
    return names;
}

TEST_F(SchemaDefinitionWalk, TableHeadsGiveLocationStorageFlagsAndOnCommit)
{
    struct Case
    {
        const char* text;
        ETmpLocation location;
        bool ram, system, ifNotExists;
        Node_TabledDef::EOnCommit onCommit;
    };
    // TEMPORARY alone means the same as LOCAL TEMPORARY: both give kTmpLocation_Local. RAM and
    // SYSTEM are flags beside the location, and without ON COMMIT the value is kOnCommit_None,
    // which differs from both written forms.
    const Case cases[] = {
        {"CREATE TABLE t (a LONG)", kTmpLocation_None, false, false, false, Node_TabledDef::kOnCommit_None},
        {"CREATE TEMPORARY TABLE t (a LONG)", kTmpLocation_Local, false, false, false, Node_TabledDef::kOnCommit_None},
        {"CREATE LOCAL TEMPORARY TABLE t (a LONG)", kTmpLocation_Local, false, false, false,
         Node_TabledDef::kOnCommit_None},
        {"CREATE GLOBAL TEMPORARY TABLE t (a LONG)", kTmpLocation_Global, false, false, false,
         Node_TabledDef::kOnCommit_None},
        {"CREATE GLOBAL TEMPORARY RAM TABLE t (a LONG)", kTmpLocation_Global, true, false, false,
         Node_TabledDef::kOnCommit_None},
        {"CREATE TEMPORARY SYSTEM TABLE t (a LONG)", kTmpLocation_Local, false, true, false,
         Node_TabledDef::kOnCommit_None},
        {"CREATE TABLE IF NOT EXISTS t (a LONG)", kTmpLocation_None, false, false, true,
         Node_TabledDef::kOnCommit_None},
        {"CREATE TABLE t (a LONG) ON COMMIT DELETE ROWS", kTmpLocation_None, false, false, false,
         Node_TabledDef::kOnCommit_DeleteRows},
        {"CREATE TABLE t (a LONG) ON COMMIT PRESERVE ROWS", kTmpLocation_None, false, false, false,
         Node_TabledDef::kOnCommit_PreserveRows},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.text);
        const smart_ptr<Node_TabledDef> node = WalkOne<Node_TabledDef>(c.text);
        ASSERT_TRUE(node);
        EXPECT_EQ("t", Narrow(node->mName));
        EXPECT_EQ(c.location, node->mLocation);
        EXPECT_EQ(c.ram, node->mRam);
        EXPECT_EQ(c.system, node->mSystem);
        EXPECT_EQ(c.ifNotExists, node->mIfNotExists);
        EXPECT_EQ(c.onCommit, node->mOnCommit);
        // The rows share one column list, so these checks show that no option in the head or after
        // the list leaks into columns or constraints.
        EXPECT_EQ("a", ColumnNames(*node->mFields));
        EXPECT_EQ(0u, node->mConstraints->get_Count());
    }
}

TEST_F(SchemaDefinitionWalk, ColumnsAndConstraintsKeepTheWrittenOrder)
{
    // The PRIMARY KEY stands between two columns on purpose. Columns and constraints are written
    // mixed but collected in two separate lists.
    const smart_ptr<Node_TabledDef> node =
        WalkOne<Node_TabledDef>("CREATE TABLE t (a LONG UNIQUE, b VARCHAR(20), PRIMARY KEY (b), c LONG REFERENCES u)");
    ASSERT_TRUE(node);
    EXPECT_EQ("a,b,c", ColumnNames(*node->mFields));
    // The constraints follow their place in the text, whether they are attached to a column or
    // stand alone: UNIQUE from a, then PRIMARY KEY, then REFERENCES from c.
    EXPECT_EQ("Unique '' L0 (a,0); Primary '' L1 (b,0); Foreign '' L0 [c] u [] full U3 D3",
              DescribeConstraints(*node->mConstraints));
    // Item 2 is b, the VARCHAR(20).
    EXPECT_EQ(20u, node->mFields->get_ItemAt(2)->mType->mLength);

    // Uses the options of the head and the tail together, to show that they do not disturb each
    // other's parsing.
    const smart_ptr<Node_TabledDef> full = WalkOne<Node_TabledDef>(
        "CREATE GLOBAL TEMPORARY TABLE IF NOT EXISTS t (a LONG NOT NULL, PRIMARY KEY (a)) ON COMMIT PRESERVE ROWS");
    ASSERT_TRUE(full);
    // NOT NULL is a flag on the column and adds no entry to the constraint list, where only the
    // key appears.
    EXPECT_TRUE(full->mFields->get_ItemAt(1)->mNotNull);
    EXPECT_EQ("Primary '' L1 (a,0)", DescribeConstraints(*full->mConstraints));
}

TEST_F(SchemaDefinitionWalk, ColumnAndTableNamesAreDecodedFromUtf8)
{
    // C3 A9 and C3 A4 are the UTF-8 bytes of U+00E9 and U+00E4. Each pair has to become one
    // character, so the table name has two characters and not three. A hex escape takes in all hex
    // digits that follow, which is why the backslash of the quote comes right after it.
    const smart_ptr<Node_TabledDef> node = WalkOne<Node_TabledDef>("CREATE TABLE \"t\xC3\xA9\" (\"\xC3\xA4\" LONG)");
    ASSERT_TRUE(node);
    EXPECT_TRUE(node->mName == String(u"t\u00E9"));
    EXPECT_TRUE(node->mFields->get_ItemAt(1)->mName == String(u"\u00E4"));
}

TEST_F(SchemaDefinitionWalk, TheAsFormHoldsTheSelectStatementWithItsOrderAndLimit)
{
    // ORDER BY and LIMIT belong to the SELECT and not to the CREATE TABLE, so they are looked for
    // on the query node.
    const smart_ptr<Node_TabledDef_FromSelect> node =
        WalkOne<Node_TabledDef_FromSelect>("CREATE TEMPORARY RAM TABLE IF NOT EXISTS t AS SELECT * FROM s ORDER BY b LIMIT 5");
    ASSERT_TRUE(node);
    EXPECT_EQ("t", Narrow(node->mName));
    EXPECT_EQ(kTmpLocation_Local, node->mLocation);
    EXPECT_TRUE(node->mRam);
    EXPECT_TRUE(node->mIfNotExists);
    // The query is held through a more general type; the cast shows that it is a whole
    // Node_Select, the node that carries order and limit.
    const Node_Select* select = dynamic_cast<const Node_Select*>(node->mQuery.get());
    ASSERT_NE(nullptr, select);
    ASSERT_TRUE(select->mOrder);
    EXPECT_EQ(1u, select->mOrder->get_Count());
    EXPECT_EQ(5u, select->mLimit);

    // The counterpart without options: location and both flags must fall back to none and false.
    const smart_ptr<Node_TabledDef_FromSelect> plain = WalkOne<Node_TabledDef_FromSelect>("CREATE TABLE t AS SELECT 1");
    ASSERT_TRUE(plain);
    EXPECT_EQ(kTmpLocation_None, plain->mLocation);
    EXPECT_FALSE(plain->mRam);
    EXPECT_FALSE(plain->mIfNotExists);
}

// The one action of an index statement's ALTER TABLE.
template <class Action> const Action* OnlyAction(const Node_AlterTable& alter)
{
    // Does not end the function, so the count is tested again before item 1 is read. With any
    // other count, or an action of another type, the caller gets null.
    EXPECT_EQ(1u, alter.mActions->get_Count());
    return alter.mActions->get_Count() == 1 ? dynamic_cast<const Action*>(alter.mActions->get_ItemAt(1).get())
                                            : nullptr;
}

TEST_F(SchemaDefinitionWalk, IndexStatementsBecomeAlterTable)
{
    // The second number in each pair is the prefix length: a(10) gives (a,10), and a column
    // without a length gives 0.
    const struct
    {
        const char* text;
        const char* constraints;
    } creates[] = {
        // A table takes one constraint of a name, so a unique index is its UNIQUE
        // constraint alone.
        {"CREATE UNIQUE INDEX i ON t (a, b)", "Unique 'i' L0 (a,0)(b,0)"},
        {"CREATE INDEX i ON t (a)", "Index 'i' L0 (a,0)"},
        {"CREATE INDEX i ON t (a(10))", "Index 'i' L0 (a,10)"},
    };
    for (const auto& c : creates)
    {
        SCOPED_TRACE(c.text);
        const smart_ptr<Node_AlterTable> alter = WalkOne<Node_AlterTable>(c.text);
        ASSERT_TRUE(alter);
        // The statement node carries the name of the table; the index name i sits in the
        // constraint.
        EXPECT_EQ("t", Narrow(alter->mName));
        const Node_Alter_AddConstraints* add = OnlyAction<Node_Alter_AddConstraints>(*alter);
        ASSERT_NE(nullptr, add);
        EXPECT_EQ(c.constraints, DescribeConstraints(*add->mConstraints));
    }

    // Here too the node is named after the table, and the index name is found in the drop action.
    const smart_ptr<Node_AlterTable> drop = WalkOne<Node_AlterTable>("DROP INDEX i ON t");
    ASSERT_TRUE(drop);
    EXPECT_EQ("t", Narrow(drop->mName));
    const Node_Alter_DropIndex* action = OnlyAction<Node_Alter_DropIndex>(*drop);
    ASSERT_NE(nullptr, action);
    EXPECT_EQ("i", Narrow(action->mName));
}

TEST_F(SchemaDefinitionWalk, BinaryLinksGiveKindsRuleOwnerAndFlags)
{
    struct Case
    {
        const char* text;
        // ONE is stored as 1 and MANY as 0, while a written number stands for itself, cut to 16
        // bits.
        uint16_t first, second;
        EOnDeletion rule;
        const char* owner;
        bool orReplace, ifNotExists;
    };
    // 70000 does not fit 16 bits and leaves 70000 - 65536 = 4464. Without ON DELETE the rule is
    // kOnDelete_Restrict, as it is for RESTRICT and NO ACTION, so the node no longer shows which
    // of these was written.
    const Case cases[] = {
        {"CREATE BINARY LINK l ON TABLES (a, b) AS ONE TO MANY", 1, 0, kOnDelete_Restrict, "", false, false},
        {"CREATE BINARY LINK l ON TABLES (a, b) AS 2 TO 5", 2, 5, kOnDelete_Restrict, "", false, false},
        {"CREATE BINARY LINK l ON TABLES (a, b) AS 70000 TO ONE", 4464, 1, kOnDelete_Restrict, "", false, false},
        // Saturated at 2147483647 before the low 16 bits are taken.
        {"CREATE BINARY LINK l ON TABLES (a, b) AS 4294967296 TO ONE", 65535, 1, kOnDelete_Restrict, "", false,
         false},
        {"CREATE BINARY LINK l ON TABLES (a, b) AS ONE TO MANY ON DELETE SET NULL", 1, 0, kOnDelete_SetNull, "",
         false, false},
        {"CREATE BINARY LINK l ON TABLES (a, b) AS ONE TO MANY ON DELETE CASCADE", 1, 0, kOnDelete_Cascade, "", false,
         false},
        {"CREATE BINARY LINK l ON TABLES (a, b) AS ONE TO MANY ON DELETE RESTRICT", 1, 0, kOnDelete_Restrict, "",
         false, false},
        {"CREATE BINARY LINK l ON TABLES (a, b) AS ONE TO MANY ON DELETE NO ACTION", 1, 0, kOnDelete_Restrict, "",
         false, false},
        {"CREATE BINARY LINK l ON TABLES (a, b) AS ONE TO MANY ON DELETE SET DEFAULT", 1, 0, kOnDelete_Default, "",
         false, false},
        {"CREATE BINARY LINK l ON TABLES (a, b) AS ONE TO MANY ON DELETE CASCADE OWNER a", 1, 0, kOnDelete_Cascade,
         "a", false, false},
        {"CREATE BINARY LINK IF NOT EXISTS l ON TABLES (a, b) AS MANY TO MANY", 0, 0, kOnDelete_Restrict, "", false,
         true},
        {"CREATE OR REPLACE BINARY LINK l ON TABLES (a, b) AS ONE TO MANY OWNER b", 1, 0, kOnDelete_Restrict, "b",
         true, false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.text);
        const smart_ptr<Node_CreateBinaryLink> link = WalkOne<Node_CreateBinaryLink>(c.text);
        ASSERT_TRUE(link);
        EXPECT_EQ("l", Narrow(link->mName));
        EXPECT_EQ("a", Narrow(link->mFirstTable));
        EXPECT_EQ("b", Narrow(link->mSecondTable));
        EXPECT_EQ(c.first, link->mFirstKind);
        EXPECT_EQ(c.second, link->mSecondKind);
        EXPECT_EQ(c.rule, link->mOnDelete);
        // Without an OWNER clause the owner is an empty name, and no table is put in its place.
        EXPECT_EQ(c.owner, Narrow(link->mOwner));
        EXPECT_EQ(c.orReplace, link->mOrReplace);
        EXPECT_EQ(c.ifNotExists, link->mIfNotExists);
    }

    const smart_ptr<Node_DropLink> drop = WalkOne<Node_DropLink>("DROP LINK l");
    ASSERT_TRUE(drop);
    EXPECT_EQ("l", Narrow(drop->mName));
}

TEST_F(SchemaDefinitionWalk, DatabaseStatementsGiveTheNameAndTheFlag)
{
    // Each statement is walked with and without its IF clause, so the flag is seen in both states.
    // CREATE and DROP have separate node types with a flag of their own.
    const smart_ptr<Node_DatabaseCreateDef> create = WalkOne<Node_DatabaseCreateDef>("CREATE DATABASE IF NOT EXISTS d");
    ASSERT_TRUE(create);
    EXPECT_EQ("d", Narrow(create->mName));
    EXPECT_TRUE(create->mIfNotExists);
    const smart_ptr<Node_DatabaseCreateDef> plain = WalkOne<Node_DatabaseCreateDef>("CREATE DATABASE d");
    ASSERT_TRUE(plain);
    EXPECT_FALSE(plain->mIfNotExists);

    const smart_ptr<Node_DatabaseDropDef> drop = WalkOne<Node_DatabaseDropDef>("DROP DATABASE IF EXISTS d");
    ASSERT_TRUE(drop);
    EXPECT_EQ("d", Narrow(drop->mName));
    EXPECT_TRUE(drop->mIfExists);
    const smart_ptr<Node_DatabaseDropDef> plainDrop = WalkOne<Node_DatabaseDropDef>("DROP DATABASE d");
    ASSERT_TRUE(plainDrop);
    EXPECT_FALSE(plainDrop->mIfExists);
}

// Each statement's dump as the lines it writes, one indentation step being two
// blanks at its level.
TEST_F(SchemaDefinitionWalk, DumpsShowTheStatementsParts)
{
    // The lines are fragments expected in this order, not the complete dump. In the link row the
    // last b comes after "Ref action = 2" and so must be the owner, not the second table found
    // earlier.
    const struct
    {
        const char* text;
        std::vector<const char*> lines;
    } cases[] = {
        {"CREATE TEMPORARY RAM TABLE IF NOT EXISTS t AS SELECT 1",
         {"CREATE TABLE FROM select-statement", "t", "Location = 1", "OnRam = 1", "IfNotExists = 1", "Select"}},
        {"CREATE INDEX i ON t (a)", {"Alter_Table", "t", "AddConstraints", "Table_Constraint", "i"}},
        {"DROP INDEX i ON t", {"Alter_Table", "t", "Drop Index", "i"}},
        {"CREATE OR REPLACE BINARY LINK l ON TABLES (a, b) AS ONE TO MANY ON DELETE CASCADE OWNER b",
         {"Create_Link", "l", "on tables", "1", "0", "a", "b", "LinkType for 1 link = 1", "LinkType for 2 link = 0",
          "Ref action = 2", "b"}},
        {"DROP LINK l", {"Drop_Link", "l"}},
        {"CREATE DATABASE IF NOT EXISTS d", {"Create Database", "d", "IfNotExists = 1"}},
        {"DROP DATABASE d", {"Drop Database", "d"}},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.text);
        // WalkOne is not used here because the rows yield different node types; the common SqlNode
        // is enough for a dump.
        test::TextRecognisers recognisers(c.text);
        const StatementArrayPtr statements = recognisers.TreeParser().sql(recognisers.ParseStatements());
        test::RecordingTextStream stream;
        // A cast to a reference throws std::bad_cast if the item is no SqlNode, so no null check
        // is needed.
        dynamic_cast<SqlNode&>(*statements->get_ItemAt(1)).Dump(stream);
        // Every level that a Dump opens has to be closed again; otherwise whatever is written to
        // the stream next would be indented too far.
        EXPECT_EQ(0, stream.get_Level());
        const std::string dump = stream.get_Text();
        size_t at = 0;
        for (const char* line : c.lines)
        {
            // Searches from the end of the previous match. Text between two fragments is allowed,
            // but a part written too early is not found.
            const size_t found = dump.find(line, at);
            ASSERT_NE(std::string::npos, found) << line << " after " << at << " in\n" << dump;
            // Moving past the match makes a repeated fragment, such as the second b, need an
            // occurrence of its own.
            at = found + std::string(line).size();
        }
    }
}

} // namespace
} // namespace zsql
} // namespace qmx
