/*
 * Checks how whole queries are parsed: select lists, grouping, set operations, joins, pivots and
 * the nesting limit. Expected trees are put together from small string helpers and compared as
 * text through ExpectTrees, while ExpectErrors checks the kind of failure and the token it names.
 * One test goes through SqlParser instead, to see the same errors as a caller of the front end
 * does. Several tests keep a common prefix with its parenthesis still open, so each case has to
 * close it.
 */
#include <string>

#include <gtest/gtest.h>

#include "base/errors/xZSQLException.h"
#include "base/text/String.h"
#include "engine/sql/frontend/SqlParser.h"
#include "tests/engine/sql/grammar/QueryGrammarKit.h"

namespace qmx
{
namespace zsql
{
namespace
{

using test::Ending;
using test::ParseQuery;
using test::QueryOutcome;
using T = ZSQLTokenTypes;

using QueryGrammar = test::RuleTest;

// Trees as toStringList writes them: ( root children ).
std::string Col(const std::string& name)
{
    // A qualified name is passed with a space, since the tree lists its parts side by side: "c k"
    // stands for c.k.
    return "( EXPR ( COLUMN_REFERENCE " + name + " ) )";
}

std::string Elem(const std::string& children)
{
    return "( SELECT_ELEM_LIST " + children + " )";
}

std::string Table(const std::string& children)
{
    // An alias follows the table name directly, so Table("u s") matches both "u AS s" and "u s".
    return "( NON_JOIN_TABLE " + children + " )";
}

// SELECT x, or SELECT x FROM t, as a tree.
std::string Select(const std::string& value, const std::string& from = "")
{
    // The value is wrapped in EXPR here, so a column has to be passed as "( COLUMN_REFERENCE a )"
    // and not through Col, which would add a second EXPR. An empty from leaves out the FROM node
    // altogether.
    return "( SELECT ( SELECT_LIST " + Elem("( EXPR " + value + " )") + " )" +
           (from.empty() ? "" : " ( FROM " + Table(from) + " )") + " )";
}

struct TreeCase
{
    const char* text;
    // Owns its text because most expected trees are concatenated at run time; a pointer into such
    // a temporary would dangle.
    std::string tree;
};

// Parses each text and requires a normal return, the exact tree and no input left over. The fatal
// check leaves only this helper: after a failed parse the remaining cases of the list are skipped,
// but the calling test goes on.
void ExpectTrees(std::initializer_list<TreeCase> cases)
{
    for (const TreeCase& c : cases)
    {
        SCOPED_TRACE(c.text);
        const QueryOutcome outcome = ParseQuery(c.text);
        ASSERT_EQ(Ending::kReturned, outcome.ending);
        EXPECT_EQ(c.tree, outcome.tree);
        EXPECT_EQ(antlr::Token::EOF_TYPE, outcome.tokenType);
    }
}

struct ErrorCase
{
    const char* text;
    Ending ending;
    // The token the parser stopped at, which is end of input when something is missing at the end.
    int tokenType;
};

// Unlike ExpectTrees, this uses only non-fatal checks, so one wrong case does not hide the ones
// after it.
void ExpectErrors(std::initializer_list<ErrorCase> cases)
{
    for (const ErrorCase& c : cases)
    {
        SCOPED_TRACE(c.text);
        const QueryOutcome outcome = ParseQuery(c.text);
        EXPECT_EQ(c.ending, outcome.ending);
        EXPECT_EQ(c.tokenType, outcome.tokenType);
    }
}

TEST_F(QueryGrammar, SelectListElementsKeepTheirOrderAndForms)
{
    // Each element gets its own SELECT_ELEM_LIST, in the order written. AS and the quotes around
    // an alias leave no trace, and adjacent strings join in an alias too: 'x' 'y' becomes xy. NULL
    // stands directly in the element, without an EXPR around it.
    ExpectTrees({
        {"SELECT *, t.**, **",
         "( SELECT ( SELECT_LIST " + Elem("*") + " " + Elem("t **") + " " + Elem("**") + " ) )"},
        {"SELECT t.*", "( SELECT ( SELECT_LIST " + Elem("t *") + " ) )"},
        {"SELECT \"t\".*", "( SELECT ( SELECT_LIST " + Elem("t *") + " ) )"},
        // The failed trial of t '.' star is no error: t.c is an expression.
        {"SELECT t.c", "( SELECT ( SELECT_LIST " + Elem("( EXPR ( COLUMN_REFERENCE t c ) )") + " ) )"},
        {"SELECT NULL", "( SELECT ( SELECT_LIST " + Elem("NULL") + " ) )"},
        {"SELECT NULL AS n", "( SELECT ( SELECT_LIST " + Elem("NULL n") + " ) )"},
        {"SELECT NULL n", "( SELECT ( SELECT_LIST " + Elem("NULL n") + " ) )"},
        {"SELECT NULL 'n'", "( SELECT ( SELECT_LIST " + Elem("NULL n") + " ) )"},
        {"SELECT a b", "( SELECT ( SELECT_LIST " + Elem(Col("a") + " b") + " ) )"},
        {"SELECT a 'x' 'y'", "( SELECT ( SELECT_LIST " + Elem(Col("a") + " xy") + " ) )"},
    });
}

TEST_F(QueryGrammar, SelectListErrorsAreNoViableAlternatives)
{
    // As NULL is an element of its own and not an operand, the plus behind it has no place. A
    // comma commits the list to another element, so FROM directly after one is refused.
    ExpectErrors({
        {"SELECT NULL + 1", Ending::kNoViableAlt, T::PLUS},
        {"SELECT a, FROM t", Ending::kNoViableAlt, T::LITERAL_from},
        {"SELECT FROM t", Ending::kNoViableAlt, T::LITERAL_from},
        {"SELECT a AS 1", Ending::kNoViableAlt, T::UINT},
    });
}

// Whole statements: the front end reports each of these as its parser error.
TEST_F(QueryGrammar, TheFrontEndReportsSelectListErrorsAsParserErrors)
{
    // One parser serves all the statements, so the final call also shows that it can be used again
    // after four failed parses.
    SqlParser parser;
    for (const char* text : {"SELECT NULL + 1", "SELECT a, FROM t", "SELECT FROM t", "SELECT a FROM t INTO v"})
    {
        SCOPED_TRACE(text);
        try
        {
            parser.Parse_(nullptr, String(text));
            // Reached only when no exception was thrown; without it an accepted statement would
            // pass unnoticed.
            ADD_FAILURE() << "accepted";
        }
        catch (const xZSQLException& error)
        {
            EXPECT_EQ(0x71000u, error.get_ErrorCode());
        }
    }
    // Success means that nothing is thrown. The text also covers ORDER BY and two statements
    // separated by a semicolon, which the query rule alone does not.
    parser.Parse_(nullptr, String("SELECT a FROM t WHERE a > 1 ORDER BY a; SELECT 1 UNION SELECT 2"));
}

TEST_F(QueryGrammar, GroupByPutsRollupFirstAndTakesColumnsOnly)
{
    // The SELECT node is left open here, so every case below ends with one more closing
    // parenthesis than its GROUP needs.
    const std::string select = "( SELECT ( SELECT_LIST " + Elem(Col("a")) + " ) ( FROM " + Table("t") + " ) ";
    ExpectTrees({
        {"SELECT a FROM t GROUP BY a, b WITH ROLLUP",
         select + "( GROUP ROLLUP ( COLUMN_REFERENCE a ) ( COLUMN_REFERENCE b ) ) )"},
        {"SELECT a FROM t GROUP BY t.a", select + "( GROUP ( COLUMN_REFERENCE t a ) ) )"},
    });
    // ROLLUP counts only after WITH. Grouping takes column references alone, so a number fails at
    // once and "a + 1" fails at the plus, after a has been read.
    ExpectErrors({
        {"SELECT a FROM t GROUP BY 1", Ending::kNoViableAlt, T::UINT},
        {"SELECT a FROM t GROUP BY a + 1", Ending::kNoViableAlt, T::PLUS},
        {"SELECT a FROM t GROUP BY a ROLLUP", Ending::kNoViableAlt, T::LITERAL_rollup},
        {"SELECT a FROM t GROUP a", Ending::kMismatched, T::IDENTIFIER},
    });
    // A view's WITH CHECK OPTION is left to its own rule.
    const QueryOutcome view = ParseQuery("SELECT a FROM t GROUP BY a WITH CHECK OPTION");
    // WITH belongs to the grouping only when ROLLUP follows. Otherwise the query ends normally
    // before it, and WITH is the next unread token.
    ASSERT_EQ(Ending::kReturned, view.ending);
    EXPECT_EQ(select + "( GROUP ( COLUMN_REFERENCE a ) ) )", view.tree);
    EXPECT_EQ(T::LITERAL_with, view.tokenType);
}

TEST_F(QueryGrammar, SetOperatorsBindAndGroupFromTheLeft)
{
    const std::string a = Select("1"), b = Select("2"), c = Select("3");
    // INTERSECT binds tighter than UNION, so "1 UNION 2 INTERSECT 3" groups the last two. UNION
    // and EXCEPT share one level and group from the left. ALL becomes a child between the two
    // operands.
    ExpectTrees({
        {"SELECT 1 UNION SELECT 2 INTERSECT SELECT 3", "( UNION " + a + " ( INTERSECT " + b + " " + c + " ) )"},
        {"SELECT 1 UNION SELECT 2 EXCEPT SELECT 3", "( EXCEPT ( UNION " + a + " " + b + " ) " + c + " )"},
        {"SELECT 1 EXCEPT SELECT 2 EXCEPT SELECT 3", "( EXCEPT ( EXCEPT " + a + " " + b + " ) " + c + " )"},
        {"SELECT 1 UNION ALL SELECT 2", "( UNION " + a + " ALL " + b + " )"},
        {"SELECT 1 INTERSECT ALL SELECT 2", "( INTERSECT " + a + " ALL " + b + " )"},
    });
    ExpectErrors({{"SELECT 1 UNION ALL", Ending::kNoViableAlt, antlr::Token::EOF_TYPE}});
}

TEST_F(QueryGrammar, QueryBlocksAndPrimaries)
{
    // Left open after the select list, so that INTO or FROM can be appended as further children.
    const std::string selectA = "( SELECT ( SELECT_LIST " + Elem(Col("a")) + " )";
    ExpectTrees({
        {"SELECT 1", Select("1")},
        {"SELECT DISTINCT a", "( SELECT DISTINCT ( SELECT_LIST " + Elem(Col("a")) + " ) )"},
        {"SELECT a INTO v FROM t",
         selectA + " INTO ( VARIABLE_NAME_LIST v ) ( FROM " + Table("t") + " ) )"},
        {"SELECT a FROM t UNION TABLE u", "( UNION " + selectA + " ( FROM " + Table("t") + " ) ) ( TABLE u ) )"},
        {"(SELECT a FROM t) UNION (SELECT b FROM u)",
         "( UNION " + Table("( QUERY_EXPRESSION " + Select("( COLUMN_REFERENCE a )", "t") + " )") + " " +
             Table("( QUERY_EXPRESSION " + Select("( COLUMN_REFERENCE b )", "u") + " )") + " )"},
        {"VALUES (1, 2), (3, 4)",
         "( VALUES ( TABLE_VALUE_CONSTRUCTOR ( ROW_EXPR ( ROW_ELEM_LIST ( EXPR 1 ) ( EXPR 2 ) ) ) "
         "( ROW_EXPR ( ROW_ELEM_LIST ( EXPR 3 ) ( EXPR 4 ) ) ) ) )"},
    });
    // INTO is accepted only between the select list and FROM. A bare table name is no operand of
    // UNION, which needs TABLE u; the error falls on the end of input because the name is read
    // before it is refused.
    ExpectErrors({
        {"SELECT a FROM t INTO v", Ending::kNoViableAlt, T::LITERAL_into},
        {"SELECT a FROM t UNION u", Ending::kNoViableAlt, antlr::Token::EOF_TYPE},
        {"SELECT a INTO v w", Ending::kNoViableAlt, T::IDENTIFIER},
        {"DELETE FROM t", Ending::kNoViableAlt, T::LITERAL_delete},
    });
    // Only the statement reads ORDER BY: a subquery holding one misses its ')'.
    const test::RuleOutcome subquery = test::ParseWith(&ZSQL_Parser::subquery, "(SELECT a FROM t ORDER BY a)");
    EXPECT_EQ(Ending::kMismatched, subquery.ending);
    EXPECT_EQ(T::LITERAL_order, subquery.tokenType);
}

TEST_F(QueryGrammar, TableExpressionClausesComeInOrderOnce)
{
    const std::string select = "( SELECT ( SELECT_LIST " + Elem(Col("a")) + " ) ";
    // The same condition tree serves WHERE and HAVING, since both clauses hold an ordinary search
    // condition.
    const std::string where = "( SEARCH_CONDITION ( PRED_BOOL_TERM ( PRED_BOOL_FACTOR ( PRED_BOOL_TEST "
                              "( COMPARE > ( ROW_EXPR " + Col("a") + " ) ( ROW_EXPR ( EXPR 1 ) ) ) ) ) ) )";
    ExpectTrees({
        {"SELECT a FROM a, b, c", select + "( FROM " + Table("a") + " " + Table("b") + " " + Table("c") + " ) )"},
        {"SELECT a FROM t r, u AS s", select + "( FROM " + Table("t r") + " " + Table("u s") + " ) )"},
        {"SELECT a FROM t HAVING a > 1", select + "( FROM " + Table("t") + " ) ( HAVING " + where + " ) )"},
        {"SELECT a FROM t WHERE a > 1 GROUP BY a HAVING a > 1",
         select + "( FROM " + Table("t") + " ) ( WHERE " + where + " ) ( GROUP ( COLUMN_REFERENCE a ) ) ( HAVING " +
             where + " ) )"},
    });
    // Once a later clause has been read, an earlier one cannot follow, and no clause may be
    // repeated. In "t u v" the u is taken as the alias, which leaves nothing for v to be.
    ExpectErrors({
        {"SELECT a FROM t GROUP BY a WHERE a > 1", Ending::kNoViableAlt, T::LITERAL_where},
        {"SELECT a FROM t WHERE a > 1 WHERE a > 1", Ending::kNoViableAlt, T::LITERAL_where},
        
        {"SELECT a FROM t WHERE a > 1 r", Ending::kNoViableAlt, T::IDENTIFIER},
        {"SELECT a FROM t u v", Ending::kNoViableAlt, T::IDENTIFIER},
    });
}

TEST_F(QueryGrammar, JoinsPutNaturalAndTheirTypeAfterTheOperands)
{
    const std::string from = "( SELECT ( SELECT_LIST " + Elem("*") + " ) ( FROM ";
    const std::string ab = Table("a") + " " + Table("b");
    // The condition names c and d, which the joined tables a and b do not provide. The parser
    // accepts it because it does not resolve names.
    const std::string condition = "( ON ( SEARCH_CONDITION ( PRED_BOOL_TERM ( PRED_BOOL_FACTOR ( PRED_BOOL_TEST "
                                  "( COMPARE = ( ROW_EXPR ( EXPR ( COLUMN_REFERENCE c k ) ) ) "
                                  "( ROW_EXPR ( EXPR ( COLUMN_REFERENCE d m ) ) ) ) ) ) ) ) )";
    // Children come in a fixed order: both operands, then ON or USING, then NATURAL and the join
    // type. OUTER leaves no node, so LEFT JOIN and LEFT OUTER JOIN give equal trees. Chains nest
    // to the left. CROSS is read as the alias of a, followed by a plain JOIN.
    ExpectTrees({
        {"SELECT * FROM a JOIN b", from + "( JOIN " + ab + " ) ) )"},
        {"SELECT * FROM a LEFT JOIN b ON c.k = d.m", from + "( JOIN " + ab + " " + condition + " LEFT ) ) )"},
        {"SELECT * FROM a LEFT OUTER JOIN b ON c.k = d.m", from + "( JOIN " + ab + " " + condition + " LEFT ) ) )"},
        {"SELECT * FROM a RIGHT JOIN b", from + "( JOIN " + ab + " RIGHT ) ) )"},
        {"SELECT * FROM a FULL OUTER JOIN b", from + "( JOIN " + ab + " FULL ) ) )"},
        {"SELECT * FROM a INNER JOIN b", from + "( JOIN " + ab + " INNER ) ) )"},
        {"SELECT * FROM a NATURAL LEFT JOIN b", from + "( JOIN " + ab + " NATURAL LEFT ) ) )"},
        {"SELECT * FROM a JOIN b ON lnk", from + "( JOIN " + ab + " ( ON lnk ) ) ) )"},
        {"SELECT * FROM a JOIN b USING (k)", from + "( JOIN " + ab + " ( USING ( COLUMN_NAME_LIST k ) ) ) ) )"},
        {"SELECT * FROM a JOIN b JOIN c", from + "( JOIN ( JOIN " + ab + " ) " + Table("c") + " ) ) )"},
        {"SELECT * FROM a CROSS JOIN b", from + "( JOIN " + Table("a CROSS") + " " + Table("b") + " ) ) )"},
        // A parenthesised join on the right is a derived table over that join.
        {"SELECT * FROM a JOIN (b JOIN c ON p) ON q",
         from + "( JOIN " + Table("a") + " " +
             Table("( QUERY_EXPRESSION ( JOIN " + Table("b") + " " + Table("c") + " ( ON p ) ) )") + " ( ON q ) ) ) )"},
    });
    // After INNER only JOIN can come, so OUTER is a mismatch. After LEFT there is a choice between
    // OUTER and JOIN, so another name is no viable alternative.
    ExpectErrors({
        {"SELECT * FROM a INNER OUTER JOIN b", Ending::kMismatched, T::LITERAL_outer},
        {"SELECT * FROM a LEFT b", Ending::kNoViableAlt, T::IDENTIFIER},
        {"SELECT * FROM a NATURAL b", Ending::kNoViableAlt, T::IDENTIFIER},
        {"SELECT * FROM a JOIN b r s", Ending::kNoViableAlt, T::IDENTIFIER},
        {"SELECT * FROM a JOIN b USING k", Ending::kMismatched, T::IDENTIFIER},
    });
}

// ON followed by one name and a token that may end a join is a link name; any
// other continuation makes a condition.
TEST_F(QueryGrammar, OnTakesALinkNameBeforeAJoinEnd)
{
    for (const char* end : {"", " WHERE b.k = 1", ", c", " LEFT JOIN c", ") q"})
    {
        // The ending ") q" closes a derived table, so only that text needs an opening parenthesis
        // in front. For the empty ending the test reads the terminating zero, which is not a
        // parenthesis.
        const std::string text = std::string(*end == ')' ? "(" : "") + "SELECT * FROM a JOIN b ON lnk" + end;
        SCOPED_TRACE(text);
        const QueryOutcome outcome = ParseQuery(text);
        ASSERT_EQ(Ending::kReturned, outcome.ending);
        // Only the ON part is looked for, as the rest of the tree differs with each ending.
        EXPECT_NE(std::string::npos, outcome.tree.find("( ON lnk )"));
    }
    const QueryOutcome condition = ParseQuery("SELECT * FROM a JOIN b ON lnk = 1");
    ASSERT_EQ(Ending::kReturned, condition.ending);
    EXPECT_NE(std::string::npos, condition.tree.find("( ON ( SEARCH_CONDITION"));
}

TEST_F(QueryGrammar, PivotEndsTheSelectTreeWithItsFlag)
{
    // Children in order: the source table, the aggregate, the FOR column, the list of its values
    // and the alias.
    const std::string pivot = "( PIVOT " + Table("t") + " ( SUM ( EXPR ( COLUMN_REFERENCE v ) ) ) c "
                              "( COLUMN_NAME_LIST c1 c2 ) p )";
    const std::string select = "( SELECT ( SELECT_LIST " + Elem("*") + " ) ";
    // PIVOT_FLAG is the last child of SELECT, even after a WHERE and even when the pivot is not
    // the first table. Without a pivot it is absent.
    ExpectTrees({
        {"SELECT * FROM t PIVOT (SUM(v) FOR c IN (c1, c2)) AS p", select + "( FROM " + pivot + " ) PIVOT_FLAG )"},
        {"SELECT * FROM u, t PIVOT (SUM(v) FOR c IN (c1, c2)) AS p WHERE a > 1",
         select + "( FROM " + Table("u") + " " + pivot +
             " ) ( WHERE ( SEARCH_CONDITION ( PRED_BOOL_TERM ( PRED_BOOL_FACTOR ( PRED_BOOL_TEST ( COMPARE > "
             "( ROW_EXPR " + Col("a") + " ) ( ROW_EXPR ( EXPR 1 ) ) ) ) ) ) ) ) PIVOT_FLAG )"},
        {"SELECT * FROM t", select + "( FROM " + Table("t") + " ) )"},
    });
    // The alias is mandatory, so a pivot without one fails at the end of input. The aggregate
    // takes an expression, which rules out COUNT(*).
    ExpectErrors({
        {"SELECT * FROM t PIVOT (SUM(v) FOR c IN (c1))", Ending::kMismatched, antlr::Token::EOF_TYPE},
        {"SELECT * FROM t PIVOT (COUNT(*) FOR c IN (c1)) AS p", Ending::kNoViableAlt, T::ASTERISK},
    });
}

// Each link of a join or set-operation chain is one more level of the tree: links
// and nesting together are limited like nesting alone.
TEST_F(QueryGrammar, ChainsCountAsNesting)
{
    // Builds a chain with the given number of links: two links of " JOIN a" after "SELECT * FROM
    // a" make three tables.
    const auto repeated = [](const std::string& first, const std::string& link, int links) {
        std::string text = first;
        for (int i = 0; i < links; ++i)
            text += link;
        return text;
    };
    // 199 links still parse and 201 are refused, for UNION, INTERSECT and JOIN alike. Below, 100
    // parentheses around 120 links fail although 120 links alone would pass, while 50 around 50
    // are accepted.
    EXPECT_EQ(Ending::kReturned, ParseQuery(repeated("SELECT 1", " UNION SELECT 1", 199)).ending);
    EXPECT_THROW(ParseQuery(repeated("SELECT 1", " UNION SELECT 1", 201)), NestingLimitException);
    EXPECT_THROW(ParseQuery(repeated("SELECT 1", " INTERSECT SELECT 1", 201)), NestingLimitException);
    EXPECT_THROW(ParseQuery(repeated("SELECT * FROM a", " JOIN a", 201)), NestingLimitException);
    // Links inside nested queries add up with the nesting around them.
    EXPECT_THROW(ParseQuery(std::string(100, '(') + repeated("SELECT 1", " UNION SELECT 1", 120) +
                            std::string(100, ')')),
                 NestingLimitException);
    EXPECT_EQ(Ending::kReturned, ParseQuery(std::string(50, '(') + repeated("SELECT 1", " UNION SELECT 1", 50) +
                                            std::string(50, ')'))
                                     .ending);
}

// A table reference is a query primary when it holds a join or begins with a
// derived table.
TEST_F(QueryGrammar, QueryPrimaryFlagRefusesPlainTables)
{
    ExpectTrees({
        {"a JOIN b", "( JOIN " + Table("a") + " " + Table("b") + " )"},
        {"(SELECT 1) AS q", Table("( QUERY_EXPRESSION " + Select("1") + " ) q")},
        {"(SELECT 1)", Table("( QUERY_EXPRESSION " + Select("1") + " )")},
    });
    // The table reference is read to its end before it is judged, so the error names the token
    // behind it: the end of input for "a r", and UNION for "a r UNION SELECT 1". A pivoted plain
    // table is refused as well, since it is neither a join nor a derived table.
    ExpectErrors({
        {"a", Ending::kNoViableAlt, antlr::Token::EOF_TYPE},
        {"a r", Ending::kNoViableAlt, antlr::Token::EOF_TYPE},
        {"a PIVOT (SUM(v) FOR c IN (c1)) AS p", Ending::kNoViableAlt, antlr::Token::EOF_TYPE},
        {"a r UNION SELECT 1", Ending::kNoViableAlt, T::LITERAL_union},
    });
}

} // namespace
} // namespace zsql
} // namespace qmx
