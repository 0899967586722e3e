// qmx::zsql::GroupKeys: the groups of a GROUP BY over one or two integer columns of
// NumberRuns, found a run at a time. A key holds per column its number or NULL; each
// distinct key is one group, numbered from 0 in the order the records first show it.
//
// Each column gives its keys dense codes first (NULL one code too): by direct index
// over a span of numbers around the first one met, else by a hash table. One column's
// code is the group; the codes of two columns find their group by direct index while
// both are small, else by a hash table.
#pragma once

#include <cstddef>
#include <cstdint>
#include <unordered_map>
#include <vector>

namespace qmx
{
namespace zsql
{

class NumberRuns;

class GroupKeys
{
public:
    // One key column: its column in the runs and whether its numbers are signed.
    struct KeyColumn
    {
        size_t column;
        bool signedNumbers;
    };

    // One or two columns.
    explicit GroupKeys(const std::vector<KeyColumn>& columns);

    // The group of each selected record of the run into groups[i]; the others' are
    // left as they were.
    void Assign(const NumberRuns& runs, uint32_t* groups);

    uint32_t get_Count() const { return static_cast<uint32_t>(mFirstIds.size()); }
    // The id of the group's first record.
    uint32_t get_FirstId(uint32_t group) const { return mFirstIds[group]; }
    // The groups in the order a sort of the records by the key columns gives them:
    // ascending by the first column with its NULL first, then by the next.
    std::vector<uint32_t> SortedGroups() const;

private:
    // The dense codes of one column's keys.
    struct Codes
    {
        KeyColumn key;
        // Per code: the key's bits (a signed number as its two's complement) and 1
        // for the NULL key, whose bits are 0.
        std::vector<uint64_t> numbers;
        std::vector<uint8_t> nulls;
        uint32_t nullCode = UINT32_MAX;
        std::vector<uint32_t> direct;
        int64_t directLow = 0;
        std::unordered_map<uint64_t, uint32_t> hashed;
        // The codes of the current run's records.
        std::vector<uint32_t> ofRun;

        uint32_t CodeOf(uint64_t number, bool null);
        // Whether code a's key sorts before code b's.
        bool Before(uint32_t a, uint32_t b) const;
    };

    // The group of the codes of the run's record `record`, added when new.
    uint32_t GroupOfPair(uint32_t record, uint32_t firstId);

    std::vector<Codes> mColumns;
    std::vector<uint32_t> mFirstIds;
    // With two columns: per group the codes of its key, the first column's first.
    std::vector<uint32_t> mGroupCodes;
    // The group of a pair of codes both below kDirectCodes, at first * kDirectCodes +
    // second; UINT32_MAX where there is none yet.
    std::vector<uint32_t> mDirectPairs;
    // The group of any other pair, by the codes packed in 64 bits.
    std::unordered_map<uint64_t, uint32_t> mHashedPairs;
};

} // namespace zsql
} // namespace qmx
