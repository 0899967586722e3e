// qmx::zsql::SqlPlan and qmx::zsql::SqlPlanPool: the prepared form of batches run
// with bound values, kept per SQL database so the same text run again skips
// scanning, parsing and preparation.
//
// A plan is the batch text (its key) and the shared array of the statement
// environments that hold the prepared statements, one per statement in order. The
// pool keeps at most kCapacity plans, oldest first, and drops the oldest for a new
// one (first in, first out; a hit does not reorder).
//
// A plan is bound to the schema objects its statements resolved, so its database
// empties the pool on every change of its schema.
#pragma once

#include <cstdint>

#include "base/object/Array.h"
#include "base/object/noncopyable.h"
#include "base/object/smart_ptr.h"
#include "base/text/String.h"
#include "engine/sql/frontend/SqlEnvironment.h"

namespace qmx
{
namespace zsql
{

// Owns its environments.
using SqlEnvironmentArray = ArrayOfPtrs<SqlEnvironment*>;

struct SqlPlan : public noncopyable
{
    SqlPlan(const smart_ptr<SqlEnvironmentArray>& environments, const String& text)
        : mEnvironments(environments), mText(text)
    {
    }

    smart_ptr<SqlEnvironmentArray> mEnvironments;
    String mText;
};

class SqlPlanPool : public noncopyable
{
public:
    static constexpr uint32_t kCapacity = 10;

    SqlPlanPool();
    ~SqlPlanPool();

    // The first plan, oldest first, whose text is exactly `text`; null when none.
    // The plan belongs to the pool.
    SqlPlan* get_SqlPlan(const String& text) const;
    // Takes the plan; a full pool first destroys its oldest one. The new count.
    uint32_t put_SqlPlan(SqlPlan* plan);
    // Destroys every plan.
    void InvalidateAllPlans();
    // Same length in UTF-16 code units and the same code units: case, blanks,
    // comments and literal values all count.
    static bool IsPlanCorrespondToQuery(const SqlPlan& plan, const String& text);

    uint32_t get_Count() const { return mPlans->get_Count(); }

private:
    using PlanArray = ArrayOfPtrs<SqlPlan*>;

    smart_ptr<PlanArray> mPlans;
};

} // namespace zsql
} // namespace qmx
