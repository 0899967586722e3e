/*
 * Checks the table that links type codes to display names, in both directions, and the separate
 * list of internal names. Fixed samples cover the gaps and the exact matching, and a walk over
 * lTypeMap then proves that each row leads from code to name and back.
 */
#include "base/values/TypeCodes.h"

#include <string>

#include <gtest/gtest.h>

#include "tests/support/TestServices.h"

namespace qmx
{
namespace
{

class TypeCodes : public ::testing::Test
{
protected:
    static void SetUpTestSuite() { test::InstallTestServices(); }

    static std::u16string Name(uint32_t code)
    {
        // An empty String becomes an empty u16string without a look at c_str(), so the cases can
        // state "no name" as an empty text.
        const String name = TypeCode2String(code, nullptr);
        return name.isEmpty() ? std::u16string() : std::u16string(name.c_str());
    }
};

TEST_F(TypeCodes, NamesOfCodes)
{
    const struct
    {
        uint32_t code;
        const char16_t* name;
    } cases[] = {
        {0, u"Empty"},  {2, u"Boolean"},   {7, u"Unsigned Medium"}, {11, u"Unsigned Long Long"}, {21, u"Fixed Binary"},
        {26, u"Sound"}, {28, u"RecID"},    {30, u"ObjectPtr"},      {32, u"TimeStamp"},          {27, u""},
        {33, u""},      {0xFFFFFFFF, u""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Name(c.code), c.name) << c.code;
}

TEST_F(TypeCodes, InternalNames)
{
    // This list covers other codes than the display names: 27 has an internal name here, while 0
    // and 1 have none and give a null pointer.
    const struct
    {
        uint32_t code;
        const char* name;
    } cases[] = {
        {2, "BOOLEAN"},    {8, "LONG"},  {21, "FIXEDBINARY"}, {27, "MOVIE"}, {31, "OBJECTSPTR"},
        {32, "TIMESTAMP"}, {0, nullptr}, {1, nullptr},        {33, nullptr}, {0xFFFFFFFF, nullptr},
    };
    for (const auto& c : cases)
    {
        const char* name = GetInternalTypeCodeString(c.code);
        if (c.name)
            EXPECT_STREQ(name, c.name) << c.code;
        else
            EXPECT_EQ(name, nullptr) << c.code;
    }
}

TEST_F(TypeCodes, CodesOfNamesMatchExactly)
{
    const struct
    {
        const char16_t* name;
        int32_t code;
    } cases[] = {
        {u"Fixed Binary", 21},
        {u"Unsigned Medium", 7},
        {u"Sound", 26},
        {u"TimeStamp", 32},
        {u"Long", 8},
        {u"Long Long", 10},
        {u"boolean", -1}, // case matters
        {u"Movie", -1},   // code 27 has no row
        {u"", -1},
        {u"Long ", -1}, // neither a prefix nor an extension of a name matches
        {u"Lon", -1},
        {u"Unsigned", -1},
    };
    for (const auto& c : cases)
        EXPECT_EQ(String2TypeCode(c.name, nullptr), c.code) << "expected " << c.code;
    EXPECT_EQ(String2TypeCode(nullptr, nullptr), -1);
}

// 32 rows in code order without 27, each name leading back to its code.
TEST_F(TypeCodes, EveryRowRoundTrips)
{
    // Counts the code each row should have, stepping over 27. It must end at 33, which also
    // catches rows missing at the end of the table.
    uint32_t expectedCode = 0;
    for (const TypeMapItem& row : lTypeMap)
    {
        if (expectedCode == kTypeMovie)
            ++expectedCode;
        EXPECT_EQ(row.code, expectedCode);
        ++expectedCode;

        const String name = TypeCode2String(row.code, nullptr);
        EXPECT_EQ(name, row.name);
        EXPECT_EQ(String2TypeCode(name.c_str(), nullptr), static_cast<int32_t>(row.code)) << row.name;
    }
    EXPECT_EQ(expectedCode, kTypeTimeStamp + 1);
}

} // namespace
} // namespace qmx
