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
    St_SqlPool_Worker(I_SqlDatabaseEx& database, const String& text, const smart_ptr<ValueList>& boundValues);
    ~St_SqlPool_Worker();

    bool GetIsPoolInvolved() const { return mPoolInvolved; }
    // The run's environments, with a new reference.
    smart_ptr<SqlEnvironmentArray> GetArrayOfSqlEnvironments() const { return mEnvironments; }
    // The pool's plan for the run's text, or null; a hit counts in the database's
    // statistics (counter 17). A plan found that is no longer current empties the
    // pool instead.
    SqlPlan* FindQueryInPool();
    // The plan's environments become the run's and are readied for it.
    void PreparePooledQuery(const SqlPlan& plan);
    // The run failed: nothing is cached at the end; a pooled run empties the pool.
    void InvalidateAllPlans();

private:
    // Counts to 0, cursors released, this run's bound values in every environment.
    void ReadyEnvironments();
    // A statement keeps a value of its first run: its plan is not kept.
    bool NotForPool() const;

    I_SqlDatabaseEx& mDatabase;
    const String& mText;
    smart_ptr<ValueList> mBoundValues;
    SqlPlanPool* mPool;
    smart_ptr<SqlEnvironmentArray> mEnvironments;
    bool mInvalidated = false;
    bool mPoolInvolved = false;
};

} // namespace zsql
} // namespace qmx
