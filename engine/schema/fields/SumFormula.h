// qmx::SumFormula and qmx::AvgFormula: the sum and the average of the non-NULL
// values of a walk. The sum takes the type of its category: Long Long (10) for
// signed values, Unsigned Long Long (11) for unsigned ones, Double (13) for
// approximate ones, so 32-bit values never overflow. Each later value is converted
// into one reusable work value (Assign) and added through the two values' bytes:
// as 64-bit integers, wrapping, or as doubles. Values of any other category (texts,
// dates, binaries) end the walk with task state 3 and leave no sum.
#pragma once

#include <cstdint>

#include "base/object/smart_ptr.h"
#include "base/values/I_Value.h"
#include "engine/schema/fields/Formula.h"

namespace qmx
{

class SumFormula : public ConstFormula
{
public:
    // No sum and no work value.
    void CleanUp() override;
    // True for every non-NULL value that was added.
    bool DoFormula(uint32_t recId, const I_Value& value) override;

    // The sum (type 10, 11 or 13), or null when nothing was added.
    virtual smart_ptr<I_Value> get_Value();

protected:
    // The category of the values added; kCategoryDivided once an average divided it.
    static constexpr int32_t kCategoryDivided = 9;

    smart_ptr<I_Value> mSum;
    smart_ptr<I_Value> mWork;
    int32_t mCategory = 0;
    uint8_t* mSumData = nullptr; // the sum's 8 bytes; null until a value was added
    uint8_t* mWorkData = nullptr;
};

class AvgFormula : public SumFormula
{
public:
    void CleanUp() override;
    bool DoFormula(uint32_t recId, const I_Value& value) override;

    // The average in the sum's type, or null when nothing was added: the first call
    // divides the sum by the count in place (unsigned, signed truncating toward
    // zero, or double division), later calls give the same value.
    smart_ptr<I_Value> get_Value() override;
    uint32_t get_Count() const { return mCount; }

private:
    uint32_t mCount = 0;
};

} // namespace qmx
