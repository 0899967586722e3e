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
// The grid of pairs of codes holds at most this many slots, and at least this many
// codes of each column once laid out.
constexpr uint64_t kMaxGridSlots = uint64_t(1) << 18;
constexpr uint32_t kMinGridCodes = 16;

// The column's numbers as their bits; a signed number's are its two's complement.
const uint64_t* BitsOf(const NumberRuns& runs, const GroupKeys::KeyColumn& key)
{
    return key.signedNumbers ? reinterpret_cast<const uint64_t*>(runs.Signed(key.column))
                             : runs.Unsigned(key.column);
}

// The least power of two at least `n`, and at least kMinGridCodes.
uint32_t GridCodesFor(uint32_t n)
{
    uint32_t codes = kMinGridCodes;
    while (codes < n)
        codes *= 2;
    return codes;
}

uint32_t Log2(uint32_t power)
{
    uint32_t shift = 0;
    while ((uint32_t(1) << shift) < power)
        ++shift;
    return shift;
}

} // namespace

GroupKeys::GroupKeys(const std::vector<KeyColumn>& columns)
{
    for (const KeyColumn& column : columns)
    {
        mColumns.emplace_back();
        mColumns.back().key = column;
        if (columns.size() > 1)
            mColumns.back().ofRun.resize(NumberRuns::kRunRecords);
    }
}

uint32_t GroupKeys::get_Count() const
{
    return static_cast<uint32_t>(mColumns.size() == 1 ? mColumns.front().firstIds.size() : mFirstIds.size());
}

uint32_t GroupKeys::get_FirstId(uint32_t group) const
{
    return mColumns.size() == 1 ? mColumns.front().firstIds[group] : mFirstIds[group];
}

void GroupKeys::Codes::CodeRun(const NumberRuns& runs, uint32_t* codes)
{
    const uint32_t count = runs.get_Count();
    const uint32_t first = runs.get_First();
    const uint8_t* selected = runs.Selected();
    const uint64_t* bits = BitsOf(runs, key);
    const uint8_t* nullMarks = runs.Nulls(key.column);
    // The direct index as it stands; a new code can lay it out.
    const uint32_t* slots = direct.data();
    uint64_t span = direct.size();
    uint64_t low = static_cast<uint64_t>(directLow);
    for (uint32_t i = 0; i < count; ++i)
    {
        if (!selected[i])
            continue;
        // The offset from the low end in unsigned arithmetic: a number far below it
        // wraps to a large offset, which the hash table takes.
        const uint64_t offset = bits[i] - low;
        uint32_t code = nullMarks[i] ? nullCode : offset < span ? slots[offset] : UINT32_MAX;
        if (code == UINT32_MAX)
        {
            code = CodeOutOfDirect(bits[i], nullMarks[i] != 0, first + i);
            slots = direct.data();
            span = direct.size();
            low = static_cast<uint64_t>(directLow);
        }
        codes[i] = code;
    }
}

uint32_t GroupKeys::Codes::CodeOutOfDirect(uint64_t number, bool null, uint32_t id)
{
    const auto add = [&](uint64_t bits)
    {
        numbers.push_back(bits);
        nulls.push_back(null ? 1 : 0);
        firstIds.push_back(id);
        return static_cast<uint32_t>(numbers.size() - 1);
    };
    if (null)
    {
        if (nullCode == UINT32_MAX)
            nullCode = add(0);
        return nullCode;
    }
    if (direct.empty())
    {
        directLow = key.signedNumbers ? static_cast<int64_t>(number) - kDirectSpan / 2 : 0;
        direct.assign(size_t(kDirectSpan), UINT32_MAX);
    }
    const uint64_t offset = number - static_cast<uint64_t>(directLow);
    uint32_t& slot = offset < uint64_t(kDirectSpan) ? direct[size_t(offset)]
                                                    : hashed.try_emplace(number, UINT32_MAX).first->second;
    if (slot == UINT32_MAX)
        slot = add(number);
    return slot;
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
    if (mColumns.size() == 1)
    {
        mColumns.front().CodeRun(runs, groups);
        return;
    }
    for (Codes& codes : mColumns)
        codes.CodeRun(runs, codes.ofRun.data());
    const uint32_t count = runs.get_Count();
    const uint32_t first = runs.get_First();
    const uint8_t* selected = runs.Selected();
    const uint32_t* codesA = mColumns[0].ofRun.data();
    const uint32_t* codesB = mColumns[1].ofRun.data();
    // The grid as it stands; a new group can lay it out anew.
    const uint32_t* grid = mGrid.data();
    uint32_t rows = mGridRows;
    uint32_t shift = mGridShift;
    for (uint32_t i = 0; i < count; ++i)
    {
        if (!selected[i])
            continue;
        const uint32_t a = codesA[i];
        const uint32_t b = codesB[i];
        uint32_t group = a < rows && (b >> shift) == 0 ? grid[a << shift | b] : UINT32_MAX;
        if (group == UINT32_MAX)
        {
            group = GroupOutOfGrid(a, b, first + i);
            grid = mGrid.data();
            rows = mGridRows;
            shift = mGridShift;
        }
        groups[i] = group;
    }
}

uint32_t GroupKeys::GroupOutOfGrid(uint32_t a, uint32_t b, uint32_t id)
{
    if (!mHashingPairs && (a >= mGridRows || (b >> mGridShift) != 0))
        GrowGrid(a, b);
    uint32_t& slot = mHashingPairs ? mHashedPairs.try_emplace(uint64_t(a) << 32 | b, UINT32_MAX).first->second
                                   : mGrid[size_t(a) << mGridShift | b];
    if (slot == UINT32_MAX)
    {
        slot = get_Count();
        mFirstIds.push_back(id);
        mGroupCodes.push_back(a);
        mGroupCodes.push_back(b);
    }
    return slot;
}

void GroupKeys::GrowGrid(uint32_t a, uint32_t b)
{
    const uint32_t rows = GridCodesFor(std::max(mGridRows, a + 1));
    const uint32_t shift = Log2(GridCodesFor(std::max(uint32_t(1) << mGridShift, b + 1)));
    if ((uint64_t(rows) << shift) > kMaxGridSlots)
    {
        for (uint32_t group = 0; group < get_Count(); ++group)
            mHashedPairs.emplace(uint64_t(mGroupCodes[2 * group]) << 32 | mGroupCodes[2 * group + 1], group);
        mHashingPairs = true;
        mGrid.clear();
        mGrid.shrink_to_fit();
        // No pair is in the grid any more.
        mGridRows = 0;
        mGridShift = 0;
        return;
    }
    mGrid.assign(size_t(rows) << shift, UINT32_MAX);
    mGridRows = rows;
    mGridShift = shift;
    for (uint32_t group = 0; group < get_Count(); ++group)
        mGrid[size_t(mGroupCodes[2 * group]) << shift | mGroupCodes[2 * group + 1]] = group;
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
