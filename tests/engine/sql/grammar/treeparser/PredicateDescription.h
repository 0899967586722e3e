// A predicate tree written out compactly, so that tables of cases can compare the
// shape the tree walk built:
//   Or(p,q,...) And(p,q,...) Not(p) Test(p,t)   connectives and IS tests
//   T0 T1 T2                                   truth values FALSE, TRUE, UNKNOWN
//   Cmp6(a,1)                                  a comparison and its code
//   Expr(v)                                    a value used as a condition
//   Between(v,lo,hi) In(v;x,y) IsNull(v) Like(v,p[,e]) Regex(v,p), each with a
//   "Not" prefix for its NOT flag; the SQL-only predicates by their own forms.
// Operands: a column by its name, an integer by its value, a text in quotes, a
// scalar subquery as Q.
#pragma once

#include <string>

#include "engine/expr/ENode_Field_Desc.h"
#include "engine/expr/ENode_Int.h"
#include "engine/expr/ENode_Pred_Expr.h"
#include "engine/expr/ENode_Pred_Not.h"
#include "engine/expr/ENode_Str.h"
#include "engine/search/predicates/ENode_Pred_AndOr.h"
#include "engine/search/predicates/ENode_Pred_Between.h"
#include "engine/search/predicates/ENode_Pred_CmpOp.h"
#include "engine/search/predicates/ENode_Pred_CmpOp_Desc.h"
#include "engine/search/predicates/ENode_Pred_In.h"
#include "engine/search/predicates/ENode_Pred_IsNull.h"
#include "engine/search/predicates/ENode_Pred_Like.h"
#include "engine/search/predicates/ENode_Pred_RegEx.h"
#include "engine/search/predicates/ENode_Pred_Test.h"
#include "engine/search/predicates/ENode_Truth_Value.h"
#include "engine/sql/query/ENode_Pred_Primary_Sql.h"
#include "engine/sql/query/ENode_QExpr.h"
#include "tests/engine/expr/ExprTestKit.h"

