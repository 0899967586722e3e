/*
 * Stores expression results into values through AssignToValue and reads them back, to pin that the
 * target's type decides how a result is read. Each test builds a target, wraps a constant node,
 * assigns it and checks the stored content and, where it matters, the null flag. Date and time
 * targets take their half of a date-time result or fill in a missing half, and text meant for them
 * is parsed with the format the target was built with. The fixture's shared format must be filled
 * in before such a target uses it.
 */
#include "engine/expr/AssignToValue.h"

#include <string>
#include <utility>

#include "base/errors/xException.h"
#include "base/values/DateTimeEncoding.h"
#include "base/values/I_Value.h"
#include "base/values/TypeCodes.h"
#include "base/values/ValueFactory.h"
#include "base/values/Value_date.h"
#include "base/values/Value_datetime.h"
#include "base/values/Value_time.h"
#include "engine/expr/ENode_Const.h"
#include "engine/expr/ENode_DateTimeLiteral.h"
#include "engine/expr/ENode_Double.h"
#include "engine/expr/ENode_Int.h"
#include "engine/expr/ENode_Str.h"
#include "tests/engine/expr/ExprTestKit.h"

namespace qmx
{
namespace
{

class AssignToValueTest : public test::ExprTest
{
protected:
    void SetUp() override
    {
        ExprTest::SetUp();
        // Year first with "-" matches the texts assigned in the parsing test, such as
        // "2024-03-15", so order, separator and those texts have to change together.
        mFormat.DateFormat = kYMD;
        mFormat.DateSep = u'-';
    }

    static smart_ptr<I_Value> Make(uint32_t type) { return smart_ptr<I_Value>(internal::CreateValue(type, 1)); }

