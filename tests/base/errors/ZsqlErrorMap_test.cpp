/*
 * Checks the table of SQL error rows and the lookups over it. The first test fixes size and order,
 * the second finds each row again by code and by name, and the third probes codes and names that
 * have no row. Rows are compared by address, so a lookup must return the table's own row and not a
 * copy.
 */
#include "base/errors/ZsqlErrorMap.h"

#include <cstring>

#include <gtest/gtest.h>

namespace qmx
{
namespace
{

TEST(ZsqlErrorMap, HoldsFiftyEightRowsInStrictlyAscendingCodeOrder)
{
    // The size is asserted first because the checks below dereference row 57, the last one; 58 is
    // the first index past the end. Strict order also rules out two rows with the same code.
    ASSERT_EQ(58u, zsql::GetErrorMapSize());
    ASSERT_EQ(zsql::gErrorMapSize, zsql::GetErrorMapSize());
    EXPECT_EQ(0x7000u, zsql::GetErrorMapEntry(0)->code);
    EXPECT_EQ(0x71000u, zsql::GetErrorMapEntry(57)->code);
    EXPECT_EQ(nullptr, zsql::GetErrorMapEntry(58));
    EXPECT_EQ(nullptr, zsql::GetErrorMapEntry(UINT32_MAX));
    for (uint32_t i = 1; i < zsql::GetErrorMapSize(); ++i)
        EXPECT_LT(zsql::GetErrorMapEntry(i - 1)->code, zsql::GetErrorMapEntry(i)->code) << "row " << i;
}

TEST(ZsqlErrorMap, EveryRowIsFoundByItsCodeAndItsNameAndStartsWithoutMessage)
{
    for (uint32_t i = 0; i < zsql::GetErrorMapSize(); ++i)
    {
        ErrorEntry* row = zsql::GetErrorMapEntry(i);
        EXPECT_EQ(0, std::strncmp(row->name, "ERR_", 4)) << row->name;
        EXPECT_EQ(row, zsql::FindErrorEntry(row->code)) << row->name;
        EXPECT_EQ(row, zsql::FindErrorEntry(row->name)) << row->name;
        // Holds only as long as nothing earlier in the same process has filled in messages, since
        // the rows are shared.
        EXPECT_EQ(nullptr, row->message) << row->name;
    }
}

TEST(ZsqlErrorMap, LookupsAnswerOnlyTheSqlTable)
{
    const struct
    {
        uint32_t code;
        const char* name; // null: no row
    } cases[] = {
        {0x7004, "ERR_CLAUSE_REQUIRED_FOR_DYNAMIC_PARAMETERS"},
        {0x7005, nullptr},
        {0x22001, "ERR_STRING_DATA_RIGHT_TRUNCATION"},
        {0x22002, nullptr}, // between two rows of the class
        {0x22003, "ERR_NUMERIC_VALUE_OUT_OF_RANGE"},
        {0x50000, "ERR_USER_EXCEPTION"},
        {0x50010, nullptr}, // inside the user range, which has one row only
        {0x51000, nullptr}, // a row of the main table
        {0x66504, "ERR_FILECOPY_FAIL"},
        {0x0, nullptr},
    };
    for (const auto& c : cases)
    {
        const ErrorEntry* entry = zsql::FindErrorEntry(c.code);
        if (!c.name)
        {
            EXPECT_EQ(nullptr, entry) << std::hex << c.code;
            continue;
        }
        ASSERT_NE(nullptr, entry) << std::hex << c.code;
        EXPECT_STREQ(c.name, entry->name);
    }

    // The name is written in mixed case on purpose: the search by name ignores case.
    EXPECT_EQ(zsql::FindErrorEntry(0x56500u), zsql::FindErrorEntry("err_Cursor_ReadOnly"));
    EXPECT_EQ(nullptr, zsql::FindErrorEntry("ERR_DB_ERROR")); // main table only
    EXPECT_EQ(nullptr, zsql::FindErrorEntry(static_cast<const char*>(nullptr)));
}

TEST(ZsqlErrorMap, UserRangeCoversClassFiftyWithItsSubclasses)
{
    EXPECT_EQ(0x50000u, zsql::gUserErrorRangeStart);
    // The next code, 0x51000, already belongs to the main table, as the case above shows.
    EXPECT_EQ(0x50FFFu, zsql::gUserErrorRangeEnd);
}

} // namespace
} // namespace qmx
