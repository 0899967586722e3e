// The text cells of the time and date-time values over real string values: text
// read from a string value's units, and text written into a string value's buffer
// within its allocation.
#include "base/values/DateTimeBuffers.h"

#include <string>

#include <gtest/gtest.h>

#include "base/text/DateTimeHelpers.h"
#include "base/text/I_Localizable.h"
#include "base/values/Value_datetime.h"
#include "base/values/Value_string.h"
#include "base/values/Value_time.h"
#include "tests/base/values/ValueTextKit.h"
#include "tests/support/TestServices.h"

namespace qmx
{
namespace
{

using test::CatchValueError;

std::u16string UnitsOf(const Value_string& value)
{
    return std::u16string(reinterpret_cast<const UChar*>(value.begin()));
}

class DateTimeBuffers_Test : public ::testing::Test
{
protected:
    static void SetUpTestSuite() { test::InstallTestServices(); }

    DTFormat mFormat; // kMDY, "/", ":"
};

TEST_F(DateTimeBuffers_Test, TimeCells)
{
    DTFormat dots;
    dots.TimeSep = u'.';
    Value_time target(&dots);
    Value_string source(20, nullptr);
    const std::u16string text = u"7.30.5";
    source.DoAssign(text.c_str(), nullptr);
    Convert_str_time(&source, &target);
    EXPECT_EQ(target.get_ULong(), EncodeTime(7, 30, 5, 0));

    const std::u16string bad = u"7:30";
    source.DoAssign(bad.c_str(), nullptr);
    const test::Thrown thrown = CatchValueError([&] { Convert_str_time(&source, &target); });
    EXPECT_EQ(thrown.code, 0x62503u);
    EXPECT_EQ(thrown.position, "2");
    EXPECT_EQ(target.get_ULong(), EncodeTime(7, 30, 5, 0));

    // A target that is not a time is left alone.
    Value_string other(20, nullptr);
    source.DoAssign(text.c_str(), nullptr);
    Convert_str_time(&source, &other);
    EXPECT_EQ(other.get_ByteLength(), 0u);

    Value_string out(20, nullptr);
    Convert_time_str(&target, &out);
    EXPECT_EQ(out.get_ByteLength(), 24u);
    EXPECT_EQ(UnitsOf(out), u"07.30.05.000");

    // A target with room for 5 characters gets the first 5 and its zero unit.
    Value_string small(5, nullptr);
    Convert_time_str(&target, &small);
    EXPECT_EQ(small.get_ByteLength(), 10u);
    EXPECT_EQ(UnitsOf(small), u"07.30");

    // A target without a buffer has no room at all.
    Value_string none;
    Convert_time_str(&target, &none);
    EXPECT_EQ(none.get_ByteLength(), 0u);
}

TEST_F(DateTimeBuffers_Test, DateTimeCells)
{
    Value_datetime target(&mFormat);
    Value_string source(30, nullptr);
    const std::u16string text = u"12/31/05 7:30";
    source.DoAssign(text.c_str(), nullptr);
    Convert_str_datetime(&source, &target);
    EXPECT_EQ(target.get_LLong(), EncodeDateTime(EncodeDate(2005, 12, 31), EncodeTime(7, 30, 0, 0)));

    const std::u16string bad = u"12/31/2005 25:00";
    source.DoAssign(bad.c_str(), nullptr);
    EXPECT_EQ(CatchValueError([&] { Convert_str_datetime(&source, &target); }).code, 0x62506u);

    Value_string out(30, nullptr);
    target.put_DateTime(2005, 12, 31, 7, 30, 5, 250);
    Convert_datetime_str(&target, &out);
    EXPECT_EQ(out.get_ByteLength(), 46u);
    EXPECT_EQ(UnitsOf(out), u"12/31/2005 07:30:05:250");

    Value_string small(10, nullptr);
    Convert_datetime_str(&target, &small);
    EXPECT_EQ(small.get_ByteLength(), 20u);
    EXPECT_EQ(UnitsOf(small), u"12/31/2005");

    // A time source is not a date-time: nothing is written.
    Value_string untouched(30, nullptr);
    const Value_time time(7, 0, 0, 0, &mFormat);
    Convert_datetime_str(&time, &untouched);
    EXPECT_EQ(untouched.get_ByteLength(), 0u);
}

TEST_F(DateTimeBuffers_Test, Narrowing)
{
    EXPECT_EQ(TextUnits(u"07:30", nullptr), 5u);
    const char16_t* text = u"07:30:05";
    EXPECT_EQ(TextUnits(text, text + 3), 3u);
    EXPECT_EQ(TextUnits(text + 3, text), 0u);

    char buffer[6];
    std::fill(std::begin(buffer), std::end(buffer), 'Z');
    NarrowCutText(text, 8, buffer, 4);
    EXPECT_STREQ(buffer, "07:3");
    EXPECT_EQ(buffer[5], 'Z');
    NarrowCheckedText(text, 4, buffer, 4, CheckTimeStringFormat, &mFormat, 0x62503, TimeFormText);
    EXPECT_STREQ(buffer, "07:3");
    std::fill(std::begin(buffer), std::end(buffer), 'Z');
    const test::Thrown thrown =
        CatchValueError([&]
                        { NarrowCheckedText(text, 8, buffer, 4, CheckTimeStringFormat, &mFormat, 0x62503, TimeFormText); });
    EXPECT_TRUE(thrown.thrown);
    EXPECT_EQ(thrown.text, "07:30:05");
    // The first room + 1 characters make a well-formed time here, so the position
    // falls back to room + 1.
    EXPECT_EQ(thrown.position, "5");
    EXPECT_EQ(buffer[0], 'Z');
}

} // namespace
} // namespace qmx
