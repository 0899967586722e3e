// The procedure-cursor nodes prepared and run in statement environments over a
// real table t(a, b) of three rows: the lookup by name along the enclosing
// environments, OPEN, CLOSE, every FETCH direction with its failures, and the
// dumps. The block that copies a declaration's definition into its cursor
// definitions is stood in for by doing that copy here.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "base/errors/xException.h"
#include "base/values/TypeCodes.h"
#include "engine/diagnostics/EngineErrors.h"
#include "engine/expr/ENode_Int.h"
#include "engine/expr/ENode_ParameterDef.h"
#include "engine/expr/Name_List.h"
#include "engine/sql/frontend/SqlParser.h"
#include "engine/sql/routines/Node_CursorStatements.h"
#include "engine/sql/routines/Node_VariableDef.h"
#include "tests/engine/sql/routines/VariablesRunTestKit.h"

namespace qmx
{
namespace zsql
{
namespace
{

// Gives each test one environment with the declared variables va and vb and an empty list of
// cursor definitions. DeclareCursor fills that list; Open, Close and Fetch each build a new node
// and run it in the environment. Whether a cursor is open, and where it stands, must therefore be
// kept with the cursor definition and not in the statement nodes.
class NodeCursorStatementsTest : public test::VariablesRunTest
{
protected:
    void SetUp() override
    {
        VariablesRunTest::SetUp();
        // Follows the base SetUp because NewEnvironment uses the database of the base class.
        mEnvironment = NewEnvironment();
        // Both lists have to exist before the helpers run: Declare and DeclareCursor add to them
        // without testing for null.
        mEnvironment->mDeclaredParams = new Environment::ParameterList(10, true);
        mEnvironment->mCursorDefs = new SqlEnvironment::CursorDefList(10, true);
        mA = Declare("va");
        mB = Declare("vb");
    }

    // The open cursors and prepared queries hold tables: they go before the database.
    void TearDown() override
    {
        mA = nullptr;
        mB = nullptr;
        mEnvironment.reset();
        VariablesRunTest::TearDown();
    }

    std::unique_ptr<SqlEnvironment> NewEnvironment()
    {
        return std::make_unique<SqlEnvironment>(smart_ptr<I_SqlDatabaseEx>(mDatabase.get()), String("text"), nullptr);
    }

    // Prepares the declaration, then registers its parameter so that FETCH can find the name. What
    // comes back is the node inside the parameter, through which Values() later reads what a FETCH
    // assigned.
    smart_ptr<I_ENode> Declare(const char* name)
    {
        smart_ptr<Node_VariableDef> node(make_variable_declaration(name, nullptr, new ENode_Int(-1)));
        node->PreprocessSql(*mEnvironment);
        mEnvironment->mDeclaredParams->AddItem(node->get_Param());
        return node->get_Param()->get_Param();
    }

    // DECLARE name CURSOR FOR query, prepared in a statement environment of its own
    // (as each statement of a block has one) and registered with `environment`'s
    // cursor definitions, where the other statements find it.
    void DeclareCursor(SqlEnvironment& environment, const char* name, const char* query)
    {
        SqlParser parser;
        smart_ptr<Node_CursorDef> node(new Node_CursorDef(
            name, smart_ptr<SqlNode>(dynamic_cast<SqlNode*>(parser.ParseSingleCommand(*mDatabase, String(query)).get()))));
        SqlEnvironment declaring(environment);
        node->PreprocessSql(declaring);
        // The list keeps a copy of the definition, so this has to follow PreprocessSql, which
        // fills it in; copied earlier, the entry would have an empty name. The node itself may
        // then go away.
        environment.mCursorDefs->AddItem(*node->get_CursorDef());
    }

    static smart_ptr<VariableName_List> Names(std::initializer_list<const char*> names)
    {
        smart_ptr<VariableName_List> list(new VariableName_List());
        for (const char* name : names)
            list->Add(String(name));
        return list;
    }

