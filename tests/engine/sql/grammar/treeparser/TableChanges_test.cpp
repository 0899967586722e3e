// The walks of ALTER TABLE, DROP TABLE and the role statements: which action node
// each ALTER TABLE form becomes with what it holds, shown through the dumps, and the
// role statements walking to no node while GRANT and REVOKE are refused.
#include <string>
#include <vector>

#include <antlr/NoViableAltException.hpp>
#include <gtest/gtest.h>

#include "engine/sql/schema/Node_AlterTable.h"
#include "engine/sql/schema/Node_Alter_Columns.h"
#include "engine/sql/schema/Node_Alter_Constraints.h"
#include "engine/sql/schema/Node_DropTable.h"
#include "engine/sql/schema/Node_FieldDef.h"
#include "engine/sql/schema/Tbl_Constraint.h"
#include "tests/engine/expr/ExprTestKit.h"
#include "tests/engine/sql/grammar/StatementTestKit.h"
#include "tests/support/RecordingTextStream.h"

namespace qmx
{
namespace zsql
{
namespace
{

using test::Narrow;

using TableChangeWalk = test::ExprTest;

// Walks whole statement texts and checks the ALTER TABLE, DROP TABLE and role results through node
// members, exceptions and dumps. Walk gives the statement list of a text; WalkAlter narrows it to
// a single ALTER TABLE node, and ActionAt picks one typed action out of that node. Statements and
// actions are counted from 1 in written order. An action of another type comes back as null, so
// tests assert the pointer before they read from it.
StatementArrayPtr Walk(const std::string& text)
{
    test::TextRecognisers recognisers(text);
    return recognisers.TreeParser().sql(recognisers.ParseStatements());
}

// Positions start at 1. One past the last action gives null, just like an action of another type,
// so a missing action fails the caller's check instead of reading outside the list.
template <class Action> const Action* ActionAt(const Node_AlterTable& alter, uint32_t i)
{
    return i <= alter.mActions->get_Count() ? dynamic_cast<const Action*>(alter.mActions->get_ItemAt(i).get())
                                            : nullptr;
}

smart_ptr<Node_AlterTable> WalkAlter(const std::string& text)
{
    const StatementArrayPtr statements = Walk(text);
    EXPECT_EQ(1u, statements->get_Count());
    // The result takes its own hold on the node, since the statement list goes away on return. It
    // is null when the statement is not an ALTER TABLE.
    return smart_ptr<Node_AlterTable>(dynamic_cast<Node_AlterTable*>(statements->get_ItemAt(1).get()));
}

TEST_F(TableChangeWalk, EachActionFormBecomesItsNodeInWrittenOrder)
{
    // One text holds all the forms, so the position of each action is checked along with its
    // content. The optional word COLUMN is written in some actions and left out in others.
    const smart_ptr<Node_AlterTable> alter =
        WalkAlter("ALTER TABLE t ADD (c LONG, d LONG UNIQUE), ADD CONSTRAINT k CHECK (c > 0), DROP COLUMN e RESTRICT, "
                  "DROP f, DROP INDEX i, DROP PRIMARY KEY, DROP CONSTRAINT k2, CHANGE g h VARCHAR(5), MODIFY m LONG, "
                  "ALTER COLUMN c SET DEFAULT 5, ALTER c DROP DEFAULT, RENAME AS u");
    ASSERT_TRUE(alter);
    EXPECT_EQ("t", Narrow(alter->mName));
    // The bracketed ADD with c and d counts as one action with two definitions, not as two
    // actions, which is how the list comes to 12.
    ASSERT_EQ(12u, alter->mActions->get_Count());

    const auto* add = ActionAt<Node_Alter_AddColumns>(*alter, 1);
    ASSERT_NE(nullptr, add);
    ASSERT_EQ(2u, add->mDefinitions->get_Count());
    EXPECT_EQ("d", Narrow(add->mDefinitions->get_ItemAt(2)->mName));
    // The column's UNIQUE comes along as a table constraint of the action.
    EXPECT_EQ(1u, add->mConstraints->get_Count());
    // A named CHECK after ADD becomes an action of its own that holds constraints, unlike the
    // UNIQUE above, which stays with its column's action.
    const auto* check = ActionAt<Node_Alter_AddConstraints>(*alter, 2);
    ASSERT_NE(nullptr, check);
    EXPECT_EQ("k", Narrow(check->mConstraints->get_ItemAt(1)->get_Name()));

    const auto* restrict = ActionAt<Node_Alter_DropColumn>(*alter, 3);
    ASSERT_NE(nullptr, restrict);
    EXPECT_EQ(kDrop_Restrict, restrict->mDropBehavior);
    // DROP f names no behaviour and gets Cascade, so only a written RESTRICT changes it.
    const auto* plainDrop = ActionAt<Node_Alter_DropColumn>(*alter, 4);
    ASSERT_NE(nullptr, plainDrop);
    EXPECT_EQ(kDrop_Cascade, plainDrop->mDropBehavior);
    ASSERT_NE(nullptr, ActionAt<Node_Alter_DropIndex>(*alter, 5));
    EXPECT_EQ("i", Narrow(ActionAt<Node_Alter_DropIndex>(*alter, 5)->mName));
    EXPECT_NE(nullptr, ActionAt<Node_Alter_DropPrimary>(*alter, 6));
    ASSERT_NE(nullptr, ActionAt<Node_Alter_DropConstraint>(*alter, 7));
    EXPECT_EQ("k2", Narrow(ActionAt<Node_Alter_DropConstraint>(*alter, 7)->mName));

    // CHANGE and MODIFY share one node type. CHANGE g h holds g as the old name and h in the new
    // definition.
    const auto* change = ActionAt<Node_Alter_Change_Modify>(*alter, 8);
    ASSERT_NE(nullptr, change);
    EXPECT_EQ("g", Narrow(change->mOldName));
    EXPECT_EQ("h", Narrow(change->mDefinition->mName));
    // MODIFY changes the column its definition names.
    const auto* modify = ActionAt<Node_Alter_Change_Modify>(*alter, 9);
    ASSERT_NE(nullptr, modify);
    EXPECT_EQ("m", Narrow(modify->mOldName));

    EXPECT_NE(nullptr, ActionAt<Node_Alter_SetDefault>(*alter, 10));
    EXPECT_NE(nullptr, ActionAt<Node_Alter_DropDefault>(*alter, 11));
    ASSERT_NE(nullptr, ActionAt<Node_Alter_Rename>(*alter, 12));
    EXPECT_EQ("u", Narrow(ActionAt<Node_Alter_Rename>(*alter, 12)->mName));
}

// Without a behaviour the drop is a cascade, so the first two rows give the same node, and IF
// EXISTS does not affect the behaviour.
TEST_F(TableChangeWalk, DropTableTakesIfExistsAndTheBehaviour)
{
    const struct
    {
        const char* text;
        EDropBehavior behavior;
        bool ifExists;
    } cases[] = {
        {"DROP TABLE t", kDrop_Cascade, false},
        {"DROP TABLE t CASCADE", kDrop_Cascade, false},
        {"DROP TABLE t RESTRICT", kDrop_Restrict, false},
        {"DROP TABLE IF EXISTS t", kDrop_Cascade, true},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.text);
        // The list stays in a local while drop, a plain pointer into it, is read.
        const StatementArrayPtr statements = Walk(c.text);
        const auto* drop = dynamic_cast<const Node_DropTable*>(statements->get_ItemAt(1).get());
        ASSERT_NE(nullptr, drop);
        EXPECT_EQ("t", Narrow(drop->mName));
        EXPECT_EQ(c.behavior, drop->mDropBehavior);
        EXPECT_EQ(c.ifExists, drop->mIfExists);
    }
}

TEST_F(TableChangeWalk, RolesWalkToNoNodeAndPrivilegesAreRefused)
{
    const StatementArrayPtr roles = Walk("CREATE ROLE r; DROP ROLE r; DROP TABLE t");
    // A role statement still takes its place in the list as a null entry, so DROP TABLE stays at
    // position 3. Code that goes through the list has to expect null items.
    ASSERT_EQ(3u, roles->get_Count());
    EXPECT_FALSE(roles->get_ItemAt(1));
    EXPECT_FALSE(roles->get_ItemAt(2));
    EXPECT_TRUE(roles->get_ItemAt(3));

    // The last text starts with a DROP TABLE that walks on its own, yet the whole call throws: one
    // refused statement means no list at all, not a shorter one.
    for (const char* text : {"GRANT INSERT (a, b), DELETE ON t TO u, v WITH GRANT OPTION",
                             "REVOKE r1, r2 FROM u CASCADE", "DROP TABLE t; GRANT TRIGER ON t TO u"})
    {
        SCOPED_TRACE(text);
        EXPECT_THROW(Walk(text), antlr::NoViableAltException);
    }
}

// Each statement's dump as the lines it writes, in order.
TEST_F(TableChangeWalk, DumpsShowTheStatementsParts)
{
    const struct
    {
        const char* text;
        // Pieces to be found in this order, not necessarily whole lines or the complete dump.
        // RESTRICT is written as 1 and CASCADE as 0, and a plain DROP TABLE shows 0 as well.
        std::vector<const char*> lines;
    } cases[] = {
        {"ALTER TABLE t RENAME u", {"Alter_Table", "  t", "  Rename", "    u"}},
        {"DROP TABLE IF EXISTS t RESTRICT", {"DropTable", "  t", "  DropBehavior = 1", "  IfExists = 1"}},
        {"DROP TABLE t", {"DropTable", "  t", "  DropBehavior = 0"}},
        {"ALTER TABLE t DROP COLUMN a RESTRICT", {"DropColumn", "Cascade or Restrict = 1"}},
        {"ALTER TABLE t DROP COLUMN a CASCADE", {"DropColumn", "Cascade or Restrict = 0"}},
        {"ALTER TABLE t ADD COLUMN c LONG", {"AddColumn", "column_definition", "c"}},
        {"ALTER TABLE t CHANGE a b LONG", {"Alter_Change_Or_Modify", "a", "column_definition", "b"}},
        {"ALTER TABLE t ALTER a SET DEFAULT 7", {"SetDefault", "7"}},
        {"ALTER TABLE t ALTER a DROP DEFAULT", {"DropDefault"}},
        {"ALTER TABLE t DROP CONSTRAINT k, DROP PRIMARY KEY", {"Drop Constraint", "k", "drop primary key"}},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.text);
        const StatementArrayPtr statements = Walk(c.text);
        test::RecordingTextStream stream;
        // A null entry or a node that is not a SqlNode does not reach Dump through a null pointer
        // check: the reference form of the cast expects a real node of that type.
        dynamic_cast<SqlNode&>(*statements->get_ItemAt(1)).Dump(stream);
        // Back at level 0 means that each indent made during the dump was undone, so a following
        // dump would start at the margin.
        EXPECT_EQ(0, stream.get_Level());
        const std::string dump = stream.get_Text();
        // Each search starts where the last match ended, which enforces the order and keeps one
        // piece of text from matching twice. DropTable found at 0 moves the start to 9, so the
        // name t is looked for after it. Text between the matches is let through unchecked.
        size_t at = 0;
        for (const char* line : c.lines)
        {
            const size_t found = dump.find(line, at);
            // Stops at the first piece not found, because the npos position could not serve as a
            // start for the next search. The message gives the piece, the start of the search and
            // the full dump.
            ASSERT_NE(std::string::npos, found) << line << " after " << at << " in\n" << dump;
            at = found + std::string(line).size();
        }
    }
}

} // namespace
} // namespace zsql
} // namespace qmx
