#include "engine/sql/query/Node_Table_NonJoin.h"

#include <utility>

#include "base/errors/xException.h"
#include "base/io/I_Stream.h"
#include "engine/diagnostics/EngineErrors.h"
#include "engine/expr/ENode_Field_Desc.h"
#include "engine/expr/NodePrint.h"
#include "engine/expr/TableOrAlias.h"
#include "engine/schema/fields/Field_Imp.h"
#include "engine/schema/tables/Table_Indirect.h"
#include "engine/sql/frontend/ConvertToMaterialTable.h"
#include "engine/sql/frontend/Cursor.h"
#include "engine/sql/frontend/SqlEnvironment.h"
#include "engine/sql/query/GetTableOrView.h"
#include "engine/sql/query/Node_QueryWith.h"
#include "engine/sql/query/Node_Table_Join.h"
#include "engine/sql/query/Subquery.h"

namespace qmx
{
namespace zsql
{

namespace
{
constexpr uint32_t kErrFeatureNotSupported = 0xA000;
constexpr uint32_t kErrTableNotFound = 0x70503;
constexpr uint32_t kErrInternalFunc = 0x99515;
} // namespace

Node_Table_NonJoin::Node_Table_NonJoin(const std::string& tableName, const std::string& correlationName)
    : mTableName(tableName), mCorrelationName(correlationName)
{
}

Node_Table_NonJoin::Node_Table_NonJoin(const smart_ptr<Node_QueryExpr>& query, const std::string& correlationName)
    : mCorrelationName(correlationName), mQuery(query)
{
}

void Node_Table_NonJoin::PreprocessSql(SqlEnvironment& environment)
{
    // A name is bound again at every preparation (a correlated EXISTS prepares its
    // query a second time): the query a view's name gave is the view's compiled
    // query, shared with every statement, and a WITH's query is prepared by the WITH.
    if (mTableName.empty())
        PreprocessSql_Query(environment);
    else
        PreprocessSql_Table(environment);
}

void Node_Table_NonJoin::ExecuteSql(SqlEnvironment& environment, smart_ptr<Node_Explain> explain)
{
    if (mQuery)
        ExecuteSql_Query(environment, explain);
    else
        ExecuteSql_Table(environment, explain);
}

void Node_Table_NonJoin::Dump(I_OStream& stream)
{
    if (mQuery)
        Dump_Query(stream);
    else
        Dump_Table(stream);
}

void Node_Table_NonJoin::Dump_Table(I_OStream& stream)
{
    print(stream, "Table_NonJoin - Table");
    stream.IndentRight();
    print(stream, toString(mTableName));
    print(stream, toString(mCorrelationName));
    stream.IndentLeft();
}

void Node_Table_NonJoin::Dump_Query(I_OStream& stream)
{
    print(stream, "Table_NonJoin - Query");
    stream.IndentRight();
    mQuery->Dump(stream);
    print(stream, toString(mCorrelationName));
    stream.IndentLeft();
}

void Node_Table_NonJoin::ExecuteSql_Table(SqlEnvironment&, const smart_ptr<Node_Explain>&) {}

void Node_Table_NonJoin::ExecuteSql_Query(SqlEnvironment& environment, const smart_ptr<Node_Explain>& explain)
{
    if (!mQuery)
        return;
    if (!mQuery->mEnvironment)
    {
        mQuery->ExecuteSql(environment, explain);
        return;
    }
    // A run from the plan pool brings new bound values.
    mQuery->mEnvironment->mBoundValues = environment.mBoundValues;
    mQuery->ExecuteSql(*mQuery->mEnvironment, explain);
}

void Node_Table_NonJoin::PreprocessSql_Table(SqlEnvironment& environment)
{
    mNamesBound = NameMapsVersion();
    mQuery = nullptr;
    mTable = nullptr;
    // The common table expression answers to its name with the same bytes only.
    Node_QueryWith* with = environment.mCurrentWith;
    if (with != nullptr && with->get_Name() == mTableName)
    {
        mQuery = with;
        return;
    }
    const String name = toString(mTableName);
    smart_ptr<I_TableEx> table;
    smart_ptr<Node_QueryExpr> viewQuery;
    GetTableOrView(environment, name, table, viewQuery);
    if (viewQuery)
    {
        mQuery = viewQuery;
        return;
    }
    if (!table)
        throw xTableError(kErrTableNotFound, mTableName.c_str());
    mTable = table;
    mNamesBound = NameMapsVersion::Of(environment.mDatabase);
    Register(environment, toString(mCorrelationName));
}

smart_ptr<I_TableEx> Node_Table_NonJoin::get_TableStillBound(const SqlEnvironment& environment) const
{
    if (mQuery || environment.NamesMovedSince(mNamesBound))
        return nullptr;
    return mTable;
}

void Node_Table_NonJoin::PreprocessSql_Query(SqlEnvironment& environment)
{
    if (!mQuery)
        return;
    // A joined table in parentheses registers its tables in the statement.
    if (mQuery->get_Node_Table_Join())
    {
        mQuery->PreprocessSql(environment);
        return;
    }
    // A derived table is prepared in an environment of its own: in the statement's
    // it would register its own tables there, beside the tables of the FROM list,
    // and shift the join columns of the tables after it. It reads the statement's
    // bound values.
    delete mQuery->mEnvironment;
    mQuery->mEnvironment = MakeSubqueryEnvironment(environment).release();
    mQuery->mEnvironment->mBoundValues = environment.mBoundValues;
    mDerivedApart = true;
    PrepareInOwnEnvironment(*mQuery, *mQuery->mEnvironment, environment);
}

uint32_t Node_Table_NonJoin::get_JoinColumnIndex() const
{
    return mQuery ? 0 : mJoinColumnIndex;
}

namespace
{

// The join tells a table's columns apart by the storage they read: two columns over
// one field (`id AS k, id AS b`) would both stand for either.
bool ShowsAFieldTwice(const I_TableEx& result)
{
    const uint16_t count = result.get_FieldCount();
    for (uint16_t i = 1; i <= count; ++i)
        for (uint16_t j = i + 1; j <= count; ++j)
            if (AreBrothers(result.get_FieldEx(i).get(), result.get_FieldEx(j).get()))
                return true;
    return false;
}

} // namespace

void Node_Table_NonJoin::PreprocessSql_View(SqlEnvironment& environment)
{
    environment.mNotForPool = true;
    ExecuteSql(environment, nullptr);
    mTable = get_ResTable();
    mResultCursor = mQuery->get_Cursor();
    // The join searches its operands through their fields' indexes and reads them
    // by RecID. Only a result over a stored table as it is (no join's rows, DISTINCT,
    // WHERE or LIMIT, no field shown twice) joins as it is, and selects again before
    // a later run; a result over a grouping's table, which is the run's own, or any
    // other, joins through a copy that its cursor drops when it goes and that a later
    // run refills. A result that is a table of its own joins as it is.
    const bool limited = mQuery->mEnvironment && mQuery->mEnvironment->mLimit != SqlEnvironment::kNoLimit;
    const Table_Indirect* result = dynamic_cast<const Table_Indirect*>(mTable.get());
    mReadsOriginal = result != nullptr && result->get_HoldsOriginalAsIs() && !limited &&
                     !result->get_OriginalTable()->get_IsTemporary() && !ShowsAFieldTwice(*result);
    if (result != nullptr && !mReadsOriginal)
    {
        // The copy is this reference's own, not the query's (a view's compiled query
        // drops its cursor, with what that owns, when it runs again): a cursor over it
        // owns it and goes with the reference and with every result that read it.
        mTable = ConvertToMaterialTable(environment, mTable);
        const smart_ptr<Cursor> holder(new Cursor(smart_ptr<I_SqlDatabaseEx>(environment.mSqlDatabase), mTable,
                                                  kCursorLocation_Server, kLockType_None, kCursorDirection_Forward));
        holder->put_OwnsTable(smart_ptr<I_Table>(mTable.get()));
        mResultCursor = smart_ptr<I_Cursor>(holder.get());
    }
    // The entry answers to the correlation name, as a table's does; without one a
    // view answers to its own name.
    Register(environment, toString(mCorrelationName.empty() ? mTableName : mCorrelationName));
    mRunAgain = mQuery;
    mRowsCurrent = true;
    mQuery = nullptr;
}

void Node_Table_NonJoin::ReadRowsAgain(SqlEnvironment& environment)
{
    if (!mRunAgain || std::exchange(mRowsCurrent, false))
        return;
    if (mReadsOriginal)
    {
        static_cast<Table_Indirect&>(*mTable).Refresh(nullptr);
        return;
    }
    // The query runs as it ran when it was prepared; the table bound then takes the
    // new rows, so that everything bound to its fields stays bound.
    struct Attached
    {
        Node_Table_NonJoin& node;
        ~Attached() { node.mQuery = nullptr; }
    } attached{*this};
    mQuery = mRunAgain;
    ExecuteSql(environment, nullptr);
    RefillMaterialTable(*mTable, get_ResTable());
}

smart_ptr<Node_Table_Join> Node_Table_NonJoin::get_Node_Table_Join() const
{
    return mQuery ? mQuery->get_Node_Table_Join() : nullptr;
}

smart_ptr<I_TableEx> Node_Table_NonJoin::get_ResTable() const
{
    smart_ptr<I_Cursor> cursor = mQuery ? mQuery->get_Cursor() : nullptr;
    if (!cursor)
        throw xInternalError(kErrInternalFunc, "Node_Table_NonJoin::get_ResTable()");
    return smart_ptr<I_TableEx>(cursor->get_Table());
}

void Node_Table_NonJoin::Register(SqlEnvironment& environment, const String& name)
{
    environment.mTables->AddItem(smart_ptr<TableOrAlias>(new TableOrAlias(mTable, name)));
    mJoinColumnIndex = environment.mTables->get_Count();
}

// ---- Node_Table_Pivot

Node_Table_Pivot::Node_Table_Pivot(const smart_ptr<Node_Table_NonJoin>& source, const smart_ptr<I_ENode>& aggregate,
                                   const String& pivotColumn, const smart_ptr<ColumnName_List>& values,
                                   const String& alias)
    : mSource(source), mAggregate(aggregate), mPivotColumn(pivotColumn), mValues(values), mAlias(alias)
{
}

void Node_Table_Pivot::PreprocessSql(SqlEnvironment&)
{
    throw xFeatureError(kErrFeatureNotSupported, "Such nesting for the pivot statement");
}

void Node_Table_Pivot::Dump(I_OStream& stream)
{
    print(stream, "Table_Pivot");
    stream.IndentRight();
    if (mSource)
        mSource->Dump(stream);
    print(stream, smart_ptr<I_Node>(dynamic_cast<I_Node*>(mAggregate.get())));
    print(stream, mPivotColumn);
    if (mValues)
        mValues->Dump(stream);
    print(stream, mAlias);
    stream.IndentLeft();
}

} // namespace zsql
} // namespace qmx
