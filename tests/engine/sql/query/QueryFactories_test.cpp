/*
 * Calls the query node factories directly, without SQL text, and inspects the nodes they return.
 * Each test builds small operands, passes them to a factory, then downcasts the result to the
 * concrete node class to read its fields. The casts are asserted non-null before use, so a factory
 * that returns another node class fails the test instead of crashing it.
 */
#include <string>

#include <gtest/gtest.h>

#include "engine/diagnostics/EngineErrors.h"
#include "engine/expr/ENode_Field_Desc.h"
#include "engine/expr/NodeFactory.h"
#include "engine/sql/query/Node_QueryLink.h"
#include "engine/sql/query/Node_QuerySelect.h"
#include "engine/sql/query/Node_QueryTRef.h"
#include "engine/sql/query/Node_QueryTable.h"
#include "engine/sql/query/Node_Table_Join.h"
#include "engine/sql/query/Node_Table_NonJoin.h"
#include "engine/sql/query/QueryFactories.h"
#include "tests/engine/sql/grammar/treeparser/PredicateDescription.h"

namespace qmx
{
namespace zsql
{
namespace
{

using QueryFactories = test::ExprTest;

// Order matters: the left table is added first, and the USING test expects it as child 1 of the
// comparison.
smart_ptr<JoinOperandArray> Operands(const smart_ptr<Node_Table_NonJoin>& left,
                                     const smart_ptr<Node_Table_NonJoin>& right)
{
    const smart_ptr<JoinOperandArray> operands(new JoinOperandArray(10, true));
    operands->AddItem(left);
    operands->AddItem(right);
    return operands;
}

// A null node or one of another class gives "?", so a wrong operand shows up as a readable
// mismatch in the caller's EXPECT_EQ.
std::string Qualified(I_ENode* node)
{
    auto* field = dynamic_cast<ENode_Field_Desc*>(node);
    return field ? field->get_TableQualifier() + "." + field->get_FieldName() : "?";
}

// The USING column is qualified by each operand's alias or name; a join runs along
// one link, so a list of several columns is refused.
TEST_F(QueryFactories, UsingComparesItsOneColumnOfBothOperands)
{
    const smart_ptr<FieldArray> columns(new FieldArray(10, true));
    columns->AddItem(smart_ptr<ENode_Field>(make_field(std::string("x")).get()));
    // The first table has an empty alias and the second has one, so a single comparison covers
    // both qualifiers: a.x from the name, q.x rather than b.x from the alias.
    const smart_ptr<JoinOperandArray> operands = Operands(make_table_nonjoin("a", ""), make_table_nonjoin("b", "q"));
    const smart_ptr<ENode_Pred> condition = make_table_join_pred_for_spec(operands, columns);
    auto* equal = dynamic_cast<ENode_Pred_CmpOp*>(condition.get());
    ASSERT_NE(nullptr, equal);
    EXPECT_EQ(kPred_Equal, equal->get_PredType());
    EXPECT_EQ("a.x", Qualified(equal->get_Child(1).get()));
    EXPECT_EQ("q.x", Qualified(equal->get_Child(2).get()));

    // The same array grows from one column to two while the operands stay as they were, so the
    // column count alone accounts for the refusal.
    columns->AddItem(smart_ptr<ENode_Field>(make_field(std::string("y")).get()));
    try
    {
        make_table_join_pred_for_spec(operands, columns);
        // Reached only when the call returns normally; an exception of another type passes the
        // handler below and fails the test through gtest.
        ADD_FAILURE() << "not refused";
    }
    catch (const xFeatureError& error)
    {
        EXPECT_EQ(0xA000u, error.get_ErrorCode());
        EXPECT_EQ("USING with several columns", test::Narrow(error.get_Param(1)));
    }
}

TEST_F(QueryFactories, NaturalHasNoSpecificationAndOthersAreMarkedAsWrittenInFrom)
{
    EXPECT_EQ(nullptr, make_table_join_spec(true, kJoin_Inner, nullptr).get());
    const smart_ptr<Node_JoinSpec> clause = make_table_join_spec(false, kJoin_FullOuter, nullptr);
    ASSERT_NE(nullptr, clause.get());
    EXPECT_EQ(kJoin_FullOuter, clause->mType);
    EXPECT_TRUE(clause->mDefinedInFrom);
}

// A parenthesised table reference stands as a derived table over a query that holds
// the reference itself; the named query forms keep their names unresolved.
TEST_F(QueryFactories, TableReferencesAndNamedQueries)
{
    const smart_ptr<JoinSpecArray> clauses(new JoinSpecArray(10, true));
    clauses->AddItem(make_table_join_spec(false, kJoin_Inner, nullptr));
    const smart_ptr<Node_TableRef> join =
        make_table_join(Operands(make_table_nonjoin("a", ""), make_table_nonjoin("b", "")), clauses);
    const smart_ptr<Node_Table_NonJoin> derived = make_table_nonjoin(make_query_treference(join), "p");
    auto* wrapper = dynamic_cast<Node_QueryTRef*>(derived->get_Query().get());
    ASSERT_NE(nullptr, wrapper);
    // Compares addresses: the wrapper must hold the very join node passed in, not an equal copy.
    EXPECT_EQ(join.get(), wrapper->mReference.get());
    EXPECT_EQ("p", derived->mCorrelationName);

    const smart_ptr<Node_QueryExpr> named = make_query_table("no such table");
    auto* table = dynamic_cast<Node_QueryTable*>(named.get());
    ASSERT_NE(nullptr, table);
    EXPECT_EQ("no such table", test::Narrow(table->mTableName));
    // The two UTF-8 bytes C3 A9 must arrive as the one character U+00E9. The hex escape ends at n
    // because n is not a hex digit; a letter from a to f there would be read as part of it.
    const smart_ptr<Node_QueryExpr> linked = make_query_link("l\xc3\xa9nk");
    auto* link = dynamic_cast<Node_QueryLink*>(linked.get());
    ASSERT_NE(nullptr, link);
    EXPECT_EQ(String(u"l\u00e9nk"), link->mLinkName);
}

} // namespace
} // namespace zsql
} // namespace qmx
