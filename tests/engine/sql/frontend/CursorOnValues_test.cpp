// The cursors of queries without FROM and of VALUES, run from SQL text on a disk
// database: every value of the row is evaluated, also one that no constant stands
// for (a user keyword, a scalar subquery), a subquery's refusal reaches the caller
// as it does with FROM, and a cursor's rows stay what they were when it was made.
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "tests/engine/sql/routines/VariablesRunTestKit.h"

namespace qmx
{
namespace
{

using Strings = std::vector<std::string>;

// Runs SELECT without FROM and VALUES, and checks both the rows they give and how long those rows
// last. Most checks go through Rows, which runs a text and gives each row as one string, its
// values joined by commas and a null written NULL. Where the life of a cursor matters, the tests
// hold it while other statements run and then read it again. The table t they draw on has the rows
// 1, 2 and 3 in column a.
class CursorOnValuesTest : public test::VariablesRunTest
{
};

TEST_F(CursorOnValuesTest, EveryValueOfTheRowIsEvaluated)
{
    struct Case
    {
        const char* text;
        Strings rows;
    };
    // Subqueries stand alone, inside a sum (3 + 1 gives "4") and in a later row of VALUES, so each
    // place a value can be worked out from is met.
    const Case cases[] = {
        // No user or session is looked up: the user keywords read NULL, as with FROM.
        {"SELECT CURRENT_USER", {"NULL"}},
        {"SELECT USER", {"NULL"}},
        {"SELECT SESSION_USER", {"NULL"}},
        {"SELECT SYSTEM_USER", {"NULL"}},
        {"SELECT VALUE", {"NULL"}},
        {"SELECT CURRENT_USER FROM t WHERE a = 1", {"NULL"}},
        {"SELECT 7, CURRENT_USER, 'x'", {"7,NULL,x"}},
        {"SELECT (SELECT a FROM t WHERE a = 1)", {"1"}},
        {"SELECT (SELECT b FROM t WHERE a = 2)", {"two"}},
        {"SELECT (SELECT 1)", {"1"}},
        {"SELECT (SELECT a FROM t WHERE a = 3) + 1, 'y'", {"4,y"}},
        {"VALUES ((SELECT a FROM t WHERE a = 2))", {"2"}},
        {"VALUES (1, CURRENT_USER), (2, (SELECT a FROM t WHERE a = 3))", {"1,NULL", "2,3"}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(c.rows, Rows(c.text));
    }
}

TEST_F(CursorOnValuesTest, AScalarSubqueryOfOtherThanOneRowIsRefusedWithOrWithoutFrom)
{
    // The digits of the SQLSTATE for a cardinality violation, 21000, written as a hexadecimal
    // number.
    constexpr uint32_t kCardinalityViolation = 0x21000;
    // The subqueries give three rows or, for a = 5, none. None is refused too, not read as NULL as
    // standard SQL has it. In the two-row VALUES the first row is good, so the refusal must come
    // from the second.
    for (const char* text : {
             "SELECT (SELECT a FROM t)",
             "SELECT (SELECT a FROM t WHERE a = 5)",
             "SELECT 1, (SELECT a FROM t)",
             "VALUES ((SELECT a FROM t))",
             "VALUES (1), ((SELECT a FROM t WHERE a = 5))",
             "SELECT (SELECT a FROM t) FROM t WHERE a = 1",
             "SELECT (SELECT a FROM t WHERE a = 5) FROM t WHERE a = 1",
         })
        EXPECT_EQ(kCardinalityViolation, CodeOf([&] { Rows(text); })) << text;
    EXPECT_EQ((Strings{"1", "2", "3"}), Rows("SELECT a FROM t")) << "the database goes on";
}

TEST_F(CursorOnValuesTest, EachRowStatementGivesItsOwnValuesWhileEarlierCursorsKeepTheirs)
{
    // Counted before the first query without FROM, to be compared once many of them have run.
    const uint32_t tables = mDatabase->get_TableCount();
    for (const char* value : {"1", "2", "3"})
        EXPECT_EQ(Strings{value}, Rows(std::string("SELECT ") + value));
    // Other columns: other types, a longer text, NULL, two columns, several rows.
    EXPECT_EQ(Strings{"ab"}, Rows("SELECT 'ab'"));
    // Longer than the 'ab' before it, so a column width kept from that statement would cut the
    // text.
    EXPECT_EQ(Strings{"abcdef"}, Rows("SELECT 'abcdef'"));
    EXPECT_EQ(Strings{"NULL"}, Rows("SELECT NULL"));
    EXPECT_EQ(Strings{"4,x"}, Rows("SELECT 4, 'x'"));
    EXPECT_EQ((Strings{"5", "6"}), Rows("VALUES (5), (6)"));
    EXPECT_EQ(Strings{"7"}, Rows("SELECT 7"));

    {
        // Both cursors are open at once and a third query runs before either is read. A table
        // shared between them would show 30, or the same value twice.
        const smart_ptr<zsql::I_Cursor> first = Select("SELECT 10");
        const smart_ptr<zsql::I_Cursor> second = Select("SELECT 20");
        ASSERT_TRUE(first && second);
        EXPECT_EQ(Strings{"30"}, Rows("SELECT 30"));
        for (const auto& held : {std::make_pair(first, 10), std::make_pair(second, 20)})
        {
            ASSERT_TRUE(held.first->FirstRecord());
            EXPECT_EQ(held.second, held.first->get_Field(1)->get_Value()->get_Long());
            EXPECT_EQ(1u, held.first->get_RecordCount());
        }
    }
    EXPECT_EQ(tables, mDatabase->get_TableCount()) << "no values table stays among the tables";
    EXPECT_EQ((Strings{"1", "2", "3"}), Rows("SELECT a FROM t"));
    // The database closes under a held cursor and a kept table.
    const smart_ptr<zsql::I_Cursor> open = Select("SELECT 40");
    // Another query runs while the cursor on 40 is still held, so the close below meets both.
    EXPECT_EQ(Strings{"50"}, Rows("SELECT 50"));
    // The cursor is still alive here and is released only when the test ends, after the database
    // has closed.
    mDatabase->Close();
    EXPECT_FALSE(mDatabase->get_IsOpen());
}

TEST_F(CursorOnValuesTest, APooledStatementGivesEachRunItsRowsWhileEarlierCursorsAreReadAgain)
{
    const String text("VALUES (?, 'a'), (?, 'b')");
    // Runs the same text each time and changes only the two parameters, which become the first
    // column of the two rows.
    const auto run = [&](int32_t first, int32_t second)
    {
        return mDatabase->SqlSelect(text, zsql::kCursorLocation_Server, zsql::kLockType_None,
                                    zsql::kCursorDirection_Forward, test::Longs(*mDatabase, {first, second}));
    };
    // Starts from the first row at each call, so a cursor already read to its end can be read
    // again.
    const auto rowsOf = [](const smart_ptr<zsql::I_Cursor>& cursor)
    {
        Strings rows;
        for (bool more = cursor->FirstRecord(); more; more = cursor->NextRecord())
            rows.push_back(std::to_string(cursor->get_Field(1)->get_Value()->get_Long()));
        return rows;
    };
    const smart_ptr<zsql::I_Cursor> held = run(1, 10);
    ASSERT_TRUE(held);
    EXPECT_EQ((Strings{"1", "10"}), rowsOf(held));
    const smart_ptr<zsql::I_Cursor> next = run(2, 20);
    EXPECT_EQ((Strings{"2", "20"}), rowsOf(next));
    // Read once before and once after the second run: 1 and 10 must not have turned into 2 and 20.
    EXPECT_EQ((Strings{"1", "10"}), rowsOf(held)) << "the earlier cursor's rows stay its own";
    // Moving to the last row also works after the walk has gone past the end.
    ASSERT_TRUE(held->LastRecord());
    EXPECT_EQ(10, held->get_Field(1)->get_Value()->get_Long());
}

TEST_F(CursorOnValuesTest, TheCursorStandsOnItsFirstRowAddsNothingAndExecuteMakesItsTableAgain)
{
    const smart_ptr<zsql::I_Cursor> cursor = Select("VALUES (1, 'x', 2.5), (2, 'yy', 3.5)");
    ASSERT_TRUE(cursor);
    EXPECT_EQ(2u, cursor->get_RecordCount());
    EXPECT_EQ(3u, cursor->get_FieldCount());
    // No FirstRecord has been called: the new cursor already stands on row 1 with its values
    // loaded.
    EXPECT_EQ(1u, cursor->get_RecID());
    EXPECT_EQ(1, cursor->get_Field(1)->get_Value()->get_Long()) << "the first row is loaded";
    EXPECT_FALSE(cursor->get_IsReadOnly());
    // The cursor does not call itself read-only, yet adding a blank record gives row number 0 and
    // the count stays at 2.
    cursor->SetBlank(kValueAccess_ForChange);
    EXPECT_EQ(0u, cursor->AddRecord());
    EXPECT_EQ(2u, cursor->get_RecordCount());

    // Holding the old table keeps it alive, so the new one can't take its address and the
    // comparison below is sound.
    const smart_ptr<I_Table> before = cursor->get_Table();
    // Moved off the first row, so that row 1 after Execute shows that the cursor was set back.
    ASSERT_TRUE(cursor->LastRecord());
    EXPECT_EQ(0, cursor->Execute());
    EXPECT_NE(before, cursor->get_Table()) << "a new table";
    EXPECT_EQ(1u, cursor->get_RecID());
    EXPECT_EQ(1, cursor->get_Field(1)->get_Value()->get_Long());
    EXPECT_EQ((Strings{"1,x,2.5", "2,yy,3.5"}), Rows("VALUES (1, 'x', 2.5), (2, 'yy', 3.5)"));
}

} // namespace
} // namespace qmx
