// The free helpers of the table expression's joins: comma-separated FROM lists
// joined through the comparisons of WHERE or the links between their tables, and the
// conditions run on single tables before the join.
#pragma once

#include <cstdint>

#include "base/object/Array.h"
#include "base/object/smart_ptr.h"
#include "engine/sql/query/Node_TableExpr.h"

namespace qmx
{

class ENode_Pred;

namespace zsql
{

class LinkAlias;
class Node_Table_NonJoin;

using LinkAliasArray = ArrayOfSmartPtrs<smart_ptr<LinkAlias>>;

// A new join clause for a join comparison ("=" inner, "*=" left outer, "=*" right
// outer, "*=*" full outer) of two field leaves of different tables; null otherwise.
smart_ptr<Node_JoinSpec> GetJoinCondition(const smart_ptr<ENode_Pred>& predicate);
// The FROM items as table references. Throws xZSQLException ERR_SQL_SEMANTIC_ERROR
// (0x55000) for one that is not.
smart_ptr<Node_TableExpr::NonJoinArray> ToTableList(const Node_TableExpr::TableRefArray& from);
// The links between the tables, each found from the earlier of its two tables: the
// tables' own links and the temporary links of the clauses. Throws xLinkError
// ERR_LINK_TABLES_NOT_LINKED (0x81514) with TablesNotLinkedText of the tables' names
// when a table has no link to another, ERR_LINK_LINKS_AMBIGUITY (0x81515) when the
// links are not one fewer than the tables.
smart_ptr<LinkAliasArray> GetLinks(const Node_TableExpr::NonJoinArray& tables,
                                   const Node_TableExpr::JoinClauseArray& clauses);
// OR, IN and EXISTS.
bool Is_Or_Type_Predicate(const smart_ptr<ENode_Pred>& predicate);
// The entry at that join column index has no ON condition of its own.
bool Can_WherePart_BeOptimized_To_Execute_BeforeJoin(const SqlEnvironment& environment, uint32_t index);
// The condition is false or unknown for a record of that table whose fields are all
// NULL: a comparison, BETWEEN, IN, LIKE or REGEX over a column of the table, IS NOT
// NULL of one, or an AND with such a conjunct.
bool RejectsNull(const smart_ptr<I_ENode>& condition, uint32_t index);

} // namespace zsql
} // namespace qmx