    // Prepares and executes in the same environment, by default that of the fixture. Errors of
    // either step pass through, so a test that checks a code does not tell which step raised it.
    void Run(SqlNode& node, SqlEnvironment* environment = nullptr)
    {
        SqlEnvironment& in = environment ? *environment : *mEnvironment;
        node.PreprocessSql(in);
        node.ExecuteSql(in, nullptr);
    }
    // The temporary smart_ptr owns the node until the whole expression ends, which is as long as
    // Run needs it.
    void Open(const char* name) { Run(*smart_ptr<SqlNode>(new Node_CursorOpen(name))); }
    void Close(const char* name) { Run(*smart_ptr<SqlNode>(new Node_CursorClose(name))); }
    // An offset of -1 goes with the directions that take none. The default variables match the two
    // columns, a and b, that the tests' queries select.
    void Fetch(ECursor_FetchDirection direction, int32_t offset = -1,
               std::initializer_list<const char*> into = {"va", "vb"}, const char* cursor = "c")
    {
        Run(*smart_ptr<SqlNode>(new Node_CursorFetch(cursor, direction, offset, Names(into))));
    }

    // The two variables as "a,b".
    std::string Values() const
    {
        auto text = [](const smart_ptr<I_ENode>& v)
        {
            // Tested first, so that str_val is asked for text only when there is a value.
            if (v->is_null())
                return std::string("NULL");
            return test::Narrow(*std::unique_ptr<String>(v->str_val(0, -1)));
        };
        return text(mA) + "," + text(mB);
    }

