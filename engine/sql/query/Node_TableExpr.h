// qmx::zsql::Node_TableExpr: the FROM, WHERE, GROUP BY and HAVING of a query block.
// The block hands it its select list and DISTINCT after PreprocessSql and asks it
// to check the prepared select list against the grouping; execution turns the
// clauses into a result table (a Table_Indirect over the FROM table's selection),
// applies HAVING, DISTINCT, ORDER BY, LIMIT and OFFSET, and leaves a cursor over it
// in the environment.
//
// Tables made on the way that are not Table_Indirect objects are collected in
// mCursorTables and handed to the cursor, which drops them when it goes; after a
// failed run the destructor drops those still held. The cursors of the views and
// derived tables of a join are handed to it too: they own what those results
// stand over.
//
// A statement run from the plan pool whose result is nothing but a selection of one
// table's records with the select-list columns (no join, grouping, aggregate,
// HAVING, DISTINCT, ORDER BY or LIMIT) keeps its result table: the next run that
// finds no cursor still holding it gives it the new selection instead of building
// the result and its columns again. A run with bound values also keeps its cursor,
// and the next run that finds the host has let it go shows the result through it
// again instead of making a new one.
//
// PostPrepare_SortOrder and Do_OrderBy_Limit are shared with the set operations.
#pragma once

#include <cstdint>

#include "base/object/Array.h"
#include "base/object/smart_ptr.h"
#include "base/text/String.h"
#include "engine/expr/ENode_Pred.h"
#include "engine/expr/I_ENode.h"
#include "engine/sql/frontend/NameMapsVersion.h"
#include "engine/sql/frontend/SqlNode.h"
#include "engine/sql/query/Node_SelectList.h"
#include "engine/sql/query/Node_TableRef.h"

namespace qmx
{

class I_Table;
class I_TableEx;
class SortOrder;
class Table_Indirect;

namespace zsql
{

class Cursor;
class I_Cursor;
class Node_JoinSpec;
class Node_QueryWith;
class Node_Table_Join;
class Node_Table_NonJoin;

class Node_TableExpr : public SqlNode
{
public:
    using TableRefArray = ArrayOfSmartPtrs<smart_ptr<Node_TableRef>>;
    using ENodeArray = ArrayOfSmartPtrs<smart_ptr<I_ENode>>;
    using TableArray = ArrayOfSmartPtrs<smart_ptr<I_Table>>;
    using JoinClauseArray = ArrayOfSmartPtrs<smart_ptr<Node_JoinSpec>>;

    // The FROM items in written order, WHERE, the GROUP BY columns and HAVING; all
    // but the FROM list may be null.
    Node_TableExpr(const smart_ptr<TableRefArray>& from, const smart_ptr<ENode_Pred>& where,
                   const smart_ptr<ENodeArray>& groupBy, const smart_ptr<ENode_Pred>& having);
    // Drops from their databases the tables a failed run left in mCursorTables.
    ~Node_TableExpr() override;

    // Checks HAVING, then prepares FROM, WHERE and GROUP BY; several FROM items
    // become one joined table. Throws xSyntaxOrAccessSQLError 0x42510 for an aggregate
    // in HAVING (before anything else) or WHERE, xFeatureError 0xA000 "Mixed
    // join-condition" for a joined table among several FROM items, and the GROUP BY
    // errors of Preprocess_GroupBy_Elements.
    void PreprocessSql(SqlEnvironment& environment) override;
    // With GROUP BY each select-list element is checked against it; without, a list
    // mixing aggregate and plain elements throws xSyntaxOrAccessSQLError 0x42508.
    virtual void PreprocessSelectList(SqlEnvironment& environment);
    void ExecuteSql(SqlEnvironment& environment, smart_ptr<Node_Explain> explain) override;
    // "TableExpr", then "FROM", "WHERE", "GROUP BY" and "HAVING" sections one step deeper.
    void Dump(I_OStream& stream) override;

    const smart_ptr<TableRefArray>& get_From() const { return mFrom; }
    void add_GroupBy(const smart_ptr<I_ENode>& element);

    // ---- Preparation steps ----
    void PreprocessSql_From(SqlEnvironment& environment);
    smart_ptr<JoinClauseArray> PreprocessSql_Where(SqlEnvironment& environment);
    void PreprocessSql_GroupBy(SqlEnvironment& environment);
    // The elements bound in the environment: distinct plain columns (xInterruptError
    // 0x57502 with the name of one named twice) or exactly one link node (0xA000
    // "Group by mixed with link" among several, "Group by expression" for a single
    // element that is neither).
    void Preprocess_GroupBy_Elements(Environment& environment);

