/*
 * Chooses, for each SQL predicate, between a node over single values and a node over whole rows.
 * One operand, not always the first, decides by having exactly one element; the first elements are
 * then unpacked and go to a one-value factory or node. In all other cases the rows are handed on
 * whole. The quantified comparison makes no such choice.
 */
#include "engine/sql/query/PredicateFactory.h"

#include "engine/expr/NodeFactory.h"
#include "engine/search/predicates/PredicateNodeFactory.h"
#include "engine/sql/query/ENode_Pred_Primary_Sql.h"

namespace qmx
{
namespace zsql
{

namespace
{

// A null row answers false, just as an empty one does, so both lead to the row predicate.
bool HasOneElement(const PredicateRow& row)
{
    return row && row->get_Count() == 1;
}

// Places in the array count from 1. A null or empty row gives a null node instead of a read past
// its end.
smart_ptr<I_ENode> First(const PredicateRow& row)
{
    return row && row->get_Count() > 0 ? row->get_ItemAt(1) : smart_ptr<I_ENode>();
}

} // namespace

ENode_Pred* make_enode_pred_cmp(const PredicateRow& left, const PredicateRow& right, EPredType code)
{
    // `a = 5` has one element on the right and becomes a plain comparison; `(a, b) = (1, 2)` has
    // two and keeps its rows.
    if (HasOneElement(right))
        return qmx::make_enode_pred_cmp(First(left), code, First(right));
    return new ENode_Pred_Row_Cmp(left, right, code);
}

ENode_Pred* make_enode_pred_cmp_quant(const PredicateRow& row, const smart_ptr<Node_QueryExpr>& query, EPredType code,
                                      EQuantifier quantifier)
{
    return new ENode_Pred_Row_QuantCmp(row, query, code, quantifier);
}

ENode_Pred* make_enode_pred_in(const PredicateRow& row, const PredicateRow& values, bool isNot)
{
    // The length of the value list plays no part: `a IN (1, 2, 3)` has a tested row of one
    // element, so the one-value predicate takes all three values.
    if (HasOneElement(row))
        return qmx::make_enode_pred_in(First(row), values, isNot);
    return new ENode_Pred_Row_In(row, values, isNot);
}

ENode_Pred* make_enode_pred_in(const PredicateRow& row, const smart_ptr<Node_QueryExpr>& query, bool isNot)
{
    if (HasOneElement(row))
        return new ENode_Pred_In_Subq(First(row), query, isNot);
    return new ENode_Pred_Row_In_Subq(row, query, isNot);
}

ENode_Pred* make_enode_pred_isnull(const PredicateRow& row, bool isNot)
{
    if (HasOneElement(row))
        return qmx::make_enode_pred_isnull(First(row), isNot);
    return new ENode_Pred_Row_IsNull(row, isNot);
}

ENode_Pred* make_enode_pred_between(const PredicateRow& row, const PredicateRow& low, const PredicateRow& high,
                                    bool isNot)
{
    // Only the lower bound is counted. An empty upper bound would reach the one-value factory as a
    // null node.
    if (HasOneElement(low))
        return qmx::make_enode_pred_between(First(row), First(low), First(high), isNot);
    return new ENode_Pred_Row_Between(row, low, high, isNot);
}

ENode_Pred* make_enode_pred_match(const PredicateRow& row, const smart_ptr<Node_QueryExpr>& query, bool isUnique,
                                  EMatch kind)
{
    if (HasOneElement(row))
        return new ENode_Pred_Match(First(row), query, isUnique, kind);
    return new ENode_Pred_Row_Match(row, query, isUnique, kind);
}

} // namespace zsql
} // namespace qmx
