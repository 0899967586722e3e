// qmx::zsql::Node_QueryTRef: a table reference that stands where a query may stand:
// the wrapper of a join or a PIVOT in FROM, and a parenthesised query or joined
// table used as a query primary ((SELECT ...) UNION (SELECT ...), INSERT INTO t
// (SELECT ...)).
//
// A parenthesised query is the query itself: it is prepared and run in the
// environment the primary is given, so the statement's ORDER BY and LIMIT reach it
// as they reach the same query without parentheses, and its result cursor is the
// primary's. A joined table is prepared for the table expression that takes it out
// of its wrapper (get_Node_Table_Join) and produces no cursor of its own.
#pragma once

#include <cstdint>

#include "base/object/smart_ptr.h"
#include "engine/sql/query/Node_QueryExpr.h"
#include "engine/sql/query/Node_TableRef.h"

namespace qmx
{
namespace zsql
{

class Node_QueryTRef : public Node_QueryExpr
{
public:
    explicit Node_QueryTRef(const smart_ptr<Node_TableRef>& reference);

    // The parenthesised query, or the joined table (or PIVOT, which refuses). A
    // plain table name, which the grammar never delivers here, throws xFeatureError
    // ERR_FEATURE_NOT_SUPPORTED (0xA000) "Table reference as a query".
    void PreprocessSql(SqlEnvironment& environment) override;
    // Runs the parenthesised query and takes its cursor; nothing for a joined table.
    void ExecuteSql(SqlEnvironment& environment, smart_ptr<Node_Explain> explain) override;
    // The parenthesised query's; 0 for a joined table.
    uint32_t get_ColumnCount() override;
    // The parenthesised query's; none for a joined table.
    smart_ptr<Node_SelectList> get_SelectList() override;
    // The join when the reference is one or wraps one, else null.
    smart_ptr<Node_Table_Join> get_Node_Table_Join() override;
    // "QueryTableRef", then the reference one step deeper.
    void Dump(I_OStream& stream) override;
    // The query in the parentheses when the reference is one that is no joined table.
    smart_ptr<Node_QueryExpr> ParenthesisedQuery() const;

    const smart_ptr<Node_TableRef> mReference;
};

} // namespace zsql
} // namespace qmx
