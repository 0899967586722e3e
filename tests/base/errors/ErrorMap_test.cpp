/*
 * Checks the error table through its accessors: row count, row by index, lookup by code and lookup
 * by name. The first tests walk the table itself and establish strictly rising codes and names
 * that find their own row. The later ones run lists of cases, and rely on those properties for a
 * lookup to have a single right answer. Lookups are compared by row address as well as by content,
 * so a copy of a row would not pass. Absence is a null pointer throughout, because code 0 belongs
 * to a real row.
 */
#include "base/errors/ErrorMap.h"

#include <cstring>

#include <gtest/gtest.h>

namespace qmx
{
namespace
{

TEST(ErrorMap, HoldsEveryRowInStrictlyAscendingCodeOrder)
{
    // The count is written out, so adding or removing a row means changing it here and also the
    // last index 280 and the first invalid index 281 in EntryByIndexStopsAtTheRowCount.
    ASSERT_EQ(281u, GetErrorMapSize());
    ASSERT_EQ(gErrorMapSize, GetErrorMapSize());
    // Starts at 1 because each row is compared with the one before it. The strict comparison also
    // rules out two rows with the same code.
    for (uint32_t i = 1; i < GetErrorMapSize(); ++i)
        EXPECT_LT(GetErrorMapEntry(i - 1)->code, GetErrorMapEntry(i)->code) << "row " << i;
}

TEST(ErrorMap, NamesAreUniqueAndSpelledAsSymbols)
{
    for (uint32_t i = 0; i < GetErrorMapSize(); ++i)
    {
        const char* name = GetErrorMapEntry(i)->name;
        // Must stop the test on null, since strncmp and the character loop below read through the
        // pointer.
        ASSERT_NE(nullptr, name);
        EXPECT_EQ(0, std::strncmp(name, "ERR_", 4)) << name;
        for (const char* c = name; *c; ++c)
            EXPECT_TRUE((*c >= 'A' && *c <= 'Z') || (*c >= '0' && *c <= '9') || *c == '_') << name;
        // Lookup by name answers the first row of that name, so a repeated name
        // would answer an earlier row.
        EXPECT_EQ(GetErrorMapEntry(i), FindErrorEntry(name)) << name;
    }
}

TEST(ErrorMap, MessagesStartUnset)
{
    // The pointer itself has to be null; an empty string would fail.
    for (uint32_t i = 0; i < GetErrorMapSize(); ++i)
        EXPECT_EQ(nullptr, GetErrorMapEntry(i)->message) << GetErrorMapEntry(i)->name;
}

TEST(ErrorMap, EntryByIndexStopsAtTheRowCount)
{
    ASSERT_NE(nullptr, GetErrorMapEntry(0));
    EXPECT_EQ(0x0u, GetErrorMapEntry(0)->code);
    EXPECT_STREQ("ERR_OK", GetErrorMapEntry(0)->name);

    ASSERT_NE(nullptr, GetErrorMapEntry(280));
    EXPECT_EQ(0xF0000u, GetErrorMapEntry(280)->code);
    EXPECT_STREQ("ERR_CONFIG_FILE_ERROR", GetErrorMapEntry(280)->name);

    // 281 is the first index past the last row, 280. UINT32_MAX covers the far end, where a bound
    // check that added 1 to the index would wrap to 0 and let it through.
    EXPECT_EQ(nullptr, GetErrorMapEntry(281));
    EXPECT_EQ(nullptr, GetErrorMapEntry(UINT32_MAX));
}

struct CodeCase
{
    uint32_t code;
    const char* name; // null: no row has this code
};

// Both ends, class boundaries, gaps inside a class and codes between classes.
const CodeCase kCodeCases[] = {
    {0x0, "ERR_OK"},
    {0x1, nullptr},
    {0x1000, "ERR_WARNING"},
    {0x1501, "ERR_WARNING_NULL_COMPARE"},
    {0x23000, "ERR_CONSTRAINT_VIOLATION"},
    {0x23505, nullptr},
    {0x23511, "ERR_CONSTRAINT_NOT_NULL_AND_NO_DEFAULT_VALUE_VIOLATION"},
    {0x2C000, "ERR_INVALID_CHARACTER_SET"},
    {0x51502, "ERR_DB_VERSION"},
    {0x51508, "ERR_DATABASE_AMBIGUOUS_IDENTIFIER"},
    {0x51509, nullptr},
    {0x52000, nullptr},
    {0x59504, "ERR_OS_FILE_OPEN"},
    {0x59510, "ERR_CREATE_FOLDER"},
    {0x59513, "ERR_OS_FILE_JOURNAL_DAMAGED"},
    {0x59514, "ERR_OS_FILE_DAMAGED"},
    {0x6050A, "ERR_STREAM_READ_ERROR"},
    {0x81535, "ERR_LINK_CONVERT_SOURCE_LINKS_NOT_CORRESPONDED"},
    {0x82505, nullptr},
    {0x86000, "ERR_COMPRESSOR_ERROR"},
    {0x98501, "ERR_ASPECT_BAD_ID"},
    {0x98502, "ERR_ASPECT_ALREADY_EXIST"},
    {0x99000, "ERR_INTERNAL_ERROR"},
    {0x99514, "ERR_INTERNAL_FUNC_MUST_NOT_BE_CALLED"},
    {0x9952C, "ERR_INTERNAL_FIELD_WRONG_LENGTH"},
    {0xF0000, "ERR_CONFIG_FILE_ERROR"},
    {0xF0001, nullptr},
    {0xFFFFFFD9, nullptr}, // -39, the in-memory file's read past the end
    {UINT32_MAX, nullptr},
};

TEST(ErrorMap, FindByCodeAnswersOnlyAnExactCode)
{
    for (const CodeCase& c : kCodeCases)
    {
        // A code in a gap must not answer its neighbour: 0x51508 has a row, while 0x51509 right
        // after it has to give null.
        const ErrorEntry* entry = FindErrorEntry(c.code);
        if (!c.name)
        {
            EXPECT_EQ(nullptr, entry) << std::hex << c.code;
            continue;
        }
        ASSERT_NE(nullptr, entry) << std::hex << c.code;
        EXPECT_EQ(c.code, entry->code);
        EXPECT_STREQ(c.name, entry->name);
    }
}

TEST(ErrorMap, FindByCodeFindsEveryRow)
{
    for (uint32_t i = 0; i < GetErrorMapSize(); ++i)
        EXPECT_EQ(GetErrorMapEntry(i), FindErrorEntry(GetErrorMapEntry(i)->code)) << GetErrorMapEntry(i)->name;
}

struct NameCase
{
    const char* name;
    uint32_t code; // meaningful only when found
    // A separate flag is needed because code 0 cannot mark a missing name: ERR_OK is found and has
    // code 0.
    bool found;
};

const NameCase kNameCases[] = {
    {"ERR_DB_VERSION", 0x51502, true},
    {"err_db_version", 0x51502, true},
    {"Err_Db_VeRsIoN", 0x51502, true},
    {"ERR_OK", 0x0, true},
    {"err_config_file_error", 0xF0000, true},
    {"ERR_DB_VERSIO", 0, false},   // a prefix of a name
    {"ERR_DB_VERSION_", 0, false}, // a name with more after it
    {"ERR DB VERSION", 0, false},
    {"", 0, false},
};

TEST(ErrorMap, FindByNameIgnoresAsciiCaseOnly)
{
    for (const NameCase& c : kNameCases)
    {
        const ErrorEntry* entry = FindErrorEntry(c.name);
        if (!c.found)
        {
            EXPECT_EQ(nullptr, entry) << '"' << c.name << '"';
            continue;
        }
        ASSERT_NE(nullptr, entry) << c.name;
        EXPECT_EQ(c.code, entry->code) << c.name;
    }
    // The cast selects the lookup by name; a null name is answered like an unknown one.
    EXPECT_EQ(nullptr, FindErrorEntry(static_cast<const char*>(nullptr)));
}

} // namespace
} // namespace qmx
