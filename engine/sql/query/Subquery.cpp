/*
 * Prepares and runs a query nested in an expression, inside an environment that the Subquery
 * object owns. Prepare builds a separate environment, while PrepareCorrelated copies the outer one
 * so that outer columns can be named. One of them must come before Run, which executes the query
 * and keeps its cursor. Rows builds on Run and copies the records into mRows, so callers can
 * compare values without touching the cursor.
 */
#include "engine/sql/query/Subquery.h"

#include <utility>

#include "base/object/I_Field.h"
#include "engine/diagnostics/EngineErrors.h"
#include "engine/expr/ENode_ParameterDef.h"
#include "engine/sql/frontend/SqlEnvironment.h"
#include "engine/sql/query/Node_QuerySelect.h"
#include "engine/sql/query/Node_QueryTRef.h"
#include "engine/sql/query/Node_QueryWith.h"
#include "engine/sql/query/Node_RelationalAlgebra.h"

namespace qmx
{
namespace zsql
{

namespace
{
constexpr uint32_t kErrSyntaxOrAccess = 0x42000; // ERR_SYNTAX_ERROR_OR_ACCESS_RULE_VIOLATION
} // namespace

std::unique_ptr<SqlEnvironment> MakeSubqueryEnvironment(const SqlEnvironment& outer)
{
    auto environment =
        std::make_unique<SqlEnvironment>(smart_ptr<I_SqlDatabaseEx>(outer.mSqlDatabase), String(), nullptr);
    environment->mCursorLocation = outer.mCursorLocation;
    environment->mLockType = outer.mLockType;
    environment->mCursorDirection = outer.mCursorDirection;
    environment->mDeclaredParams = outer.mDeclaredParams;
    environment->mParent = outer.mParent;
    environment->mParentEnvironment = outer.mParentEnvironment;
    // The engine's makers of value cursors and its views belong to the database
    // the statement runs on, as in every sub-environment.
    environment->mCursorOnValuesMaker = outer.mCursorOnValuesMaker;
    environment->mViews = outer.mViews;
    return environment;
}

void PrepareInOwnEnvironment(Node_QueryExpr& query, SqlEnvironment& own, const SqlEnvironment& outer)
{
    // The guard is a named local so that it lives until PreprocessSql has returned; the WITH names
    // are needed throughout the preparation.
    const WithInScope named(own, outer.mCurrentWith);
    query.PreprocessSql(own);
}

bool BindsNamesAtRun(const Node_QueryExpr* query)
{
    // A null query fails every cast and gives false, so operands can be passed on unchecked. Set
    // operations and parentheses are searched recursively, and one deferred block anywhere among
    // them is enough for true.
    if (const auto* block = dynamic_cast<const Node_QuerySelect*>(query))
        return block->mTableExpression && block->mTableExpression->mFromQueryDeferred;
    if (const auto* operation = dynamic_cast<const Node_RelationalAlgebra*>(query))
        return BindsNamesAtRun(operation->mLeft.get()) || BindsNamesAtRun(operation->mRight.get());
    if (const auto* parenthesised = dynamic_cast<const Node_QueryTRef*>(query))
        return BindsNamesAtRun(parenthesised->ParenthesisedQuery().get());
    return false;
}

Subquery::Subquery(smart_ptr<Node_QueryExpr> query) : mQuery(std::move(query)) {}

Subquery::~Subquery() = default;

void Subquery::Prepare(const SqlEnvironment& outer)
{
    mCursor = nullptr;
    mEnvironment = MakeSubqueryEnvironment(outer);
    if (!mQuery)
        throw xSyntaxOrAccessSQLError(kErrSyntaxOrAccess);
    PrepareInOwnEnvironment(*mQuery, *mEnvironment, outer);
}

void Subquery::PrepareCorrelated(const SqlEnvironment& outer)
{
    mCursor = nullptr;
    mEnvironment = std::make_unique<SqlEnvironment>(outer);
    // Records how many tables the copy took over from the outer query, before preparation can work
    // with the environment: 2 outer tables give 2, no table list gives 0.
    mEnvironment->mOuterTableCount = static_cast<uint16_t>(outer.mTables ? outer.mTables->get_Count() : 0);
    if (!mQuery)
        throw xSyntaxOrAccessSQLError(kErrSyntaxOrAccess);
    mQuery->PreprocessSql(*mEnvironment);
}

const smart_ptr<I_Cursor>& Subquery::Run()
{
    if (!mQuery || !mEnvironment)
        throw xSyntaxOrAccessSQLError(kErrSyntaxOrAccess);
    // The previous cursor is released before the query runs again, so a failing run leaves no
    // stale result behind.
    mCursor = nullptr;
    mQuery->ExecuteSql(*mEnvironment, nullptr);
    mCursor = mQuery->get_Cursor();
    if (!mCursor)
        throw xSyntaxOrAccessSQLError(kErrSyntaxOrAccess);
    return mCursor;
}

const std::vector<Subquery::Row>& Subquery::Rows(Row* prototypes)
{
    const smart_ptr<I_Cursor>& cursor = Run();
    // The fields are looked up and checked once, then read again for each record as the cursor
    // moves.
    std::vector<smart_ptr<I_Field>> fields;
    for (uint16_t i = 1; i <= cursor->get_FieldCount(); ++i)
    {
        smart_ptr<I_Field> field = cursor->get_Field(i);
        if (!field || !field->get_Value())
            throw xSyntaxOrAccessSQLError(kErrSyntaxOrAccess);
        fields.push_back(field);
    }
    if (prototypes)
    {
        // Filled before any record is read, so the caller learns the column types even from an
        // empty result.
        prototypes->clear();
        for (const smart_ptr<I_Field>& field : fields)
            prototypes->push_back(field->get_Value()->Clone(false));
    }
    // The returned reference is to this member, so the next call of Rows replaces what an earlier
    // caller still refers to.
    mRows.clear();
    if (cursor->get_RecordCount() > 0)
        for (bool more = cursor->FirstRecord(); more; more = cursor->NextRecord())
        {
            Row row;
            row.reserve(fields.size());
            // Clone(true) takes the value along, where the prototypes use Clone(false) for an
            // empty one. Without the copy, all rows would share the field's value object and
            // change with the cursor.
            for (const smart_ptr<I_Field>& field : fields)
                row.push_back(field->get_Value()->Clone(true));
            mRows.push_back(std::move(row));
        }
    return mRows;
}

} // namespace zsql
} // namespace qmx
