/*
 * Holds the values of an AT or EVERY schedule until the event statement stores them. PreprocessSql
 * prepares the constant nodes, and only then may the header's getters read numbers out of them,
 * through the three static helpers defined here. A clause that was not written is a null pointer:
 * preparing and dumping skip it, and the helpers turn it into 0.
 */
#include "engine/sql/events/Node_EventSchedule.h"

#include "base/io/I_Stream.h"
#include "engine/expr/ENode_Const.h"
#include "engine/expr/NodePrint.h"
#include "engine/sql/frontend/SqlEnvironment.h"

namespace qmx
{
namespace zsql
{

namespace
{

void DumpChild(I_OStream& stream, I_Node* child)
{
    if (child)
        child->Dump(stream);
}

} // namespace

void Node_Schedule::ExecuteSql(SqlEnvironment&, smart_ptr<Node_Explain>) {}

void Node_Schedule::Prepare(SqlEnvironment& environment, const smart_ptr<ENode_Const>& stamp)
{
    if (stamp)
        stamp->Preprocess(&environment);
}

int64_t Node_Schedule::StampOf(const smart_ptr<ENode_Const>& stamp)
{
    // A null stamp gives 0, so the caller cannot tell it from a stamp whose encoding is 0.
    return stamp ? stamp->llong_val(0) : 0;
}

uint16_t Node_Schedule::UnitOf(const smart_ptr<ENode_TimeInterval>& interval)
{
    // The unit is narrowed to the 16 bits of "interval_unit". A null interval gives 0, which SHOW
    // EVENTS prints as "Unknown".
    return interval ? static_cast<uint16_t>(interval->get_IntervalUnit()) : 0;
}

uint16_t Node_Schedule::CountOf(const smart_ptr<ENode_TimeInterval>& interval)
{
    return interval ? interval->get_IntervalValue() : 0;
}

Node_ScheduleAtDef::Node_ScheduleAtDef(const smart_ptr<ENode_Const>& stamp,
                                       const smart_ptr<ENode_TimeInterval>& interval)
    : mStamp(stamp), mInterval(interval)
{
}

Node_ScheduleAtDef::~Node_ScheduleAtDef() = default;

void Node_ScheduleAtDef::PreprocessSql(SqlEnvironment& environment)
{
    Prepare(environment, mStamp);
    // The raw pointer is wrapped again to pass the interval as its base type, which needs a
    // reference count kept in the node itself: a second, separate count would delete the node
    // while mInterval still holds it.
    Prepare(environment, smart_ptr<ENode_Const>(mInterval.get()));
}

void Node_ScheduleAtDef::Dump(I_OStream& stream)
{
    print(stream, "ScheduleAtDef");
    stream.IndentRight();
    DumpChild(stream, mStamp.get());
    DumpChild(stream, mInterval.get());
    stream.IndentLeft();
}

Node_ScheduleEveryDef::Node_ScheduleEveryDef(const smart_ptr<ENode_TimeInterval>& interval,
                                             const smart_ptr<ENode_Const>& starts, const smart_ptr<ENode_Const>& ends)
    : mInterval(interval), mStarts(starts), mEnds(ends)
{
}

Node_ScheduleEveryDef::~Node_ScheduleEveryDef() = default;

void Node_ScheduleEveryDef::PreprocessSql(SqlEnvironment& environment)
{
    Prepare(environment, smart_ptr<ENode_Const>(mInterval.get()));
    Prepare(environment, mStarts);
    Prepare(environment, mEnds);
}

void Node_ScheduleEveryDef::Dump(I_OStream& stream)
{
    print(stream, "ScheduleEveryDef");
    stream.IndentRight();
    // A null child leaves no trace in the dump: EVERY with ENDS alone shows the interval and one
    // stamp.
    DumpChild(stream, mInterval.get());
    DumpChild(stream, mStarts.get());
    DumpChild(stream, mEnds.get());
    stream.IndentLeft();
}

smart_ptr<SqlNode> make_schedule_at(const smart_ptr<ENode_Const>& stamp, const smart_ptr<ENode_TimeInterval>& interval)
{
    return smart_ptr<SqlNode>(new Node_ScheduleAtDef(stamp, interval));
}

smart_ptr<SqlNode> make_schedule_every(const smart_ptr<ENode_TimeInterval>& interval,
                                       const smart_ptr<ENode_Const>& starts, const smart_ptr<ENode_Const>& ends)
{
    return smart_ptr<SqlNode>(new Node_ScheduleEveryDef(interval, starts, ends));
}

} // namespace zsql
} // namespace qmx
