// qmx::zsql::ExecutionRun: one execution of a statement, or one evaluation of a
// routine condition (IF, ELSEIF, CASE WHEN, WHILE, REPEAT UNTIL), for as long as the
// object lives. Each run gets a number no run had before in the process; while it
// lives it is its thread's current run, and when it ends the run it interrupted is
// current again, so a statement that another one runs in its course (a block's
// statement, a handler) does not end the outer execution.
//
// A node that keeps a value for one execution (a scalar subquery's result) keeps it
// with the current run's number and takes it again when the current run differs:
// fixed while one execution reads it record after record, new for the next one.
#pragma once

#include <cstdint>

namespace qmx
{

class I_ENode;

namespace zsql
{

class ExecutionRun
{
public:
    ExecutionRun();
    ~ExecutionRun();
    ExecutionRun(const ExecutionRun&) = delete;
    ExecutionRun& operator=(const ExecutionRun&) = delete;

    // The number of the thread's current run; 0 outside every run.
    static uint64_t Current();

private:
    uint64_t mInterrupted;
};

// Evaluates a routine condition in a run of its own: whether its value for record 0
// is not 0 (so UNKNOWN does not hold).
bool ConditionHolds(I_ENode& condition);

} // namespace zsql
} // namespace qmx
