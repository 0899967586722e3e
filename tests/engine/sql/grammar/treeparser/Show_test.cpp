// The walk of SHOW trees, PRINT, the transaction statements and the extension
// statements not offered yet: the node each tree becomes and what it was given.
#include <antlr/NoViableAltException.hpp>

#include <string>

#include <gtest/gtest.h>

#include "base/errors/xException.h"
#include "engine/expr/ENode_Field.h"
#include "engine/sql/routines/Node_Print.h"
#include "engine/sql/query/Node_Select.h"
#include "engine/sql/admin/Node_Show_Databases.h"
#include "engine/sql/admin/Node_Show_Idents.h"
#include "engine/sql/admin/Node_Show_Procedures.h"
#include "engine/sql/admin/Node_Show_Statistics.h"
#include "engine/sql/admin/Node_Show_Tables.h"
#include "engine/sql/admin/Node_Transaction.h"
#include "tests/engine/sql/grammar/ParserTestKit.h"
#include "tests/engine/sql/grammar/QueryGrammarKit.h"
#include "tests/engine/sql/grammar/StatementTestKit.h"
#include "tests/engine/expr/ExprTestKit.h"
#include "tests/support/RecordingTextStream.h"

namespace qmx
{
namespace
{

using zsql::EZObjectType;

// Runs SQL texts through the parser and the tree walker and checks the nodes that come out by
// type, by getters and by dump text. Statement does the parse and walk, ShowQuery takes the query
// out of its SELECT wrapper, and DumpOf renders a node as text for comparison. A text that gives
// no fitting node comes back as null from these helpers, so tests check the pointer, or use Is,
// before reading members. Each call builds its own recognisers, so nothing parsed in one case
// carries over to the next.
class ShowWalkTest : public test::RuleTest
{
protected:
    // The node of a text's only statement.
    static smart_ptr<zsql::I_SqlNode> Statement(const std::string& text)
    {
        test::TextRecognisers recognisers(text);
        const zsql::StatementArrayPtr statements = recognisers.TreeParser().sql(recognisers.ParseStatements());
        // EXPECT is used because the ASSERT macros return void and cannot stand in a function with
        // a result. A wrong count is therefore recorded as a failure and null is returned. Items
        // count from 1, so ItemAt(1) is the first and only statement.
        EXPECT_EQ(1u, statements->get_Count());
        return statements->get_Count() == 1 ? statements->get_ItemAt(1) : nullptr;
    }

    // The query of a SHOW statement, which the walk wraps as a SELECT statement.
    static smart_ptr<zsql::Node_QueryExpr> ShowQuery(const std::string& text)
    {
        const smart_ptr<zsql::I_SqlNode> node = Statement(text);
        // A dynamic_cast of a null pointer gives null, so a null from Statement and a statement of
        // another type both end as a null query.
        const zsql::Node_Select* select = dynamic_cast<zsql::Node_Select*>(node.get());
        return select ? select->mQuery : nullptr;
    }

    static std::string DumpOf(zsql::I_SqlNode& node)
    {
        test::RecordingTextStream stream;
        // The cast is to a reference, so a node that is not a SqlNode throws std::bad_cast here
        // instead of giving a null pointer.
        dynamic_cast<zsql::SqlNode&>(node).Dump(stream);
        return stream.get_Text();
    }

