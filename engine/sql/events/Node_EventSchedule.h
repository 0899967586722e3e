// The schedules of the event statements: AT a time stamp, optionally with an
// interval stored beside it, or EVERY an interval between an optional start and end.
// A schedule holds constant nodes that its PreprocessSql prepares in the statement's
// environment; the event statement then copies the five values below into its row.
//
// Date-time values are the engine's 64-bit encoding (date in the high 32 bits, time
// in the low 32 bits), read through llong_val(0) once the stamp is prepared; 0 means
// "none".
//
// Slot order after those of SqlNode: get_IntervalUnit, get_IntervalValue,
// get_AtStamp, get_StartStamp, get_EndStamp.
#pragma once

#include <cstdint>

#include "base/object/smart_ptr.h"
#include "engine/expr/ENode_TimeInterval.h"
#include "engine/sql/frontend/SqlNode.h"

namespace qmx
{

class ENode_Const;

namespace zsql
{

class Node_Schedule : public SqlNode
{
public:
    // Nothing: a schedule only holds values.
    void ExecuteSql(SqlEnvironment& environment, smart_ptr<Node_Explain> explain) override;

    // 0 when there is no interval.
    virtual uint16_t get_IntervalUnit() const = 0;
    virtual uint16_t get_IntervalValue() const = 0;
    virtual int64_t get_AtStamp() const = 0;
    virtual int64_t get_StartStamp() const = 0;
    virtual int64_t get_EndStamp() const = 0;

protected:
    // Prepares the constant in the environment (what Preprocess returns is not kept:
    // the node itself holds the value).
    static void Prepare(SqlEnvironment& environment, const smart_ptr<ENode_Const>& stamp);
    static int64_t StampOf(const smart_ptr<ENode_Const>& stamp);
    static uint16_t UnitOf(const smart_ptr<ENode_TimeInterval>& interval);
    static uint16_t CountOf(const smart_ptr<ENode_TimeInterval>& interval);
};

// AT stamp [+ INTERVAL count unit]. The stamp is stored as given: the interval does
// not move it.
class Node_ScheduleAtDef : public Node_Schedule
{
public:
    // `interval` null without + INTERVAL.
    Node_ScheduleAtDef(const smart_ptr<ENode_Const>& stamp, const smart_ptr<ENode_TimeInterval>& interval);
    ~Node_ScheduleAtDef() override;

    void PreprocessSql(SqlEnvironment& environment) override;
    // "ScheduleAtDef", then one step deeper the stamp's and the interval's dumps.
    void Dump(I_OStream& stream) override;

    uint16_t get_IntervalUnit() const override { return UnitOf(mInterval); }
    uint16_t get_IntervalValue() const override { return CountOf(mInterval); }
    int64_t get_AtStamp() const override { return StampOf(mStamp); }
    int64_t get_StartStamp() const override { return 0; }
    int64_t get_EndStamp() const override { return 0; }

    const smart_ptr<ENode_Const> mStamp;
    const smart_ptr<ENode_TimeInterval> mInterval;
};

// EVERY count unit [STARTS stamp] [ENDS stamp].
class Node_ScheduleEveryDef : public Node_Schedule
{
public:
    // `starts` and `ends` null when not written.
    Node_ScheduleEveryDef(const smart_ptr<ENode_TimeInterval>& interval, const smart_ptr<ENode_Const>& starts,
                          const smart_ptr<ENode_Const>& ends);
    ~Node_ScheduleEveryDef() override;

    void PreprocessSql(SqlEnvironment& environment) override;
    // "ScheduleEveryDef", then one step deeper the interval's, the start's and the
    // end's dumps.
    void Dump(I_OStream& stream) override;

    uint16_t get_IntervalUnit() const override { return UnitOf(mInterval); }
    uint16_t get_IntervalValue() const override { return CountOf(mInterval); }
    int64_t get_AtStamp() const override { return 0; }
    int64_t get_StartStamp() const override { return StampOf(mStarts); }
    int64_t get_EndStamp() const override { return StampOf(mEnds); }

    const smart_ptr<ENode_TimeInterval> mInterval;
    const smart_ptr<ENode_Const> mStarts;
    const smart_ptr<ENode_Const> mEnds;
};

smart_ptr<SqlNode> make_schedule_at(const smart_ptr<ENode_Const>& stamp, const smart_ptr<ENode_TimeInterval>& interval);
smart_ptr<SqlNode> make_schedule_every(const smart_ptr<ENode_TimeInterval>& interval,
                                       const smart_ptr<ENode_Const>& starts, const smart_ptr<ENode_Const>& ends);

} // namespace zsql
} // namespace qmx
