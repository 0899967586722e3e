/*
 * Adds up the values of a walk directly on the 8 bytes inside two value objects. The first
 * non-NULL value decides the category and becomes the sum; each later one is converted into the
 * work value and added from there. The average counts the additions its base class reports and
 * divides when asked for the result. CleanUp must come before a new walk, which would otherwise
 * add to the earlier result.
 */
#include "engine/schema/fields/SumFormula.h"

#include <cstring>

#include "base/values/TypeCodes.h"
#include "base/values/ValueConversion.h"

namespace qmx
{

namespace
{

// The type of a sum of the category's values; 0 for a category that is not summed.
uint32_t SumTypeOf(int32_t category)
{
    switch (category)
    {
    case kCategorySigned:
        return kTypeLLong;
    case kCategoryUnsigned:
        return kTypeULLong;
    case kCategoryApproximate:
        return kTypeDouble;
    default:
        return 0;
    }
}

template <class T> T Load(const uint8_t* data)
{
    T number;
    std::memcpy(&number, data, sizeof number);
    return number;
}

template <class T> void Store(uint8_t* data, T number)
{
    std::memcpy(data, &number, sizeof number);
}

// The 8 bytes of a sum value, or null when the value does not hold them.
uint8_t* EightBytesOf(const smart_ptr<I_Value>& value)
{
    if (!value || !value->begin() || value->end() - value->begin() < 8)
        return nullptr;
    return value->begin();
}

} // namespace

void SumFormula::CleanUp()
{
    mSumData = nullptr;
    mSum = nullptr;
    mWork = nullptr;
    mWorkData = nullptr;
}

bool SumFormula::DoFormula(uint32_t, const I_Value& value)
{
    if (value.get_IsNull())
        return false;
    if (!mSumData)
    {
        mCategory = value.get_Category();
        const uint32_t type = SumTypeOf(mCategory);
        // The converted first value is itself the starting sum, so it is not added again; the work
        // value is cloned from it to have the same type.
        mSum = type != 0 ? ConvertValue(value, type) : nullptr;
        mWork = mSum ? mSum->Clone(false) : nullptr;
        mSumData = EightBytesOf(mSum);
        mWorkData = EightBytesOf(mWork);
        if (!mSumData || !mWorkData)
        {
            CleanUp();
            EndWalk(I_Task::kTaskCancelled);
            return false;
        }
        return true;
    }
    mWork->Assign(value);
    // Signed sums are added as unsigned 64-bit numbers too: the bits come out the same (-1 + 3
    // wraps to 2), and unsigned overflow is defined in C++.
    if (mCategory == kCategoryApproximate)
        Store(mSumData, Load<double>(mSumData) + Load<double>(mWorkData));
    else
        Store(mSumData, Load<uint64_t>(mSumData) + Load<uint64_t>(mWorkData));
    return true;
}

smart_ptr<I_Value> SumFormula::get_Value()
{
    return mSumData ? mSum : nullptr;
}

void AvgFormula::CleanUp()
{
    SumFormula::CleanUp();
    mCount = 0;
}

bool AvgFormula::DoFormula(uint32_t recId, const I_Value& value)
{
    if (!SumFormula::DoFormula(recId, value))
        return false;
    ++mCount;
    return true;
}

smart_ptr<I_Value> AvgFormula::get_Value()
{
    if (!mSumData || mCount == 0)
        return nullptr;
    switch (mCategory)
    {
    case kCategoryUnsigned:
        Store(mSumData, Load<uint64_t>(mSumData) / mCount);
        break;
    case kCategorySigned:
        Store(mSumData, Load<int64_t>(mSumData) / static_cast<int64_t>(mCount));
        break;
    case kCategoryApproximate:
        Store(mSumData, Load<double>(mSumData) / mCount);
        break;
    default:
        return mSum;
    }
    // Marks the division as done: a signed sum of -7 over 2 values becomes -3, and a second call
    // reaches the default case instead of dividing -3 again.
    mCategory = kCategoryDivided;
    return mSum;
}

} // namespace qmx
