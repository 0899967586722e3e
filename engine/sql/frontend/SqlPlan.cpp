#include "engine/sql/frontend/SqlPlan.h"

#include <memory>

#include "engine/sql/frontend/SqlEnvironment.h"

namespace qmx
{
namespace zsql
{

SqlPlanPool::SqlPlanPool() : mPlans(new PlanArray(kCapacity, true)) {}

SqlPlanPool::~SqlPlanPool()
{
    InvalidateAllPlans();
}

SqlPlan* SqlPlanPool::get_SqlPlan(const String& text) const
{
    for (uint32_t i = 1; i <= mPlans->get_Count(); ++i)
    {
        SqlPlan* plan = mPlans->get_ItemAt(i);
        if (IsPlanCorrespondToQuery(*plan, text))
            return plan;
    }
    return nullptr;
}

// A plan is taken out of the pool before it is destroyed: destroying it can drop
// the tables its cursors own, and dropping a table empties the pool again.
uint32_t SqlPlanPool::put_SqlPlan(SqlPlan* plan)
{
    if (mPlans->get_Count() == kCapacity)
    {
        const std::unique_ptr<SqlPlan> oldest(mPlans->get_ItemAt(1));
        mPlans->RemoveItemAt(1, true);
    }
    mPlans->AddItem(plan);
    return mPlans->get_Count();
}

void SqlPlanPool::InvalidateAllPlans()
{
    while (mPlans->get_Count() > 0)
    {
        const std::unique_ptr<SqlPlan> last(mPlans->get_ItemAt(mPlans->get_Count()));
        mPlans->RemoveItemAt(mPlans->get_Count(), true);
    }
}

bool SqlPlanPool::IsPlanCorrespondToQuery(const SqlPlan& plan, const String& text)
{
    const int32_t length = text.length();
    if (plan.mText.length() != length)
        return false;
    const UChar* a = plan.mText.c_str();
    const UChar* b = text.c_str();
    for (int32_t i = 0; i < length; ++i)
    {
        if (a[i] != b[i])
            return false;
    }
    return true;
}

} // namespace zsql
} // namespace qmx
