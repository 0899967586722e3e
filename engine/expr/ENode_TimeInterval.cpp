/*
 * Carries an interval's count and unit, both fixed at construction, and prints them.
 */
#include "engine/expr/ENode_TimeInterval.h"

#include "base/io/I_Stream.h"
#include "engine/expr/NodePrint.h"

namespace qmx
{

ENode_TimeInterval::ENode_TimeInterval(uint16_t value, ETimeIntervalType unit)
    : ENode_Const(kNode_Other), mValue(value), mUnit(unit)
{
}

void ENode_TimeInterval::DumpSelf(I_OStream& stream)
{
    print(stream, "TimeInterval");
    stream.IndentRight();
    print(stream, static_cast<int>(mValue));
    print(stream, static_cast<int>(mUnit), "EnumTimeType");
    // Restores the caller's indentation, so that whatever prints next lines up.
    stream.IndentLeft();
}

} // namespace qmx
