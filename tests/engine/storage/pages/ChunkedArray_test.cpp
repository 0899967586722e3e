#include "engine/storage/pages/ChunkedArray.h"

#include <cstdint>
#include <memory>
#include <vector>

#include <gtest/gtest.h>

namespace qmx
{
namespace
{

constexpr size_t kChunk = 4;

// The elements as a vector, those of chunks not made as 0.
std::vector<uint32_t> Elements(const ChunkedArray<uint32_t, kChunk>& array)
{
    std::vector<uint32_t> elements;
    for (size_t i = 0; i < array.size(); ++i)
        elements.push_back(array.Find(i) ? *array.Find(i) : 0);
    return elements;
}

// Writes, inserts and erases at random places, elements written sparsely so that
// runs of chunks stay unmade, against a vector doing the same.
TEST(ChunkedArrayTest, InsertsAndErasesMoveTheElementsAsAVectorDoes)
{
    ChunkedArray<uint32_t, kChunk> array;
    array.assign(10);
    std::vector<uint32_t> model(10, 0);
    uint32_t seed = 99;
    const auto random = [&seed](uint32_t bound)
    {
        seed = seed * 1103515245 + 12345;
        return (seed >> 8) % bound;
    };
    uint32_t next = 1;
    for (int step = 0; step < 2000; ++step)
    {
        const uint32_t what = random(8);
        if (what < 2 && !model.empty())
        {
            const uint32_t at = random(uint32_t(model.size()));
            array.At(at) = model[at] = next++;
        }
        else if (what < 5 || model.empty())
        {
            const uint32_t at = random(uint32_t(model.size()) + 1);
            array.Insert(at);
            model.insert(model.begin() + at, 0);
        }
        else
        {
            const uint32_t at = random(uint32_t(model.size()));
            array.Erase(at);
            model.erase(model.begin() + at);
        }
        SCOPED_TRACE(step);
        ASSERT_EQ(model, Elements(array));
    }
}

// Elements that own what they hold move without copies, and what an erase drops is
// freed; an element never written reads as value-initialised.
TEST(ChunkedArrayTest, OwningElementsMoveAndAreDropped)
{
    ChunkedArray<std::unique_ptr<int>, kChunk> array;
    array.assign(9);
    EXPECT_EQ(nullptr, array.Find(8));
    array.At(8).reset(new int(8));
    array.At(1).reset(new int(1));
    EXPECT_EQ(nullptr, array.Find(4)) << "the middle chunk was made";
    array.Insert(0);
    ASSERT_EQ(10u, array.size());
    ASSERT_TRUE(array.Find(9) && *array.Find(9));
    EXPECT_EQ(8, **array.Find(9));
    EXPECT_EQ(1, **array.Find(2));
    array.Erase(2);
    array.Erase(0);
    ASSERT_EQ(8u, array.size());
    ASSERT_TRUE(array.Find(7) && *array.Find(7));
    EXPECT_EQ(8, **array.Find(7));
    for (size_t i = 0; i < 7; ++i)
        EXPECT_TRUE(!array.Find(i) || !*array.Find(i)) << i;
}

} // namespace
} // namespace qmx
