// qmx::zsql::GroupKeys: the groups of a GROUP BY over one or two integer columns of
// NumberRuns, found a run at a time. A key holds per column its number or NULL; each
// distinct key is one group, numbered from 0 in the order the records first show it.
//
// Each column gives its keys dense codes first (NULL one code too): by direct index
// over a span of numbers around the first one met, else by a hash table. One column's
// code is the group; the codes of two columns find their group by direct index over a
// grid of the codes met so far while that stays small, else by a hash table.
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

    uint32_t get_Count() const;
    // The id of the group's first record.
    uint32_t get_FirstId(uint32_t group) const;
    // The groups in the order a sort of the records by the key columns gives them:
    // ascending by the first column with its NULL first, then by the next.
    std::vector<uint32_t> SortedGroups() const;

private:
    // The dense codes of one column's keys.
    struct Codes
    {
        KeyColumn key;
        // Per code: the key's bits (a signed number as its two's complement), 1 for
        // the NULL key (whose bits are 0), and the id of the first record with it.
        std::vector<uint64_t> numbers;
        std::vector<uint8_t> nulls;
        std::vector<uint32_t> firstIds;
        uint32_t nullCode = UINT32_MAX;
        // The code of number directLow + i at direct[i], UINT32_MAX where none is yet;
        // empty until the first number.
        std::vector<uint32_t> direct;
        int64_t directLow = 0;
        std::unordered_map<uint64_t, uint32_t> hashed;
        // The codes of the current run's records, with two columns.
        std::vector<uint32_t> ofRun;

        // The codes of the run's selected records into codes[i].
        void CodeRun(const NumberRuns& runs, uint32_t* codes);
        // The code of a key that the direct index does not hold, added when new.
        uint32_t CodeOutOfDirect(uint64_t number, bool null, uint32_t id);
        // Whether code a's key sorts before code b's.
        bool Before(uint32_t a, uint32_t b) const;
    };

    // The group of a pair of codes that the grid does not hold, added when new.
    uint32_t GroupOutOfGrid(uint32_t a, uint32_t b, uint32_t id);
    // Lays the grid out anew for codes up to a and b, or gives the pairs to the hash
    // table for good when that grid would be too large.
    void GrowGrid(uint32_t a, uint32_t b);

    std::vector<Codes> mColumns;
    // With two columns: per group the id of its first record, and the codes of its
    // key, the first column's first.
    std::vector<uint32_t> mFirstIds;
    std::vector<uint32_t> mGroupCodes;
    // The group of the pair (a, b) at mGrid[a << mGridShift | b] for a below
    // mGridRows and b below 1 << mGridShift; UINT32_MAX where there is none yet.
    std::vector<uint32_t> mGrid;
    uint32_t mGridRows = 0;
    uint32_t mGridShift = 0;
    bool mHashingPairs = false;
    // The group of every pair once the grid is given up, by the codes packed in 64 bits.
    std::unordered_map<uint64_t, uint32_t> mHashedPairs;
};

} // namespace zsql
} // namespace qmx
