/*
 * Prepares and runs the FROM, WHERE, GROUP BY and HAVING part of a query block and leaves a cursor
 * over the rows in the environment. Preparation binds the sources first, because the conditions
 * are resolved against them, and replaces WHERE and GROUP BY by their prepared forms for the runs
 * that follow. A run lays a result table over the source, the join or a temporary aggregate table,
 * narrows it by HAVING, and then applies DISTINCT, ORDER BY and LIMIT. Temporary tables and source
 * cursors gather in two members until the finished cursor takes them over. A plain pooled query
 * over one table can keep its result for the next run.
 */
#include "engine/sql/query/Node_TableExpr.h"

#include <string>
#include <typeinfo>
#include <vector>

#include "base/errors/xZSQLException.h"
#include "base/io/I_Stream.h"
#include "base/object/I_Database.h"
#include "base/sets/ArraySet.h"
#include "base/values/I_Value.h"
#include "engine/diagnostics/EngineErrors.h"
#include "engine/expr/ENode_Field.h"
#include "engine/expr/ENode_Field_Desc.h"
#include "engine/expr/ENode_Link.h"
#include "engine/expr/ENode_Pred_Expr.h"
#include "engine/expr/NodePrint.h"
#include "engine/expr/Node_Explain.h"
#include "engine/expr/TableOrAlias.h"
#include "engine/expr/xInterruptError.h"
#include "engine/index/sorting/SortOrder.h"
#include "engine/interfaces/I_DatabaseEx.h"
#include "engine/schema/fields/Method_SQL.h"
#include "engine/schema/tables/Table_Indirect.h"
#include "engine/sql/aggregates/AggregateTableBuilder.h"
#include "engine/sql/aggregates/columnar/ColumnarAggregation.h"
#include "engine/sql/frontend/ConvertToMaterialTable.h"
#include "engine/sql/frontend/Cursor.h"
#include "engine/sql/frontend/I_ResultColumns.h"
#include "engine/sql/frontend/SqlEnvironment.h"
#include "engine/sql/query/GetTableOrView.h"
#include "engine/sql/query/Node_QueryWith.h"
#include "engine/sql/query/Node_Table_Join.h"
#include "engine/sql/query/Node_Table_NonJoin.h"
#include "engine/sql/query/QueryFormRefusal.h"

namespace qmx
{

extern bool gProduceTreeParserLog;

namespace zsql
{

namespace
{

constexpr uint32_t kErrFeatureNotSupported = 0xA000;
constexpr uint32_t kErrMixAggregativeAndNormal = 0x42508;
constexpr uint32_t kErrAggrFuncInWhereOrHaving = 0x42510;
constexpr uint32_t kErrSqlSemanticError = 0x55000;
constexpr uint32_t kErrDuplicateColumn = 0x57502;
constexpr uint32_t kErrTableNotFound = 0x70503;
constexpr uint32_t kErrFieldNotFound = 0x8050B;
// A result over a plain table.
constexpr uint32_t kStorageOverTable = 4;

const char kTreeLogSeparator[] = "-----------------------------------------------\n";

// The tree log while tree logging is on and the log can be made; null otherwise.
smart_ptr<I_OStream> TreeLog()
{
    return gProduceTreeParserLog ? GetSqlTreeLog() : smart_ptr<I_OStream>();
}

// A prepared condition as a predicate: a node that preparation reduced to a value
// expression still filters, through the value-as-condition predicate.
smart_ptr<ENode_Pred> AsPredicate(const smart_ptr<I_ENode>& prepared)
{
    if (ENode_Pred* predicate = PredicateOf(prepared.get()))
        return smart_ptr<ENode_Pred>(predicate);
    return smart_ptr<ENode_Pred>(new ENode_Pred_Expr(prepared));
}

// The condition prepared in the environment; an empty preparation keeps it.
smart_ptr<ENode_Pred> PrepareCondition(const smart_ptr<ENode_Pred>& condition, Environment& environment)
{
    const smart_ptr<I_ENode> prepared = condition->Preprocess(&environment);
    return prepared ? AsPredicate(prepared) : condition;
}

// The engine side of a table the database made.
smart_ptr<I_TableEx> AsTableEx(const smart_ptr<I_Table>& table)
{
    // Gives null when the table has no I_TableEx side. The reference count lives in the object, so
    // a new smart pointer made from the raw pointer shares ownership with the existing ones.
    return smart_ptr<I_TableEx>(dynamic_cast<I_TableEx*>(table.get()));
}

// A null condition passes, so callers need not test whether the clause was written.
void RefuseAggregate(const smart_ptr<ENode_Pred>& condition)
{
    if (condition && condition->get_IsAggregative())
        throw xSyntaxOrAccessSQLError(kErrAggrFuncInWhereOrHaving);
}

// The select list's side of a result table: its columns go onto the Table_Indirect.
class IndirectResultColumns : public I_ResultColumns
{
    QMX_IMPLEMENT_UNKNOWN

public:
    explicit IndirectResultColumns(Table_Indirect& result) : mResult(result) {}