    // ---- Execution paths ----
    smart_ptr<I_TableEx> Execute_Select_From_Where(SqlEnvironment& environment, const smart_ptr<Node_Explain>& explain);
    smart_ptr<I_TableEx> Execute_Select_From_Where_Indirect(SqlEnvironment& environment,
                                                            const smart_ptr<Node_Explain>& explain);
    smart_ptr<I_TableEx> Execute_Select_From_Where_Agr(SqlEnvironment& environment,
                                                       const smart_ptr<Node_Explain>& explain);
    smart_ptr<I_TableEx> Execute_Select_From_Where_GroupBy(SqlEnvironment& environment,
                                                           const smart_ptr<Node_Explain>& explain);
    // A base table by name (xTableError 0x70503 with the name when it has gone) or a
    // derived table; a FROM item that is neither throws xZSQLException 0x55000.
    smart_ptr<I_TableEx> Execute_Select_From1_Where(SqlEnvironment& environment,
                                                    const smart_ptr<Node_Explain>& explain);
    smart_ptr<I_TableEx> Execute_Select_FromN_Where(SqlEnvironment& environment,
                                                    const smart_ptr<Node_Explain>& explain);
    // A result over `rows` with the select-list columns and, outside a join, the
    // WHERE's selection.
    smart_ptr<Table_Indirect> CreateResultTable_WithWhere(SqlEnvironment& environment, const smart_ptr<I_TableEx>& rows,
                                                          uint32_t storageKind, const smart_ptr<Node_Explain>& explain);
    // `table` itself without HAVING; else a new result over it whose selection is
    // HAVING over the columns of `table`, so that HAVING narrows what WHERE chose.
    smart_ptr<I_TableEx> CreateResultTable_WithHaving(SqlEnvironment& environment, const smart_ptr<I_TableEx>& table,
                                                      const smart_ptr<Node_Explain>& explain);
    void Execute_Distinct(SqlEnvironment& environment, Table_Indirect& result);
    // Keeps a table that is not a Table_Indirect until the cursor takes it.
    void AddCursorTable(const smart_ptr<I_Table>& table);
    // Keeps the result cursors of the join's views and derived tables until the
    // cursor takes them.
    void AddJoinedResultCursors(const Node_Table_Join& join);
    // Keeps a source's result cursor until the cursor takes it; nothing for null.
    void AddCursorSource(const smart_ptr<I_Cursor>& source);

    // ---- Joins: comma joins, join comparisons of WHERE, conditions run before the
    // join (bodies in Node_TableExpr_Join.cpp) ----
    using NonJoinArray = ArrayOfSmartPtrs<smart_ptr<Node_Table_NonJoin>>;
    // Takes the join comparisons out of WHERE into `clauses`. Throws xFeatureError
    // 0xA000 "Not AND-type join" for one that is neither the whole WHERE nor a
    // conjunct of the AND chain from its root, and xCardinalitySQLError 0x21505 for
    // one that repeats another (same link, same two tables).
    void ExtractJoinConditions(SqlEnvironment& environment, const smart_ptr<JoinClauseArray>& clauses);
    // True when `node` itself became a join clause; `onAndChain` tells that it is
    // the root or a conjunct of the AND chain from the root.
    bool RecursiveBuild_JoinLSpecList(const smart_ptr<JoinClauseArray>& clauses, SqlEnvironment& environment,
                                      const smart_ptr<I_ENode>& node, bool onAndChain);
    static bool Is_JoinSpec_AlreadyProcessed(const JoinClauseArray& clauses, const Node_JoinSpec& clause);
    // Turns the FROM list of several tables into one joined table.
    void PreprocessSql_Join(SqlEnvironment& environment, const smart_ptr<JoinClauseArray>& clauses);
    // Without one comparison fewer than tables, joins the tables along their links.
    void PreprocessImplicitJoin(SqlEnvironment& environment, uint32_t count, const smart_ptr<NonJoinArray>& tables,
                                const smart_ptr<JoinClauseArray>& clauses);
    void Replace_FromList_To_FromJoin(SqlEnvironment& environment, const smart_ptr<NonJoinArray>& tables,
                                      const smart_ptr<JoinClauseArray>& clauses, bool sort);
    // Moves the WHERE conjuncts on one table into mBeforeJoinWhere. A table whose
    // entry has an ON condition of its own keeps them in the WHERE, and so does a
    // table an outer join extends with NULLs unless the conjunct rejects NULL.
    void PrepareWhereBeforeJoin(SqlEnvironment& environment);
    void ExtractBeforeJoinPredicatesFromWhere(SqlEnvironment& environment, uint32_t count);
    // Searches each table of the join once with its conditions and hands the
    // records to the join; a table restricted by WHERE narrows the outer joins that
    // would add its NULL-extended rows.
    void ExecuteWhereBeforeJoin(SqlEnvironment& environment, const smart_ptr<Node_Table_Join>& join,
                                const smart_ptr<Node_Explain>& explain);
    // The position of the only child of mWhere over that table; 0 for none or several.
    uint32_t ExecuteWhereBeforeJoin_FindIndexOfExclusiveENode(uint32_t index) const;

