/*
 * Answers the same truth value for every record, with UNKNOWN told apart from FALSE only by the
 * null flag.
 */
#include "engine/search/predicates/ENode_Truth_Value.h"

namespace qmx
{

ENode_Truth_Value::ENode_Truth_Value(ETruthValue value) : mValue(value)
{
    InitInfo("truth_value", 0, 0);
}

int32_t ENode_Truth_Value::long_val(uint32_t)
{
    mIsNull = mValue == kTruth_Unknown;
    if (mIsNull)
        return 0;
    return mValue != kTruth_False ? 1 : 0;
}

} // namespace qmx
