/*
 * Keeps prepared batches for reuse and tells whether one still fits the schema. A plan notes its
 * tables' fields and the database's name counts when made, and get_IsCurrent compares them later,
 * cheapest test first. The pool's two lists share the same search, insertion and emptying code. A
 * search matches text alone, so currency must be asked of the plan separately, and a plan found is
 * valid only until its list drops it.
 */
#include "engine/sql/frontend/SqlPlan.h"

#include <cstring>
#include <memory>

#include "engine/interfaces/I_Goods.h"
#include "engine/sql/frontend/SqlEnvironment.h"

namespace qmx
{
namespace zsql
{

SqlPlan::SqlPlan(const smart_ptr<SqlEnvironmentArray>& environments, const String& text)
    : mEnvironments(environments), mText(text), mTextLength(mText.length())
{
    const uint32_t count = mEnvironments ? mEnvironments->get_Count() : 0;
    // The first environment's database stands for the batch; with no environments it is null and
    // no tables are noted.
    mDatabase = count > 0 ? mEnvironments->get_ItemAt(1)->mDatabase : nullptr;
    mNames = NameMapsVersion::Of(mDatabase);
    for (uint32_t e = 1; e <= count; ++e)
    {
        const SqlEnvironment::UsedObjectList& used = *mEnvironments->get_ItemAt(e)->mUsedObjects;
        for (uint32_t u = 1; u <= used.get_Count(); ++u)
        {
            // A used object that is not a table answers null here and takes no part in the check.
            I_TableEx* table = static_cast<I_TableEx*>(used.get_ItemAt(u)->QueryInterface(IID_I_TableEx));
            if (!table)
                continue;
            TableFields noted;
            noted.table = smart_ptr<I_TableEx>(table);
            const uint16_t fieldCount = table->get_FieldCount();
            noted.fields.reserve(fieldCount);
            for (uint16_t f = 1; f <= fieldCount; ++f)
                noted.fields.push_back(table->get_FieldEx(f));
            noted.NoteVersion();
            mTables.push_back(std::move(noted));
        }
    }
}

bool SqlPlan::get_IsCurrent() const
{
    if (NamesMoved())
        return false;
    for (const TableFields& noted : mTables)
    {
        if (noted.Unchanged())
            continue;
        if (!noted.SameFields())
            return false;
        // The version moved but the fields are the same, so the new state is noted and the next
        // check passes by Unchanged again. The noted members are mutable for this.
        noted.NoteVersion();
    }
    return true;
}

bool SqlPlan::NamesMoved() const
{
    // A database without name maps cannot tell; the fields check still holds.
    return mNames.known && NameMapsVersion::Of(mDatabase) != mNames;
}

bool SqlPlan::TableFields::Unchanged() const
{
    // Without a record the answer is false, which sends the caller to the full comparison each
    // time.
    const I_Record* now = table->get_Record();
    return now && now == record.get() && now->get_FieldsVersion() == fieldsVersion &&
           table->get_InternalFieldCount() == internalFields;
}

bool SqlPlan::TableFields::SameFields() const
{
    // Equal counts also keep fields[f - 1] in range below. Fields are compared by identity, so one
    // dropped and made again under the same name differs.
    if (table->get_FieldCount() != fields.size())
        return false;
    for (uint16_t f = 1; f <= fields.size(); ++f)
    {
        if (table->get_FieldEx(f) != fields[f - 1])
            return false;
    }
    return true;
}

void SqlPlan::TableFields::NoteVersion() const
{
    record = smart_ptr<I_Record>(table->get_Record());
    fieldsVersion = record ? record->get_FieldsVersion() : 0;
    internalFields = table->get_InternalFieldCount();
}

SqlPlanPool::SqlPlanPool() : mPlans(new PlanArray(kCapacity, true)), mTextPlans(new PlanArray(kCapacity, true)) {}

SqlPlanPool::~SqlPlanPool()
{
    // Empties the lists while both still exist, because destroying a plan can call back into the
    // pool.
    InvalidateAllPlans();
}

SqlPlan* SqlPlanPool::get_SqlPlan(const String& text) const
{
    return Find(*mPlans, text);
}

uint32_t SqlPlanPool::put_SqlPlan(SqlPlan* plan)
{
    return Put(*mPlans, plan);
}

SqlPlan* SqlPlanPool::get_TextPlan(const String& text) const
{
    return Find(*mTextPlans, text);
}

uint32_t SqlPlanPool::put_TextPlan(SqlPlan* plan)
{
    return Put(*mTextPlans, plan);
}

void SqlPlanPool::InvalidateAllPlans()
{
    Empty(*mPlans);
    Empty(*mTextPlans);
}

SqlPlan* SqlPlanPool::Find(const PlanArray& plans, const String& text)
{
    const int32_t length = text.length();
    for (uint32_t i = 1; i <= plans.get_Count(); ++i)
    {
        SqlPlan* plan = plans.get_ItemAt(i);
        if (SameUnits(*plan, text, length))
            return plan;
    }
    return nullptr;
}

bool SqlPlanPool::SameUnits(const SqlPlan& plan, const String& text, int32_t length)
{
    // Comparing lengths first spares most memcmp calls, and for length 0 the buffers are not
    // touched.
    return plan.mTextLength == length &&
           (length == 0 || std::memcmp(plan.mText.getBuffer(), text.getBuffer(), size_t(length) * sizeof(UChar)) == 0);
}

// A plan is taken out of the pool before it is destroyed: destroying it can drop
// the tables its cursors own, and dropping a table empties the pool again.
uint32_t SqlPlanPool::Put(PlanArray& plans, SqlPlan* plan)
{
    // With 10 plans, the first goes and the new one becomes the tenth.
    if (plans.get_Count() == kCapacity)
    {
        const std::unique_ptr<SqlPlan> oldest(plans.get_ItemAt(1));
        plans.RemoveItemAt(1, true);
    }
    plans.AddItem(plan);
    // Counted afresh, since destroying the oldest plan may have emptied the list, leaving 1
    // instead of 10.
    return plans.get_Count();
}

void SqlPlanPool::Empty(PlanArray& plans)
{
    // The count is read again on every pass, as destroying a plan may empty this same list from
    // within.
    while (plans.get_Count() > 0)
    {
        const std::unique_ptr<SqlPlan> last(plans.get_ItemAt(plans.get_Count()));
        plans.RemoveItemAt(plans.get_Count(), true);
    }
}

bool SqlPlanPool::IsPlanCorrespondToQuery(const SqlPlan& plan, const String& text)
{
    return SameUnits(plan, text, text.length());
}

} // namespace zsql
} // namespace qmx