namespace qmx
{
namespace test
{

// Declared ahead because operands and predicates describe each other: an operand may itself be a
// predicate, and a predicate lists its operands.
std::string DescribePredicate(I_ENode* node);

// A null node gives "none" and an unknown class gives "?", so a wrong tree shows up as a text
// difference instead of a crash.
inline std::string DescribeOperand(I_ENode* node)
{
    if (!node)
        return "none";
    // Only the column name is written. Two columns that differ just in their table look the same
    // here.
    if (const auto* column = dynamic_cast<const ENode_Field_Desc*>(node))
        return column->get_FieldName();
    if (dynamic_cast<const ENode_Int*>(node))
        return std::to_string(node->llong_val(0));
    if (const auto* text = dynamic_cast<const ENode_Str*>(node))
        return "'" + Narrow(text->get_Text()) + "'";
    // The content of the subquery is left out, so a test that cares about it has to look at the
    // node itself.
    if (dynamic_cast<const zsql::ENode_QExpr*>(node))
        return "Q";
    if (dynamic_cast<const ENode_Pred*>(node))
        return DescribePredicate(node);
    return "?";
}

// Children count from 1. A comma goes before each one except the child at the starting index, and
// a start beyond the last child gives an empty string.
inline std::string DescribeList(const ENode_Func& node, uint32_t first = 1)
{
    std::string list;
    for (uint32_t i = first; i <= node.get_ChildCount(); ++i)
        list += (i > first ? "," : "") + DescribeOperand(node.get_Child(i).get());
    return list;
}

// Brackets set a row apart from an argument list: a row of column a and the number 1 is "[a,1]".
// The row pointer must not be null.
inline std::string DescribeRow(const zsql::RowPtr& row)
{
    std::string list = "[";
    for (uint32_t i = 1; i <= row->get_Count(); ++i)
        list += (i > 1 ? "," : "") + DescribeOperand(row->get_ItemAt(i).get());
    return list + "]";
}

// The flag joins the name, as in "NotBetween(a,1,5)". A separate NOT node around the predicate
// reads "Not(Between(a,1,5))" instead, so the two shapes stay distinct.
inline std::string Negated(bool isNot, const std::string& name)
{
    return (isNot ? "Not" : "") + name;
}

// The first cast that succeeds decides the text, so a class derived from another one tested here
// has to come before its base. A new predicate class needs its own branch when its operands are
// not all children.
inline std::string DescribePredicate(I_ENode* node)
{
    using namespace zsql;
    if (!node)
        return "none";
    if (auto* p = dynamic_cast<ENode_Pred_Or*>(node))
        return "Or(" + DescribeList(*p) + ")";
    if (auto* p = dynamic_cast<ENode_Pred_And*>(node))
        return "And(" + DescribeList(*p) + ")";
    if (auto* p = dynamic_cast<ENode_Pred_Not*>(node))
        return "Not(" + DescribeList(*p) + ")";
    if (auto* p = dynamic_cast<ENode_Pred_Test*>(node))
        return "Test(" + DescribeOperand(p->get_Tested().get()) + "," + DescribeOperand(p->get_Truth().get()) + ")";
    if (auto* p = dynamic_cast<ENode_Truth_Value*>(node))
        return "T" + std::to_string(p->get_Value());
    if (auto* p = dynamic_cast<ENode_Pred_Expr*>(node))
        return "Expr(" + DescribeList(*p) + ")";
    if (auto* p = dynamic_cast<ENode_Pred_Between*>(node))
        return Negated(p->get_NotFlag(), "Between") + "(" + DescribeList(*p) + ")";
    // The tested value is read by its own getter and the children are the list, hence the
    // semicolon: "In(a;1,2)".
    if (auto* p = dynamic_cast<ENode_Pred_In*>(node))
        return Negated(p->get_NotFlag(), "In") + "(" + DescribeOperand(p->get_Tested().get()) + ";" + DescribeList(*p) +
               ")";
    if (auto* p = dynamic_cast<ENode_Pred_IsNull*>(node))
        return Negated(p->get_NotFlag(), "IsNull") + "(" + DescribeOperand(p->get_Child(1).get()) + ")";
    if (auto* p = dynamic_cast<ENode_Pred_Like*>(node))
        return Negated(p->get_NotFlag(), "Like") + "(" + DescribeList(*p) + ")";
    if (auto* p = dynamic_cast<ENode_Pred_RegEx*>(node))
        return Negated(p->get_NotFlag(), "Regex") + "(" + DescribeList(*p) + ")";
    // The code is printed as a plain number, so expected texts depend on the numeric values of the
    // comparison codes.
    if (auto* p = dynamic_cast<ENode_Pred_CmpOp*>(node))
        return "Cmp" + std::to_string(p->get_PredType()) + "(" + DescribeList(*p) + ")";
    if (auto* p = dynamic_cast<ENode_Pred_Row_Cmp*>(node))
        return "RowCmp" + std::to_string(p->get_Code()) + DescribeRow(p->get_Left()) + DescribeRow(p->get_Right());
    // The comparison code comes first and the quantifier follows the slash. Only the row is shown,
    // not the subquery it is compared with.
    if (auto* p = dynamic_cast<ENode_Pred_Row_QuantCmp*>(node))
        return "QuantCmp" + std::to_string(p->get_Code()) + "/" + std::to_string(p->get_Quantifier()) +
               DescribeRow(p->get_Row());
    // The subquery is not written, and the same goes for the row form below.
    if (auto* p = dynamic_cast<ENode_Pred_In_Subq*>(node))
        return Negated(p->get_NotFlag(), "InSubq") + "(" + DescribeOperand(p->get_Tested().get()) + ")";
    if (auto* p = dynamic_cast<ENode_Pred_Row_In_Subq*>(node))
        return Negated(p->get_NotFlag(), "RowInSubq") + DescribeRow(p->get_Row());
    if (auto* p = dynamic_cast<ENode_Pred_Match*>(node))
        return "Match(" + DescribeOperand(p->get_Tested().get()) + "," + (p->get_IsUnique() ? "unique" : "plain") +
               "," + std::to_string(p->get_Kind()) + ")";
    // Unlike the single-value form, this leaves out the uniqueness and the kind, so a test of
    // those must read them from the node.
    if (auto* p = dynamic_cast<ENode_Pred_Row_Match*>(node))
        return "RowMatch" + DescribeRow(p->get_Row());
    if (auto* p = dynamic_cast<ENode_Pred_Overlaps*>(node))
        return "Overlaps" + DescribeRow(p->get_Left()) + DescribeRow(p->get_Right());
    // Predicates with no form of their own above are shown by their node name and children.
    if (auto* p = dynamic_cast<ENode_Pred_Primary_Sql*>(node))
        return std::string(p->get_NodeName()) + "(" + DescribeList(*p) + ")";
    return "?";
}

} // namespace test
} // namespace qmx
