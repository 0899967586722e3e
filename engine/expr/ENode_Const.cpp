/*
 * Gives constants an empty dump by default and implements the NULL leaf, whose flag is set at
 * construction and stays set, since the inherited accessors never clear it.
 */
#include "engine/expr/ENode_Const.h"

#include "base/values/I_Value.h"
#include "base/values/TypeCodes.h"
#include "base/values/ValueFactory.h"
#include "engine/expr/NodePrint.h"

namespace qmx
{

void ENode_Const::DumpSelf(I_OStream&) {}

ENode_Null::ENode_Null() : ENode_Const(kNode_Other)
{
    mIsNull = true;
}

smart_ptr<I_Value> ENode_Null::toValue()
{
    constexpr uint16_t kNullable = 1;
    // A nullable value is NULL when it is made.
    return smart_ptr<I_Value>(internal::CreateValue(kTypeLong, kNullable));
}

void ENode_Null::DumpSelf(I_OStream& stream)
{
    print(stream, "ENode_Null");
}

} // namespace qmx
