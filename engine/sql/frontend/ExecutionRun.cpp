#include "engine/sql/frontend/ExecutionRun.h"

#include <atomic>

#include "engine/expr/I_ENode.h"

namespace qmx
{
namespace zsql
{

namespace
{

// Numbers are unique across threads: a node run on one thread and then on another
// never finds its old number current by chance.
std::atomic<uint64_t> gLastRun{0};
thread_local uint64_t tCurrentRun = 0;

} // namespace

ExecutionRun::ExecutionRun() : mInterrupted(tCurrentRun)
{
    tCurrentRun = gLastRun.fetch_add(1, std::memory_order_relaxed) + 1;
}

ExecutionRun::~ExecutionRun()
{
    tCurrentRun = mInterrupted;
}

uint64_t ExecutionRun::Current()
{
    return tCurrentRun;
}

bool ConditionHolds(I_ENode& condition)
{
    const ExecutionRun run;
    return condition.long_val(0) != 0;
}

} // namespace zsql
} // namespace qmx
