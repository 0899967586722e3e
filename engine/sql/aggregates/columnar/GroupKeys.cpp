#include "engine/sql/aggregates/columnar/GroupKeys.h"

#include <algorithm>
#include <numeric>

#include "engine/sql/aggregates/columnar/NumberRuns.h"

namespace qmx
{
namespace zsql
{

namespace
{

// The direct index of a column's codes spans this many numbers around the first one.
constexpr int64_t kDirectSpan = int64_t(1) << 16;
// Pairs of codes below this find their group by direct index.
constexpr uint32_t kDirectCodes = 256;

// The column's numbers as their bits; a signed number's are its two's complement.
const uint64_t* BitsOf(const NumberRuns& runs, const GroupKeys::KeyColumn& key)
{
    return key.signedNumbers ? reinterpret_cast<const uint64_t*>(runs.Signed(key.column))
                             : runs.Unsigned(key.column);
}

} // namespace

GroupKeys::GroupKeys(const std::vector<KeyColumn>& columns)
{
    for (const KeyColumn& column : columns)
    {
        mColumns.emplace_back();
        mColumns.back().key = column;
        mColumns.back().ofRun.resize(NumberRuns::kRunRecords);
    }
}

uint32_t GroupKeys::Codes::CodeOf(uint64_t number, bool null)
{
    const auto add = [this](uint64_t bits, bool isNull)
    {
        numbers.push_back(bits);
        nulls.push_back(isNull ? 1 : 0);
        return static_cast<uint32_t>(numbers.size() - 1);
    };
    if (null)
    {
        if (nullCode == UINT32_MAX)
            nullCode = add(0, true);
        return nullCode;
    }
    if (direct.empty())
    {
        directLow = key.signedNumbers ? static_cast<int64_t>(number) - kDirectSpan / 2 : 0;
        direct.assign(size_t(kDirectSpan), UINT32_MAX);
    }
    // The offset from the low end in unsigned arithmetic: a number far below it wraps
    // to a large offset, which the hash table takes.
    const uint64_t offset = number - static_cast<uint64_t>(directLow);
    uint32_t* slot = offset < uint64_t(kDirectSpan) ? &direct[size_t(offset)]
                                                    : &hashed.try_emplace(number, UINT32_MAX).first->second;
    if (*slot == UINT32_MAX)
        *slot = add(number, false);
    return *slot;
}

bool GroupKeys::Codes::Before(uint32_t a, uint32_t b) const
{
    if (nulls[a] != nulls[b])
        return nulls[a] > nulls[b];
    if (key.signedNumbers)
        return static_cast<int64_t>(numbers[a]) < static_cast<int64_t>(numbers[b]);
    return numbers[a] < numbers[b];
}

void GroupKeys::Assign(const NumberRuns& runs, uint32_t* groups)
{
    const uint32_t count = runs.get_Count();
    const uint32_t first = runs.get_First();
    const uint8_t* selected = runs.Selected();
    if (mColumns.size() == 1)
    {
        Codes& codes = mColumns.front();
        const uint64_t* numbers = BitsOf(runs, codes.key);
        const uint8_t* nulls = runs.Nulls(codes.key.column);
        for (uint32_t i = 0; i < count; ++i)
            if (selected[i])
            {
                const uint32_t group = codes.CodeOf(numbers[i], nulls[i] != 0);
                if (group == mFirstIds.size())
                    mFirstIds.push_back(first + i);
                groups[i] = group;
            }
        return;
    }
    for (Codes& codes : mColumns)
    {
        const uint64_t* numbers = BitsOf(runs, codes.key);
        const uint8_t* nulls = runs.Nulls(codes.key.column);
        uint32_t* ofRun = codes.ofRun.data();
        for (uint32_t i = 0; i < count; ++i)
            if (selected[i])
                ofRun[i] = codes.CodeOf(numbers[i], nulls[i] != 0);
    }
    for (uint32_t i = 0; i < count; ++i)
        if (selected[i])
            groups[i] = GroupOfPair(i, first + i);
}

uint32_t GroupKeys::GroupOfPair(uint32_t record, uint32_t firstId)
{
    const uint32_t a = mColumns[0].ofRun[record];
    const uint32_t b = mColumns[1].ofRun[record];
    uint32_t* slot;
    if (a < kDirectCodes && b < kDirectCodes)
    {
        if (mDirectPairs.empty())
            mDirectPairs.assign(size_t(kDirectCodes) * kDirectCodes, UINT32_MAX);
        slot = &mDirectPairs[size_t(a) * kDirectCodes + b];
    }
    else
        slot = &mHashedPairs.try_emplace(uint64_t(a) << 32 | b, UINT32_MAX).first->second;
    if (*slot == UINT32_MAX)
    {
        *slot = get_Count();
        mFirstIds.push_back(firstId);
        mGroupCodes.push_back(a);
        mGroupCodes.push_back(b);
    }
    return *slot;
}

std::vector<uint32_t> GroupKeys::SortedGroups() const
{
    std::vector<uint32_t> order(get_Count());
    std::iota(order.begin(), order.end(), 0u);
    const size_t width = mColumns.size();
    std::sort(order.begin(), order.end(),
              [&](uint32_t a, uint32_t b)
              {
                  for (size_t c = 0; c < width; ++c)
                  {
                      const uint32_t codeA = width == 1 ? a : mGroupCodes[a * width + c];
                      const uint32_t codeB = width == 1 ? b : mGroupCodes[b * width + c];
                      // Distinct codes of a column are distinct keys.
                      if (codeA != codeB)
                          return mColumns[c].Before(codeA, codeB);
                  }
                  return false;
              });
    return order;
}

} // namespace zsql
} // namespace qmx
