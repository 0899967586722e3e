/*
 * Checks which node the predicate and aggregate factories build for given rows, flags and kinds,
 * and what row predicates do once prepared. Operand and Row turn short texts into operand nodes.
 * The raw pointer a factory returns goes into a smart_ptr at once, and Described or
 * DescribeAggregate reduces it to a string that is compared with a table of expected ones. Two
 * tests look at the node itself instead: one reads the flags of the row IS NULL, the other calls
 * Preprocess, which must come before the constant value is read.
 */
#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "engine/diagnostics/EngineErrors.h"
#include "engine/expr/NodeFactory.h"
#include "engine/search/predicates/PredicateNodeFactory.h"
#include "engine/sql/aggregates/ENode_Func_AgrFactory.h"
#include "engine/sql/aggregates/ENode_Func_Bit.h"
#include "engine/sql/aggregates/ENode_Func_Count.h"
#include "engine/sql/aggregates/ENode_Func_MinMax.h"
#include "engine/sql/aggregates/ENode_Func_Stat.h"
#include "engine/sql/aggregates/ENode_Func_Sum.h"
#include "engine/sql/frontend/SqlEnvironment.h"
#include "engine/sql/query/PredicateFactory.h"
#include "engine/sql/query/QueryFactories.h"
#include "tests/engine/sql/grammar/treeparser/PredicateDescription.h"

