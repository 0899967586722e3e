// Error codes written in routine text: five hexadecimal digits, or an error name of
// the main or the SQL error table in any letter case; anything else is refused.
#include <string>

#include <gtest/gtest.h>

#include "base/errors/xException.h"
#include "engine/sql/frontend/SqlState.h"
#include "tests/engine/expr/ExprTestKit.h"

namespace qmx
{
namespace zsql
{
namespace
{

using SqlStateTest = test::ExprTest;

uint32_t CodeOf(const std::string& text)
{
    return GetSqlState(text.data(), static_cast<int32_t>(text.size()));
}

TEST_F(SqlStateTest, FiveHexadecimalDigitsOrANameGiveTheCode)
{
    struct Case
    {
        const char* text;
        uint32_t code;
    } cases[] = {
        {"50FFF", 0x50FFF},
        {"50fff", 0x50FFF},
        {"0A000", 0xA000},
        {"56503", 0x56503},
        // Main table, then the SQL table.
        {"ERR_TABLE_NOT_FOUND", 0x70503},
        {"err_cursor_already_opened", 0x56501},
        {"Err_User_Exception", 0x50000},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(c.code, CodeOf(c.text));
    }
}

TEST_F(SqlStateTest, OtherTextsAreRefusedWithTheText)
{
    for (const char* text : {"123", "0123", "050FFF", "00000", "ERR_NO_SUCH_ERROR", "", "50FF G"})
    {
        SCOPED_TRACE(text);
        try
        {
            CodeOf(text);
            ADD_FAILURE() << "accepted";
        }
        catch (const xValueError& error)
        {
            EXPECT_EQ(0x62507u, error.get_ErrorCode());
            EXPECT_EQ(text, test::Narrow(error.get_Param(1)));
        }
    }
}

TEST_F(SqlStateTest, OnlyTheGivenLengthIsRead)
{
    EXPECT_EQ(0x50001u, GetSqlState("50001XYZ", 5));
}

} // namespace
} // namespace zsql
} // namespace qmx
