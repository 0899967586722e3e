/*
 * Covers the date, time and timestamp literals from their text to their encoded number and on to a
 * value. A literal built from text alone stays at zero until Preprocess parses it with the format
 * of the environment's database; one built with a database is parsed at once. Failures are checked
 * by error code and by what the node still holds afterwards. The fixture's fake database supplies
 * the format and can be told to have none.
 */
#include "engine/expr/ENode_DateTimeLiteral.h"

#include <memory>

#include "base/errors/xException.h"
#include "base/values/DateTimeEncoding.h"
#include "base/values/I_Value.h"
#include "base/values/I_ValueDate.h"
#include "base/values/TypeCodes.h"
#include "base/values/Value_date.h"
#include "engine/expr/ENode_Str.h"
#include "engine/expr/Environment.h"
#include "tests/engine/expr/ExprTestKit.h"
#include "tests/support/FakeDatabaseEx.h"

namespace qmx
{
namespace
{

// A database whose dates are written year-month-day with "-".
class DateLiteralTest : public test::ExprTest
{
protected:
    void SetUp() override
    {
        ExprTest::SetUp();
        mDatabase = new test::FakeDatabaseEx();
        mDatabase->get_Format().DateFormat = kYMD;
        mDatabase->get_Format().DateSep = u'-';
        // The format is already set here, so whatever is preprocessed with this environment sees
        // year-month-day and "-".
        mEnvironment.reset(new Environment(smart_ptr<I_DatabaseEx>(mDatabase.get())));
    }
    void TearDown() override { mEnvironment.reset(); }

    // Turns the outcome of Preprocess into a number so that cases can be compared in one line: 0
    // means that nothing was thrown. Exceptions not derived from xException pass through and fail
    // the test.
    static uint32_t ErrorOf(I_ENode& node, Environment* environment)
    {
        try
        {
            node.Preprocess(environment);
        }
        catch (const xException& e)
        {
            return e.get_ErrorCode();
        }
        return 0;
    }

