// qmx::zsql::SqlEnvironment: the environment in which one SQL statement is prepared
// and executed: the expression environment (database, collator, tables in scope,
// bound values) extended by the statement's text and SQL database, its node, the
// cursor options the host asked for, its result (cursor and affected count), the
// state that the parts of a SELECT pass to each other, the enclosing environment of
// a compound statement, and the tables and views the statement uses.
//
// The members are open to the SQL layer's classes, which read and set them directly.
// Counted: the node, the XML node, the view column names, the cursor definitions,
// the cursor, the sort order and the used-object list (whose entries are not). Not
// counted: the SQL database, the WITH query and the parent, which outlive it.
//
// The members are declared in the order that makes destruction release the used
// objects, the sort order, the cursor, the cursor definitions, the view column
// names, the XML node and the node, in that order, then the text and the base.
#pragma once

#include <cstdint>
#include <memory>

#include "base/errors/ZsqlInterfaces.h"
#include "base/object/Array.h"
#include "base/object/smart_ptr.h"
#include "base/text/String.h"
#include "engine/expr/Environment.h"
#include "engine/index/sorting/SortOrder.h"
#include "engine/interfaces/I_Goods.h"
#include "engine/interfaces/I_XNode.h"
#include "engine/sql/frontend/CursorDef.h"
#include "engine/sql/frontend/CursorOnValues.h"
#include "engine/sql/frontend/I_SqlDatabaseEx.h"
#include "engine/sql/frontend/I_SqlNode.h"
#include "engine/sql/frontend/NameMapsVersion.h"
#include "engine/sql/query/ViewColumnNames.h"

namespace qmx
{
namespace zsql
{

class I_SqlViews;
class Node_QueryWith;
class Node_Select;

class SqlEnvironment : public Environment
{
public:
    using CursorDefList = ArrayOfClasses<CursorDef>;
    using UsedObjectList = ArrayOfPtrs<I_Goods*>;
    // A text that never changes, shared by every environment that carries it (a
    // String copy clones its text).
    using SharedText = std::shared_ptr<const String>;

    // Over the database's I_DatabaseEx side and the bound values (either may be
    // null); the defaults below and an empty used-object list. The first takes a
    // copy of the text (none for an empty one), the second shares it.
    SqlEnvironment(const smart_ptr<I_SqlDatabaseEx>& database, const String& text,
                   const smart_ptr<ValueList>& boundValues);
    SqlEnvironment(const smart_ptr<I_SqlDatabaseEx>& database, SharedText text,
                   const smart_ptr<ValueList>& boundValues);
    // No database, no values, no text.
    SqlEnvironment();
    // A sub-environment that shares the statement's context but not its result: the
    // base, the cursor options, the text, the SQL database, the XML node, the WITH
    // query, the cursor definitions, the parent, the affected count, the query
    // flags, the select-list position and the switch flag are copied; the used
    // objects are copied into a list of its own; node, view column names, cursor,
    // sort order and the ORDER BY waiting for the run are null, limit, offset and
    // no-ordering back to their defaults.
    SqlEnvironment(const SqlEnvironment& other);
    SqlEnvironment& operator=(const SqlEnvironment&) = delete;
    ~SqlEnvironment() override;

    // The SQL database, and the base's database (with its collator) from its
    // I_DatabaseEx side.
    void put_Database(const smart_ptr<I_SqlDatabaseEx>& database);
    // Whether a table or view name may mean another object than when the database's
    // name maps had the version `seen`: they moved since, or views are compiled.
    bool NamesMovedSince(const NameMapsVersion& seen) const
    {
        return mViews || NameMapsVersion::Of(mDatabase) != seen;
    }

    // Throws xInternalError ERR_INTERNAL_ERROR (0x99000), without parameters, when
    // there is no statement node to prepare.
    void ParsedInvariant() const;
    // A statement that was not parsed yet has nothing to check.
    void UnParsedInvariant() const {}

    // The texts below, empty when there is none.
    const String& QueryText() const { return mQueryText ? *mQueryText : String::sEmpty(); }
    const String& StatementText() const { return mStatementText ? *mStatementText : String::sEmpty(); }

    ECursorLocation mCursorLocation;
    ELockType mLockType;
    ECursorDirection mCursorDirection;
    // The whole batch text the statement came from.
    SharedText mQueryText;
    // The statement's own text, first token to last, when the runner parsed it from
    // a batch; what a view stores as its definition.
    SharedText mStatementText;
    I_SqlDatabaseEx* mSqlDatabase = nullptr;
    smart_ptr<I_SqlNode> mNode;
    // When the last statement of a batch has one, the batch's result gets neither
    // its cursor nor its count.
    smart_ptr<I_XNode> mXNode;
    // Makes the cursors of queries without FROM; not owned, and copied into
    // sub-environments.
    I_CursorOnValuesMaker* mCursorOnValuesMaker = nullptr;
    // The views that FROM names are looked up among; not owned, and copied into
    // sub-environments.
    I_SqlViews* mViews = nullptr;
    // The WITH whose name table references prepared here take: named while its
    // statement is prepared, and while a query block prepared then runs and binds
    // what waited for the run.
    Node_QueryWith* mCurrentWith = nullptr;
    // The names a view or WITH definition imposes on the select list being prepared.
    smart_ptr<ViewColumnNames> mViewColumnNames;
    // The cursors declared in the compound statement of this environment.
    smart_ptr<CursorDefList> mCursorDefs;
    // The environment of the enclosing compound statement; cursor names are looked
    // up along this chain.
    SqlEnvironment* mParentEnvironment = nullptr;
    // Records inserted, updated or deleted by the statement.
    uint32_t mAffectedRecords = 0;
    smart_ptr<I_Cursor> mCursor;
    // LIMIT and OFFSET of the SELECT being executed; kNoLimit for none.
    uint32_t mLimit;
    uint32_t mOffset = 0;
    // ORDER BY of the SELECT being executed.
    smart_ptr<SortOrder> mSortOrder;
    // The SELECT being executed whose ORDER BY names are resolved at run, once the
    // select list of its query over one view or derived table is prepared; set while
    // its query runs, not owned.
    Node_Select* mOrderByAtRun = nullptr;
    // The tables and views the statement uses, each once, in order of first use.
    smart_ptr<UsedObjectList> mUsedObjects;
    // Bit 1: the statement changed the schema; bit 2: it switched the database (USE).
    uint16_t mQueryFlags = 0;
    // 1-based position of the select-list element being prepared.
    uint32_t mSelectListIndex = 0;
    // Set for the operands of set operations and for IN subqueries: ORDER BY and
    // LIMIT are then not applied to this environment's result.
    bool mNoOrdering = false;
    // Set by USE: the runner moves the rest of the batch to the new database.
    bool mDatabaseSwitched = false;
    // Set when the statement's answer keeps a value of its first run: preparing ran
    // a query (a view or derived table read where its table is registered), or a
    // scalar subquery keeps its value. A plan kept in the pool would answer with
    // that first run, so none is kept.
    bool mNotForPool = false;
    // Set on the environments of a plan taken from the pool: the statement's nodes
    // may keep from one run what the next run can use again.
    bool mFromPool = false;

    static constexpr uint32_t kNoLimit = 0xFFFFFFFF;
};

// Tells the consumer (a view, stored procedure or trigger) each object that the
// statement used, in order, so that it hears when one of them changes.
void SetDependency(const SqlEnvironment& environment, const smart_ptr<I_Consumer>& consumer);

} // namespace zsql
} // namespace qmx