    const INTERFACE_ITEM* GetInterfaceTable() const
    {
        static const INTERFACE_ITEM table[] = {{IID_I_Unknown, OffsetOf<I_Unknown>(this)}, {0, 0}};
        return table;
    }

    uint16_t get_FieldCount() const override { return mResult.get_FieldCount(); }
    void AppendField(const smart_ptr<I_Field>& field, const String* name, uint32_t joinColumn) override
    {
        mResult.AppendField(field, name != nullptr ? name->c_str() : nullptr, joinColumn);
    }
    void AppendField(const smart_ptr<I_ENode>& expression, const String& name) override
    {
        mResult.AppendField(expression, name);
    }

private:
    // A plain reference that keeps nothing alive: the adapter may be used only while the result
    // table exists.
    Table_Indirect& mResult;
};

// A copy of the statement's sort order for one run: binding its items to this
// run's result columns leaves the prepared order as it was for the next run.
smart_ptr<SortOrder> CopySortOrder(const SortOrder& order)
{
    smart_ptr<SortOrder> copy(new SortOrder(order.get_Count()));
    for (uint32_t i = 1; i <= order.get_Count(); ++i)
    {
        const SortItem& item = *order.get_ItemAt(i);
        // The copy gets items of its own, since PostPrepare_SortOrder writes the bound field into
        // the item itself. The field pointer is copied as it stands, so a key that preparation
        // bound to a table's field stays bound.
        copy->AddItem(new SortItem(item.field, item.fieldIndex, item.direction));
    }
    return copy;
}

// Puts a per-run copy of the environment's sort order in its place, and the
// statement's own back on every exit.
class RunSortOrder
{
public:
    explicit RunSortOrder(SqlEnvironment& environment)
        : mEnvironment(environment), mStatementOrder(environment.mSortOrder)
    {
        // Without ORDER BY the environment keeps its null order, and the later steps see that
        // there is nothing to sort by.
        if (mStatementOrder)
            mEnvironment.mSortOrder = CopySortOrder(*mStatementOrder);
    }
    ~RunSortOrder() { mEnvironment.mSortOrder = mStatementOrder; }
    RunSortOrder(const RunSortOrder&) = delete;
    RunSortOrder& operator=(const RunSortOrder&) = delete;

private:
    SqlEnvironment& mEnvironment;
    const smart_ptr<SortOrder> mStatementOrder;
};

void PrintNode(I_OStream& stream, I_Unknown* node)
{
    // The cast gives null both for a null node and for one that cannot print; either is passed
    // over without a line.
    if (I_Node* printable = dynamic_cast<I_Node*>(node))
        printable->Dump(stream);
}

void PrintSection(I_OStream& stream, const char* heading, I_Unknown* node)
{
    print(stream, heading);
    stream.IndentRight();
    PrintNode(stream, node);
    stream.IndentLeft();
}

} // namespace

Node_TableExpr::Node_TableExpr(const smart_ptr<TableRefArray>& from, const smart_ptr<ENode_Pred>& where,
                               const smart_ptr<ENodeArray>& groupBy, const smart_ptr<ENode_Pred>& having)
    : mFrom(from), mWhere(where), mGroupBy(groupBy), mHaving(having)
{
}

Node_TableExpr::Node_TableExpr() = default;

Node_TableExpr::~Node_TableExpr()
{
    // Covers the temporary tables of a run that stopped before its cursor took them over; after a
    // completed run the list is already null.
    DropCursorTables();
}

// Drops each listed table through its own database and forgets the list, so a second call does
// nothing. A table without a database is only released.
void Node_TableExpr::DropCursorTables()
{
    if (!mCursorTables)
        return;
    for (uint32_t i = 1; i <= mCursorTables->get_Count(); ++i)
    {
        const smart_ptr<I_Table>& table = mCursorTables->get_ItemAt(i);
        if (const smart_ptr<I_Database> database = table->get_Database())
            database->DropTable(table);
    }
    mCursorTables = nullptr;
}

// The list is made with the first element, so mGroupBy stays null for a query without GROUP BY;
// the other methods take a non-null list to mean grouping.
void Node_TableExpr::add_GroupBy(const smart_ptr<I_ENode>& element)
{
    if (!mGroupBy)
        mGroupBy = new ENodeArray(10, true);
    mGroupBy->AddItem(element);
}

// ---- Preparation

void Node_TableExpr::PreprocessSql(SqlEnvironment& environment)
{
    // An aggregate in HAVING is refused before anything else is looked at, so that
    // the refusal is the same whatever the FROM list and WHERE hold.
    RefuseAggregate(mHaving);
    // Both flags are only ever raised while the FROM list is walked, so a repeated preparation has
    // to lower them first.
    mFromQueryDeferred = false;
    mIsJoin = false;
    // Remembered for the run, which may come when another WITH clause, or none, is current in the
    // environment.
    mWithNamed = environment.mCurrentWith;
    PreprocessSql_From(environment);
    // Needs the FROM list bound. With several sources it moves join conditions out of WHERE into
    // these clauses, from which the join step then works, so the three calls cannot change places.
    const smart_ptr<JoinClauseArray> clauses = PreprocessSql_Where(environment);
    if (mFrom && mFrom->get_Count() > 1)
        PreprocessSql_Join(environment, clauses);
    if (mIsJoin && mWhere)
        PrepareWhereBeforeJoin(environment);
    PreprocessSql_GroupBy(environment);
}

// Prepares the FROM items in order and sorts the list into three cases: plain tables, a single
// joined table, and a single view or derived table whose columns are known only at the run. The
// last raises mFromQueryDeferred, which puts off the preparation of WHERE and GROUP BY.
void Node_TableExpr::PreprocessSql_From(SqlEnvironment& environment)
{
    const uint32_t count = mFrom ? mFrom->get_Count() : 0;
    for (uint32_t i = 1; i <= count; ++i)
    {
        smart_ptr<Node_TableRef> element = mFrom->get_ItemAt(i);
        Node_Table_NonJoin* reference = dynamic_cast<Node_Table_NonJoin*>(element.get());
        // A joined table can stand in the list directly or inside a reference that wraps it; both
        // ways lead to the same join node here.
        smart_ptr<Node_Table_Join> join =
            reference ? reference->get_Node_Table_Join()
                      : smart_ptr<Node_Table_Join>(dynamic_cast<Node_Table_Join*>(element.get()));
        // A joined table among several items is refused before anything of it runs.
        if (join && count > 1)
            throw xFeatureError(kErrFeatureNotSupported, "Mixed join-condition");
        element->PreprocessSql(environment);
        // An item without a table of its own is a view or derived table. Next to other items it
        // has to be prepared now, because WHERE and the join conditions are resolved across all
        // items before the run.
        if (count > 1 && reference && !reference->mTable)
            reference->PreprocessSql_View(environment);
        if (join)
        {
            if (reference)
            {
                // Reached only with a single item, so i is 1: the wrapper leaves the list and the
                // join is inserted after position 0, which is the same place.
                mFrom->RemoveItemAt(i);
                mFrom->InsertAfterAt(smart_ptr<Node_TableRef>(join.get()), i - 1);
            }
            join->SetJoinDirectionLikeFromOrder(false);
            mIsJoin = true;
        }
        else if (count == 1 && !element->mTable)
            mFromQueryDeferred = true;
    }
}

smart_ptr<Node_TableExpr::JoinClauseArray> Node_TableExpr::PreprocessSql_Where(SqlEnvironment& environment)
{
    // The list is returned empty, never null, when there is no WHERE or when it has to wait for
    // the source's columns.
    smart_ptr<JoinClauseArray> clauses(new JoinClauseArray(1, true));
    if (!mWhere || mFromQueryDeferred)
        return clauses;
    RefuseAggregate(mWhere);
    // From here on mWhere is the prepared form, which the extraction below and every run work
    // with.
    mWhere = PrepareCondition(mWhere, environment);
    if (const smart_ptr<I_OStream> log = TreeLog())
    {
        print(*log, kTreeLogSeparator);
        print(*log, "WHERE tree after Preprocess():\n");
        PrintNode(*log, mWhere.get());
        log->Flush();
    }
    if (mFrom && mFrom->get_Count() > 1)
    {
        // Extraction may use up the whole condition and leave mWhere null, so code after this
        // point has to test it again.
        ExtractJoinConditions(environment, clauses);
        if (const smart_ptr<I_OStream> log = TreeLog())
        {
            print(*log, kTreeLogSeparator);
            print(*log, "WHERE tree after ExtractJoinConditions():\n");
            if (mWhere)
                PrintNode(*log, mWhere.get());
            else
                print(*log, "WHERE was removed by ExtractJoinConditions() optimization.\n");
            log->Flush();
        }
    }
    return clauses;
}

void Node_TableExpr::PreprocessSql_GroupBy(SqlEnvironment& environment)
{
    // The elements over a deferred source stay as written, since the columns they name are not
    // known yet.
    if (mGroupBy && !mFromQueryDeferred)
        Preprocess_GroupBy_Elements(environment);
}

// Accepts either columns alone, each at most once, or exactly one link. GROUP BY a, b passes;
// GROUP BY a, a fails on the second a; a link next to a column fails as mixed; a single computed
// value fails as an expression.
void Node_TableExpr::Preprocess_GroupBy_Elements(Environment& environment)
{
    const uint32_t count = mGroupBy->get_Count();
    smart_ptr<ENodeArray> elements(new ENodeArray(count, true));
    std::vector<I_FieldEx*> seen;
    for (uint32_t i = 1; i <= count; ++i)
    {
        const smart_ptr<I_ENode>& written = mGroupBy->get_ItemAt(i);
        // Preparation may return null, which means that the element stands as written.
        smart_ptr<I_ENode> prepared = written->Preprocess(&environment);
        if (!prepared)
            prepared = written;
        if (const ENode_Field* column = FieldLeafOf(prepared.get()))
        {
            // Columns are compared by the field they resolve to and not by their text, so two
            // spellings of one column count as duplicates.
            for (I_FieldEx* field : seen)
                if (field == column->get_Field())
                    throw xInterruptError(kErrDuplicateColumn, column->get_Name().c_str());
            seen.push_back(column->get_Field());
        }
        else if (count != 1)
            throw xFeatureError(kErrFeatureNotSupported, "Group by mixed with link");
        else if (!dynamic_cast<const ENode_Link*>(prepared.get()))
            // Grouping by a computed value is not offered: only columns or one link.
            throw xFeatureError(kErrFeatureNotSupported, "Group by expression");
        elements->AddItem(prepared);
    }
    // The list is replaced only after all elements were accepted; a refusal leaves the written one
    // in place.
    mGroupBy = elements;
}

// With GROUP BY, each select element is checked or adapted against the grouping list. Without it
// the rows form one group, so a list may be all plain or all aggregate: SELECT a, COUNT(*) is
// refused, SELECT COUNT(*) is not.
void Node_TableExpr::PreprocessSelectList(SqlEnvironment&)
{
    if (!mSelectList)
        return;
    if (mGroupBy)
    {
        for (uint32_t i = 1; i <= mSelectList->mElements->get_Count(); ++i)
            mSelectList->mElements->get_ItemAt(i)->PreprocessAggregative(mGroupBy);
        return;
    }
    if (mSelectList->mHasAggregateElements && mSelectList->mHasPlainElements)
        throw xSyntaxOrAccessSQLError(kErrMixAggregativeAndNormal);
}

// ---- Execution

void Node_TableExpr::ExecuteSql(SqlEnvironment& environment, smart_ptr<Node_Explain> explain)
{
    // Names looked up during the run have to see the WITH clause that was current at preparation.
    const WithInScope named(environment, mWithNamed.get());
    const bool keeps = KeepsResult(environment, explain);
    // Taken first: a kept cursor that nothing else holds lets go of the kept result.
    smart_ptr<Cursor> cursor = keeps ? TakeKeptCursor(environment) : nullptr;
    // Works only after the line above: a kept cursor holds a reference to the kept result, and
    // ReuseResult declines a result that anyone else still holds.
    smart_ptr<Table_Indirect> result = keeps ? ReuseResult(environment) : nullptr;
    // A run that does not qualify gives the kept result up instead of holding it for a later one.
    if (!keeps)
        mKeptResult = nullptr;
    // The local pointer carries a taken cursor from here on. The member is set again only near the
    // end, so a run that throws leaves no cursor behind for reuse.
    mKeptCursor = nullptr;
    if (!result)
    {
        // Each way lists the temporary aggregate table it makes in mCursorTables; a plain
        // selection makes none.
        const smart_ptr<I_TableEx> rows = mGroupBy ? Execute_Select_From_Where_GroupBy(environment, explain)
                                                   : Execute_Select_From_Where(environment, explain);
        const smart_ptr<I_TableEx> filtered = CreateResultTable_WithHaving(environment, rows, explain);
        result = smart_ptr<Table_Indirect>(dynamic_cast<Table_Indirect*>(filtered.get()));
        if (!result)
        {
            // An aggregate table without HAVING arrives as a plain table. The steps below need a
            // Table_Indirect, so one is laid over it with all its columns and no condition.
            result = new Table_Indirect(filtered, nullptr, 0, kStorageOverTable, nullptr);
            result->AppendAllOriginalFields();
            result->put_Where(nullptr, nullptr);
        }
        const RunSortOrder runOrder(environment);
        // Sort keys outside the select list become extra columns at the end. Three selected
        // columns and two such keys make five columns and hidden = 2; after sorting the last two
        // are removed and three remain.
        const uint32_t hidden = environment.mSortOrder ? PostPrepare_SortOrder(*result, *environment.mSortOrder) : 0;
        // DISTINCT is settled before LIMIT, so that the limit counts the rows that DISTINCT
        // leaves.
        Execute_Distinct(environment, *result);
        Do_OrderBy_Limit(environment, *result);
        if (hidden > 0)
            result->Remove_N_Last_Fields(static_cast<uint16_t>(hidden));
        // A result that rests on temporary tables or source cursors is not kept, because those go
        // to this run's cursor and not to the node.
        if (keeps && !mCursorTables && !mCursorSources)
        {
            mKeptResult = result;
            mKeptTableName = toString(dynamic_cast<const Node_Table_NonJoin&>(*mFrom->get_ItemAt(1)).mTableName);
            // The version starts out blank here; NoteNamesSeen records the current one once
            // ReuseResult has found the name to mean the same table.
            mNamesSeen = NameMapsVersion();
        }
    }

    // TakeKeptCursor already matched the taken cursor to this run's database, location, lock type
    // and direction, so it only needs the result table.
    if (cursor)
        cursor->Reuse(smart_ptr<I_TableEx>(result.get()));
    else
        cursor = new Cursor(smart_ptr<I_SqlDatabaseEx>(environment.mSqlDatabase), smart_ptr<I_TableEx>(result.get()),
                            environment.mCursorLocation, environment.mLockType, environment.mCursorDirection);
    environment.mCursor = smart_ptr<I_Cursor>(cursor.get());
    // Kept with the result for a run with bound values, whose statement holds its
    // last cursor until the next run in any case; a text's kept statements hold none.
    if (keeps && mKeptResult.get() == result.get() && environment.mBoundValues && !mCursorTables && !mCursorSources)
        mKeptCursor = cursor;
    // Ownership of the temporary tables passes to the cursor, which reads from them after this
    // method returns. Clearing the member matters: DropCursorTables would otherwise drop tables
    // still being read.
    if (mCursorTables)
    {
        for (uint32_t i = 1; i <= mCursorTables->get_Count(); ++i)
            cursor->put_OwnsTable(mCursorTables->get_ItemAt(i));
        mCursorTables = nullptr;
    }
    // The cursors of sources that ran as queries are handed over in the same way, so that the rows
    // underneath the result last as long as the cursor.
    if (mCursorSources)
    {
        for (uint32_t i = 1; i <= mCursorSources->get_Count(); ++i)
            cursor->put_OwnsCursor(mCursorSources->get_ItemAt(i));
        mCursorSources = nullptr;
    }
}

// Tells whether a later run can reuse the result by applying WHERE again and nothing else.
// Sorting, DISTINCT, LIMIT, grouping, HAVING and joins each rule it out, since a reused result
// skips those steps: with LIMIT 10, a second run would return every matching row.
bool Node_TableExpr::KeepsResult(const SqlEnvironment& environment, const smart_ptr<Node_Explain>& explain) const
{
    if (!environment.mFromPool || explain || environment.mParentEnvironment || environment.mNoOrdering ||
        environment.mSortOrder || environment.mLimit != SqlEnvironment::kNoLimit || environment.mViewColumnNames)
        return false;
    if (mGroupBy || mHaving || mIsJoin || mDistinct || mFromQueryDeferred || !mSelectList ||
        mSelectList->mHasAggregateElements || !mFrom || mFrom->get_Count() != 1)
        return false;
    // Node_Table_NonJoin is final: its exact type answers what a dynamic_cast would,
    // and this runs at every run of a pooled statement.
    const Node_TableRef* const from = mFrom->get_ItemAt(1).get();
    return from && typeid(*from) == typeid(Node_Table_NonJoin) &&
           !static_cast<const Node_Table_NonJoin*>(from)->get_Query();
}

// A null answer is no error; ExecuteSql then makes a new cursor. The release comes last in the
// condition because it changes the cursor, which must not happen while the host still holds it.
smart_ptr<Cursor> Node_TableExpr::TakeKeptCursor(const SqlEnvironment& environment)
{
    if (!mKeptCursor || !environment.mBoundValues)
        return nullptr;
    // One reference is this node's: any other is the host's, whose cursor is never
    // touched again.
    if (ReferenceCountOf(*mKeptCursor) > 1 ||
        !mKeptCursor->ReleaseForReuse(*environment.mSqlDatabase, environment.mCursorLocation, environment.mLockType,
                                      environment.mCursorDirection))
        return nullptr;
    return mKeptCursor;
}

// Returns the kept result with a fresh selection, or null to have ExecuteSql build a new one. The
// columns laid out by the first run stay as they are.
smart_ptr<Table_Indirect> Node_TableExpr::ReuseResult(SqlEnvironment& environment)
{
    if (!mKeptResult)
        return nullptr;
    // One reference is this node's: any other is a cursor still reading the result.
    if (ReferenceCountOf(*mKeptResult) > 1)
        return nullptr;
    // The name is looked up again only when a table or view came, went or was
    // renamed since it last meant this table; the table was noted as used then.
    if (environment.NamesMovedSince(mNamesSeen))
    {
        smart_ptr<I_TableEx> table;
        smart_ptr<Node_QueryExpr> viewQuery;
        GetTableOrView(environment, mKeptTableName, table, viewQuery);
        // The name may now mean another table or no table at all. Comparing objects also catches a
        // table that was dropped and made again under the same name while the kept result held the
        // old one.
        if (!table || table.get() != mKeptResult->get_OriginalTable().get())
        {
            mKeptResult = nullptr;
            return nullptr;
        }
        // Recorded only after the table proved to be the same, so that later runs can skip the
        // lookup until names move again.
        NoteNamesSeen(environment);
    }
    // Rows and bound values may differ from the last run, so the condition selects anew. There is
    // no explain node to pass, since KeepsResult refuses explained runs.
    mKeptResult->put_Where(smart_ptr<I_ENode>(mWhere.get()), nullptr);
    return mKeptResult;
}

void Node_TableExpr::NoteNamesSeen(const SqlEnvironment& environment)
{
    mNamesSeen = NameMapsVersion::Of(environment.mDatabase);
}

// Produces the rows of a query without GROUP BY: the selection itself or, with aggregates in the
// select list, a temporary table computed from it. With explain, the step's time and record count
// go to a child node, under which the inner steps report.
smart_ptr<I_TableEx> Node_TableExpr::Execute_Select_From_Where(SqlEnvironment& environment,
                                                               const smart_ptr<Node_Explain>& explain)
{
    smart_ptr<Node_Explain> child;
    if (explain)
    {
        child = explain->MakeNewChild();
        child->mStartTime = GetMiliseconds();
    }
    smart_ptr<I_TableEx> rows;
    if (mSelectList && mSelectList->mHasAggregateElements)
    {
        rows = Execute_Select_From_Where_Agr(environment, child);
        // Listed at once, so that the table is still dropped if HAVING or sorting fails before the
        // cursor exists.
        AddCursorTable(smart_ptr<I_Table>(rows.get()));
    }
    else
        rows = Execute_Select_From_Where_Indirect(environment, child);
    if (child)
    {
        child->mEndTime = GetMiliseconds();
        child->mAction = String("Single Table Without GROUP BY");
        // A null result counts as no rows.
        child->mRows = rows ? rows->get_RecordCount() : 0;
        child->mRowsShown = true;
    }
    return rows;
}

// The flag decides, not the number of FROM items: a single item that is a joined table also takes
// the join way.
smart_ptr<I_TableEx> Node_TableExpr::Execute_Select_From_Where_Indirect(SqlEnvironment& environment,
                                                                        const smart_ptr<Node_Explain>& explain)
{
    return mIsJoin ? Execute_Select_FromN_Where(environment, explain)
                   : Execute_Select_From1_Where(environment, explain);
}

// Selects the rows first and then aggregates them with a null grouping list, that is, as one
// group.
smart_ptr<I_TableEx> Node_TableExpr::Execute_Select_From_Where_Agr(SqlEnvironment& environment,
                                                                   const smart_ptr<Node_Explain>& explain)
{
    const smart_ptr<I_TableEx> rows = Execute_Select_From_Where_Indirect(environment, explain);
    // The columnar way is asked first. A null answer means that it does not take this input, and
    // the general builder then works on the same rows.
    if (const std::unique_ptr<ColumnarAggregation> columnar = ColumnarAggregation::Of(rows, mSelectList, nullptr))
        return AsTableEx(columnar->Build(StatementDatabase(environment)));
    AggregateTableBuilder builder(StatementDatabase(environment), rows, mSelectList, nullptr);
    return AsTableEx(builder.Build());
}

// Differs from the ungrouped way in passing the grouping list to both builders and in listing the
// temporary table itself, where the ungrouped way leaves that to its caller.
smart_ptr<I_TableEx> Node_TableExpr::Execute_Select_From_Where_GroupBy(SqlEnvironment& environment,
                                                                       const smart_ptr<Node_Explain>& explain)
{
    const smart_ptr<I_TableEx> rows = Execute_Select_From_Where_Indirect(environment, explain);
    smart_ptr<I_TableEx> grouped;
    if (const std::unique_ptr<ColumnarAggregation> columnar = ColumnarAggregation::Of(rows, mSelectList, mGroupBy))
        grouped = AsTableEx(columnar->Build(StatementDatabase(environment)));
    else
    {
        AggregateTableBuilder builder(StatementDatabase(environment), rows, mSelectList, mGroupBy);
        grouped = AsTableEx(builder.Build());
    }
    // Has to come before HAVING is applied: if that throws, the list is what still leads to the
    // table.
    AddCursorTable(smart_ptr<I_Table>(grouped.get()));
    return grouped;
}

smart_ptr<I_TableEx> Node_TableExpr::Execute_Select_From1_Where(SqlEnvironment& environment,
                                                                const smart_ptr<Node_Explain>& explain)
{
    // Anything but exactly one item that is a table reference ends in the semantic error below, an
    // empty FROM list included.
    Node_Table_NonJoin* reference =
        mFrom && mFrom->get_Count() == 1 ? dynamic_cast<Node_Table_NonJoin*>(mFrom->get_ItemAt(1).get()) : nullptr;
    if (reference == nullptr)
        throw xZSQL_Semantic(kErrSqlSemanticError);
    if (reference->get_Query())
        return Execute_Select_From1_Derived(smart_ptr<Node_Table_NonJoin>(reference), environment, explain);

    // The table bound at preparation is preferred. Only when it no longer holds is the name looked
    // up again, and a name that then yields no table is reported as not found.
    smart_ptr<I_TableEx> table = reference->get_TableStillBound(environment);
    if (!table)
    {
        smart_ptr<Node_QueryExpr> viewQuery;
        GetTableOrView(environment, toString(reference->mTableName), table, viewQuery);
    }
    if (!table)
        throw xTableError(kErrTableNotFound, reference->mTableName.c_str());
    return CreateResultTable_WithWhere(environment, table, kStorageOverTable, explain);
}

// Lays the select list over the rows and applies WHERE. The columns come first, then the hint that
// a sort follows, then the condition that makes the selection.
smart_ptr<Table_Indirect> Node_TableExpr::CreateResultTable_WithWhere(SqlEnvironment& environment,
                                                                      const smart_ptr<I_TableEx>& rows,
                                                                      uint32_t storageKind,
                                                                      const smart_ptr<Node_Explain>& explain)
{
    if (!rows)
        throw xZSQL_Semantic(kErrSqlSemanticError);
    smart_ptr<Table_Indirect> result(new Table_Indirect(rows, nullptr, 0, storageKind, nullptr));
    mSelectList->AppendFieldsTo(smart_ptr<I_ResultColumns>(new IndirectResultColumns(*result)), environment);
    // Can be checked only now, because the names of a view's column list are used up while the
    // elements append their columns.
    if (environment.mViewColumnNames && environment.mViewColumnNames->isNameListPresent())
        environment.mViewColumnNames->CheckAllNamesAssigned();
    // A join gets its columns here but no condition; WHERE is not applied by this method in that
    // case.
    if (mIsJoin)
        return result;
    // ORDER BY then sorts this selection, unless grouping or HAVING make another.
    result->put_SortFollows(environment.mSortOrder && !environment.mNoOrdering && !mGroupBy && !mHaving);
    result->put_Where(smart_ptr<I_ENode>(mWhere.get()), explain);
    return result;
}

// Narrows the rows by HAVING, or returns them untouched when there is none.
smart_ptr<I_TableEx> Node_TableExpr::CreateResultTable_WithHaving(SqlEnvironment& environment,
                                                                  const smart_ptr<I_TableEx>& table,
                                                                  const smart_ptr<Node_Explain>& explain)
{
    if (!table || !mHaving)
        return table;
    // HAVING gets a scope of its own with the rows made so far as its only table, so its names
    // mean the columns of that table and not those of the FROM items.
    SqlEnvironment scope(smart_ptr<I_SqlDatabaseEx>(environment.mSqlDatabase), environment.mQueryText, nullptr);
    scope.mTables->AddItem(smart_ptr<TableOrAlias>(new TableOrAlias(table, String())));
    scope.mCurrentWith = mWithNamed.get();
    // Prepared anew at each run and kept in a local: it is bound to this run's table, and mHaving
    // has to stay as written for the next.
    const smart_ptr<ENode_Pred> having = PrepareCondition(mHaving, scope);
    // A new result over the table's selection: HAVING narrows what WHERE chose
    // instead of selecting again from the table underneath.
    smart_ptr<Table_Indirect> filtered(new Table_Indirect(table, nullptr, 0, kStorageOverTable, nullptr));
    filtered->AppendAllOriginalFields();
    filtered->put_Where(smart_ptr<I_ENode>(having.get()), explain);
    return filtered;
}

// Hands over the sort order together with DISTINCT, so that the distinct pass can deliver the rows
// already sorted; Do_OrderBy_Limit then skips its own sort. The keys must be bound by then, and a
// set order tells that step that they are.
void Node_TableExpr::Execute_Distinct(SqlEnvironment& environment, Table_Indirect& result)
{
    if (environment.mSortOrder)
        result.put_OrderBy(environment.mSortOrder);
    result.put_Distinct(mDistinct);
}

// Operands that ran as queries have a result cursor that the joined rows may still read from;
// operands without one are skipped by AddCursorSource.
void Node_TableExpr::AddJoinedResultCursors(const Node_Table_Join& join)
{
    for (uint32_t i = 1; i <= join.mOperands->get_Count(); ++i)
        AddCursorSource(join.mOperands->get_ItemAt(i)->get_ResultCursor());
}

// The list is made only for a real cursor, because ExecuteSql takes a non-null list as a reason
// not to keep the result.
void Node_TableExpr::AddCursorSource(const smart_ptr<I_Cursor>& source)
{
    if (!source)
        return;
    if (!mCursorSources)
        mCursorSources = new ArrayOfSmartPtrs<smart_ptr<I_Cursor>>(2, true);
    mCursorSources->AddItem(source);
}

// Takes only tables that have to be dropped later. A Table_Indirect is just a selection over other
// rows and is freed with its last reference, so it is left out, as is null.
void Node_TableExpr::AddCursorTable(const smart_ptr<I_Table>& table)
{
    if (!table || dynamic_cast<Table_Indirect*>(table.get()))
        return;
    if (!mCursorTables)
        mCursorTables = new TableArray(10, true);
    mCursorTables->AddItem(table);
}

// Prints the clauses that are present, in their written order. After preparation WHERE and GROUP
// BY appear in their prepared forms, and a WHERE used up by the join no longer appears.
void Node_TableExpr::Dump(I_OStream& stream)
{
    print(stream, "TableExpr");
    stream.IndentRight();
    if (mFrom)
    {
        print(stream, "FROM");
        stream.IndentRight();
        for (uint32_t i = 1; i <= mFrom->get_Count(); ++i)
            mFrom->get_ItemAt(i)->Dump(stream);
        stream.IndentLeft();
    }
    if (mWhere)
        PrintSection(stream, "WHERE", mWhere.get());
    if (mGroupBy)
    {
        print(stream, "GROUP BY");
        stream.IndentRight();
        for (uint32_t i = 1; i <= mGroupBy->get_Count(); ++i)
            PrintNode(stream, mGroupBy->get_ItemAt(i).get());
        stream.IndentLeft();
    }
    if (mHaving)
        PrintSection(stream, "HAVING", mHaving.get());
    stream.IndentLeft();
}

// ---- ORDER BY and LIMIT

uint32_t PostPrepare_SortOrder(Table_Indirect& result, SortOrder& order)
{
    // Counts the columns added for keys that are bound to a field; the caller has to remove that
    // many from the end once the sort is done.
    uint32_t hidden = 0;
    for (uint32_t i = 1; i <= order.get_Count(); ++i)
    {
        SortItem& item = *order.get_ItemAt(i);
        if (item.field != nullptr)
        {
            result.AppendField(smart_ptr<I_Field>(item.field), item.field->get_Name().c_str(), item.fieldIndex);
            ++hidden;
            continue;
        }
        // A key without a field names a result column by number. With three columns, number 5
        // gives null here and an error that carries the text 5.
        const smart_ptr<I_Field> column =
            item.fieldIndex <= result.get_FieldCount() ? result.get_Field(item.fieldIndex) : nullptr;
        if (!column)
            throw xFieldError(kErrFieldNotFound, std::to_string(item.fieldIndex).c_str());
        // Changes the item for good: a second pass would take this key for a field outside the
        // select list and append a column for it. That is why each run binds a copy and why
        // binding must happen once.
        item.field = column.get();
    }
    return hidden;
}

void Do_OrderBy_Limit(SqlEnvironment& environment, Table_Indirect& result)
{
    // Operands of a set operation run with this flag on; their ORDER BY and LIMIT belong to the
    // combined result.
    if (environment.mNoOrdering)
        return;
    const smart_ptr<SortOrder>& order = environment.mSortOrder;
    if (order && !result.get_SortedByDistinct())
    {
        // An order already set on the result means that its keys were bound and its extra columns
        // counted earlier, so they are neither bound nor removed here. Otherwise this call binds
        // them and cleans up after the sort.
        const uint32_t hidden = result.get_OrderBy() ? 0 : PostPrepare_SortOrder(result, *order);
        result.Sort(nullptr, order);
        if (hidden > 0)
            result.Remove_N_Last_Fields(static_cast<uint16_t>(hidden));
    }
    // The announced sort is over or was not needed, so the hint must not affect later selections.
    // The limit comes after it because it has to cut the rows in their final order.
    result.put_SortFollows(false);
    // OFFSET without LIMIT is specified to change nothing; hosts rely on it.
    if (environment.mLimit != SqlEnvironment::kNoLimit)
        result.ReduceSelection(environment.mLimit, environment.mOffset);
}

} // namespace zsql
} // namespace qmx
