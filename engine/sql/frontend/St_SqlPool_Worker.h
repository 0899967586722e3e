// qmx::zsql::St_SqlPool_Worker: how one run of the statement runner consults and
// fills its database's plan pool. It lives on the runner's stack for the run.
//
// With bound values the pool is searched for the exact text; a hit makes the run
// pooled: it uses the plan's environments, which are already prepared. Otherwise
// the run gets a new empty array to parse into. At the end of a run that did not
// fail, a run with bound values that was not pooled leaves its environments in the
// pool as a new plan, and every plan's environments are readied for the next run
// (counts to 0, cursors released, the bound values of this run).
//
// A run without bound values whose caller keeps queries does the same with the
// pool's plans of texts without bound values (SqlPlanPool::get_TextPlan), and
// leaves a new plan there only when every statement of the text is a query: the
// text holds every value its statements read, so the same text prepares to the
// same statements while the schema stays. Such a hit does not count in the
// statistics. A run whose database has not the same count of tables at its end as
// at its start (a result table that its cursor owns, which the kept statements
// would hold beyond the cursor) is not kept, and a kept one that has empties the
// pool. After each run the kept queries drop their own reference to the result
// cursor: the host's is the only one left, as when the statements go.
//
// The worker holds its own reference to the environments array, never a pointer to
// a plan after construction: a statement of the run may empty the pool (a failure,
// a schema change, a nested run), and the environments running now must outlive it.
#pragma once

#include <cstdint>

#include "base/errors/ZsqlInterfaces.h"
#include "base/object/noncopyable.h"
#include "base/object/smart_ptr.h"
#include "engine/sql/frontend/SqlPlan.h"

namespace qmx
{
namespace zsql
{

class I_SqlDatabaseEx;

class St_SqlPool_Worker : public noncopyable
{
public:
    // `text` must outlive the worker. A null or empty array counts as no values.
    St_SqlPool_Worker(I_SqlDatabaseEx& database, const String& text, const smart_ptr<ValueList>& boundValues,
                      bool keepsQueries);
    ~St_SqlPool_Worker();

    bool GetIsPoolInvolved() const { return mPoolInvolved; }
    // The run's environments, with a new reference.
    smart_ptr<SqlEnvironmentArray> GetArrayOfSqlEnvironments() const { return mEnvironments; }
    // The pool's plan for the run's text, or null; a hit of a run with bound values
    // counts in the database's statistics (counter 17). A plan found that is no longer current empties the
    // pool instead.
    SqlPlan* FindQueryInPool();
    // The plan's environments become the run's and take its bound values.
    void PreparePooledQuery(const SqlPlan& plan);
    // The run failed: nothing is cached at the end; a pooled run empties the pool.
    void InvalidateAllPlans();

private:
    // Counts to 0, cursors released, this run's bound values in every environment.
    void ReadyEnvironments();
    // A statement keeps a value of its first run: its plan is not kept.
    bool NotForPool() const;
    // The end of a run that looks among the texts' plans: keeps a new plan when it
    // may, and leaves a kept one's statements holding no cursor.
    void KeepQueries();
    // Every statement of the run is a query.
    bool AllQueries() const;
    uint32_t TableCount() const;

    I_SqlDatabaseEx& mDatabase;
    const String& mText;
    smart_ptr<ValueList> mBoundValues;
    SqlPlanPool* mPool;
    smart_ptr<SqlEnvironmentArray> mEnvironments;
    // Set for a run without bound values that looks among the texts' plans.
    bool mKeepsQueries = false;
    // The database's table count at the start of such a run.
    uint32_t mTableCount = 0;
    bool mInvalidated = false;
    bool mPoolInvolved = false;
};

} // namespace zsql
} // namespace qmx
