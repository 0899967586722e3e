// CREATE VIEW and DROP VIEW from SQL text on a database on disk: the trees the
// grammar builds, the statement's own text as the view's definition whatever else
// its batch holds, the checks of the definition, OR REPLACE, DROP VIEW with and
// without IF EXISTS, and a view read back from the file that compiles its stored
// text on its first use.
#include <cstring>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "base/errors/xException.h"
#include "base/io/I_Location.h"
#include "base/object/I_Field.h"
#include "base/values/I_Value.h"
#include "engine/expr/Name_List.h"
#include "engine/interfaces/I_Goods.h"
#include "engine/interfaces/I_View.h"
#include "engine/sql/frontend/SqlDatabase.h"
#include "engine/sql/frontend/SqlEnvironment.h"
#include "engine/sql/frontend/SqlParserPool.h"
#include "engine/sql/query/GetTableOrView.h"
#include "engine/sql/schema/Node_ViewDef.h"
#include "tests/engine/schema/catalogue/CatalogueTestKit.h"
#include "tests/support/RecordingTextStream.h"

namespace qmx
{
namespace
{

using test::ErrorOf;
using test::Utf8;

// The list counts its items from one, so the loop runs from 1 up to and including the count. The
// order is kept, so comparing the result with an expected vector checks the order of the names as
// well as the names.
std::vector<std::string> Names(const Name_List& list)
{
    std::vector<std::string> names;
    for (uint32_t i = 1; i <= list.get_Names()->get_Count(); ++i)
        names.push_back(Utf8(*list.get_Names()->get_ItemAt(i)));
    return names;
}

// Every test starts from a disk database with the table t and its single row (1, 'one'); further
// rows and views are the test's own. The helpers all work on mDatabase, so a test that reopens the
// database goes on with them unchanged.
class ViewStatementTest : public test::CatalogueFixture
{
protected:
    void SetUp() override
    {
        CatalogueFixture::SetUp();
        Open(true);
        Execute("CREATE TABLE t (a LONG, b VARCHAR(10))");
        Execute("INSERT INTO t (a, b) VALUES (1, 'one')");
    }
    // The database is closed and the fixture's pointer to it given up before the base class cleans
    // up, the reverse of the order in SetUp.
    void TearDown() override
    {
        mDatabase->Close();
        mDatabase = nullptr;
        CatalogueFixture::TearDown();
    }

    // Creates the database or opens the existing one. Both cases use the same location, which is
    // what lets a later Open(false) find what Open(true) wrote.
    void Open(bool create)
    {
        // The factory returns the interface, while the tests need members of the concrete class,
        // hence the cast. The second smart_ptr takes its own reference from the raw pointer, so
        // the object outlives the local one.
        const smart_ptr<zsql::I_SqlDatabase> made = zsql::CreateSqlDatabase(kStorage_Disk);
        mDatabase = smart_ptr<zsql::SqlDatabase>(dynamic_cast<zsql::SqlDatabase*>(made.get()));
        mDatabase->put_Location(smart_ptr<I_Location>(CreateDiskLocation(PathOf("views").c_str())));
        if (create)
            mDatabase->Create();
        else
            mDatabase->Open();
    }
    // Closes the database and puts a new object in mDatabase. A view or table fetched earlier
    // still belongs to the closed object and must be fetched again by name.
    void Reopen()
    {
        mDatabase->Close();
        Open(false);
    }

    void Execute(const char* text) { mDatabase->SqlExecute(String(text), smart_ptr<zsql::ValueList>()); }
    uint32_t Code(const char* text)
    {
        return ErrorOf([&] { Execute(text); }).code;
    }
    smart_ptr<I_View> View(const char* name) const { return mDatabase->get_View(String(name)); }
    // A missing view gives the text "(none)", so a failed comparison reads plainly instead of
    // following a null pointer.
    std::string TextOf(const char* name) const
    {
        const smart_ptr<I_View> view = View(name);
        return view ? Utf8(view->get_Text()) : "(none)";
    }
    // Builds the tree of one statement without running it, so the database stays as it was. If the
    // text gives a node of another type, the cast yields null; callers assert the pointer before
    // they use it.
    template <class NodeType> smart_ptr<NodeType> Parsed(const char* text)
    {
        zsql::SqlParser& parser = zsql::SqlParserPool::GetSqlParserPool()->get_Parser();
        const smart_ptr<zsql::I_SqlNode> node = parser.ParseSingleCommand(*mDatabase, String(text));
        return smart_ptr<NodeType>(dynamic_cast<NodeType*>(node.get()));
    }

