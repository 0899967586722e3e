#include "engine/index/pages/Index_Page_Tables.h"

#include <malloc.h>

#include <cstddef>
#include <cstdint>

#include <gtest/gtest.h>

#if defined(__SANITIZE_ADDRESS__)
#define ZK_HEAP_OF_SANITIZER 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define ZK_HEAP_OF_SANITIZER 1
#endif
#endif
#ifdef ZK_HEAP_OF_SANITIZER
// The sanitizer runtime's own figure (its header is not installed with gcc).
extern "C" size_t __sanitizer_get_current_allocated_bytes();
#endif

namespace qmx
{
namespace
{

using Table = Index_Page_Tables::Table;

// A table as a string page object holds it: `entries` offsets, and with `keyed` a
// key and a state for each.
Table MakeTable(uint32_t entries, bool keyed, uint32_t seed)
{
    Table table;
    table.keyStamp = int32_t(seed % 3);
    for (uint32_t i = 0; i < entries; ++i)
    {
        table.offsets.push_back((i * 37 + seed) % 4096);
        if (!keyed)
            continue;
        const uint64_t high = 0x0123456789ABCDEFull * (i + 1) + seed;
        table.keys.push_back({high, ~high ^ (uint64_t(seed) << 32)});
        table.keyStates.push_back(uint8_t((i + seed) % 4));
    }
    return table;
}

void ExpectSame(const Table& expected, const Table& actual)
{
    EXPECT_EQ(expected.offsets, actual.offsets);
    EXPECT_EQ(expected.keyStates, actual.keyStates);
    EXPECT_EQ(expected.keyStamp, actual.keyStamp);
    ASSERT_EQ(expected.keys.size(), actual.keys.size());
    for (size_t i = 0; i < expected.keys.size(); ++i)
    {
        EXPECT_EQ(expected.keys[i].high, actual.keys[i].high) << "key " << i;
        EXPECT_EQ(expected.keys[i].low, actual.keys[i].low) << "key " << i;
    }
}

TEST(Index_Page_Tables, ATakenTableIsTheKeptOneAndIsKeptNoMore)
{
    struct Case
    {
        const char* what;
        uint32_t entries;
        bool keyed;
    };
    const Case cases[] = {{"offsets and keys", 120, true}, {"offsets alone", 80, false}, {"no entries", 0, false}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        Index_Page_Tables tables;
        const Table kept = MakeTable(c.entries, c.keyed, 5);
        Table keeping = kept;
        tables.Keep(7, tables.VersionOf(7), keeping);
        EXPECT_TRUE(keeping.offsets.empty() && keeping.keys.empty() && keeping.keyStates.empty());
        Table taken = MakeTable(9, true, 1);
        ASSERT_TRUE(tables.Take(7, taken));
        ExpectSame(kept, taken);
        EXPECT_FALSE(tables.Take(7, taken));
        ExpectSame(kept, taken);
    }
}

TEST(Index_Page_Tables, ATableOfAnotherVersionOrGenerationIsNotTakenBack)
{
    Table table = MakeTable(40, true, 2);
    Table taken;
    Index_Page_Tables tables;

    const Index_Page_Tables::Version before = tables.VersionOf(3);
    tables.OnPageChanged(3);
    tables.Keep(3, before, table);
    EXPECT_FALSE(tables.Take(3, taken)) << "derived before the page was written";
    EXPECT_EQ(40u, table.offsets.size()) << "a table not kept stays with its caller";

    Table copy = table;
    tables.Keep(3, tables.VersionOf(3), copy);
    tables.OnPageChanged(3);
    EXPECT_FALSE(tables.Take(3, taken)) << "kept, then the page was written";

    copy = table;
    tables.Keep(3, tables.VersionOf(3), copy);
    tables.Drop();
    EXPECT_FALSE(tables.Take(3, taken)) << "kept, then every table dropped";
    tables.Keep(3, before, table);
    EXPECT_FALSE(tables.Take(3, taken)) << "derived in the generation before";

    tables.Keep(0, tables.VersionOf(0), table);
    EXPECT_FALSE(tables.Take(0, taken)) << "physical page 0 is no cached page";
    EXPECT_TRUE(taken.offsets.empty());
    EXPECT_EQ(40u, table.offsets.size());
}

size_t HeapInUse()
{
#ifdef ZK_HEAP_OF_SANITIZER
    // The sanitizer's allocator stands in for malloc's, whose figures then stay 0.
    return __sanitizer_get_current_allocated_bytes();
#else
    const struct mallinfo2 info = mallinfo2();
    return info.uordblks + info.hblkhd;
#endif
}

// Tables whose vectors grew by doubling, kept for page after page as a page object
// keeps them: what the tables hold follows the entries, not that room, and a page
// taken back or changed holds nothing.
TEST(Index_Page_Tables, KeptTablesHoldTheirEntriesAndNoMore)
{
    constexpr uint32_t kPages = 2000;
    constexpr uint32_t kEntries = 60;
    // An entry's offset, key and state, room for a few more, and the allocator's own
    // bookkeeping and the page's slot.
    constexpr size_t kBytesAnEntry = sizeof(uint32_t) + sizeof(Index_Page_Tables::KeyBits) + 1;
    constexpr size_t kBytesAPage = (kEntries + 16) * kBytesAnEntry + 256;
    Index_Page_Tables tables;
    Table working;
    const size_t start = HeapInUse();
    for (uint32_t page = 1; page <= kPages; ++page)
    {
        working = MakeTable(kEntries, true, page);
        working.offsets.reserve(4096 / 5);
        working.keys.reserve(2 * kEntries);
        working.keyStates.reserve(2 * kEntries);
        tables.Keep(page, tables.VersionOf(page), working);
    }
    const size_t kept = HeapInUse() - start;
    EXPECT_LE(kept, kPages * kBytesAPage);
    EXPECT_GE(kept, kPages * kEntries * kBytesAnEntry) << "every table is kept";

    for (uint32_t page = 1; page <= kPages; ++page)
    {
        if (page % 2 == 0)
            ASSERT_TRUE(tables.Take(page, working));
        else
            tables.OnPageChanged(page);
    }
    // The pages' slots and the one table taken last.
    EXPECT_LE(HeapInUse() - start, kPages * 128 + kBytesAPage);
}

} // namespace
} // namespace qmx
