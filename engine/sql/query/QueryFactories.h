// The factories through which the query grammar's tree parser builds query,
// select-list and table-reference nodes. They check nothing and look nothing up:
// names are resolved when the nodes are prepared. Names pass as UTF-8 byte strings.
#pragma once

#include <cstdint>
#include <string>

#include "base/object/Array.h"
#include "base/object/smart_ptr.h"
#include "engine/index/sorting/SortOrder.h"
#include "engine/search/joins/EJoinType.h"
#include "engine/sql/query/Node_Select.h"

namespace qmx
{
class ColumnName_List;
class ENode_Field;
class ENode_Field_Desc;
class ENode_Pred;
class I_ENode;
class I_XNode;
class Name_List;

namespace zsql
{
class Node_JoinSpec;
class Node_QueryExpr;
class Node_QuerySelect;
class Node_QueryWith;
class Node_SelectList;
class Node_TableExpr;
class Node_TableRef;
class Node_Table_NonJoin;
class SelectList_Elem;

using SelectElementArray = ArrayOfSmartPtrs<smart_ptr<SelectList_Elem>>;
using QueryRow = ArrayOfSmartPtrs<smart_ptr<I_ENode>>;
using QueryRowArray = ArrayOfSmartPtrs<smart_ptr<QueryRow>>;
using TableRefArray = ArrayOfSmartPtrs<smart_ptr<Node_TableRef>>;
using JoinOperandArray = ArrayOfSmartPtrs<smart_ptr<Node_Table_NonJoin>>;
using JoinSpecArray = ArrayOfSmartPtrs<smart_ptr<Node_JoinSpec>>;
using FieldArray = ArrayOfSmartPtrs<smart_ptr<ENode_Field>>;
using ENodeArray = ArrayOfSmartPtrs<smart_ptr<I_ENode>>;

// Select-list elements and the select list.
smart_ptr<SelectList_Elem> make_selectlist_elem_star();
smart_ptr<SelectList_Elem> make_selectlist_elem_doublestar();
smart_ptr<SelectList_Elem> make_selectlist_elem_tablestar(const std::string& tableName);
smart_ptr<SelectList_Elem> make_selectlist_elem_tabledoublestar(const std::string& tableName);
smart_ptr<SelectList_Elem> make_selectlist_elem_expr(const smart_ptr<I_ENode>& expression, const std::string& alias);
// An expression element over a new NULL constant.
smart_ptr<SelectList_Elem> make_selectlist_elem_null(const std::string& alias);
smart_ptr<Node_SelectList> make_selectlist(const smart_ptr<SelectElementArray>& elements);

// Query expressions. `all` of SELECT is false only for DISTINCT; the table
// expression, the XML node and the INTO names may be null.
smart_ptr<Node_QueryExpr> make_query_union(const smart_ptr<Node_QueryExpr>& left,
                                           const smart_ptr<Node_QueryExpr>& right, bool all);
smart_ptr<Node_QueryExpr> make_query_except(const smart_ptr<Node_QueryExpr>& left,
                                            const smart_ptr<Node_QueryExpr>& right, bool all);
smart_ptr<Node_QueryExpr> make_query_intersect(const smart_ptr<Node_QueryExpr>& left,
                                               const smart_ptr<Node_QueryExpr>& right, bool all);
smart_ptr<Node_QuerySelect> make_query_select(const smart_ptr<Node_SelectList>& selectList,
                                              const smart_ptr<Node_TableExpr>& tableExpression, bool all,
                                              const smart_ptr<I_XNode>& xml, const smart_ptr<Name_List>& into);
smart_ptr<Node_QueryExpr> make_query_values(const smart_ptr<QueryRowArray>& rows);
smart_ptr<Node_QueryExpr> make_query_table(const std::string& tableName);
smart_ptr<Node_QueryExpr> make_query_treference(const smart_ptr<Node_TableRef>& reference);
// A query over the named link; it produces no rows and no cursor.
smart_ptr<Node_QueryExpr> make_query_link(const std::string& linkName);

// Table expressions and table references.
smart_ptr<Node_TableExpr> make_table_expr(const smart_ptr<TableRefArray>& from, const smart_ptr<ENode_Pred>& where,
                                          const smart_ptr<ENodeArray>& groupBy, const smart_ptr<ENode_Pred>& having);
smart_ptr<Node_Table_NonJoin> make_table_nonjoin(const std::string& tableName, const std::string& alias);
smart_ptr<Node_Table_NonJoin> make_table_nonjoin(const smart_ptr<Node_QueryExpr>& query, const std::string& alias);
// Null for NATURAL, which has no ON or USING clause of its own.
smart_ptr<Node_JoinSpec> make_table_join_spec(bool natural, EJoinType type, const smart_ptr<ENode_Pred>& condition);
smart_ptr<Node_TableRef> make_table_join(const smart_ptr<JoinOperandArray>& operands,
                                         const smart_ptr<JoinSpecArray>& clauses);
// The join through a link between the last two operands: the named one, or the only
// one when the name is empty. An operand over a query is passed on as none.
smart_ptr<ENode_Pred> make_table_on_using_link(const smart_ptr<JoinOperandArray>& operands,
                                               const std::string& linkName);
// USING: the equality of the column of the left and of the right operand (the last
// two), each qualified by the operand's alias or, without one, its table name; null
// for an empty list. Throws xFeatureError ERR_FEATURE_NOT_SUPPORTED (0xA000) "USING
// with several columns" for more than one column.
smart_ptr<ENode_Pred> make_table_join_pred_for_spec(const smart_ptr<JoinOperandArray>& operands,
                                                    const smart_ptr<FieldArray>& columns);
smart_ptr<Node_TableRef> make_table_pivot(const smart_ptr<Node_Table_NonJoin>& source,
                                          const smart_ptr<I_ENode>& aggregate, const std::string& pivotColumn,
                                          const smart_ptr<ColumnName_List>& values, const std::string& alias);

// Statements over a query. make_select takes the ORDER BY elements (null without
// ORDER BY), the row count (SqlEnvironment::kNoLimit for all rows) and the offset;
// make_query_with the name of the common table expression, its columns, its
// defining query and the SELECT statement that reads it.
smart_ptr<Node_Select> make_select(const smart_ptr<Node_QueryExpr>& query,
                                   const smart_ptr<Node_Select::OrderByArray>& order, uint32_t rowCount,
                                   uint32_t offset);
smart_ptr<Node_Select_OrderBy_Elem> make_order_elem(const smart_ptr<ENode_Field_Desc>& field, EOrder direction,
                                                    EOrderNulls nulls);
smart_ptr<Node_QueryWith> make_query_with(const std::string& name, const smart_ptr<ColumnName_List>& columns,
                                          const smart_ptr<Node_QueryExpr>& query,
                                          const smart_ptr<SqlNode>& statement);

} // namespace zsql
} // namespace qmx