    // Set from SetUp until TearDown; Reopen exchanges the object it points to.
    smart_ptr<zsql::SqlDatabase> mDatabase;
};

TEST_F(ViewStatementTest, TheGrammarPassesTheColumnListTheFlagsAndTheNames)
{
    const smart_ptr<zsql::Node_ViewDef> listed =
        Parsed<zsql::Node_ViewDef>("CREATE VIEW v (p, q) AS SELECT a, b FROM t");
    ASSERT_TRUE(listed);
    ASSERT_TRUE(listed->get_ColumnNames());
    EXPECT_EQ((std::vector<std::string>{"p", "q"}), Names(*listed->get_ColumnNames()));
    EXPECT_FALSE(listed->get_OrReplace());
    EXPECT_TRUE(listed->get_Query());

    // Without a column list the node holds a null pointer, not an empty list, so code that reads
    // it has to test for null. The WITH CHECK OPTION ending is accepted and changes neither the
    // name nor the missing list.
    for (const char* text : {"CREATE VIEW v AS SELECT a FROM t", "CREATE VIEW v AS SELECT a FROM t WITH CHECK OPTION"})
    {
        SCOPED_TRACE(text);
        const smart_ptr<zsql::Node_ViewDef> plain = Parsed<zsql::Node_ViewDef>(text);
        ASSERT_TRUE(plain);
        EXPECT_FALSE(plain->get_ColumnNames());
        EXPECT_EQ("v", plain->get_Name());
    }
    const smart_ptr<zsql::Node_ViewDef> replacing = Parsed<zsql::Node_ViewDef>("CREATE OR REPLACE VIEW v AS SELECT 1");
    ASSERT_TRUE(replacing);
    EXPECT_TRUE(replacing->get_OrReplace());

    // The names come out in the order written, which matters because DROP VIEW works through them
    // in that order.
    const smart_ptr<zsql::Node_ViewDrop> drop = Parsed<zsql::Node_ViewDrop>("DROP VIEW IF EXISTS a, b RESTRICT");
    ASSERT_TRUE(drop);
    EXPECT_EQ((std::vector<std::string>{"a", "b"}), Names(*drop->get_Names()));
    EXPECT_EQ(kDrop_Restrict, drop->get_Behavior());
    EXPECT_TRUE(drop->get_IfExists());
    // With neither CASCADE nor RESTRICT written, the behaviour is cascade.
    const smart_ptr<zsql::Node_ViewDrop> cascade = Parsed<zsql::Node_ViewDrop>("DROP VIEW a");
    ASSERT_TRUE(cascade);
    EXPECT_EQ(kDrop_Cascade, cascade->get_Behavior());
    EXPECT_FALSE(cascade->get_IfExists());

    // The grammar refuses ORDER BY in the view's query, CHECK without OPTION, IF without EXISTS,
    // two names without a comma and a missing name. The code tells this from a failure at run
    // time: had "DROP VIEW v w" been parsed, the missing view would have given 0x88501 instead.
    for (const char* text :
         {"CREATE VIEW v AS SELECT a FROM t ORDER BY a", "CREATE VIEW v AS SELECT a FROM t WITH CHECK",
          "DROP VIEW IF v", "DROP VIEW v w", "DROP VIEW"})
        EXPECT_EQ(0x71000u, Code(text)) << text;
}

TEST_F(ViewStatementTest, DumpsShowTheFlagsNamesAndListsAndTheTextOnceRun)
{
    const auto dump = [](zsql::SqlNode& node)
    {
        test::RecordingTextStream stream;
        node.Dump(stream);
        return stream.get_Text();
    };
    const smart_ptr<zsql::Node_ViewDef> definition =
        Parsed<zsql::Node_ViewDef>("CREATE OR REPLACE VIEW v (p) AS SELECT a FROM t");
    ASSERT_TRUE(definition);
    const std::string shown = dump(*definition);
    // A find result of 0 means that the dump begins with this text; what the query node writes
    // after the last indent is left open. The flag line follows "View" directly, because the node
    // has no statement text before it is run.
    EXPECT_EQ(0u, shown.find("View\n  on replace = 1\n  v\n  FieldName_List\n    p\n    ")) << shown;

    zsql::SqlEnvironment environment(smart_ptr<zsql::I_SqlDatabaseEx>(mDatabase.get()), String("batch"), nullptr);
    // The environment is filled by hand here, and the text is deliberately not the SQL that was
    // parsed. That it comes back from get_Text shows that the node takes its definition from
    // mStatementText and does not rebuild it from the tree.
    environment.mStatementText = std::make_shared<const String>("the statement");
    definition->PreprocessSql(environment);
    definition->ExecuteSql(environment, nullptr);
    EXPECT_EQ("the statement", Utf8(definition->get_Text()));
    // After the run the text stands between the heading and the flags.
    EXPECT_EQ(0u, dump(*definition).find("View\n  the statement\n  on replace = 1\n"));

    const smart_ptr<zsql::Node_ViewDrop> drop = Parsed<zsql::Node_ViewDrop>("DROP VIEW IF EXISTS a, b RESTRICT");
    ASSERT_TRUE(drop);
    // The bare number is the drop behaviour: 1 for RESTRICT here, 0 for the default cascade in the
    // dump below. The "if exists" line is written only when the flag is set, so the plain
    // statement has one line less.
    EXPECT_EQ("DropView\n  if exists = 1\n  1\n  ViewName_List\n    a\n    b\n", dump(*drop));
    const smart_ptr<zsql::Node_ViewDrop> plain = Parsed<zsql::Node_ViewDrop>("DROP VIEW a");
    ASSERT_TRUE(plain);
    EXPECT_EQ("DropView\n  0\n  ViewName_List\n    a\n", dump(*plain));
}

TEST_F(ViewStatementTest, AViewKeepsOnlyItsOwnStatementOfTheBatch)
{
    // The statement that follows in the batch would delete the records again if the
    // view's text (which a dump writes as it is) held it.
    Execute("CREATE VIEW v AS SELECT a FROM t; DELETE FROM t");
    // The semicolon that separates the statements is not part of the text either.
    EXPECT_EQ("CREATE VIEW v AS SELECT a FROM t", TextOf("v"));

    Execute("INSERT INTO t (a, b) VALUES (2, 'two') ; /* note; */ CREATE VIEW w (p)\n AS SELECT a FROM t "
            "WITH CHECK OPTION  -- end\n; SELECT a FROM t");
    // The text runs from CREATE to OPTION. The comment before it, whose own semicolon must not
    // split the batch, and the comment after it are cut off, while the line break inside the
    // statement stays.
    EXPECT_EQ("CREATE VIEW w (p)\n AS SELECT a FROM t WITH CHECK OPTION", TextOf("w"));
    ASSERT_TRUE(View("w")->get_ColumnNameList());
    EXPECT_EQ(std::vector<std::string>{"p"}, Names(*View("w")->get_ColumnNameList()));

    // Text after a multi-byte literal keeps its characters.
    mDatabase->SqlExecute(String("CREATE VIEW u8 AS SELECT a FROM t WHERE b = 'ça;vä'; DROP VIEW v", -1, "UTF-8"),
                          smart_ptr<zsql::ValueList>());
    // The semicolon inside the literal must not end the statement. The literal's content has five
    // characters but seven bytes in UTF-8, so a cut that took byte positions for character
    // positions would end in the wrong place.
    const smart_ptr<I_View> named = View("u8");
    ASSERT_TRUE(named);
    EXPECT_TRUE(String("CREATE VIEW u8 AS SELECT a FROM t WHERE b = 'ça;vä'", -1, "UTF-8") == named->get_Text());
    // The view v is gone, so the statement after the literal was found and run too.
    EXPECT_FALSE(View("v"));
}

TEST_F(ViewStatementTest, DefinitionsThatCannotStandAreRefusedAndLeaveNoView)
{
    Execute("CREATE VIEW v AS SELECT a FROM t");
    // Each case pairs a statement with its exact code and the name the error carries: a name taken
    // by a table, two result columns of one name, a name taken by a view, a missing source table
    // and a missing view to drop.
    const struct
    {
        const char* text;
        uint32_t code;
        const char* param;
    } refusals[] = {{"CREATE VIEW t AS SELECT 1", 0x51508, "t"},
                    {"CREATE VIEW u AS SELECT a, a FROM t", 0x88507, "u"},
                    {"CREATE VIEW v AS SELECT b FROM t", 0x88502, "v"},
                    {"CREATE VIEW u AS SELECT a FROM nowhere", 0x70503, "nowhere"},
                    {"DROP VIEW nothing", 0x88501, "nothing"}};
    for (const auto& refusal : refusals)
    {
        const test::ThrownError error = ErrorOf([&] { Execute(refusal.text); });
        EXPECT_EQ(refusal.code, error.code) << refusal.text;
        EXPECT_EQ(refusal.param, error.param) << refusal.text;
    }
    // Two of the refused statements tried to make u, and neither left anything behind.
    EXPECT_FALSE(View("u"));
    // The refused second definition of v did not touch the first one.
    EXPECT_EQ("CREATE VIEW v AS SELECT a FROM t", TextOf("v"));
    // The same query that was refused above stands once the column list gives its two columns
    // different names, so duplicates are judged by the view's final column names and not by those
    // of the query.
    Execute("CREATE VIEW u (p, q) AS SELECT a, a FROM t");
    EXPECT_TRUE(View("u"));
}

TEST_F(ViewStatementTest, OrReplaceReplacesTheViewAfterTheNewDefinitionWasPrepared)
{
    Execute("CREATE VIEW v AS SELECT a FROM t");
    // Holding the old view keeps its memory from being used again, so a different pointer later
    // really means a different object.
    const smart_ptr<I_View> first = View("v");
    // The new definition fails on its missing table before the old view is given up. If the old
    // view were dropped first, a mistyped replacement would lose it.
    EXPECT_EQ(0x70503u, Code("CREATE OR REPLACE VIEW v AS SELECT a FROM nowhere"));
    EXPECT_EQ(first, View("v")) << "a failed definition leaves the old view";

    Execute("CREATE OR REPLACE VIEW v AS SELECT b FROM t");
    ASSERT_TRUE(View("v"));
    EXPECT_NE(first, View("v"));
    // The stored text is the statement as written, with the words OR REPLACE.
    EXPECT_EQ("CREATE OR REPLACE VIEW v AS SELECT b FROM t", TextOf("v"));
    // The count stays at one: the new view takes the place of the old one and is not added beside
    // it.
    EXPECT_EQ(1u, mDatabase->get_ViewCount());
    // With no view of that name, OR REPLACE simply creates one.
    Execute("CREATE OR REPLACE VIEW fresh AS SELECT a FROM t");
    EXPECT_TRUE(View("fresh"));
}

TEST_F(ViewStatementTest, DropViewDropsInOrderAndIfExistsPassesOverMissingNames)
{
    Execute("CREATE VIEW va AS SELECT a FROM t; CREATE VIEW vb AS SELECT a FROM t");
    // The missing name stands between two existing ones, so the loss of vb shows that the run goes
    // on past it.
    Execute("DROP VIEW IF EXISTS va, missing, vb");
    EXPECT_FALSE(View("va"));
    EXPECT_FALSE(View("vb"));

    Execute("CREATE VIEW va AS SELECT a FROM t; CREATE VIEW vb AS SELECT a FROM t");
    // Without IF EXISTS the statement stops at the missing name. What was dropped before it stays
    // dropped, and the names after it are not reached: va is gone, vb remains.
    const test::ThrownError error = ErrorOf([&] { Execute("DROP VIEW va, missing, vb"); });
    EXPECT_EQ(0x88501u, error.code);
    EXPECT_EQ("missing", error.param);
    EXPECT_FALSE(View("va")) << "dropped before the missing name";
    EXPECT_TRUE(View("vb"));

    // The view vb is still there from the failed statement above. Nothing is built on it, so
    // CASCADE and RESTRICT both just drop it.
    Execute("DROP VIEW vb CASCADE");
    EXPECT_FALSE(View("vb"));
    Execute("CREATE VIEW vb AS SELECT a FROM t");
    Execute("DROP VIEW vb RESTRICT");
    EXPECT_FALSE(View("vb"));
}

TEST_F(ViewStatementTest, SelectingFromAViewReadsTheCurrentRowsOfItsTables)
{
    Execute("INSERT INTO t (a, b) VALUES (2, 'two'); INSERT INTO t (a, b) VALUES (3, 'three')");
    Execute("CREATE VIEW v (p, q) AS SELECT a, b FROM t WHERE a > 1");
    // Expects a number in the first column and text in the second. A missing cursor and an empty
    // result both give an empty vector.
    const auto rows = [this](const char* text)
    {
        std::vector<std::string> out;
        const smart_ptr<zsql::I_Cursor> cursor =
            mDatabase->SqlSelect(String(text), zsql::kCursorLocation_Server, zsql::kLockType_None,
                                 zsql::kCursorDirection_Forward, nullptr);
        for (bool more = cursor && cursor->FirstRecord(); more; more = cursor->NextRecord())
            out.push_back(std::to_string(cursor->get_Field(1)->get_Value()->get_Long()) + "," +
                          Utf8(cursor->get_Field(2)->get_Value()->get_String(-1)));
        return out;
    };
    EXPECT_EQ((std::vector<std::string>{"2,two", "3,three"}), rows("SELECT p, q FROM v ORDER BY p"));
    // The outer condition applies on top of the view's own: a > 1 lets 2 and 3 through, and p > 2
    // then leaves 3.
    EXPECT_EQ((std::vector<std::string>{"3,three"}), rows("SELECT p, q FROM v WHERE p > 2"));
    // The table changes after the view was made and read. The new row 4 must appear and row 2
    // vanish, while row 1 stays hidden by the view's condition; rows kept from the first read
    // would fail here.
    Execute("INSERT INTO t (a, b) VALUES (4, 'four'); DELETE FROM t WHERE a = 2");
    EXPECT_EQ((std::vector<std::string>{"3,three", "4,four"}), rows("SELECT p, q FROM v ORDER BY p"));
}

// Each row as its values' texts joined by commas; a refused statement as one row
// "error" and the code in hex.
std::vector<std::string> RowsOf(zsql::SqlDatabase& database, const std::string& text)
{
    std::vector<std::string> rows;
    smart_ptr<zsql::I_Cursor> cursor;
    try
    {
        // Only the start of the query is guarded. An error raised while stepping through the
        // records leaves the function and fails the test.
        cursor = database.SqlSelect(String(text.c_str()), zsql::kCursorLocation_Server,
                                    zsql::kLockType_None, zsql::kCursorDirection_Forward, nullptr);
    }
    catch (const xException& e)
    {
        std::ostringstream error;
        // The code is written in hex without a prefix, so 0x8050b becomes "error 8050b".
        error << "error " << std::hex << e.get_ErrorCode();
        return {error.str()};
    }
    for (bool more = cursor && cursor->FirstRecord(); more; more = cursor->NextRecord())
    {
        std::string row;
        for (uint16_t i = 1; i <= cursor->get_FieldCount(); ++i)
        {
            const smart_ptr<I_Value> value = cursor->get_Field(i)->get_Value();
            // Null is tested before the value is asked for its text. A row of 2 and null reads
            // "2,NULL".
            row += (i > 1 ? "," : "") + (value->get_IsNull() ? std::string("NULL") : Utf8(value->get_String(-1)));
        }
        rows.push_back(row);
    }
    return rows;
}

// SELECT * over a view answers what the view's own SELECT answers run directly,
// its calculated columns included, and later clauses reach those columns; the
// same holds once the database was reopened and the views are compiled again from
// their texts, and through a view over a view, whose query runs again at every use
// and must not gather the columns of earlier runs.
TEST_F(ViewStatementTest, AViewAnswersItsCalculatedColumnsAsItsSelectDoes)
{
    Execute("INSERT INTO t (a, b) VALUES (2, 'two')");
    // The field view is pasted after CREATE VIEW and may carry a column list; outer is a further
    // query over the view, and rows is what outer must give.
    const struct
    {
        const char* view;
        const char* select;
        const char* outer;
        std::vector<std::string> rows;
    } cases[] = {
        {"vnumber", "SELECT a + 10 FROM t", "SELECT * FROM vnumber ORDER BY 1 DESC", {"12", "11"}},
        {"vtext", "SELECT b || '!' FROM t", "SELECT vtext.* FROM vtext", {"one!", "two!"}},
        {"vcall", "SELECT UPPER(b) FROM t", "SELECT * FROM vcall WHERE No_name1 = 'TWO'", {"TWO"}},
        {"vnamed", "SELECT a * 3 AS tripled, b FROM t", "SELECT b, tripled FROM vnamed", {"one,3", "two,6"}},
        {"vmixed", "SELECT b, a - 1 FROM t WHERE a > 1", "SELECT *, b FROM vmixed", {"two,1,two"}},
        {"vlisted (p, q)", "SELECT a, a * a FROM t", "SELECT p, q FROM vlisted ORDER BY q DESC", {"2,4", "1,1"}},
        {"vover", "SELECT tripled + 100 AS y, * FROM vnamed", "SELECT * FROM vover ORDER BY 1 DESC",
         {"106,6,two", "103,3,one"}},
    };
    // The order of the cases counts, since vover selects from vnamed, which has to exist by then.
    for (const auto& c : cases)
        Execute((std::string("CREATE VIEW ") + c.view + " AS " + c.select).c_str());
    // The first pass uses the views as they were just created, the second the ones read back from
    // the file.
    for (const bool reopened : {false, true})
    {
        if (reopened)
            Reopen();
        for (const auto& c : cases)
        {
            SCOPED_TRACE(std::string(c.view) + (reopened ? " after reopening" : ""));
            // Cuts off the column list at the first blank: "vlisted (p, q)" gives "vlisted".
            const std::string name(c.view, std::strcspn(c.view, " "));
            const std::vector<std::string> direct = RowsOf(*mDatabase, c.select);
            // Two empty results would compare equal and prove nothing, so the direct answer must
            // hold rows.
            ASSERT_FALSE(direct.empty());
            EXPECT_EQ(direct, RowsOf(*mDatabase, "SELECT * FROM " + name));
            // For vover, the row a = 2 gives tripled = 6 and y = 106, hence "106,6,two"; the
            // descending order puts it before "103,3,one".
            EXPECT_EQ(c.rows, RowsOf(*mDatabase, c.outer));
        }
    }
    // A derived table has to show its calculated column through * in the same way as a view.
    EXPECT_EQ((std::vector<std::string>{"11", "12"}), RowsOf(*mDatabase, "SELECT * FROM (SELECT a + 10 FROM t) AS d"));
}

// A query over one view or derived table prepares its select list only once the
// source has run, at every run: ORDER BY names a column of what * shows, a
// calculated one by its alias or its generated name, or a source column left out of
// the select list, on each run of the kept statement and once the views were
// compiled again from their texts; a name that is nowhere stays refused.
TEST_F(ViewStatementTest, OrderByNamesTheColumnsOfAViewOrDerivedTableAtEachRun)
{
    // The rows are stored as a = 1, 3, 2, so a sort by a, or by b descending, cannot be mistaken
    // for the stored order. By b ascending the order is one, three, two, which is also the stored
    // one.
    Execute("INSERT INTO t (a, b) VALUES (3, 'three')");
    Execute("INSERT INTO t (a, b) VALUES (2, 'two')");
    Execute("CREATE VIEW v (p, q) AS SELECT a, b FROM t");
    Execute("CREATE VIEW vcalc AS SELECT a * 10, b FROM t");
    // The values 1, 2 and 3 become -1, 0 and 1, so the condition lowered >= 0 drops the first row.
    // Sorting the rest by b puts "three" before "two".
    Execute("CREATE VIEW vnamed AS SELECT a - 2 AS lowered, b FROM t");
    Execute("CREATE VIEW vplain AS SELECT a, b FROM t");
    // The form in which RowsOf reports a refused statement: a single row with the code.
    const std::vector<std::string> notFound{"error 8050b"};
    // The column tie is 0 in every row, so the second sort key alone decides the order. In the
    // refused cases, a is hidden behind the view's name p, and b was not selected by the derived
    // table.
    const struct
    {
        const char* select;
        std::vector<std::string> rows;
    } cases[] = {
        {"SELECT * FROM v ORDER BY q", {"1,one", "3,three", "2,two"}},
        {"SELECT * FROM v ORDER BY p DESC", {"3,three", "2,two", "1,one"}},
        {"SELECT * FROM v ORDER BY v.q DESC", {"2,two", "3,three", "1,one"}},
        {"SELECT * FROM vcalc ORDER BY No_name1 DESC", {"30,three", "20,two", "10,one"}},
        {"SELECT * FROM vnamed ORDER BY lowered", {"-1,one", "0,two", "1,three"}},
        {"SELECT * FROM vnamed WHERE lowered >= 0 ORDER BY b", {"1,three", "0,two"}},
        {"SELECT *, a - a AS tie FROM vplain ORDER BY tie, a DESC", {"3,three,0", "2,two,0", "1,one,0"}},
        {"SELECT *, a - a AS tie FROM vplain ORDER BY tie DESC, b", {"1,one,0", "3,three,0", "2,two,0"}},
        {"SELECT b FROM vplain ORDER BY a DESC", {"three", "two", "one"}},
        {"SELECT * FROM (SELECT a, b FROM t) AS d ORDER BY b DESC", {"2,two", "3,three", "1,one"}},
        {"SELECT * FROM (SELECT * FROM vcalc) AS d ORDER BY d.No_name1", {"10,one", "20,two", "30,three"}},
        {"SELECT * FROM v ORDER BY zz", notFound},
        {"SELECT * FROM v ORDER BY v.zz", notFound},
        {"SELECT * FROM v ORDER BY q, a", notFound},
        {"SELECT * FROM (SELECT a FROM t) AS d ORDER BY b", notFound},
    };
    for (const bool reopened : {false, true})
    {
        if (reopened)
            Reopen();
        // Each statement runs twice in a row, so that state left by the first run shows in the
        // second.
        for (const auto& c : cases)
            for (const int run : {1, 2})
            {
                SCOPED_TRACE(std::string(c.select) + ", run " + std::to_string(run) +
                             (reopened ? " after reopening" : ""));
                EXPECT_EQ(c.rows, RowsOf(*mDatabase, c.select));
            }
    }
}

TEST_F(ViewStatementTest, AReopenedDatabaseKeepsItsViewsAndCompilesThemOnFirstUse)
{
    Execute("CREATE VIEW v (p) AS SELECT a FROM t; DELETE FROM t");
    // A view dropped before closing must not come back from the file, so only v is counted after
    // reopening.
    Execute("CREATE VIEW gone AS SELECT a FROM t; DROP VIEW gone");
    Reopen();
    ASSERT_EQ(1u, mDatabase->get_ViewCount());
    {
        // What the test holds of the view and its query goes before the database closes.
        const smart_ptr<I_View> view = View("v");
        ASSERT_TRUE(view);
        EXPECT_EQ("CREATE VIEW v (p) AS SELECT a FROM t", Utf8(view->get_Text()));
        // The text is there at once, but the query stays null until the view is first used.
        EXPECT_FALSE(view->get_Query());

        zsql::SqlEnvironment environment(smart_ptr<zsql::I_SqlDatabaseEx>(mDatabase.get()), String("x"), nullptr);
        smart_ptr<I_TableEx> table;
        smart_ptr<zsql::Node_QueryExpr> query;
        // The view was created as v and is looked up as V, so the lookup ignores case. For a view
        // the table stays null and the query is filled in.
        zsql::GetTableOrView(environment, String("V"), table, query);
        EXPECT_FALSE(table);
        ASSERT_TRUE(query);
        // Both pointers are brought to I_Node before comparing. They are the same object: the view
        // keeps the tree it compiled, and the caller gets that tree.
        EXPECT_EQ(static_cast<I_Node*>(query.get()), view->get_Query().get());
        ASSERT_TRUE(view->get_ColumnNameList());
        EXPECT_EQ(std::vector<std::string>{"p"}, Names(*view->get_ColumnNameList()));
        // QueryInterface returns an untyped pointer, so the type in the cast must be the interface
        // that the id names.
        const I_Consumer* consumer = static_cast<const I_Consumer*>(view->QueryInterface(IID_I_Consumer));
        ASSERT_NE(nullptr, consumer);
        EXPECT_EQ(1u, consumer->get_GoodsCount()) << "the view hears of changes of t";
        EXPECT_EQ(1u, environment.mUsedObjects->get_Count());
    }

    // The drop has to reach the file as well, which only the count after another reopening can
    // show.
    Execute("DROP VIEW v");
    Reopen();
    EXPECT_EQ(0u, mDatabase->get_ViewCount());
}

} // namespace
} // namespace qmx
