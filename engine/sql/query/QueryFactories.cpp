/*
 * Builds the nodes of a query tree from parsed pieces: select list elements, set operations, FROM
 * items, joins, ordering and WITH. Most factories only pass their arguments to one constructor and
 * return the node in a smart_ptr. The two factories for join conditions do more: they take the
 * last two entries of the operand array as the sides of the join. They must therefore run once the
 * right operand has been appended and before the next one is.
 */
#include "engine/sql/query/QueryFactories.h"

#include "engine/diagnostics/EngineErrors.h"
#include "engine/expr/ENode_Const.h"
#include "engine/expr/ENode_Field_Desc.h"
#include "engine/expr/Name_List.h"
#include "engine/expr/NodeFactory.h"
#include "engine/search/predicates/ENode_Pred_CmpOp.h"
#include "engine/sql/query/Node_QueryLink.h"
#include "engine/sql/query/Node_QuerySelect.h"
#include "engine/sql/query/Node_QueryTRef.h"
#include "engine/sql/query/Node_QueryTable.h"
#include "engine/sql/query/Node_QueryValues.h"
#include "engine/sql/query/Node_QueryWith.h"
#include "engine/sql/query/Node_RelationalAlgebra.h"
#include "engine/sql/query/Node_SelectList.h"
#include "engine/sql/query/Node_TableExpr.h"
#include "engine/sql/query/Node_Table_Join.h"
#include "engine/sql/query/Node_Table_JoinOnUsingLink.h"
#include "engine/sql/query/Node_Table_NonJoin.h"
#include "engine/sql/query/SelectList_Elem.h"

