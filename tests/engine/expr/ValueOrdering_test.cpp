/*
 * Sorts and searches arrays of value pointers and compares the outcome with the plain numbers
 * behind them. Fill builds the values, the functions under test work on the pointer range from
 * First to Last, and Numbers reads the result back in pointer order.
 */
#include "engine/expr/ValueOrdering.h"

#include <algorithm>
#include <string>
#include <vector>

#include "base/values/I_Value.h"
#include "base/values/ValueFactory.h"
#include "tests/engine/expr/ExprTestKit.h"

namespace qmx
{
namespace
{

class ValueOrderingTest : public test::ExprTest
{
protected:
    // Long values holding the numbers, in order, and the pointers to them.
    void Fill(const std::vector<int32_t>& numbers)
    {
        mValues.clear();
        mPointers.clear();
        for (int32_t n : numbers)
        {
            smart_ptr<I_Value> value(CreateValueLong());
            value->put_Long(n);
            mValues.push_back(value);
            // mValues holds the references that keep these raw pointers valid. Sorting rearranges
            // mPointers and leaves mValues as it was.
            mPointers.push_back(value.get());
        }
    }
    std::vector<int32_t> Numbers() const
    {
        std::vector<int32_t> numbers;
        for (const I_Value* value : mPointers)
            numbers.push_back(value->get_Long());
        return numbers;
    }
    I_Value** First() { return mPointers.data(); }
    // Points at the last element, not one past it, as the range includes both ends. There must be
    // at least one value.
    I_Value** Last() { return mPointers.data() + mPointers.size() - 1; }

    std::vector<smart_ptr<I_Value>> mValues;
    std::vector<I_Value*> mPointers;
};

std::string Text(const std::vector<int32_t>& numbers)
{
    std::string text;
    for (int32_t n : numbers)
        text += std::to_string(n) + " ";
    return text;
}

TEST_F(ValueOrderingTest, QuickSortOrdersEverySizeAscendingWithDuplicates)
{
    std::vector<std::vector<int32_t>> inputs = {{3, 1, 2}, {-4, 7, -4, 0}, {9, 8, 7, 6, 5, 4, 3, 2, 1}};
    for (int32_t size = 1; size <= 9; ++size)
    {
        // The formula gives 3, 2, 1, 0, 3, 2 and so on. Each size is tried in this order and
        // reversed, which covers falling and rising runs with and without duplicates.
        std::vector<int32_t> numbers;
        for (int32_t i = 0; i < size; ++i)
            numbers.push_back((i * 7 + 3) % 4); // repeats from the fifth element on
        inputs.push_back(numbers);
        std::reverse(numbers.begin(), numbers.end());
        inputs.push_back(numbers);
    }
    for (const std::vector<int32_t>& input : inputs)
    {
        Fill(input);
        QuickSort(First(), Last());
        std::vector<int32_t> expected = input;
        std::sort(expected.begin(), expected.end());
        EXPECT_EQ(expected, Numbers()) << "from " << Text(input);
    }
}

TEST_F(ValueOrderingTest, BinarySearchGivesThePositionOfAnEqualValueOrZero)
{
    Fill({1, 3, 5});
    const struct
    {
        int32_t sought;
        uint32_t position;
    } cases[] = {{1, 1}, {3, 2}, {5, 3}, {0, 0}, {2, 0}, {4, 0}, {6, 0}};
    // Positions count from 1, which leaves 0 free to mean not found. The misses lie below the
    // first value, in both gaps and above the last.
    for (const auto& c : cases)
    {
        smart_ptr<I_Value> sought(CreateValueLong());
        sought->put_Long(c.sought);
        EXPECT_EQ(c.position, BinarySearch(First(), Last(), *sought)) << c.sought;
    }
    // With a single value First and Last are the same pointer, and the search must still look at
    // it.
    Fill({5});
    smart_ptr<I_Value> five(CreateValueLong());
    five->put_Long(5);
    EXPECT_EQ(1u, BinarySearch(First(), Last(), *five));
}

} // namespace
} // namespace qmx