    // ---- Derived tables in FROM (Node_TableExpr_Derived.cpp) ----
    // Runs the derived query and answers the table the outer block reads: the query's
    // result, or its copy where IsMaterialTableRequired says so. A query without an
    // environment of its own runs in this one with ORDER BY and LIMIT held back,
    // which belong to the outer statement.
    smart_ptr<I_TableEx> Execute_Select_From_Select(const smart_ptr<Node_Table_NonJoin>& reference,
                                                    SqlEnvironment& environment,
                                                    const smart_ptr<Node_Explain>& explain);
    // Whether the outer block must read a copy of `table`: an outer ORDER BY, no
    // result table, a result over a join, a query without an environment of its own,
    // or a set operation.
    bool IsMaterialTableRequired(SqlEnvironment& environment, const smart_ptr<I_TableEx>& table,
                                 const smart_ptr<Node_Table_NonJoin>& reference);
    // The FROM and WHERE result over a derived table; a FROM whose preparation waited
    // for the derived columns is prepared now against them (xSyntaxOrAccessSQLError
    // 0x42510 for an aggregate in WHERE, and the errors of select-list and GROUP BY
    // preparation).
    smart_ptr<I_TableEx> Execute_Select_From1_Derived(const smart_ptr<Node_Table_NonJoin>& reference,
                                                      SqlEnvironment& environment,
                                                      const smart_ptr<Node_Explain>& explain);

    smart_ptr<TableRefArray> mFrom;
    smart_ptr<ENode_Pred> mWhere;
    smart_ptr<ENodeArray> mBeforeJoinWhere;
    smart_ptr<ENodeArray> mGroupBy;
    smart_ptr<ENode_Pred> mHaving;

    smart_ptr<Node_SelectList> mSelectList;
    bool mDistinct = false;
    // The FROM list is one derived table whose columns are known only once it has
    // run: WHERE, GROUP BY and the select list are then prepared at execution.
    bool mFromQueryDeferred = false;
    // The FROM list is one joined table.
    bool mIsJoin = false;
    smart_ptr<TableArray> mCursorTables;
    // The result cursors of the views and derived tables the result reads through;
    // created on first use.
    smart_ptr<ArrayOfSmartPtrs<smart_ptr<I_Cursor>>> mCursorSources;
    // The WITH whose name FROM items could take when this was prepared; a run names
    // it again for what it binds then (over one derived table, HAVING). None outside
    // a WITH statement.
    smart_ptr<Node_QueryWith> mWithNamed;

protected:
    Node_TableExpr();

private:
    // Drops every table of mCursorTables from its database and empties the list.
    void DropCursorTables();
    // Whether a run in `environment` gives a result that the next run can take again.
    bool KeepsResult(const SqlEnvironment& environment, const smart_ptr<Node_Explain>& explain) const;
    // The kept result with this run's selection, when no cursor holds it any more and
    // FROM still names its table; null otherwise.
    smart_ptr<Table_Indirect> ReuseResult(SqlEnvironment& environment);
    // The last run's cursor, released from its table, when the host has let it go and
    // it can serve this run (Cursor::ReleaseForReuse); null otherwise.
    smart_ptr<Cursor> TakeKeptCursor(const SqlEnvironment& environment);

    // Notes the name maps' change counts after FROM's name was found to mean it.
    void NoteNamesSeen(const SqlEnvironment& environment);

    smart_ptr<Table_Indirect> mKeptResult;
    // The cursor over the kept result of the last run with bound values.
    smart_ptr<Cursor> mKeptCursor;
    // The name FROM gives the kept result's table, converted once when it was kept.
    String mKeptTableName;
    // The database's name maps when mKeptTableName was last found to mean the kept
    // result's table.
    NameMapsVersion mNamesSeen;
};

// Binds the sort items to the columns of `result`: an item over a column gets a
// hidden copy of it appended (counted in the answer), an item by position gets the
// result's column there (xFieldError 0x8050B with the position when there is none).
uint32_t PostPrepare_SortOrder(Table_Indirect& result, SortOrder& order);
// ORDER BY (unless DISTINCT sorted already) and LIMIT/OFFSET of the environment on
// `result`; nothing for the operand of a set operation. OFFSET acts only together
// with LIMIT: without LIMIT every record stays.
void Do_OrderBy_Limit(SqlEnvironment& environment, Table_Indirect& result);

} // namespace zsql
} // namespace qmx