namespace qmx
{
namespace zsql
{

namespace
{

constexpr uint32_t kErrFeatureNotSupported = 0xA000;

// The last two operands of a join: its left and right operand.
void JoinOperands(const JoinOperandArray& operands, smart_ptr<Node_Table_NonJoin>& left,
                  smart_ptr<Node_Table_NonJoin>& right)
{
    // Places count from 1. While the condition for c in `a JOIN b JOIN c` is built, the array
    // holds three operands, so left is place 2 (b) and right is place 3 (c). With one operand only
    // right is set, and with none both are null; the tests also keep count - 1 from reaching place
    // 0 or wrapping round.
    const uint32_t count = operands.get_Count();
    left = count >= 2 ? operands.get_ItemAt(count - 1) : nullptr;
    right = count >= 1 ? operands.get_ItemAt(count) : nullptr;
}

// The name that qualifies an operand's columns: its alias, else its table name;
// empty for an operand over a query without alias.
std::string Qualifier(const smart_ptr<Node_Table_NonJoin>& operand)
{
    // JoinOperands leaves a side null when the array is too short, and such a side has no
    // qualifier.
    if (!operand)
        return std::string();
    // The alias hides the table name: `orders AS o` gives o, and `orders` alone gives orders.
    return operand->mCorrelationName.empty() ? operand->mTableName : operand->mCorrelationName;
}

} // namespace

smart_ptr<SelectList_Elem> make_selectlist_elem_star()
{
    return smart_ptr<SelectList_Elem>(new SelectList_Elem_Star());
}

smart_ptr<SelectList_Elem> make_selectlist_elem_doublestar()
{
    return smart_ptr<SelectList_Elem>(new SelectList_Elem_DoubleStar());
}

smart_ptr<SelectList_Elem> make_selectlist_elem_tablestar(const std::string& tableName)
{
    return smart_ptr<SelectList_Elem>(new SelectList_Elem_TableStar(tableName));
}

smart_ptr<SelectList_Elem> make_selectlist_elem_tabledoublestar(const std::string& tableName)
{
    return smart_ptr<SelectList_Elem>(new SelectList_Elem_TableDoubleStar(tableName));
}

smart_ptr<SelectList_Elem> make_selectlist_elem_expr(const smart_ptr<I_ENode>& expression, const std::string& alias)
{
    return smart_ptr<SelectList_Elem>(new SelectList_Elem_Expr(expression, alias));
}

smart_ptr<SelectList_Elem> make_selectlist_elem_null(const std::string& alias)
{
    // A NULL item is an ordinary expression element over a null constant, so its alias takes the
    // same path as that of any other expression.
    return make_selectlist_elem_expr(smart_ptr<I_ENode>(new ENode_Null()), alias);
}

smart_ptr<Node_SelectList> make_selectlist(const smart_ptr<SelectElementArray>& elements)
{
    return smart_ptr<Node_SelectList>(new Node_SelectList(elements));
}

smart_ptr<Node_QueryExpr> make_query_union(const smart_ptr<Node_QueryExpr>& left,
                                           const smart_ptr<Node_QueryExpr>& right, bool all)
{
    return smart_ptr<Node_QueryExpr>(new Node_QueryUnion(left, right, all));
}

// The order of the operands matters: EXCEPT keeps rows of the left query that the right one lacks,
// so swapping them changes the result.
smart_ptr<Node_QueryExpr> make_query_except(const smart_ptr<Node_QueryExpr>& left,
                                            const smart_ptr<Node_QueryExpr>& right, bool all)
{
    return smart_ptr<Node_QueryExpr>(new Node_QueryExcept(left, right, all));
}

smart_ptr<Node_QueryExpr> make_query_intersect(const smart_ptr<Node_QueryExpr>& left,
                                               const smart_ptr<Node_QueryExpr>& right, bool all)
{
    return smart_ptr<Node_QueryExpr>(new Node_QueryIntersect(left, right, all));
}

smart_ptr<Node_QuerySelect> make_query_select(const smart_ptr<Node_SelectList>& selectList,
                                              const smart_ptr<Node_TableExpr>& tableExpression, bool all,
                                              const smart_ptr<I_XNode>& xml, const smart_ptr<Name_List>& into)
{
    // The constructor takes the ALL flag first, while this factory takes it third.
    return smart_ptr<Node_QuerySelect>(new Node_QuerySelect(all, selectList, tableExpression, xml, into));
}

smart_ptr<Node_QueryExpr> make_query_values(const smart_ptr<QueryRowArray>& rows)
{
    return smart_ptr<Node_QueryExpr>(new Node_QueryValues(rows));
}

smart_ptr<Node_QueryExpr> make_query_table(const std::string& tableName)
{
    return smart_ptr<Node_QueryExpr>(new Node_QueryTable(toString(tableName)));
}

smart_ptr<Node_QueryExpr> make_query_treference(const smart_ptr<Node_TableRef>& reference)
{
    // Lets a table reference, such as a join, stand where a query is expected.
    return smart_ptr<Node_QueryExpr>(new Node_QueryTRef(reference));
}

smart_ptr<Node_QueryExpr> make_query_link(const std::string& linkName)
{
    // Held by its own type first, because the link name is set on the node after construction.
    const smart_ptr<Node_QueryLink> query(new Node_QueryLink());
    query->mLinkName = toString(linkName);
    // The second smart_ptr is made from the raw pointer and shares the count kept in the node, so
    // the node outlives the local pointer.
    return smart_ptr<Node_QueryExpr>(query.get());
}

smart_ptr<Node_TableExpr> make_table_expr(const smart_ptr<TableRefArray>& from, const smart_ptr<ENode_Pred>& where,
                                          const smart_ptr<ENodeArray>& groupBy, const smart_ptr<ENode_Pred>& having)
{
    return smart_ptr<Node_TableExpr>(new Node_TableExpr(from, where, groupBy, having));
}

smart_ptr<Node_Table_NonJoin> make_table_nonjoin(const std::string& tableName, const std::string& alias)
{
    // The names stay as the bytes written: when the node is prepared, it compares the table name
    // with the name of the enclosing WITH byte for byte.
    return smart_ptr<Node_Table_NonJoin>(new Node_Table_NonJoin(tableName, alias));
}

smart_ptr<Node_Table_NonJoin> make_table_nonjoin(const smart_ptr<Node_QueryExpr>& query, const std::string& alias)
{
    // This constructor leaves the table name empty, and by that the node knows at preparation that
    // it has a query to prepare and no name to bind.
    return smart_ptr<Node_Table_NonJoin>(new Node_Table_NonJoin(query, alias));
}

smart_ptr<Node_JoinSpec> make_table_join_spec(bool natural, EJoinType type, const smart_ptr<ENode_Pred>& condition)
{
    // Null stands for a natural join; the type and condition passed in are not used then, so
    // whoever reads the clause must expect null.
    if (natural)
        return nullptr;
    return smart_ptr<Node_JoinSpec>(new Node_JoinSpec(type, condition, true));
}

smart_ptr<Node_TableRef> make_table_join(const smart_ptr<JoinOperandArray>& operands,
                                         const smart_ptr<JoinSpecArray>& clauses)
{
    return smart_ptr<Node_TableRef>(new Node_Table_Join(operands, clauses));
}

smart_ptr<ENode_Pred> make_table_on_using_link(const smart_ptr<JoinOperandArray>& operands,
                                               const std::string& linkName)
{
    smart_ptr<Node_Table_NonJoin> left, right;
    JoinOperands(*operands, left, right);
    // Only the direct pointer is cleared: the operand stays in the array, which the node also
    // receives, so the tables of a parenthesised join can still be reached there. A view's name
    // passes as a table here, since a named operand gets its query only when it is prepared.
    if (left && left->get_Query())
        left = nullptr;
    if (right && right->get_Query())
        right = nullptr;
    return smart_ptr<ENode_Pred>(new Node_Table_JoinOnUsingLink(operands, left, right, toString(linkName)));
}

// Writes USING out as an equality between the two sides: `orders AS o JOIN items USING (id)`
// becomes o.id = items.id.
smart_ptr<ENode_Pred> make_table_join_pred_for_spec(const smart_ptr<JoinOperandArray>& operands,
                                                    const smart_ptr<FieldArray>& columns)
{
    // A join runs along one link, so it compares one pair of columns: a second
    // equality would be left out of the join.
    if (columns->get_Count() > 1)
        throw xFeatureError(kErrFeatureNotSupported, "USING with several columns");
    // The count is tested before place 1 is read, so an empty list ends as null just as an entry
    // that is no field does.
    const auto* named = columns->get_Count() == 1
                            ? dynamic_cast<const ENode_Field_Desc*>(columns->get_ItemAt(1).get())
                            : nullptr;
    // Null means that no condition was built; the caller has to allow for it.
    if (!named)
        return nullptr;
    smart_ptr<Node_Table_NonJoin> left, right;
    JoinOperands(*operands, left, right);
    // Only the field name is taken from the USING column, because each side supplies its own
    // qualifier.
    const std::string& column = named->get_FieldName();
    const smart_ptr<I_ENode> leftColumn(make_field(Qualifier(left), column).get());
    const smart_ptr<I_ENode> rightColumn(make_field(Qualifier(right), column).get());
    return smart_ptr<ENode_Pred>(ENode_Pred_CmpOp::New_Pred_CmpOp(leftColumn, rightColumn, kPred_Equal));
}

smart_ptr<Node_TableRef> make_table_pivot(const smart_ptr<Node_Table_NonJoin>& source,
                                          const smart_ptr<I_ENode>& aggregate, const std::string& pivotColumn,
                                          const smart_ptr<ColumnName_List>& values, const std::string& alias)
{
    // Unlike the name and alias of a plain FROM item, these two are converted at once, since the
    // pivot node stores them as String.
    return smart_ptr<Node_TableRef>(new Node_Table_Pivot(source, aggregate,
                                                         toString(pivotColumn), values, toString(alias)));
}

smart_ptr<Node_Select> make_select(const smart_ptr<Node_QueryExpr>& query,
                                   const smart_ptr<Node_Select::OrderByArray>& order, uint32_t rowCount,
                                   uint32_t offset)
{
    return smart_ptr<Node_Select>(new Node_Select(query, order, rowCount, offset));
}

smart_ptr<Node_Select_OrderBy_Elem> make_order_elem(const smart_ptr<ENode_Field_Desc>& field, EOrder direction,
                                                    EOrderNulls nulls)
{
    return smart_ptr<Node_Select_OrderBy_Elem>(new Node_Select_OrderBy_Elem(field, direction, nulls));
}

smart_ptr<Node_QueryWith> make_query_with(const std::string& name, const smart_ptr<ColumnName_List>& columns,
                                          const smart_ptr<Node_QueryExpr>& query,
                                          const smart_ptr<SqlNode>& statement)
{
    // The name is passed unconverted because FROM items are matched against it by their bytes. The
    // constructor takes the column list before the name, the reverse of this factory.
    return smart_ptr<Node_QueryWith>(new Node_QueryWith(columns, name, query, statement));
}

} // namespace zsql
} // namespace qmx
