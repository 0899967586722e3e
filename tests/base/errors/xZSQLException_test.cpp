/*
 * Pins down which text an SQL exception reports for its code. The fixture lends a message template
 * to one SQL row and one main-table row, and the tests build exceptions with different parameters
 * and compare what get_ErrorString gives. Codes 0x50000 to 0x50FFF return the first parameter
 * unchanged, while other codes fill the SQL row's template, with UNKNOWN for a parameter that was
 * not given. An exception that carries a connection reports server text instead.
 */
#include "base/errors/xZSQLException.h"

#include <string>

#include <gtest/gtest.h>

#include "base/errors/ErrorMap.h"
#include "base/errors/ZsqlErrorMap.h"
#include "base/text/String.h"
#include "tests/support/FakeConnection.h"
#include "tests/support/TestServices.h"

namespace qmx
{
namespace
{

using zsql::xZSQLException;

constexpr uint32_t kDivisionByZero = 0x22012; // an SQL row given a template below
constexpr uint32_t kDbError = 0x51000;        // a main-table row, absent from the SQL table

// A null c_str() becomes an empty string, since building a std::u16string from a null pointer is
// undefined. Null and empty results therefore compare equal here.
std::u16string Text(const String& s)
{
    return s.c_str() ? std::u16string(s.c_str()) : std::u16string();
}

// Gives a row a message template for the length of a test.
class MessageOf
{
public:
    MessageOf(ErrorEntry* row, const char16_t* text) : mRow(row), mSaved(row->message), mText(text)
    {
        // The row borrows mText's buffer, so the template is valid only while this object lives.
        // The destructor body puts the old pointer back before mText is destroyed.
        mRow->message = mText.data();
    }
    ~MessageOf() { mRow->message = mSaved; }

private:
    ErrorEntry* mRow;
    UChar* mSaved;
    std::u16string mText;
};

class xZSQLExceptionTest : public ::testing::Test
{
protected:
    static void SetUpTestSuite() { test::InstallTestServices(); }

    MessageOf mSqlTemplate{zsql::FindErrorEntry(kDivisionByZero), u"Division by zero in %S at %S"};
    MessageOf mMainTemplate{FindErrorEntry(kDbError), u"Database error %S"};
};

TEST_F(xZSQLExceptionTest, UserCodesReportTheirFirstParameterAsItIs)
{
    const struct
    {
        const char* what;
        xZSQLException e;
        std::u16string expected;
    } cases[] = {
        {"with text", xZSQLException(0x50010, "Stock is low: %S"), u"Stock is low: %S"},
        {"without parameter", xZSQLException(0x50010), u"UNKNOWN"},
        {"empty text", xZSQLException(0x50010, ""), u""},
        {"second only", xZSQLException(0x50010, nullptr, "two"), u"UNKNOWN"},
        {"range start", xZSQLException(0x50000, "first"), u"first"},
        {"range end", xZSQLException(0x50FFF, u"last"), u"last"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.expected, Text(c.e.get_ErrorString())) << c.what;
}

TEST_F(xZSQLExceptionTest, OtherCodesUseTheSqlTableOnly)
{
    // kDbError does have a template in the main table, yet its text is empty: this shows that the
    // SQL lookup does not fall back to that table.
    const struct
    {
        const char* what;
        xZSQLException e;
        std::u16string expected;
    } cases[] = {
        {"both parameters", xZSQLException(kDivisionByZero, "SUM", "row 3"), u"Division by zero in SUM at row 3"},
        {"missing second", xZSQLException(kDivisionByZero, "SUM"), u"Division by zero in SUM at UNKNOWN"},
        {"none", xZSQLException(kDivisionByZero), u"Division by zero in UNKNOWN at UNKNOWN"},
        {"row without message", xZSQLException(0x22011, "x"), u""},
        {"main-table code", xZSQLException(kDbError, "x"), u""},
        {"just past the user range", xZSQLException(0x51000), u""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.expected, Text(c.e.get_ErrorString())) << c.what;
}

// A server's error answer, which the client library raises as an SQL exception
// carrying the connection, gives the server's text, as xException does: a process
// of the client has no message templates.
TEST_F(xZSQLExceptionTest, AnErrorReportedThroughAConnectionGivesTheServersText)
{
    test::FakeConnection connection(u"from the server");
    // The text passed in wins, and the connection is not asked. Filling the template would have
    // given "Division by zero in Division by zero in AVG at UNKNOWN".
    const xZSQLException sent(kDivisionByZero, String("Division by zero in AVG"), &connection);
    EXPECT_EQ(u"Division by zero in AVG", Text(sent.get_ErrorString()));
    EXPECT_EQ(0, connection.get_DescriptionCalls());
    // With an empty text the description is fetched from the connection, exactly once, even for a
    // code in the user range.
    const xZSQLException described(0x50010, String(), &connection);
    EXPECT_EQ(u"from the server", Text(described.get_ErrorString()));
    EXPECT_EQ(1, connection.get_DescriptionCalls());
}

TEST_F(xZSQLExceptionTest, ResultIsSharedByTheClassAndSeparateFromXException)
{
    const xValueError plain(kDbError, "main");
    const xZSQLException first(0x50001, "one");
    const xZSQLException second(0x50002, "two");

    const String& plainText = plain.get_ErrorString();
    const String& a = first.get_ErrorString();
    const String& b = second.get_ErrorString();
    // Both references name one string, so the second call overwrote "one". A caller that needs a
    // text after the next call must copy it.
    EXPECT_EQ(&a, &b);
    EXPECT_NE(&plainText, &a);
    EXPECT_EQ(u"two", Text(a));
    EXPECT_EQ(u"Database error main", Text(plainText));
}

TEST_F(xZSQLExceptionTest, IsThrownAndCaughtAsAnXException)
{
    try
    {
        throw xZSQLException(0x50001, "raised by a procedure");
    }
    catch (const xException& e)
    {
        EXPECT_EQ(0x50001u, e.get_ErrorCode());
        EXPECT_EQ(u"raised by a procedure", Text(e.get_ErrorString()));
        return;
    }
}

} // namespace
} // namespace qmx