namespace qmx
{
namespace zsql
{
namespace
{

using PredicateFactory = test::ExprTest;

// Only the first character decides: a digit makes an integer node, other text names a column. "-1"
// would therefore become a column called -1, and "1a" the integer 1, since stoi stops at the first
// character that is no digit.
smart_ptr<I_ENode> Operand(const std::string& text)
{
    if (!text.empty() && isdigit(static_cast<unsigned char>(text[0])))
        return smart_ptr<I_ENode>(new ENode_Int(std::stoi(text)));
    // The new smart_ptr takes hold of the node while the result of make_field is still alive, as a
    // temporary lasts to the end of the full expression.
    return smart_ptr<I_ENode>(make_field(text).get());
}

// A row of columns (letters) and integers (digits).
PredicateRow Row(std::initializer_list<const char*> elements)
{
    PredicateRow row(new ArrayOfSmartPtrs<smart_ptr<I_ENode>>(4, true));
    for (const char* element : elements)
        row->AddItem(Operand(element));
    return row;
}

// Takes over the node that a factory has just built. The description is finished before `held`
// goes out of scope, so the returned string does not depend on the node.
std::string Described(I_ENode* built)
{
    const smart_ptr<I_ENode> held(built);
    return test::DescribePredicate(held.get());
}

// The element count of the deciding row picks the one-value or the row form.
TEST_F(PredicateFactory, TheDecidingRowPicksTheForm)
{
    // One subquery serves all the quantified, IN and MATCH cases. The lambdas capture it by
    // reference, which holds because they run inside this test.
    const smart_ptr<Node_QueryExpr> query = make_query_table("t");
    struct Case
    {
        const char* what;
        // Building is put off until the loop runs, so each case makes its own rows and node.
        std::function<I_ENode*()> build;
        const char* expected;
    };
    // A comparison goes by its right row, BETWEEN by its lower bound, and IN, MATCH, IS NULL and
    // the quantified forms by the tested row. When the deciding row has one element, the others
    // give just their first: (a, b) against (1) becomes Cmp6(a,1), and b is dropped. The digits in
    // the expected texts follow the enumerators, such as 6 for kPred_Equal and 3 for
    // kPred_NotEqual, so renumbering those enumerations changes the texts.
    const std::vector<Case> cases = {
        {"a = 1", [] { return make_enode_pred_cmp(Row({"a"}), Row({"1"}), kPred_Equal); }, "Cmp6(a,1)"},
        {"a <> 1", [] { return make_enode_pred_cmp(Row({"a"}), Row({"1"}), kPred_NotEqual); }, "Cmp3(a,1)"},
        {"(a, b) = (1, 2)", [] { return make_enode_pred_cmp(Row({"a", "b"}), Row({"1", "2"}), kPred_Equal); },
         "RowCmp6[a,b][1,2]"},
        {"right row decides", [] { return make_enode_pred_cmp(Row({"a", "b"}), Row({"1"}), kPred_Equal); },
         "Cmp6(a,1)"},
        {"a = ANY (q)", [&] { return make_enode_pred_cmp_quant(Row({"a"}), query, kPred_Equal, kQuant_Any); },
         "QuantCmp6/2[a]"},
        {"(a, b) < ALL (q)",
         [&] { return make_enode_pred_cmp_quant(Row({"a", "b"}), query, kPred_Less, kQuant_All); },
         "QuantCmp1/0[a,b]"},
        {"a > SOME (q)", [&] { return make_enode_pred_cmp_quant(Row({"a"}), query, kPred_Greater, kQuant_Some); },
         "QuantCmp5/1[a]"},
        {"a NOT IN (1, 2)", [] { return make_enode_pred_in(Row({"a"}), Row({"1", "2"}), true); }, "NotIn(a;1,2)"},
        {"(a, b) IN (1, 2)", [] { return make_enode_pred_in(Row({"a", "b"}), Row({"1", "2"}), false); },
         "Row_In()"},
        {"a IN (q)", [&] { return make_enode_pred_in(Row({"a"}), query, false); }, "InSubq(a)"},
        {"(a, b) NOT IN (q)", [&] { return make_enode_pred_in(Row({"a", "b"}), query, true); },
         "NotRowInSubq[a,b]"},
        {"a IS NULL", [] { return make_enode_pred_isnull(Row({"a"}), false); }, "IsNull(a)"},
        {"(a, b) IS NULL", [] { return make_enode_pred_isnull(Row({"a", "b"}), false); }, "Row_Is_Null(a,b)"},
        {"(a, b) IS NOT NULL", [] { return make_enode_pred_isnull(Row({"a", "b"}), true); },
         "Row_Is_Not_Null(a,b)"},
        {"a BETWEEN 1 AND 2", [] { return make_enode_pred_between(Row({"a"}), Row({"1"}), Row({"2"}), false); },
         "Between(a,1,2)"},
        {"lower row of 1 decides",
         [] { return make_enode_pred_between(Row({"a", "b"}), Row({"1"}), Row({"2", "3"}), true); },
         "NotBetween(a,1,2)"},
        {"(a, b) BETWEEN rows",
         [] { return make_enode_pred_between(Row({"a", "b"}), Row({"1", "2"}), Row({"3", "4"}), false); },
         "Row_Between()"},
        {"a MATCH UNIQUE FULL (q)", [&] { return make_enode_pred_match(Row({"a"}), query, true, kMatch_Full); },
         "Match(a,unique,2)"},
        {"(a, b) MATCH (q)", [&] { return make_enode_pred_match(Row({"a", "b"}), query, false, kMatch_Simple); },
         "RowMatch[a,b]"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.expected, Described(c.build())) << c.what;
}

// The row itself is the predicate's single argument, so two elements still give a minimum and
// maximum of 1.
TEST_F(PredicateFactory, RowIsNullCountsOneOperand)
{
    const smart_ptr<I_ENode> node(make_enode_pred_isnull(Row({"a", "b"}), true));
    auto* isNull = dynamic_cast<ENode_Pred_Row_IsNull*>(node.get());
    // ASSERT ends the test here on a failed cast, before the pointer is used below.
    ASSERT_NE(nullptr, isNull);
    EXPECT_TRUE(isNull->get_NotFlag());
    EXPECT_EQ(1, isNull->get_MinArgs());
    EXPECT_EQ(1, isNull->get_MaxArgs());
}

// The factories pass rows of unequal length on; the row predicate refuses them when
// prepared, before pairing any element by position.
TEST_F(PredicateFactory, RowsOfUnequalLengthAreRefusedWhenPrepared)
{
    struct Case
    {
        const char* what;
        std::function<I_ENode*()> build;
        // In these cases the code tells which side is longer: 0x21501 when the left row has more
        // elements than the row it is compared with, 0x21502 when it has fewer. (1, 2) against the
        // upper bound (3) gives the first, (1) against (1, 2) the second.
        uint32_t code;
    };
    const std::vector<Case> cases = {
        {"(1, 2) = (1, 2, 3)", [] { return make_enode_pred_cmp(Row({"1", "2"}), Row({"1", "2", "3"}), kPred_Equal); },
         0x21502},
        {"(1, 2, 3) < (1, 2)", [] { return make_enode_pred_cmp(Row({"1", "2", "3"}), Row({"1", "2"}), kPred_Less); },
         0x21501},
        {"(1, 2) BETWEEN (1, 2) AND (3)",
         [] { return make_enode_pred_between(Row({"1", "2"}), Row({"1", "2"}), Row({"3"}), false); }, 0x21501},
        {"(1) BETWEEN (1, 2) AND (3, 4)",
         [] { return make_enode_pred_between(Row({"1"}), Row({"1", "2"}), Row({"3", "4"}), false); }, 0x21502},
    };
    zsql::SqlEnvironment environment;
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        // Built outside the try block, so that an exception from the factory fails the test
        // instead of passing for the expected refusal.
        const smart_ptr<I_ENode> node(c.build());
        try
        {
            node->Preprocess(&environment);
            // Reached only if Preprocess returns. The failure is recorded and the loop goes on to
            // the next case.
            ADD_FAILURE() << "prepared";
        }
        catch (const xCardinalitySQLError& error)
        {
            EXPECT_EQ(c.code, error.get_ErrorCode());
        }
    }
    // Rows of one length are paired element by element: (1, 2) = (3, 4) is a
    // constant false.
    const smart_ptr<I_ENode> node(make_enode_pred_cmp(Row({"1", "2"}), Row({"3", "4"}), kPred_Equal));
    EXPECT_FALSE(node->Preprocess(&environment));
    EXPECT_TRUE(node->is_const());
    EXPECT_EQ(0, node->long_val(0));
    // The 0 alone does not tell a definite false from an unknown result; the null flag does.
    EXPECT_FALSE(node->is_null());
}

// The class, DISTINCT flag, kind and population flag of an aggregate, or "null".
std::string DescribeAggregate(I_ENode* built)
{
    const smart_ptr<I_ENode> held(built);
    auto* agr = dynamic_cast<ENode_Func_Agr*>(held.get());
    // A null pointer also fails the cast, so the two outcomes are kept apart: "null" when the
    // factory built nothing, "?" when it built a node that is no aggregate.
    if (!agr)
        return held ? "?" : "null";
    // The first cast that succeeds gives the name, so a class derived from another one in this
    // chain has to be tested before it.
    std::string name = dynamic_cast<ENode_Func_CountStar*>(agr)  ? "CountStar"
                       : dynamic_cast<ENode_Func_Count*>(agr)    ? "Count"
                       : dynamic_cast<ENode_Func_Avg*>(agr)      ? "Avg"
                       : dynamic_cast<ENode_Func_Max*>(agr)      ? "Max"
                       : dynamic_cast<ENode_Func_Min*>(agr)      ? "Min"
                       : dynamic_cast<ENode_Func_Sum*>(agr)      ? "Sum"
                       : dynamic_cast<ENode_Func_Bit_And*>(agr)  ? "BitAnd"
                       : dynamic_cast<ENode_Func_Bit_Or*>(agr)   ? "BitOr"
                       : dynamic_cast<ENode_Func_Bit_Xor*>(agr)  ? "BitXor"
                       : dynamic_cast<ENode_Func_Corr*>(agr)     ? "Corr"
                       : dynamic_cast<ENode_Func_Covar*>(agr)    ? "Covar"
                       : "?";
    // Tested apart from the chain because the name depends on the population flag as well as on
    // the class; it replaces whatever the chain gave.
    if (auto* stddev = dynamic_cast<ENode_Func_StdDev*>(agr))
        name = stddev->get_Population() ? "StdDevPop" : "StdDevSamp";
    return name + (agr->get_Distinct() ? "/distinct" : "/all") + "/" + std::to_string(agr->get_Kind());
}

TEST_F(PredicateFactory, OneOperandAggregates)
{
    struct Case
    {
        int kind;
        // True stands for ALL and false for DISTINCT, except that kind 0 reports "all" even with
        // false. The two-operand overload reads its flag the other way round.
        bool all;
        const char* expected;
    };
    // Kinds 7 and 8 give no node here, as they need the overload with two operands.
    const Case cases[] = {
        {0, false, "CountStar/all/0"}, {1, true, "Count/all/1"},    {1, false, "Count/distinct/1"},
        {2, true, "Avg/all/2"},        {3, false, "Max/distinct/3"}, {4, true, "Min/all/4"},
        {5, false, "Sum/distinct/5"},  {7, true, "null"},            {8, true, "null"},
        {12, true, "null"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.expected, DescribeAggregate(make_enodeAgr(static_cast<ENode_Agr>(c.kind), Operand("x"), c.all)))
            << "kind " << c.kind << " all " << c.all;
    // COUNT(*) takes no expression at all.
    EXPECT_EQ("CountStar/all/0", DescribeAggregate(make_enodeAgr(kAgr_CountStar, nullptr, false)));
    // For these kinds only the text before the first slash is compared, so the DISTINCT flag and
    // the kind that the node reports are left open.
    const std::pair<int, const char*> classOnly[] = {
        {6, "StdDevSamp"}, {9, "BitAnd"}, {10, "BitOr"}, {11, "BitXor"}};
    for (const auto& c : classOnly)
    {
        const std::string built = DescribeAggregate(make_enodeAgr(static_cast<ENode_Agr>(c.first), Operand("x"), true));
        EXPECT_EQ(c.second, built.substr(0, built.find('/'))) << "kind " << c.first;
    }
}

TEST_F(PredicateFactory, PopulationStdDevWhateverTheKind)
{
    // The kind passed in must not matter: 0 and 12, which give CountStar and no node in the
    // one-operand factory, still give the population form here.
    for (int kind : {0, 6, 7, 12})
    {
        const std::string built =
            DescribeAggregate(make_enodeAgrStdDev_Pop(static_cast<ENode_Agr>(kind), Operand("x"), false));
        // Cutting at the last slash drops the reported kind and keeps the class and the DISTINCT
        // flag.
        EXPECT_EQ("StdDevPop/distinct", built.substr(0, built.rfind('/'))) << "kind " << kind;
    }
    const std::string all = DescribeAggregate(make_enodeAgrStdDev_Pop(kAgr_Count, Operand("x"), true));
    EXPECT_EQ("StdDevPop/all", all.substr(0, all.rfind('/')));
}

TEST_F(PredicateFactory, TwoOperandAggregates)
{
    struct Case
    {
        int kind;
        // True means DISTINCT here: kind 2 with true is "Avg/distinct", while the one-operand
        // overload makes "Avg/all/2" of the same values. A call moved from one overload to the
        // other has to invert its flag.
        bool flag;
        const char* expected; // class and DISTINCT flag; "null" for none
    };
    const Case cases[] = {
        {7, false, "Corr"},          {8, false, "Covar"},        {2, true, "Avg/distinct"},
        {3, false, "Max/all"},       {4, true, "Min/distinct"},  {5, false, "Sum/all"},
        {0, false, "null"},          {1, false, "null"},         {6, false, "null"},
        {9, false, "null"},
    };
    for (const Case& c : cases)
    {
        std::string built =
            DescribeAggregate(make_enodeAgr(static_cast<ENode_Agr>(c.kind), Operand("x"), Operand("y"), c.flag));
        // Kinds 7 and 8 are compared by class alone. The others lose only the reported kind, so
        // their DISTINCT flag is still checked.
        if (c.kind == 7 || c.kind == 8)
            built = built.substr(0, built.find('/'));
        else if (built != "null")
            built = built.substr(0, built.rfind('/'));
        EXPECT_EQ(c.expected, built) << "kind " << c.kind;
    }
}

} // namespace
} // namespace zsql
} // namespace qmx
