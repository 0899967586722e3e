// The row-aware predicate factories of the tree parser. Each takes its operands as
// whole rows and decides by the number of elements of one row (named below)
// whether the one-value predicate over the first elements or the row predicate
// over the whole rows is built. None checks anything else or looks anything up,
// and each returns a new node (reference count 0).
#pragma once

#include "base/object/Array.h"
#include "base/object/smart_ptr.h"
#include "engine/expr/ENode_Pred.h"
#include "engine/expr/I_ENode.h"
#include "engine/sql/query/PredicateCodes.h"

namespace qmx
{
namespace zsql
{

class Node_QueryExpr;

using PredicateRow = smart_ptr<ArrayOfSmartPtrs<smart_ptr<I_ENode>>>;

// By the right row: one element, qmx::make_enode_pred_cmp over the first elements;
// otherwise ENode_Pred_Row_Cmp.
ENode_Pred* make_enode_pred_cmp(const PredicateRow& left, const PredicateRow& right, EPredType code);
// Always ENode_Pred_Row_QuantCmp.
ENode_Pred* make_enode_pred_cmp_quant(const PredicateRow& row, const smart_ptr<Node_QueryExpr>& query, EPredType code,
                                      EQuantifier quantifier);
// By the tested row: one element, qmx::make_enode_pred_in; otherwise ENode_Pred_Row_In.
ENode_Pred* make_enode_pred_in(const PredicateRow& row, const PredicateRow& values, bool isNot);
// By the tested row: one element, ENode_Pred_In_Subq; otherwise ENode_Pred_Row_In_Subq.
ENode_Pred* make_enode_pred_in(const PredicateRow& row, const smart_ptr<Node_QueryExpr>& query, bool isNot);
// By the row: one element, qmx::make_enode_pred_isnull; otherwise ENode_Pred_Row_IsNull.
ENode_Pred* make_enode_pred_isnull(const PredicateRow& row, bool isNot);
// By the lower-bound row: one element, qmx::make_enode_pred_between over the
// first elements of the three rows; otherwise ENode_Pred_Row_Between.
ENode_Pred* make_enode_pred_between(const PredicateRow& row, const PredicateRow& low, const PredicateRow& high,
                                    bool isNot);
// By the row: one element, ENode_Pred_Match; otherwise ENode_Pred_Row_Match.
ENode_Pred* make_enode_pred_match(const PredicateRow& row, const smart_ptr<Node_QueryExpr>& query, bool isUnique,
                                  EMatch kind);

} // namespace zsql
} // namespace qmx
