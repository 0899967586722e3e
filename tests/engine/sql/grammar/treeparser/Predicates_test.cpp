#include <string>

#include <gtest/gtest.h>

#include "engine/diagnostics/EngineErrors.h"
#include "engine/sql/frontend/SqlEnvironment.h"
#include "engine/sql/query/ENode_Pred_Primary_Sql.h"
#include "tests/engine/sql/grammar/ParserTestKit.h"
#include "tests/engine/sql/grammar/StatementTestKit.h"
#include "tests/engine/sql/grammar/treeparser/PredicateDescription.h"

namespace qmx
{
namespace zsql
{
namespace
{

using test::BuildCondition;
using test::DescribePredicate;
using test::ParseWith;
using T = ZSQLTokenTypes;

using PredicateWalk = test::ExprTest;

// The operator leaf keeps the text as written; the walk turns it into its code,
// for a plain comparison and for a quantified one alike.
TEST_F(PredicateWalk, OperatorsAndQuantifiersGiveTheirCodes)
{
    const struct
    {
        const char* op;
        int type;
        int32_t code;
    } operators[] = {
        {"<", T::LESS, 1},
        {"<=", T::LESS_EQ, 2},
        {"<>", T::NE, 3},
        {"!=", T::NOT_EQ, 3},
        {">=", T::GREATER_EQ, 4},
        {">", T::GREATER, 5},
        {"=", T::EQ, 6},
        {"*=", T::LEFT_OUTER_EQ, 7},
        {"=*", T::RIGHT_OUTER_EQ, 8},
        {"*=*", T::FULL_OUTER_EQ, 9},
    };
    for (const auto& o : operators)
    {
        SCOPED_TRACE(o.op);
        const std::string text = std::string("a ") + o.op + " b";
        const test::RuleOutcome leaf = ParseWith(&ZSQL_Parser::comp_op, o.op);
        EXPECT_EQ(std::to_string(o.type) + ":" + o.op, leaf.tree);
        EXPECT_EQ(antlr::Token::EOF_TYPE, leaf.tokenType);
        EXPECT_EQ("Cmp" + std::to_string(o.code) + "(a,b)", DescribePredicate(BuildCondition(text).get()));
        for (const auto& [word, quantifier] : {std::pair{"ALL", 0}, {"SOME", 1}, {"ANY", 2}})
        {
            const std::string quantified = text.substr(0, text.size() - 1) + word + " (SELECT z FROM t)";
            EXPECT_EQ("QuantCmp" + std::to_string(o.code) + "/" + std::to_string(quantifier) + "[a]",
                      DescribePredicate(BuildCondition(quantified).get()))
                << quantified;
        }
    }
}

// Each form reaches its factory or constructor with its operands in order, its NOT
// flag and its codes; the deciding row's length chooses the one-value or the row
// predicate.
TEST_F(PredicateWalk, EachPredicateBuildsItsNode)
{
    const struct
    {
        const char* text;
        const char* predicate;
    } cases[] = {
        {"a = 1", "Cmp6(a,1)"},
        {"(a, b) = (1, 2)", "RowCmp6[a,b][1,2]"},
        {"(a, b) <> (c, d)", "RowCmp3[a,b][c,d]"},
        {"a = ANY (SELECT z FROM t)", "QuantCmp6/2[a]"},
        {"(a, b) > ALL (SELECT z, y FROM t)", "QuantCmp5/0[a,b]"},
        {"a NOT BETWEEN 1 AND 10 AND b = 2", "And(NotBetween(a,1,10),Cmp6(b,2))"},
        {"a BETWEEN b AND c", "Between(a,b,c)"},
        {"(a, b) BETWEEN (1, 2) AND (3, 4)", "Row_Between()"},
        {"a IN (1, 2, 3)", "In(a;1,2,3)"},
        {"a NOT IN (b)", "NotIn(a;b)"},
        {"a IN ((SELECT z FROM t))", "In(a;Q)"},
        {"a NOT IN (SELECT z FROM t)", "NotInSubq(a)"},
        {"(a, b) IN (SELECT z, y FROM t)", "RowInSubq[a,b]"},
        {"(a, b) NOT IN (1, 2)", "Row_Not_In()"},
        {"a IS NULL", "IsNull(a)"},
        {"a IS NOT NULL", "NotIsNull(a)"},
        {"(a, b) IS NULL", "Row_Is_Null(a,b)"},
        {"(a, b) IS NOT NULL", "Row_Is_Not_Null(a,b)"},
        {"a LIKE 'x%'", "Like(a,'x%')"},
        {"a NOT LIKE 'x!%' ESCAPE '!'", "NotLike(a,'x!%','!')"},
        {"a REGEXP '^x'", "Regex(a,'^x')"},
        {"a REGEX '^x'", "Regex(a,'^x')"},
        {"a NOT REGEX b", "NotRegex(a,b)"},
        {"a MATCH UNIQUE FULL (SELECT z FROM t)", "Match(a,unique,2)"},
        {"a MATCH PARTIAL (SELECT z FROM t)", "Match(a,plain,1)"},
        {"a MATCH (SELECT z FROM t)", "Match(a,plain,0)"},
        {"(a, b) MATCH (SELECT z, y FROM t)", "RowMatch[a,b]"},
        {"UNIQUE (SELECT z FROM t)", "Row_Pred_Uniq()"},
        {"EXISTS (SELECT z FROM t)", "EXISTS()"},
        {"? + 1 LIKE ?", "Like(?,?)"},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(c.predicate, DescribePredicate(BuildCondition(c.text).get()));
    }
}

// Rows of one comparison or BETWEEN pair their elements by position, so rows of
// different lengths are refused; an IN list is as long as it lists. OVERLAPS takes
// two periods of two elements each and refuses any other row as a feature. Both
// errors reach the caller as they are.
TEST_F(PredicateWalk, UnequalRowsAndOverlapsOfOtherRowsAreRefusedByTheWalk)
{
    for (const char* text : {"(a, b) = 1", "(a, b) = (1, 2, 3)", "a <> (1, 2)", "(a, b) BETWEEN (1, 2) AND 3",
                             "a BETWEEN (1, 2) AND (3, 4)"})
    {
        SCOPED_TRACE(text);
        try
        {
            BuildCondition(text);
            ADD_FAILURE() << "not refused";
        }
        catch (const xCardinalitySQLError& error)
        {
            EXPECT_EQ(0x21000u, error.get_ErrorCode());
        }
    }
    EXPECT_EQ("In(a;1,2,3)", DescribePredicate(BuildCondition("a IN (1, 2, 3)").get()));
    EXPECT_EQ("Or(Overlaps[a,b][c,d],Cmp6(e,1))",
              DescribePredicate(BuildCondition("(a, b) OVERLAPS (c, d) OR e = 1").get()));
    for (const char* text : {"a OVERLAPS (c, d)", "(a, b) OVERLAPS (c, d, e)", "(a, b, c) OVERLAPS (c, d, e)"})
    {
        SCOPED_TRACE(text);
        try
        {
            BuildCondition(text);
            ADD_FAILURE() << "not refused";
        }
        catch (const xFeatureError& error)
        {
            EXPECT_EQ(0xA000u, error.get_ErrorCode());
            EXPECT_EQ("OVERLAPS", test::Narrow(error.get_Param(1)));
        }
    }
}

TEST_F(PredicateWalk, LikeOverTheValueKeywordBuildsAndIsRefusedWhenPrepared)
{
    const smart_ptr<ENode_Pred> like = BuildCondition("VALUE LIKE 'x'");
    ASSERT_NE(nullptr, dynamic_cast<ENode_Pred_Like*>(like.get()));
    try
    {
        like->Preprocess(nullptr);
        ADD_FAILURE() << "not refused";
    }
    catch (const xFieldError& error)
    {
        EXPECT_EQ(0x80502u, error.get_ErrorCode());
    }
}

// The predicates built over constants answer what their definitions say.
TEST_F(PredicateWalk, PredicatesOverConstantsEvaluate)
{
    const struct
    {
        const char* text;
        int32_t value;
    } cases[] = {
        {"'abc' LIKE 'a%'", 1},
        {"'abc' LIKE 'a_c'", 1},
        {"'abc' LIKE 'a_'", 0},
        {"'abc' NOT LIKE 'a_'", 1},
        // The SQL text doubles the backslash: the pattern holds one.
        {"'a%b' LIKE 'a\\\\%b'", 1},
        {"'axb' LIKE 'a\\\\%b'", 0},
        {"'a%b' LIKE 'a!%b' ESCAPE '!'", 1},
        {"'a\\\\b' LIKE 'a\\\\b' ESCAPE '!'", 1},
        {"'abc' REGEX 'b'", 1},
        {"'abc' REGEXP '^b'", 0},
        {"'abc' NOT REGEX '^b'", 1},
        {"'abc' REGEX '('", 0},
        {"'abc' NOT REGEX '('", 0},
        {"2 IN (1, 2, 3)", 1},
        {"2 NOT IN (1, 2, 3)", 0},
        {"4 NOT IN (1, 2, 3)", 1},
        {"'B' IN ('a', 'b')", 0},
        {"2.5 IN (1.5, 2.5)", 1},
        {"5 BETWEEN 1 AND 5", 1},
        {"1 BETWEEN 1 AND 5", 1},
        {"6 BETWEEN 1 AND 5", 0},
        {"6 NOT BETWEEN 1 AND 5", 1},
        {"2.5 BETWEEN 2.1 AND 2.9", 1},
        {"'b' BETWEEN 'a' AND 'c'", 1},
        {"'d' BETWEEN 'a' AND 'c'", 0},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.text);
        const smart_ptr<ENode_Pred> node = BuildCondition(c.text);
        ASSERT_NE(nullptr, node.get());
        EXPECT_EQ(c.value, node->long_val(0));
        EXPECT_FALSE(node->is_null());
        // Over constants LIKE, REGEX and BETWEEN fold to their value; IN only when
        // the value is found (IN true, NOT IN false).
        const std::string text = c.text;
        const bool isIn = text.find(" IN ") != std::string::npos;
        const bool isNot = text.find(" NOT ") != std::string::npos;
        const smart_ptr<I_ENode> folded = node->OptimiseSelf();
        if (!isIn || (c.value == 1) != isNot)
        {
            ASSERT_NE(nullptr, dynamic_cast<ENode_Int*>(folded.get()));
            EXPECT_EQ(c.value, folded->llong_val(0));
        }
    }
}

// NULL operands: LIKE, IN and BETWEEN are UNKNOWN with 0 whatever their NOT flag, so
// that a reader of the value alone keeps no record for them; REGEX is 0.
TEST_F(PredicateWalk, NullOperandsOfTheTextAndRangePredicates)
{
    const smart_ptr<I_ENode> null(new ENode_Null());
    const smart_ptr<I_ENode> text(new ENode_Str("abc", false));
    const smart_ptr<I_ENode> one(new ENode_Int(1));
    const smart_ptr<ENode_Func::ArgArray> list(new ENode_Func::ArgArray(2, true));
    list->AddItem(one);
    for (const bool isNot : {false, true})
    {
        SCOPED_TRACE(isNot);
        ENode_Pred_Like like(null, text, nullptr, isNot);
        EXPECT_EQ(0, like.long_val(0));
        EXPECT_TRUE(like.is_null());
        ENode_Pred_Like nullPattern(text, null, nullptr, isNot);
        EXPECT_EQ(0, nullPattern.long_val(0));
        EXPECT_TRUE(nullPattern.is_null());
        ENode_Pred_RegEx regex(null, text, isNot);
        EXPECT_EQ(0, regex.long_val(0));
        ENode_Pred_In in(null, list, isNot);
        EXPECT_EQ(0, in.long_val(0));
        EXPECT_TRUE(in.is_null());
        ENode_Pred_Between between(one, null, one, isNot);
        EXPECT_EQ(0, between.long_val(0));
        EXPECT_TRUE(between.is_null());
    }
}

// The predicates over subqueries and over rows of several elements are not constant
// as built (IN is as constant as its tested value), so no optimisation folds them
// away before they are prepared; they are prepared only with a statement's
// environment, where their subqueries run.
TEST_F(PredicateWalk, SqlOnlyPredicatesArePreparedOnlyInAStatementEnvironment)
{
    for (const char* text : {"EXISTS (SELECT 1)", "UNIQUE (SELECT 1)", "1 IN (SELECT 1)", "(1, 2) = (1, 2)",
                             "(1, 2) IS NOT NULL", "1 MATCH (SELECT 1)", "1 = ALL (SELECT 1)"})
    {
        SCOPED_TRACE(text);
        const smart_ptr<ENode_Pred> node = BuildCondition(text);
        EXPECT_EQ(text[0] == '1' && text[2] == 'I', node->is_const());
        try
        {
            node->Preprocess(nullptr);
            ADD_FAILURE() << "prepared";
        }
        catch (const xInternalError& error)
        {
            EXPECT_EQ(0x99000u, error.get_ErrorCode());
        }
    }
}

// A row predicate is a statement node too; its dump shows its rows and code, and
// preparing it leaves the name of a plain predicate.
TEST_F(PredicateWalk, RowPredicatesAreStatementNodesAndDumpTheirOperands)
{
    const smart_ptr<ENode_Pred> node = BuildCondition("(1, 2) < (3, 4)");
    EXPECT_EQ("Row_Cmp {join_index = 0}\n"
              "  ENode_Int( 1 )\n"
              "  ENode_Int( 2 )\n"
              "  ENode_Int( 3 )\n"
              "  ENode_Int( 4 )\n"
              "  mComp = 1\n",
              DumpOf(*node));
    auto* sql = dynamic_cast<ENode_Pred_Primary_Sql*>(node.get());
    ASSERT_NE(nullptr, sql);
    EXPECT_EQ(static_cast<void*>(static_cast<I_SqlNode*>(sql)), sql->QueryInterface(IID_I_SqlNode));
    EXPECT_EQ(static_cast<void*>(static_cast<I_ENode*>(sql)), sql->QueryInterface(IID_I_ENode));
    EXPECT_EQ(nullptr, sql->QueryInterface(IID_I_Value));

    SqlEnvironment environment;
    EXPECT_FALSE(node->Preprocess(&environment));
    EXPECT_STREQ("PREDICATE", node->get_NodeName());
    sql->ExecuteSql(environment, nullptr);
    EXPECT_TRUE(node->is_const());
    EXPECT_EQ(1, node->long_val(0));
}

// The subquery predicates dump their flags, their tested row and their query.
TEST_F(PredicateWalk, SubqueryPredicatesDumpTheirFlagsRowsAndQueries)
{
    const std::string in = DumpOf(*BuildCondition("5 NOT IN (SELECT 1)"));
    EXPECT_EQ(0u, in.find("Pred_In_Subq {join_index = 0}\n"
                          "  mIsNot = 1\n"
                          "  ENode_Int( 5 )\n"))
        << in;
    const std::string match = DumpOf(*BuildCondition("5 MATCH UNIQUE FULL (SELECT 1)"));
    EXPECT_EQ(0u, match.find("MATCH {join_index = 0}\n  ENode_Int( 5 )\n")) << match;
    EXPECT_NE(std::string::npos, match.find("  mUnique = 1\n  mMatch = 2\n")) << match;
    const std::string plain = DumpOf(*BuildCondition("5 MATCH (SELECT 1)"));
    EXPECT_EQ(std::string::npos, plain.find("mUnique")) << plain;
    EXPECT_EQ(std::string::npos, plain.find("mMatch")) << plain;
    const std::string quant = DumpOf(*BuildCondition("5 > ALL (SELECT 1)"));
    EXPECT_NE(std::string::npos, quant.find("  mComp = 5\n  mQuantifier = 0\n")) << quant;
    // EXISTS and UNIQUE dump their query only.
    const std::string query = "  QuerySelect\n"
                              "    mAll = 1\n"
                              "    SelectList\n"
                              "      SelectList_Elem_Expr\n"
                              "        ENode_Int( 1 )\n";
    EXPECT_EQ("EXISTS {join_index = 0}\n" + query, DumpOf(*BuildCondition("EXISTS (SELECT 1)")));
    EXPECT_EQ("Row_Pred_Uniq {join_index = 0}\n" + query, DumpOf(*BuildCondition("UNIQUE (SELECT 1)")));
    EXPECT_NE(std::string::npos, in.find(query)) << in;
}

// The NOT flag shows in the node names; IN dumps its flag and its tested
// expression, which is no child of it.
TEST_F(PredicateWalk, NamesAndDumpsShowTheFlags)
{
    const struct
    {
        const char* text;
        const char* name;
    } cases[] = {
        {"a LIKE b", "LIKE"},
        {"a NOT LIKE b", "NOT LIKE"},
        {"a REGEX b", "REGEX"},
        {"a NOT REGEX b", "NOT REGEX"},
        {"a BETWEEN b AND c", "BETWEEN"},
        {"a NOT BETWEEN b AND c", "NOT BETWEEN"},
        {"a IN (b)", "IN"},
        {"EXISTS (SELECT 1)", "EXISTS"},
        {"a IN (SELECT 1)", "Pred_In_Subq"},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.text);
        const smart_ptr<ENode_Pred> node = BuildCondition(c.text);
        EXPECT_STREQ(c.name, node->get_NodeName());
    }
    const smart_ptr<ENode_Pred> in = BuildCondition("5 NOT IN (7)");
    EXPECT_EQ("IN {join_index = 0}\n"
              "  mIsNot = 1\n"
              "  [Left Expression]\n"
              "    ENode_Int( 5 )\n"
              "  ENode_Int( 7 )\n",
              DumpOf(*in));
}

} // namespace
} // namespace zsql
} // namespace qmx