    // Handed to nodes and values by address; as a fixture member it outlives the locals of a test
    // body.
    DTFormat mFormat;
    const DateEncoded kDate = EncodeDate(2024, 3, 15);
    const TimeEncoded kTime = EncodeTime(17, 30, 5, 250);
};

TEST_F(AssignToValueTest, NumbersAndTextByTheValuesCategory)
{
    smart_ptr<I_Value> signedValue = Make(kTypeLLong);
    AssignToValue(signedValue, smart_ptr<I_ENode>(new ENode_Int(-7)), 0);
    EXPECT_EQ(-7, signedValue->get_LLong());
    EXPECT_FALSE(signedValue->get_IsNull());

    // The 64-bit result keeps its high half only in a 64-bit unsigned target.
    for (const auto& [type, stored] : {std::pair<uint32_t, uint64_t>{kTypeULong, 5u}, {kTypeULLong, 0x100000005u}})
    {
        smart_ptr<I_Value> unsignedValue = Make(type);
        AssignToValue(unsignedValue, smart_ptr<I_ENode>(new ENode_Int(0x100000005)), 0);
        // Read through the 64-bit accessor for both types, so a high half left behind in the
        // 32-bit target would show: 0x100000005 has to come back as 5 there.
        EXPECT_EQ(stored, unsignedValue->get_ULLong()) << "type " << type;
    }

    smart_ptr<I_Value> approximate = Make(kTypeDouble);
    AssignToValue(approximate, smart_ptr<I_ENode>(new ENode_Str(String("2.5"))), 0);
    // An exact comparison works because 2.5 has an exact binary form; a text like "0.1" would need
    // a tolerance.
    EXPECT_EQ(2.5, approximate->get_Double());

    // One text target serves both assignments, so the second has an old "123" to replace, and an
    // empty text is told apart from null.
    smart_ptr<I_Value> text(internal::CreateValue_String(1, 20, nullptr));
    AssignToValue(text, smart_ptr<I_ENode>(new ENode_Int(123)), 0);
    EXPECT_EQ("123", test::Narrow(text->get_String(-1)));
    AssignToValue(text, smart_ptr<I_ENode>(new ENode_Str(String())), 0);
    EXPECT_EQ("", test::Narrow(text->get_String(-1))) << "an empty result replaces the old text";
    EXPECT_FALSE(text->get_IsNull());
}

TEST_F(AssignToValueTest, NullExpressionOrNoExpressionMakesTheValueNull)
{
    smart_ptr<I_Value> value = Make(kTypeLong);
    value->put_Long(9);
    AssignToValue(value, smart_ptr<I_ENode>(new ENode_Null()), 0);
    EXPECT_TRUE(value->get_IsNull());
    // The number is put back so that the second assignment has something to clear; otherwise the
    // null left by the first could satisfy its check.
    value->put_Long(9);
    AssignToValue(value, nullptr, 0);
    EXPECT_TRUE(value->get_IsNull());
    // Nothing is expected of a missing target except that the call returns without throwing.
    AssignToValue(nullptr, smart_ptr<I_ENode>(new ENode_Int(1)), 0);
}

// A hexadecimal literal is a VarBinary constant; a Fixed Binary or VarBinary value
// takes its bytes, cut to its room, and a text result gives its text's bytes.
TEST_F(AssignToValueTest, BinaryValuesTakeTheBytesOfABinaryOrTextResult)
{
    // Every case has room for three bytes. Two bytes stay two, also in the fixed type, and the
    // four bytes 01 02 03 04 are cut to 01 02 03.
    const struct
    {
        uint32_t type;
        const char* hex;
        std::string bytes;
    } cases[] = {
        {kTypeVarBinary, "0102", std::string("\x01\x02", 2)},
        {kTypeFixedBinary, "0102", std::string("\x01\x02", 2)},
        {kTypeVarBinary, "", ""},
        {kTypeFixedBinary, "01020304", std::string("\x01\x02\x03", 3)},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(std::to_string(c.type) + " X'" + c.hex + "'");
        uint32_t room = 3;
        const smart_ptr<I_Value> value(internal::CreateValue(c.type, 1, &room));
        const smart_ptr<I_ENode> literal(new ENode_Str(c.hex, true));
        // The hexadecimal literal is preprocessed before use, and it needs no environment for
        // that.
        literal->Preprocess(nullptr);
        AssignToValue(value, literal, 0);
        EXPECT_FALSE(value->get_IsNull());
        // Building the string from the start and the length compares both at once, so padding
        // "0102" out to the room of three would fail.
        EXPECT_EQ(c.bytes, std::string(reinterpret_cast<const char*>(value->begin()), value->get_Length()));
    }
    uint32_t room = 8;
    const smart_ptr<I_Value> value(internal::CreateValue(kTypeVarBinary, 1, &room));
    AssignToValue(value, smart_ptr<I_ENode>(new ENode_Str(String("ab"))), 0);
    EXPECT_EQ("ab", std::string(reinterpret_cast<const char*>(value->begin()), value->get_Length()));
    AssignToValue(value, smart_ptr<I_ENode>(new ENode_Null()), 0);
    EXPECT_TRUE(value->get_IsNull());
}

TEST_F(AssignToValueTest, DatesAndTimesTakeTheMatchingPart)
{
    const DateTimeEncoded stamp = EncodeDateTime(kDate, kTime);
    smart_ptr<I_ENode> stampNode(
        new ENode_DateTime(smart_ptr<const I_Value>(new Value_datetime(2024, 3, 15, 17, 30, 5, 250, &mFormat))));
    smart_ptr<I_ENode> dateNode(new ENode_Date(smart_ptr<const I_Value>(new Value_date(2024, 3, 15, &mFormat))));
    smart_ptr<I_ENode> timeNode(new ENode_Time(smart_ptr<const I_Value>(new Value_time(17, 30, 5, 250, &mFormat))));
    // Ties the node to the encoder first; if they disagreed, the failures in the table below would
    // say nothing about the assignment.
    ASSERT_EQ(stamp, stampNode->llong_val(0));

    struct Case
    {
        const char* what;
        uint32_t type;
        // Borrowed from the three smart pointers above, which keep the nodes alive while the table
        // is used.
        I_ENode* node;
        int64_t expected;
    };
    // A half that the result lacks is stored as zero and not as null: a date taken from a time is
    // 0, and a date-time taken from a date has time 0.
    const Case cases[] = {
        {"date from date-time", kTypeDate, stampNode.get(), kDate},
        {"date from date", kTypeDate, dateNode.get(), kDate},
        {"date from time", kTypeDate, timeNode.get(), 0},
        {"time from date-time", kTypeTime, stampNode.get(), kTime},
        {"time from time", kTypeTime, timeNode.get(), kTime},
        {"time from date", kTypeTime, dateNode.get(), 0},
        {"date-time from date", kTypeDateTime, dateNode.get(), EncodeDateTime(kDate, 0)},
        {"date-time from time", kTypeDateTime, timeNode.get(), EncodeDateTime(0, kTime)},
        {"date-time from date-time", kTypeDateTime, stampNode.get(), stamp},
    };
    for (const Case& c : cases)
    {
        smart_ptr<I_Value> value = Make(c.type);
        AssignToValue(value, smart_ptr<I_ENode>(c.node), 0);
        // A time is read unsigned because 17:30 sets the top bit of its 32-bit word; a signed
        // reading would be negative and differ from kTime.
        const int64_t stored = c.type == kTypeTime ? int64_t(value->get_ULong()) : value->get_LLong();
        EXPECT_EQ(c.expected, stored) << c.what;
        EXPECT_FALSE(value->get_IsNull()) << c.what;
    }
}

TEST_F(AssignToValueTest, TextIsParsedWithTheValuesFormat)
{
    // The target brings the format here, since the text node is given none.
    smart_ptr<I_Value> date(new Value_date_null(&mFormat));
    AssignToValue(date, smart_ptr<I_ENode>(new ENode_Str(String("2024-03-15"))), 0);
    EXPECT_EQ(kDate, date->get_Long());
    EXPECT_FALSE(date->get_IsNull());

    smart_ptr<I_Value> stamp(new Value_datetime_null(&mFormat));
    AssignToValue(stamp, smart_ptr<I_ENode>(new ENode_Str(String("2024-03-15 17:30:05"))), 0);
    // The text has no milliseconds, so the expected time is encoded with 0 for them.
    EXPECT_EQ(EncodeDateTime(kDate, EncodeTime(17, 30, 5, 0)), stamp->get_LLong());

    smart_ptr<I_Value> time(new Value_time_null(&mFormat));
    try
    {
        AssignToValue(time, smart_ptr<I_ENode>(new ENode_Str(String("99:00"))), 0);
        // FAIL records the failure and returns from the test instead of throwing, so the handler
        // below cannot swallow it.
        FAIL() << "no exception";
    }
    catch (const xValueError& e)
    {
        EXPECT_EQ(0x62504u, e.get_ErrorCode());
    }
}

} // namespace
} // namespace qmx
