/*
 * Checks the counter blocks that the engine keeps per kind of object, together with the static
 * dictionaries that give each counter a name and level. Describe turns every block type into a
 * plain KindRow, so one loop can compare counts, initial values and dictionary entries across
 * unrelated types. Sample rows then tie individual index constants to their names. The remaining
 * tests cover 64-bit arithmetic and indexes outside a block, where the expected result depends on
 * whether NDEBUG is defined.
 */
#include "engine/diagnostics/Statistics.h"

#include "engine/index/IndexStatistics.h"

#include <cstring>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace qmx
{
namespace
{

// What a block kind declares and what a new block of it holds.
struct KindRow
{
    const char* kind;
    uint32_t elementCount;
    int32_t blockCount;
    const StatisticsEntry* dict;
    std::vector<int64_t> values; // every counter of a new block
};

template <class Block> KindRow Describe(const char* kind)
{
    Block block;
    // Count and dictionary come from the type, blockCount from the live object, so the test can
    // detect the two disagreeing. The values are copied out before the local block is destroyed.
    KindRow row{kind, Block::sElementCount, block.get_Count(), Block::sStatistics_Dict, {}};
    for (int32_t i = 0; i < block.get_Count(); ++i)
        row.values.push_back(block.Get(i));
    return row;
}

TEST(Statistics, EveryKindHasItsCountOfZeroedNamedCounters)
{
    const KindRow rows[] = {
        Describe<Db_Statistics>("database"),   Describe<Table_Statistics>("table"),
        Describe<Link_Statistics>("link"),     Describe<Field_Statistics>("field"),
        Describe<Index_Statistics>("index"),   Describe<Trigger_Statistics>("trigger"),
        Describe<SP_Statistics>("procedure"),  Describe<View_Statistics>("view"),
        Describe<Server_Statistics>("server"), Describe<Kernel_Statistics>("kernel"),
    };
    // Matched to rows by position, so a new kind needs its entry at the same place in both arrays.
    const uint32_t counts[] = {20, 13, 7, 5, 5, 1, 1, 1, 2, 10};
    for (size_t k = 0; k < std::size(rows); ++k)
    {
        const KindRow& row = rows[k];
        EXPECT_EQ(counts[k], row.elementCount) << row.kind;
        EXPECT_EQ(int32_t(counts[k]), row.blockCount) << row.kind;
        // Vector equality covers length and content: for the link kind, exactly seven zeros.
        EXPECT_EQ(std::vector<int64_t>(counts[k], 0), row.values) << row.kind;
        for (uint32_t i = 0; i < row.elementCount; ++i)
        {
            // ASSERT ends the test at the first missing name instead of going on through a
            // dictionary that is already wrong.
            ASSERT_NE(nullptr, row.dict[i].name) << row.kind << " " << i;
            EXPECT_LE(row.dict[i].level, 1) << row.kind << " " << i;
        }
    }

    struct Sample
    {
        const StatisticsEntry* dict;
        uint32_t index;
        const char* name;
        uint16_t level;
    };
    // Each row looks up the dictionary through the index constant, so a constant and its entry
    // that drift apart show up as a wrong name or level.
    const Sample samples[] = {
        {Db_Statistics::sStatistics_Dict, Db_Statistics::kCommit, "COMMIT", 0},
        {Db_Statistics::sStatistics_Dict, Db_Statistics::kCreateTableTmp, "CREATE TABLE TMP", 1},
        {Db_Statistics::sStatistics_Dict, Db_Statistics::kPoolUsage, "POOL_USAGE", 0},
        {Db_Statistics::sStatistics_Dict, Db_Statistics::kSelect, "SELECT", 1},
        {Table_Statistics::sStatistics_Dict, Table_Statistics::kAddRecord, "ADD RECORD", 0},
        {Table_Statistics::sStatistics_Dict, Table_Statistics::kSort, "SORT", 1},
        {Table_Statistics::sStatistics_Dict, Table_Statistics::kUpdateRecord, "UPDATE RECORD", 0},
        {Link_Statistics::sStatistics_Dict, Link_Statistics::kFindExclusivelyLinked, "FIND EXCLUSIVELY LINKED", 1},
        {Link_Statistics::sStatistics_Dict, Link_Statistics::kUnlinkRecords, "UNLINK RECORDS", 0},
        {Field_Statistics::sStatistics_Dict, Field_Statistics::kFindNulls, "FIND NULLS", 1},
        {Field_Statistics::sStatistics_Dict, Field_Statistics::kWriteValue, "WRITE VALUE", 0},
        {Index_Statistics::sStatistics_Dict, Index_Statistics::kValueExists, "VALUE EXISTS", 1},
        {Trigger_Statistics::sStatistics_Dict, Trigger_Statistics::kExecute, "EXECUTE", 0},
        {View_Statistics::sStatistics_Dict, View_Statistics::kExecute, "EXECUTE", 0},
        {Server_Statistics::sStatistics_Dict, Server_Statistics::kDisconnect, "DISCONNECT", 0},
        {Kernel_Statistics::sStatistics_Dict, Kernel_Statistics::kCacheFoundPages, "CACHE FOUND PAGES", 0},
        {Kernel_Statistics::sStatistics_Dict, Kernel_Statistics::kWarnings, "WARNINGS", 0},
    };
    for (const Sample& s : samples)
    {
        EXPECT_STREQ(s.name, s.dict[s.index].name) << s.index;
        EXPECT_EQ(s.level, s.dict[s.index].level) << s.name;
    }
    // Pins the numeric positions as well: if constants and dictionary entries shifted together,
    // the name checks above would still pass.
    EXPECT_EQ(17u, Db_Statistics::kPoolUsage);
    EXPECT_EQ(9u, Table_Statistics::kSort);
    EXPECT_EQ(9u, Kernel_Statistics::kWarnings);

    EXPECT_EQ(10, gKernelStatistics.get_Count());
    EXPECT_EQ(2, gServerStatistics.get_Count());
}

TEST(Statistics, IncrementCarriesIntoTheHighHalfAndSetStoresSignedValues)
{
    Table_Statistics block;
    // This is the largest 32-bit value, 4294967295. One increment must give 4294967296; a counter
    // only 32 bits wide would wrap to 0.
    block.Set(Table_Statistics::kSort, 0xFFFFFFFF);
    block.Increment(Table_Statistics::kSort);
    EXPECT_EQ(int64_t(0x100000000), block.Get(Table_Statistics::kSort));
    EXPECT_EQ(uint64_t(0x100000000), *block.get_Statistics(Table_Statistics::kSort));
    EXPECT_EQ(0, block.Get(Table_Statistics::kUnlockRecord));

    block.Set(Table_Statistics::kFlush, -1);
    // The same storage is seen two ways: -1 stored through Set reads as all 64 bits set through
    // the unsigned pointer.
    EXPECT_EQ(~uint64_t(0), *block.get_Statistics(Table_Statistics::kFlush));
    EXPECT_EQ(0, Statistics(0).get_Count());
}

TEST(Statistics, AnIndexOutsideTheBlockStopsDebugBuildsAndIsIgnoredOtherwise)
{
    Link_Statistics block;
    block.Set(Link_Statistics::kUnlinkRecords, 5);
    // The element count, 7 for links, is the first index past the end. In debug builds the
    // statement runs in a child process that must die with this message; with NDEBUG it simply
    // executes here and must have no effect.
    EXPECT_DEBUG_DEATH(block.Increment(Link_Statistics::sElementCount), "out of range");
    EXPECT_DEBUG_DEATH(block.Set(1000, 1), "out of range");
#ifdef NDEBUG
    // With NDEBUG, reading outside the block gives 0 and asking for the counter's address gives
    // null. A block of size zero has no valid index, so even index 0 is ignored.
    EXPECT_EQ(0, block.Get(Link_Statistics::sElementCount));
    EXPECT_EQ(nullptr, block.get_Statistics(0xFFFFFFFF));
    Statistics empty(0);
    empty.Increment(0);
    EXPECT_EQ(0, empty.Get(0));
#endif
    // Holds in both build modes: the rejected calls changed neither the stored 5 nor a counter
    // that was never touched.
    EXPECT_EQ(5, block.Get(Link_Statistics::kUnlinkRecords));
    EXPECT_EQ(0, block.Get(Link_Statistics::kCountLinked));
}

} // namespace
} // namespace qmx