    std::unique_ptr<SqlEnvironment> mEnvironment;
    smart_ptr<I_ENode> mA;
    smart_ptr<I_ENode> mB;
};

TEST_F(NodeCursorStatementsTest, TheDeclarationPreparesItsQueryAndFillsAClosedReadOnlyDefinition)
{
    SqlParser parser;
    smart_ptr<SqlNode> query(dynamic_cast<SqlNode*>(parser.ParseSingleCommand(*mDatabase, String("SELECT a FROM t")).get()));
    smart_ptr<Node_CursorDef> node(new Node_CursorDef("c1", query));
    // The constructor has been given the name, but the definition does not carry it until
    // PreprocessSql runs.
    EXPECT_EQ("", test::Narrow(node->get_CursorDef()->mName));
    node->PreprocessSql(*mEnvironment);
    const CursorDef& definition = *node->get_CursorDef();
    EXPECT_EQ("c1", test::Narrow(definition.mName));
    // The definition shares the query node it was given and does not make another.
    EXPECT_EQ(query.get(), definition.mQuery.get());
    EXPECT_FALSE(definition.mOpenCursor);
    EXPECT_EQ(1, static_cast<int32_t>(definition.mCursorLocation));
    EXPECT_EQ(2, static_cast<int32_t>(definition.mLockType));
    EXPECT_EQ(2, static_cast<int32_t>(definition.mCursorDirection));
    // Preparing the declaration opens nothing: neither the definition nor the environment has a
    // cursor afterwards.
    EXPECT_FALSE(mEnvironment->mCursor);
}

TEST_F(NodeCursorStatementsTest, FetchMovesAsItsDirectionSaysBeforeReadingTheRow)
{
    DeclareCursor(*mEnvironment, "c", "SELECT a, b FROM t ORDER BY a");
    Open("c");
    // OPEN does not hand its rows to the environment as a result, unlike a plain SELECT.
    EXPECT_FALSE(mEnvironment->mCursor);
    struct Step
    {
        ECursor_FetchDirection direction;
        int32_t offset;
        const char* values;
    };
    // Each step starts where the one before it ended, so the rows cannot be reordered. Absolute
    // positions count from 1. A relative move adds its offset to the current row: 0 stays on row
    // 3, and 2 from row 1 leads to row 3.
    const Step steps[] = {
        {kFetchCurrent, -1, "1,one"},  // an opened cursor stands on its first row
        {kFetchCurrent, -1, "1,one"},  // and stays there
        {kFetchNext, -1, "2,two"},
        {kFetchLast, -1, "3,three"},
        {kFetchPrior, -1, "2,two"},
        {kFetchFirst, -1, "1,one"},
        {kFetchForward, -1, "2,two"},
        {kFetchBackward, -1, "1,one"},
        {kFetchAbsolute, 3, "3,three"},
        {kFetchRelative, 0, "3,three"},
        {kFetchAbsolute, 1, "1,one"},
        {kFetchRelative, 2, "3,three"},
    };
    for (const Step& step : steps)
    {
        Fetch(step.direction, step.offset);
        EXPECT_EQ(step.values, Values()) << "direction " << step.direction << " offset " << step.offset;
    }
}

TEST_F(NodeCursorStatementsTest, AMoveTheCursorRefusesNamesTheMoveAndAssignsNothing)
{
    DeclareCursor(*mEnvironment, "c", "SELECT a, b FROM t ORDER BY a");
    // No row of t has an a above 10, so this cursor opens on an empty result.
    DeclareCursor(*mEnvironment, "e", "SELECT a, b FROM t WHERE a > 10");
    Open("c");
    Open("e");
    // Puts "3,three" into the variables, the text that must still be there after each refused
    // move.
    Fetch(kFetchLast);
    struct Case
    {
        const char* cursor;
        ECursor_FetchDirection direction;
        int32_t offset;
        const char* move;
    };
    // An absolute move is reported with the position asked for, a relative one with the position
    // worked out: offset 5 from row 3 gives put_Position( 8). The table has three rows, so 0, 7
    // and 8 all lie outside it.
    const Case cases[] = {
        {"c", kFetchNext, -1, "NextRecord"},
        {"c", kFetchAbsolute, 0, "put_Position( 0)"},
        {"c", kFetchAbsolute, 7, "put_Position( 7)"},
        {"c", kFetchRelative, 5, "put_Position( 8)"},
        {"e", kFetchFirst, -1, "FirstRecord"},
        {"e", kFetchLast, -1, "Last"},
        {"e", kFetchPrior, -1, "PrevRecord"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.move);
        // Brings c back to row 3, on which the expected results for NextRecord and for the
        // relative move depend. The cursor e has no row to go to.
        if (std::string(c.cursor) == "c")
            Fetch(kFetchLast);
        try
        {
            Fetch(c.direction, c.offset, {"va", "vb"}, c.cursor);
            ADD_FAILURE() << "no error";
        }
        catch (const xCursorError& error)
        {
            EXPECT_EQ(0x56503u, error.get_ErrorCode());
            EXPECT_EQ(c.cursor, test::Narrow(error.get_Param(1)));
            EXPECT_EQ(c.move, test::Narrow(error.get_Param(2)));
        }
        // The move comes before the assignment, so a refused one leaves both variables as they
        // were.
        EXPECT_EQ("3,three", Values());
    }

    // Reading an empty result without a move gives NULLs.
    Fetch(kFetchCurrent, -1, {"va", "vb"}, "e");
    EXPECT_EQ("NULL,NULL", Values());
}

TEST_F(NodeCursorStatementsTest, OpenAndCloseAlternateAndAClosedCursorCannotBeRead)
{
    DeclareCursor(*mEnvironment, "c", "SELECT a, b FROM t ORDER BY a");
    struct Case
    {
        const char* step;
        uint32_t code;
    };
    // The state of the cursor carries over from one entry to the next. Fetching and closing need
    // an open cursor, else 0x56502; opening needs a closed one, else 0x56501; 0 means no error.
    // The "next" entry moves to row 2 before the close, so that the last fetch can show that
    // opening again starts over at row 1.
    const Case cases[] = {
        {"fetch", 0x56502}, {"close", 0x56502}, {"open", 0},      {"open", 0x56501},
        {"next", 0},        {"close", 0},       {"close", 0x56502}, {"fetch", 0x56502},
        {"open", 0},        {"fetch", 0},
    };
    for (const Case& c : cases)
    {
        // As a std::string, the comparisons below look at the text; between two char pointers they
        // would compare addresses.
        const std::string step = c.step;
        EXPECT_EQ(c.code, CodeOf([&] {
                      if (step == "open")
                          Open("c");
                      else if (step == "close")
                          Close("c");
                      else
                          Fetch(step == "next" ? kFetchNext : kFetchCurrent);
                  }))
            << step;
    }
    // Opened again, the cursor stands on its first row again.
    EXPECT_EQ("1,one", Values());
}

TEST_F(NodeCursorStatementsTest, NamesAreFoundExactlyFromInnerToEnclosingEnvironments)
{
    DeclareCursor(*mEnvironment, "c", "SELECT a, b FROM t WHERE a = 1");
    DeclareCursor(*mEnvironment, "d", "SELECT a, b FROM t WHERE a = 2");
    // An inner block's statement: its own cursors first, then the enclosing ones.
    std::unique_ptr<SqlEnvironment> inner = NewEnvironment();
    // The inner environment shares the list of variables but gets a cursor list of its own below.
    inner->mDeclaredParams = mEnvironment->mDeclaredParams;
    // Only a pointer to the enclosing environment, which has to outlive the inner one; as a member
    // of the fixture it does.
    inner->mParentEnvironment = mEnvironment.get();
    inner->mCursorDefs = new SqlEnvironment::CursorDefList(10, true);
    DeclareCursor(*inner, "c", "SELECT a, b FROM t WHERE a = 3");

    // Addresses are compared because the lookup must return the list's own entry. With a copy,
    // what OPEN changes would be lost to the next FETCH.
    EXPECT_EQ(&mEnvironment->mCursorDefs->get_ItemAt(2), Get_CursorDef(*inner, String("d")));
    // Both environments define c, and the inner one hides the outer.
    EXPECT_EQ(&inner->mCursorDefs->get_ItemAt(1), Get_CursorDef(*inner, String("c")));
    EXPECT_EQ(&mEnvironment->mCursorDefs->get_ItemAt(1), Get_CursorDef(*mEnvironment, String("c")));
    // Case matters in the lookup, and a name found nowhere gives null. Turning that into error
    // 0x51500 is left to the statements, as the loop at the end shows.
    EXPECT_EQ(nullptr, Get_CursorDef(*inner, String("C")));
    // An environment may have no cursor list at all; the search then goes on to the enclosing one.
    inner->mCursorDefs = nullptr;
    EXPECT_EQ(&mEnvironment->mCursorDefs->get_ItemAt(1), Get_CursorDef(*inner, String("c")));

    for (const char* name : {"C", "nothing"})
        EXPECT_EQ(0x51500u, CodeOf([&] { Open(name); })) << name;
}

TEST_F(NodeCursorStatementsTest, FetchChecksTheVariablesAgainstTheColumnsBeforeItMoves)
{
    DeclareCursor(*mEnvironment, "c", "SELECT a, b FROM t ORDER BY a");
    Open("c");
    // Two columns are selected, so one variable is too few and three are too many. The last FETCH
    // has the right count but names a variable that does not exist, which gives a third code.
    EXPECT_EQ(0x21501u, CodeOf([&] { Fetch(kFetchNext, -1, {"va"}); }));
    EXPECT_EQ(0x21502u, CodeOf([&] { Fetch(kFetchNext, -1, {"va", "vb", "va"}); }));
    EXPECT_EQ(0x51500u, CodeOf([&] { Fetch(kFetchNext, -1, {"va", "nothing"}); }));
    // None of them moved the cursor.
    Fetch(kFetchCurrent);
    // Had one of the refused FETCH NEXT statements moved the cursor, the current row would no
    // longer be the first.
    EXPECT_EQ("1,one", Values());
}

TEST_F(NodeCursorStatementsTest, Dumps)
{
    // The nodes are dumped without being prepared, so no cursor named c has to exist.
    EXPECT_EQ("Procedure Cursor Open\n  c\n", DumpOf(*smart_ptr<SqlNode>(new Node_CursorOpen("c"))));
    EXPECT_EQ("Procedure Cursor Close\n  c\n", DumpOf(*smart_ptr<SqlNode>(new Node_CursorClose("c"))));
    // The 5 is the number behind kFetchAbsolute and the 3 is the offset, so renumbering the
    // directions would change this dump.
    EXPECT_EQ("Procedure Cursor Fetch\n  c\n  5\n  3\n  VariableName_List\n    va\n",
              DumpOf(*smart_ptr<SqlNode>(new Node_CursorFetch("c", kFetchAbsolute, 3, Names({"va"})))));
    SqlParser parser;
    smart_ptr<Node_CursorDef> declared(new Node_CursorDef(
        "c", smart_ptr<SqlNode>(dynamic_cast<SqlNode*>(parser.ParseSingleCommand(*mDatabase, String("SELECT a FROM t")).get()))));
    const std::string dump = DumpOf(*declared);
    // Only the start of the text is fixed. The dump of the query follows it and is checked merely
    // for being there, by the greater length.
    EXPECT_EQ(0u, dump.find("Declare Cursor\n  c\n")) << dump;
    EXPECT_LT(std::string("Declare Cursor\n  c\n").size(), dump.size());
}

} // namespace
} // namespace zsql
} // namespace qmx
