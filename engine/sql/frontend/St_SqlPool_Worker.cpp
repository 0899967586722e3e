#include "engine/sql/frontend/St_SqlPool_Worker.h"

#include "base/values/I_Value.h"
#include "engine/diagnostics/Statistics.h"
#include "engine/sql/frontend/SqlDatabase.h"
#include "engine/sql/frontend/SqlEnvironment.h"

namespace qmx
{
namespace zsql
{

namespace
{
constexpr uint32_t kRoomForEnvironments = 10;
}

St_SqlPool_Worker::St_SqlPool_Worker(I_SqlDatabaseEx& database, const String& text,
                                     const smart_ptr<ValueList>& boundValues)
    : mDatabase(database), mText(text), mPool(database.get_PlansPool())
{
    if (boundValues && boundValues->get_Count() > 0)
        mBoundValues = boundValues;
    if (mBoundValues)
    {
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
    if (!mInvalidated && mBoundValues)
    {
        if (!mPoolInvolved && !NotForPool())
            mPool->put_SqlPlan(new SqlPlan(mEnvironments, mText));
        ReadyEnvironments();
    }
}

SqlPlan* St_SqlPool_Worker::FindQueryInPool()
{
    SqlPlan* plan = mPool->get_SqlPlan(mText);
    if (plan && !plan->get_IsCurrent())
    {
        // A table's fields changed under the pool: no plan of it may run again.
        mPool->InvalidateAllPlans();
        plan = nullptr;
    }
    if (plan)
        CountInStatistics(mDatabase.get_BaseDatabaseEx().get(), Db_Statistics::kPoolUsage);
    return plan;
}

void St_SqlPool_Worker::PreparePooledQuery(const SqlPlan& plan)
{
    mEnvironments = plan.mEnvironments;
    for (uint32_t i = 1; i <= mEnvironments->get_Count(); ++i)
        mEnvironments->get_ItemAt(i)->mFromPool = true;
    ReadyEnvironments();
}

bool St_SqlPool_Worker::NotForPool() const
{
    for (uint32_t i = 1; i <= mEnvironments->get_Count(); ++i)
        if (mEnvironments->get_ItemAt(i)->mNotForPool)
            return true;
    return false;
}

void St_SqlPool_Worker::InvalidateAllPlans()
{
    if (mPoolInvolved)
        mPool->InvalidateAllPlans();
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