    static uint32_t CodeOf(const std::string& text)
    {
        try
        {
            Statement(text);
        }
        catch (const xException& e)
        {
            return e.get_ErrorCode();
        }
        return 0;
    }
};

// Accepts Node itself and classes derived from it. A null query gives false, so a text that failed
// to become a query shows up as a failed EXPECT_TRUE, but would pass an EXPECT_FALSE unnoticed.
template <class Node> bool Is(const smart_ptr<zsql::Node_QueryExpr>& query)
{
    return dynamic_cast<Node*>(query.get()) != nullptr;
}

TEST_F(ShowWalkTest, EachFormBecomesItsNode)
{
    EXPECT_TRUE(Is<zsql::Node_Show_Databases>(ShowQuery("SHOW DATABASES")));
    EXPECT_TRUE(Is<zsql::Node_Show_Users>(ShowQuery("SHOW USERS")));
    EXPECT_TRUE(Is<zsql::Node_Show_Keywords>(ShowQuery("SHOW ZKEYWORDS")));
    EXPECT_TRUE(Is<zsql::Node_Show_Idents>(ShowQuery("SHOW ZIDENTS FROM d")));
    EXPECT_TRUE(Is<zsql::Node_Show_Procedures>(ShowQuery("SHOW PROCEDURES")));
    EXPECT_TRUE(Is<zsql::Node_Show_Links>(ShowQuery("SHOW LINKS FROM t FROM d")));
    EXPECT_TRUE(Is<zsql::Node_Show_Triggers>(ShowQuery("SHOW TRIGGERS OF d")));
    EXPECT_TRUE(Is<zsql::Node_Show_Statistics>(ShowQuery("SHOW STATISTIC")));
    // The names reach the nodes, whose dumps show them.
    EXPECT_EQ("Show tables\n", DumpOf(*ShowQuery("SHOW TABLES")));
    // The name after OF adds one indented line to the dump; without it, as in the check above, the
    // title stands alone.
    EXPECT_EQ("Show tables\n  db\n", DumpOf(*ShowQuery("SHOW TABLES OF db")));
    // The whole text is compared, so this also fixes that the columns dump shows the table t and
    // leaves out the database db.
    EXPECT_EQ("Show columns\n  t\n", DumpOf(*ShowQuery("SHOW FIELDS OF t FROM db")));
}

// FOR and OF both introduce a target. A target may lack a name, as in FOR DATABASE, which gives
// the database kind with an empty name; with no target at all the kind is the engine.
TEST_F(ShowWalkTest, StatusTargetsGiveTheObjectKindAndName)
{
    struct Case
    {
        const char* text;
        EZObjectType kind;
        // Empty for the field rows too: a column target such as t.c is held in the field
        // descriptor, not in the name.
        const char* name;
    } cases[] = {
        {"SHOW STATUS", zsql::kZObject_Engine, ""},
        {"SHOW STATUS FOR SERVER", zsql::kZObject_Server, ""},
        {"SHOW STATUS FOR DATABASE", zsql::kZObject_Database, ""},
        {"SHOW STATUS OF DATABASE d", zsql::kZObject_Database, "d"},
        {"SHOW STATUS OF TABLE t", zsql::kZObject_Table, "t"},
        {"SHOW STATUS FOR LINK l", zsql::kZObject_Link, "l"},
        {"SHOW STATUS FOR INDEX i", zsql::kZObject_Index, "i"},
        {"SHOW STATUS FOR FIELD t.c", zsql::kZObject_Field, ""},
        {"SHOW STATUS OF COLUMN t.c", zsql::kZObject_Field, ""},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.text);
        // The query is held in a local because node below is a plain pointer into it and must not
        // outlive it.
        const smart_ptr<zsql::Node_QueryExpr> query = ShowQuery(c.text);
        const zsql::Node_Show_Statistics* node = dynamic_cast<zsql::Node_Show_Statistics*>(query.get());
        // A failed ASSERT leaves the whole test, so the cases after the failing one are not run.
        ASSERT_TRUE(node);
        EXPECT_EQ(c.kind, node->get_Kind());
        EXPECT_EQ(c.name, test::Narrow(node->get_Name()));
        // Comparing two booleans checks both directions. FOR FIELD t.c must have a descriptor, and
        // a target of another kind, such as TABLE t, must have none.
        EXPECT_EQ(c.kind == zsql::kZObject_Field, node->get_FieldDescriptor() != nullptr);
    }
}

TEST_F(ShowWalkTest, AShowPrimaryInsideALargerQueryIsItsNode)
{
    const smart_ptr<zsql::Node_QueryExpr> query = test::BuildQuery("SHOW TABLES UNION SHOW ZIDENTS");
    // Needed before the next check, since Is gives false for null and the EXPECT_FALSE would then
    // pass without any query.
    ASSERT_TRUE(query);
    EXPECT_FALSE(Is<zsql::Node_Show>(query));
    // BuildQuery gives the query without the SELECT statement around it, so a lone SHOW TABLES is
    // the show node directly, while in the union above the outer node is not a show node.
    EXPECT_TRUE(Is<zsql::Node_Show_Tables>(test::BuildQuery("SHOW TABLES")));
}

TEST_F(ShowWalkTest, FormsWithoutANodeFailTheWalk)
{
    test::TextRecognisers styles("SHOW INDEX STYLES FROM d");
    // Parsing stays outside EXPECT_THROW, so the exception expected below can come only from the
    // walk: the grammar accepts the text and the tree walker has no alternative for it.
    const antlr::RefAST tree = styles.ParseStatements();
    EXPECT_THROW(styles.TreeParser().sql(tree), antlr::NoViableAltException);
}

TEST_F(ShowWalkTest, PrintHoldsItsExpression)
{
    const smart_ptr<zsql::I_SqlNode> node = Statement("PRINT 'a' || 'b'");
    const zsql::Node_PrintExpr* print = dynamic_cast<zsql::Node_PrintExpr*>(node.get());
    ASSERT_TRUE(print);
    ASSERT_TRUE(print->get_Expression());
    // A find result of 0 means the dump starts with this text. What follows is the dump of the
    // expression, which is left open here.
    EXPECT_EQ(0u, DumpOf(*node).find("Print Expr\n  "));
}

TEST_F(ShowWalkTest, TransactionStatementsBecomeTheirNodes)
{
    EXPECT_EQ("Commit\n", DumpOf(*Statement("COMMIT WORK")));
    EXPECT_EQ("Rollback\n", DumpOf(*Statement("ROLLBACK")));
    // What is not written keeps a default: READ WRITE alone gives isolation 2, and the third row
    // gets access 1 without naming an access mode. When an option is repeated the last one wins:
    // SERIALIZABLE (4) followed by READ UNCOMMITTED ends as 1, and READ ONLY (0) followed by READ
    // WRITE ends as 1.
    struct Case
    {
        const char* text;
        int32_t isolation;
        uint8_t access;
    } cases[] = {
        {"SET TRANSACTION READ WRITE", 2, 1},
        {"SET TRANSACTION READ ONLY, ISOLATION LEVEL SERIALIZABLE", 4, 0},
        {"SET TRANSACTION ISOLATION LEVEL SERIALIZABLE, ISOLATION LEVEL READ UNCOMMITTED", 1, 1},
        {"SET TRANSACTION ISOLATION LEVEL REPEATABLE READ, READ ONLY, READ WRITE", 3, 1},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.text);
        const smart_ptr<zsql::I_SqlNode> node = Statement(c.text);
        const zsql::Node_Transaction* transaction = dynamic_cast<zsql::Node_Transaction*>(node.get());
        ASSERT_TRUE(transaction);
        EXPECT_EQ(c.isolation, transaction->IsolationLevel);
        EXPECT_EQ(c.access, transaction->AccessMode);
    }
    // The dump writes both settings as numbers, the same 4 and 0 that the second case above reads
    // from the members.
    EXPECT_EQ("Transaction\n  IsolationLevel = 4\n  AccessMode = 0\n",
              DumpOf(*Statement("SET TRANSACTION READ ONLY, ISOLATION LEVEL SERIALIZABLE")));
}

} // namespace
} // namespace qmx
