// qmx::ENode_Truth_Value: the constants TRUE, FALSE and UNKNOWN of a condition,
// also the TRUE that the SQL layer puts in place of a WHERE condition it moves
// into a join.
//
// Display name "truth_value", no operands; always constant.
#pragma once

#include "engine/expr/ENode_Pred.h"

namespace qmx
{

class ENode_Truth_Value : public ENode_Pred
{
public:
    explicit ENode_Truth_Value(ETruthValue value);

    // UNKNOWN: 0 with the null flag set; otherwise 1 for a value other than 0, else
    // 0, with the null flag clear.
    int32_t long_val(uint32_t recId) override;
    bool is_const() const override { return true; }

    ETruthValue get_Value() const { return mValue; }

private:
    const ETruthValue mValue;
};

} // namespace qmx
