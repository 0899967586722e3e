// qmx::zsql::Node_Table_NonJoin: one FROM item that is not a join: a table or view by
// name, a derived table (a parenthesised query with a correlation name) or a
// reference to the common table expression of the enclosing WITH.
//
// Preparing it binds the name and registers the table in the environment's table
// list; its 1-based place there is its join column index. A view or derived table
// carries a query until PreprocessSql_View runs it and registers its result table;
// from then on it behaves like a named table.
//
// Slot order: those of SqlNode, then Dump_Table, Dump_Query, ExecuteSql_Table,
// ExecuteSql_Query, PreprocessSql_Table, PreprocessSql_Query, get_JoinColumnIndex.
//
// qmx::zsql::Node_Table_Pivot: a PIVOT in FROM as the parser builds it. The PIVOT
// rewrite of the query block reads its parts; preparing the node itself means it
// stood where that rewrite does not reach.
#pragma once

#include <cstdint>
#include <string>

#include "base/object/smart_ptr.h"
#include "base/text/String.h"
#include "engine/expr/I_ENode.h"
#include "engine/expr/Name_List.h"
#include "engine/sql/frontend/NameMapsVersion.h"
#include "engine/sql/query/Node_QueryExpr.h"
#include "engine/sql/query/Node_TableRef.h"

namespace qmx
{
namespace zsql
{

class Node_Table_Join;

class Node_Table_NonJoin final : public Node_TableRef
{
public:
    // A table or view by name; both names are UTF-8 as written.
    Node_Table_NonJoin(const std::string& tableName, const std::string& correlationName);
    // A derived table or a parenthesised joined table.
    Node_Table_NonJoin(const smart_ptr<Node_QueryExpr>& query, const std::string& correlationName);

    // A reference by name binds the name (PreprocessSql_Table) at every preparation;
    // a derived table or a joined table in parentheses prepares its query.
    void PreprocessSql(SqlEnvironment& environment) override;
    void ExecuteSql(SqlEnvironment& environment, smart_ptr<Node_Explain> explain) override;
    void Dump(I_OStream& stream) override;

    // "Table_NonJoin - Table", then the table name and the correlation name.
    virtual void Dump_Table(I_OStream& stream);
    // "Table_NonJoin - Query", then the query and the correlation name.
    virtual void Dump_Query(I_OStream& stream);
    // A named table needs no execution.
    virtual void ExecuteSql_Table(SqlEnvironment& environment, const smart_ptr<Node_Explain>& explain);
    // Runs the query in its own environment when it has one, else in this one.
    virtual void ExecuteSql_Query(SqlEnvironment& environment, const smart_ptr<Node_Explain>& explain);
    // The WITH name (same bytes), else a view, else a table, which is registered.
    // Throws xTableError ERR_TABLE_NOT_FOUND (0x70503) with the name as written, and
    // the xDBError of a name that is both a view and a table.
    virtual void PreprocessSql_Table(SqlEnvironment& environment);
    virtual void PreprocessSql_Query(SqlEnvironment& environment);
    // 0 while a query is attached.
    virtual uint32_t get_JoinColumnIndex() const;

    // Runs the query and registers its result table under the correlation name, or
    // the table name (a view's) when there is none; the query is dropped, its cursor
    // kept.
    void PreprocessSql_View(SqlEnvironment& environment);
    // Before every run of the join that reads the result but the first after
    // PreprocessSql_View: the registered table takes the rows the query gives now (a
    // view's compiled query runs again in later statements, after the data changed).
    void ReadRowsAgain(SqlEnvironment& environment);
    // The cursor of the materialised query, or none. It owns the tables the result
    // stands over (a grouped table), which it drops when it goes: whatever reads the
    // result must keep it.
    const smart_ptr<I_Cursor>& get_ResultCursor() const { return mResultCursor; }
    const smart_ptr<Node_QueryExpr>& get_Query() const { return mQuery; }
    // A derived table of the FROM list, prepared in an environment of its own.
    bool get_IsDerivedApart() const { return mDerivedApart; }
    smart_ptr<Node_Table_Join> get_Node_Table_Join() const;
    // The result table of the query's last execution. Throws xInternalError
    // ERR_INTERNAL_FUNC (0x99515) when the query has no cursor.
    smart_ptr<I_TableEx> get_ResTable() const;
    // The table that PreprocessSql_Table bound, while no table or view name of the
    // database has come, gone or been renamed since: what looking the name up again
    // would find. None otherwise, and while views are compiled.
    smart_ptr<I_TableEx> get_TableStillBound(const SqlEnvironment& environment) const;

    const std::string mTableName;
    const std::string mCorrelationName;

private:
    // Appends the entry of the bound table under that name and takes its place.
    void Register(SqlEnvironment& environment, const String& name);

    smart_ptr<Node_QueryExpr> mQuery;
    smart_ptr<I_Cursor> mResultCursor;
    // The query PreprocessSql_View ran, for ReadRowsAgain; whether the registered
    // table still holds the rows of that run; whether it is the query's result over
    // a table as it is (else a copy, or a table of its own, refilled).
    smart_ptr<Node_QueryExpr> mRunAgain;
    bool mRowsCurrent = false;
    bool mReadsOriginal = false;
    uint32_t mJoinColumnIndex = 0;
    bool mDerivedApart = false;
    // The database's name maps when PreprocessSql_Table bound mTable; unknown else.
    NameMapsVersion mNamesBound;
};

class Node_Table_Pivot : public Node_TableRef
{
public:
    Node_Table_Pivot(const smart_ptr<Node_Table_NonJoin>& source, const smart_ptr<I_ENode>& aggregate,
                     const String& pivotColumn, const smart_ptr<ColumnName_List>& values, const String& alias);

    // Throws xFeatureError ERR_FEATURE_NOT_SUPPORTED (0xA000) "Such nesting for the
    // pivot statement".
    void PreprocessSql(SqlEnvironment& environment) override;
    // "Table_Pivot", then the source, the aggregate, the pivot column, the values and the alias.
    void Dump(I_OStream& stream) override;
    const smart_ptr<Node_Table_NonJoin>& get_TableRef() const { return mSource; }

    const smart_ptr<Node_Table_NonJoin> mSource;
    const smart_ptr<I_ENode> mAggregate;
    const String mPivotColumn;
    const smart_ptr<ColumnName_List> mValues;
    const String mAlias;
};

} // namespace zsql
} // namespace qmx