    smart_ptr<test::FakeDatabaseEx> mDatabase;
    std::unique_ptr<Environment> mEnvironment;
};

TEST_F(DateLiteralTest, DateIsParsedOnPreprocessWithTheDatabasesFormat)
{
    smart_ptr<ENode_Date> node(new ENode_Date("2024-03-15"));
    EXPECT_EQ(0, node->long_val(0));
    EXPECT_EQ(nullptr, node->get_DTFormat());
    // The returned pointer is empty because the literal is parsed in place; a column reference, by
    // contrast, returns the node that it resolved to.
    EXPECT_FALSE(node->Preprocess(mEnvironment.get()));
    // The year sits above nine bits of month and day: 2024 * 512 = 1036288, plus 3 * 32 = 96, plus
    // 15 gives 1036399.
    EXPECT_EQ(1036399, node->long_val(0));
    EXPECT_EQ((2024 << 9) | (3 << 5) | 15, node->long_val(0));
    // Compared by address, so the node has to point at the database's own format and not at a
    // copy.
    EXPECT_EQ(&mDatabase->get_Format(), node->get_DTFormat());
    EXPECT_EQ(I_ENode::kNode_IntConst, node->get_Type());
    EXPECT_EQ(I_ENode::kResult_Date, node->get_ResultType());
    EXPECT_TRUE(node->is_const());
    EXPECT_EQ("2024-03-15\n", DumpOf(*node));
}

TEST_F(DateLiteralTest, BadTextsRaiseTheDateErrors)
{
    struct Case
    {
        const char* text;
        uint32_t error;
    };
    // Two kinds of failure: a text that does not fit the year-month-day layout gives the first
    // code, and one that fits but has month 13 or day 32 gives the second.
    const Case cases[] = {
        {"15/03/2024", 0x62501}, {"2024-3", 0x62501}, {"2024-13-01", 0x62502}, {"2024-02-32", 0x62502}};
    for (const Case& c : cases)
    {
        smart_ptr<ENode_Date> node(new ENode_Date(c.text));
        EXPECT_EQ(c.error, ErrorOf(*node, mEnvironment.get())) << c.text;
        EXPECT_EQ(&mDatabase->get_Format(), node->get_DTFormat()) << "the format is set before the parse";
    }
}

TEST_F(DateLiteralTest, MismatchLeavesTheValueUnchanged)
{
    // Given a database, the constructor parses the text itself, so the number is there without
    // Preprocess.
    smart_ptr<ENode_Date> node(new ENode_Date(String("2020-01-02"), smart_ptr<I_Database>(mDatabase.get())));
    const int32_t before = node->long_val(0);
    EXPECT_EQ(EncodeDate(2020, 1, 2), before);
    // The slashes do not match the "-" of the format. The old number must survive, which requires
    // the parse to succeed before the node is changed.
    EXPECT_THROW(node->Assign(smart_ptr<I_ENode>(new ENode_Str(String("2020/01/03")))), xValueError);
    EXPECT_EQ(before, node->long_val(0));
    node->Assign(smart_ptr<I_ENode>(new ENode_Str(String("1999-12-31"))));
    EXPECT_EQ(EncodeDate(1999, 12, 31), node->long_val(0));
    EXPECT_EQ("1999-12-31", test::Narrow(node->get_Text()));
}

TEST_F(DateLiteralTest, WithoutDatabaseOrFormatNothingIsDereferenced)
{
    smart_ptr<ENode_Date> date(new ENode_Date("2024-03-15"));
    EXPECT_EQ(0x99513u, ErrorOf(*date, nullptr));
    // Braces are needed: with parentheses this line would declare a function instead of an object.
    Environment noDatabase{smart_ptr<I_DatabaseEx>()};
    EXPECT_EQ(0x99513u, ErrorOf(*date, &noDatabase));
    EXPECT_THROW(date->Assign(smart_ptr<I_ENode>(new ENode_Str(String("2024-03-16")))), xInternalError);
    // The database is present but its format is not, which ends in the same error as having no
    // database.
    mDatabase->set_HasFormat(false);
    EXPECT_EQ(0x99513u, ErrorOf(*date, mEnvironment.get()));
    EXPECT_EQ(0, date->long_val(0));
}

TEST_F(DateLiteralTest, TimeWithTheTopBitSetReadsNonNegative)
{
    smart_ptr<ENode_Time> node(new ENode_Time("17:30:05", smart_ptr<I_Database>(mDatabase.get())));
    const TimeEncoded expected = EncodeTime(17, 30, 5, 0);
    EXPECT_EQ(static_cast<int32_t>(expected), node->long_val(0));
    // At 17:30 the top bit of the time word is set, so the 32-bit accessor shows a negative number
    // while the 64-bit one below widens it without a sign.
    EXPECT_LT(node->long_val(0), 0);
    EXPECT_EQ(static_cast<int64_t>(expected), node->llong_val(0));
    EXPECT_GE(node->llong_val(0), 0);
    EXPECT_EQ(I_ENode::kResult_Time, node->get_ResultType());
    EXPECT_EQ(0x62504u, ErrorOf(*smart_ptr<ENode_Time>(new ENode_Time("25:00")), mEnvironment.get()));
}

TEST_F(DateLiteralTest, NegativeYearDateIsSignExtended)
{
    // The first "-" is the sign of the year and the later ones are separators. Dates are signed,
    // so widening has to keep the sign, the opposite of the rule for times.
    smart_ptr<ENode_Date> node(new ENode_Date("-0044-03-15", smart_ptr<I_Database>(mDatabase.get())));
    EXPECT_EQ(EncodeDate(-44, 3, 15), node->long_val(0));
    EXPECT_EQ(static_cast<int64_t>(EncodeDate(-44, 3, 15)), node->llong_val(0));
    EXPECT_LT(node->llong_val(0), 0);
}

TEST_F(DateLiteralTest, TimestampLongValIsItsTimePart)
{
    smart_ptr<ENode_DateTime> node(new ENode_DateTime("2024-03-15 10:20:30", smart_ptr<I_Database>(mDatabase.get())));
    const DateTimeEncoded expected = EncodeDateTime(EncodeDate(2024, 3, 15), EncodeTime(10, 20, 30, 0));
    EXPECT_EQ(expected, node->llong_val(0));
    // The 32-bit accessor returns the lower half of the stamp, which holds the time; the date is
    // visible only through the 64-bit one.
    EXPECT_EQ(static_cast<int32_t>(EncodeTime(10, 20, 30, 0)), node->long_val(0));
    EXPECT_EQ(I_ENode::kResult_DateTime, node->get_ResultType());
    EXPECT_EQ(0x62505u, ErrorOf(*smart_ptr<ENode_DateTime>(new ENode_DateTime("10:20")), mEnvironment.get()));
}

TEST_F(DateLiteralTest, DoubleValueIsTheNullDefault)
{
    smart_ptr<ENode_Date> node(new ENode_Date("2024-03-15", smart_ptr<I_Database>(mDatabase.get())));
    EXPECT_FALSE(node->is_null());
    EXPECT_EQ(0.0, node->double_val(0));
    // Asking for a double gives 0.0 and also marks the node null, so the earlier null check has to
    // come before that read.
    EXPECT_TRUE(node->is_null());
}

TEST_F(DateLiteralTest, ToValueCarriesThePartsAndTheFormat)
{
    smart_ptr<ENode_Date> node(new ENode_Date("2024-03-15", smart_ptr<I_Database>(mDatabase.get())));
    smart_ptr<I_Value> value = node->toValue();
    ASSERT_TRUE(value);
    EXPECT_EQ(kTypeDate, value->get_Type());
    EXPECT_EQ(EncodeDate(2024, 3, 15), value->get_Long());
    EXPECT_EQ("2024-03-15", test::Narrow(value->get_String(-1)));
    const auto* date = static_cast<const I_ValueDate*>(value->QueryInterface(IID_I_ValueDate));
    ASSERT_NE(nullptr, date);
    // The value refers to the same format object as the literal, so the database's format has to
    // stay alive while the value is used.
    EXPECT_EQ(&mDatabase->get_Format(), date->get_DTFormat());

    smart_ptr<ENode_DateTime> stamp(new ENode_DateTime("2024-03-15 10:20:30", smart_ptr<I_Database>(mDatabase.get())));
    value = stamp->toValue();
    ASSERT_TRUE(value);
    EXPECT_EQ(kTypeDateTime, value->get_Type());
    EXPECT_EQ(stamp->llong_val(0), value->get_LLong());

    // Unparsed and without a format: the value makes its own from the locale.
    smart_ptr<ENode_Time> unparsed(new ENode_Time("10:00"));
    value = unparsed->toValue();
    ASSERT_TRUE(value);
    EXPECT_EQ(kTypeTime, value->get_Type());
    // The text "10:00" was not parsed, so the value holds time 0 and not ten o'clock.
    EXPECT_EQ(0u, value->get_ULong());
}

TEST_F(DateLiteralTest, LiteralFromAValueTakesItsTextAndEncoding)
{
    smart_ptr<const I_Value> source(new Value_date(2001, 2, 3, &mDatabase->get_Format()));
    smart_ptr<ENode_Date> node(new ENode_Date(source));
    EXPECT_EQ(EncodeDate(2001, 2, 3), node->long_val(0));
    EXPECT_EQ("2001-02-03", test::Narrow(node->get_Text()));
    // The number is taken over from the source value without a parse, so the node has no format
    // even though the source was built with one.
    EXPECT_EQ(nullptr, node->get_DTFormat());
}

} // namespace
} // namespace qmx
