/*
 * The constructor settles what the run executes and the destructor what the pool keeps. At most
 * one of mBoundValues and mKeepsQueries is set, and that choice picks the family of plans used at
 * both ends; with neither set, the pool is not searched or filled. mPoolInvolved separates a
 * reused environments array, which is already in a plan, from one filled during this run.
 */
#include "engine/sql/frontend/St_SqlPool_Worker.h"

#include "base/values/I_Value.h"
#include "engine/diagnostics/Statistics.h"
#include "engine/sql/frontend/SqlDatabase.h"
#include "engine/sql/frontend/SqlEnvironment.h"
#include "engine/sql/query/Node_Select.h"

namespace qmx
{
namespace zsql
{

namespace
{
constexpr uint32_t kRoomForEnvironments = 10;
}

St_SqlPool_Worker::St_SqlPool_Worker(I_SqlDatabaseEx& database, const String& text,
                                     const smart_ptr<ValueList>& boundValues, bool keepsQueries)
    : mDatabase(database), mText(text), mPool(database.get_PlansPool())
{
    // An empty array leaves mBoundValues null, so the rest of the class needs to test only the
    // pointer.
    if (boundValues && boundValues->get_Count() > 0)
        mBoundValues = boundValues;
    else if (keepsQueries)
    {
        mKeepsQueries = true;
        // Taken before the run's statements execute, so that KeepQueries can compare it with the
        // count at the end.
        mTableCount = TableCount();
    }
    if (mBoundValues || mKeepsQueries)
    {
        // The plan pointer is used only inside this block; PreparePooledQuery takes a reference to
        // the environments, which stays good if the pool is emptied later.
        if (SqlPlan* plan = FindQueryInPool())
        {
            mPoolInvolved = true;
            PreparePooledQuery(*plan);
        }
    }
    if (!mEnvironments)
        mEnvironments = new SqlEnvironmentArray(kRoomForEnvironments, true);
}

St_SqlPool_Worker::~St_SqlPool_Worker()
{
    if (mInvalidated)
        return;
    if (mBoundValues)
    {
        if (!mPoolInvolved && !NotForPool())
            mPool->put_SqlPlan(new SqlPlan(mEnvironments, mText));
        ReadyEnvironments();
    }
    else if (mKeepsQueries)
        KeepQueries();
}

void St_SqlPool_Worker::KeepQueries()
{
    // With 4 tables at the start and 5 at the end, nothing new is stored, and a pooled run empties
    // the pool.
    if (TableCount() != mTableCount)
    {
        if (mPoolInvolved)
            mPool->InvalidateAllPlans();
        return;
    }
    if (!mPoolInvolved)
    {
        // The static_cast to Node_Select below rests on this check; a plan found in the pool
        // passed it in the run that stored it.
        if (NotForPool() || !AllQueries())
            return;
        mPool->put_TextPlan(new SqlPlan(mEnvironments, mText));
    }
    // The host's cursor is then the result's only holder, as after a run whose
    // statements go.
    for (uint32_t i = 1; i <= mEnvironments->get_Count(); ++i)
        static_cast<Node_Select&>(*mEnvironments->get_ItemAt(i)->mNode).mQuery->mCursor = nullptr;
    ReadyEnvironments();
}

SqlPlan* St_SqlPool_Worker::FindQueryInPool()
{
    // The two kinds of plan are looked up separately, matching put_SqlPlan and put_TextPlan at the
    // end of a run.
    SqlPlan* plan = mBoundValues ? mPool->get_SqlPlan(mText) : mPool->get_TextPlan(mText);
    if (plan && !plan->get_IsCurrent())
    {
        // A table's fields changed under the pool: no plan of it may run again.
        mPool->InvalidateAllPlans();
        plan = nullptr;
    }
    if (plan && mBoundValues)
        CountInStatistics(mDatabase.get_BaseDatabaseEx().get(), Db_Statistics::kPoolUsage);
    return plan;
}

void St_SqlPool_Worker::PreparePooledQuery(const SqlPlan& plan)
{
    mEnvironments = plan.mEnvironments;
    // Every plan in the pool was readied at the end of the run that left or last
    // used it: only this run's values are new.
    for (uint32_t i = 1; i <= mEnvironments->get_Count(); ++i)
    {
        SqlEnvironment& environment = *mEnvironments->get_ItemAt(i);
        environment.mFromPool = true;
        environment.mBoundValues = mBoundValues;
    }
}

bool St_SqlPool_Worker::NotForPool() const
{
    for (uint32_t i = 1; i <= mEnvironments->get_Count(); ++i)
        if (mEnvironments->get_ItemAt(i)->mNotForPool)
            return true;
    return false;
}

bool St_SqlPool_Worker::AllQueries() const
{
    const uint32_t count = mEnvironments->get_Count();
    for (uint32_t i = 1; i <= count; ++i)
        if (!dynamic_cast<const Node_Select*>(mEnvironments->get_ItemAt(i)->mNode.get()))
            return false;
    // A text without statements passes the loop untested, so the count keeps it out of the pool.
    return count > 0;
}

uint32_t St_SqlPool_Worker::TableCount() const
{
    const smart_ptr<I_Database> base = mDatabase.get_BaseDatabase();
    return base ? base->get_TableCount() : 0;
}

void St_SqlPool_Worker::InvalidateAllPlans()
{
    if (mPoolInvolved)
        mPool->InvalidateAllPlans();
    // Makes the destructor return at once, so environments of a failed run are neither stored nor
    // readied.
    mInvalidated = true;
}

void St_SqlPool_Worker::ReadyEnvironments()
{
    for (uint32_t i = 1; i <= mEnvironments->get_Count(); ++i)
    {
        SqlEnvironment& environment = *mEnvironments->get_ItemAt(i);
        environment.mAffectedRecords = 0;
        environment.mCursor = nullptr;
        environment.mBoundValues = mBoundValues;
    }
}

} // namespace zsql
} // namespace qmx
