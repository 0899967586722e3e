/*
 * Exercises a date-and-time value that packs a 32-bit date and a 32-bit time into one 64-bit
 * integer, and the free functions that turn such integers into text and back. Tests put a state in
 * through a constructor, text, an index key, a stream or a packet, then read it back as parts, as
 * text or as the raw integer. A DTFormat supplies the field order, the separators and the century
 * bound. A value keeps the address of the format it is given, so that format has to outlive the
 * value.
 */
#include "base/values/Value_datetime.h"

#include <cstring>
#include <string>

#include <gtest/gtest.h>

#include "base/io/I_Stream.h"
#include "tests/base/values/ValueTextKit.h"
#include "tests/support/MemoryBinaryStream.h"
#include "tests/support/TestPackets.h"
#include "tests/support/TestServices.h"

namespace qmx
{
namespace
{

using test::Bytes;
using test::CatchValueError;
using test::Narrow;
using test::TextOf;
using test::Widen;

// Holds the seven fields of a date and time unpacked, so that a whole value compares and prints in
// one step. The fields are wider than their packed bits and nothing checks them, so a row can hold
// an hour of 25 or 1500 milliseconds.
struct Parts
{
    int32_t year;
    uint16_t month, day, hours, minutes, seconds, milliseconds;
    // EXPECT_EQ compares through this operator, so a field left out here would go untested in the
    // tables below.
    bool operator==(const Parts& o) const
    {
        return year == o.year && month == o.month && day == o.day && hours == o.hours && minutes == o.minutes &&
               seconds == o.seconds && milliseconds == o.milliseconds;
    }
};

// GoogleTest prints a mismatch through this operator, which it finds because it stands in the
// namespace of the struct; otherwise a failure would show only raw bytes.
std::ostream& operator<<(std::ostream& out, const Parts& p)
{
    return out << p.year << '-' << p.month << '-' << p.day << ' ' << p.hours << ':' << p.minutes << ':' << p.seconds
               << '.' << p.milliseconds;
}

// Reads through the interface, so it serves the plain and the nullable class alike. The null flag
// is not consulted: for a null value the result is whatever its encoding holds, which
// BadTextThrows relies on.
Parts PartsOf(const I_ValueDateTime& v)
{
    Parts p{};
    v.get_DateTime(p.year, p.month, p.day, p.hours, p.minutes, p.seconds, p.milliseconds);
    return p;
}

// The parts go to the constructor as they are and get no century: year 99 stays 99, which is why
// InitAndIncrement can expect it to carry to 100. The caller keeps ownership of the format.
Value_datetime Make(const Parts& p, const DTFormat* format)
{
    return Value_datetime(p.year, p.month, p.day, p.hours, p.minutes, p.seconds, p.milliseconds, format);
}

class Value_datetime_Test : public ::testing::Test
{
protected:
    // GoogleTest calls this once, before the first test of the suite, so the services are in place
    // before a value is built.
    static void SetUpTestSuite() { test::InstallTestServices(); }

    // Returns the format by value. Callers store it in a variable declared before the values that
    // use it, because those values keep its address.
    static DTFormat Format(EDateFormat order, uint16_t bound = 20)
    {
        DTFormat format;
        format.DateFormat = order;
        format.CenturyBound = bound;
        return format;
    }

    // Values built with its address point into the fixture. GoogleTest makes a new fixture for
    // each test and destroys it after the test body, so the format outlives the body's local
    // values and no change to it reaches another test.
    DTFormat mFormat; // kMDY, "/", ":", the century defaults
};

// The loop holds the answers that the plain and the nullable class must share; what differs
// between them, nullability and the null state, is checked after it.
TEST_F(Value_datetime_Test, ConstantAnswersAndInterfaces)
{
    smart_ptr<I_Value> plain(new Value_datetime(2005, 12, 31, 7, 30, 5, 250, &mFormat));
    smart_ptr<I_Value> nullable(new Value_datetime_null(&mFormat));
    for (const smart_ptr<I_Value>& v : {plain, nullable})
    {
        EXPECT_EQ(v->get_Type(), 18u);
        EXPECT_EQ(v->get_Category(), kCategoryDateTime);
        EXPECT_EQ(v->get_Allocated(), 8u);
        EXPECT_EQ(v->get_ByteLength(), 8u);
        EXPECT_EQ(v->get_Length(), 8u);
        EXPECT_EQ(v->get_StorageSize(), 8u);
        EXPECT_EQ(v->get_ByteLengthForIndex(), 8u);
        EXPECT_EQ(v->end() - v->begin(), 8);
        EXPECT_EQ(Narrow(v->get_TypeString(nullptr)), "DateTime");
        EXPECT_EQ(v->QueryInterface(1), v->QueryInterface(IID_I_Value));
        EXPECT_NE(v->QueryInterface(IID_I_Serializable), nullptr);
        // The cast must name the same interface as the id asked for, since static_cast checks
        // nothing at run time.
        const auto* dt = static_cast<const I_ValueDateTime*>(v->QueryInterface(IID_I_ValueDateTime));
        ASSERT_NE(dt, nullptr);
        // Comparing addresses rather than contents proves that a format passed in is shared and
        // not copied.
        EXPECT_EQ(dt->get_DTFormat(), &mFormat);
        EXPECT_EQ(v->QueryInterface(IID_I_ValueDate), nullptr);
        EXPECT_EQ(v->QueryInterface(IID_I_ValueTime), nullptr);
    }
    EXPECT_FALSE(plain->get_IsNullable());
    EXPECT_TRUE(nullable->get_IsNullable());
    EXPECT_TRUE(nullable->get_IsNull());
    // The width follows the text: 10 characters of date, a blank and 12 of time make 23. The
    // negative year set next adds a minus sign, which makes 24.
    EXPECT_EQ(plain->get_MaxChars(), 23u);
    static_cast<I_ValueDateTime*>(plain->QueryInterface(IID_I_ValueDateTime))->put_DateTime(-5, 1, 1, 0, 0, 0, 0);
    EXPECT_EQ(plain->get_MaxChars(), 24u);

    auto* dt = static_cast<I_ValueDateTime*>(plain->QueryInterface(IID_I_ValueDateTime));
    // The count goes from 1 to 2 in spite of the QueryInterface calls above, so QueryInterface
    // takes no reference of its own. Releasing through the other interface brings it back to 1, so
    // both share one counter.
    EXPECT_EQ(dt->AddRef(), 2);
    EXPECT_EQ(plain->Release(), 1);
}

// Each text enters as 8-bit text, as UTF-16 with an explicit end and as a String, and all three
// must give the same parts and the same printed form.
TEST_F(Value_datetime_Test, ParseAndPrint)
{
    const struct
    {
        EDateFormat order;
        // With a bound of 20 a typed 05 becomes 2005 and 99 becomes 1999; with 0 the 05 stays year
        // 5. The typed length matters too: 099 becomes 1999 but 0099 stays 99, and a year with a
        // minus sign is kept as typed.
        uint16_t bound;
        const char* text;
        Parts parts;
        // Printing pads each field and writes the year with at least four digits, so this can
        // differ from the typed text.
        const char* printed;
    } cases[] = {
        {kMDY, 20, "12/31/2005 07:30:05:250", {2005, 12, 31, 7, 30, 5, 250}, "12/31/2005 07:30:05:250"},
        {kMDY, 20, "12/31/05 7:30", {2005, 12, 31, 7, 30, 0, 0}, "12/31/2005 07:30:00:000"},
        {kMDY, 20, "12/31/05", {2005, 12, 31, 0, 0, 0, 0}, "12/31/2005 00:00:00:000"},
        {kMDY, 20, "12/31/99 23:59", {1999, 12, 31, 23, 59, 0, 0}, "12/31/1999 23:59:00:000"},
        {kMDY, 20, "1/2/099 10:00", {1999, 1, 2, 10, 0, 0, 0}, "01/02/1999 10:00:00:000"},
        {kMDY, 20, "1/2/0099 24", {99, 1, 2, 24, 0, 0, 0}, "01/02/0099 24:00:00:000"},
        {kMDY, 0, "1/2/05 1:2:3:4", {5, 1, 2, 1, 2, 3, 4}, "01/02/0005 01:02:03:004"},
        {kMDY, 20, "-12/31/5 10:00", {-5, 12, 31, 10, 0, 0, 0}, "12/31/-0005 10:00:00:000"},
        {kMDY, 20, "12/31/-0005 10:00:00:000", {-5, 12, 31, 10, 0, 0, 0}, "12/31/-0005 10:00:00:000"},
        {kMDY, 20, "00/00/00 10:00", {2000, 0, 0, 10, 0, 0, 0}, "00/00/2000 10:00:00:000"},
        {kDMY, 20, "31/12/05 10:00", {2005, 12, 31, 10, 0, 0, 0}, "31/12/2005 10:00:00:000"},
        {kYMD, 20, "05/12/31 10:00", {2005, 12, 31, 10, 0, 0, 0}, "2005/12/31 10:00:00:000"},
        {kYMD, 20, "-5/12/31", {-5, 12, 31, 0, 0, 0, 0}, "-0005/12/31 00:00:00:000"},
        {kYDM, 20, "2005/31/12 1:1", {2005, 12, 31, 1, 1, 0, 0}, "2005/31/12 01:01:00:000"},
        {kMYD, 20, "12/05/31 10:00", {2005, 12, 31, 10, 0, 0, 0}, "12/2005/31 10:00:00:000"},
        {kMYD, 20, "12/0005/31 10:00", {5, 12, 31, 10, 0, 0, 0}, "12/0005/31 10:00:00:000"},
        {kDYM, 20, "31/99/12 10:00", {1999, 12, 31, 10, 0, 0, 0}, "31/1999/12 10:00:00:000"},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(std::string(c.text) + " order " + std::to_string(c.order));
        const DTFormat format = Format(c.order, c.bound);
        Value_datetime narrow(&format);
        // A null end means that the text runs to its terminator.
        narrow.put_String(c.text, nullptr);
        Value_datetime wide(&format);
        const std::u16string text = Widen(c.text);
        wide.put_String(text.c_str(), text.c_str() + text.size());
        Value_datetime_null fromString(&format);
        fromString.put_String(String(text.c_str()));
        // The value starts out null; a successful put has to clear the flag.
        EXPECT_FALSE(fromString.get_IsNull());

        // The cast gives the list a single pointer type, as the nullable class derives from the
        // plain one.
        for (const Value_datetime* v : {&narrow, &wide, static_cast<Value_datetime*>(&fromString)})
        {
            EXPECT_EQ(PartsOf(*v), c.parts);
            EXPECT_EQ(TextOf(*v), c.printed);
            // The announced width must be the exact length of the text, 23 or 24 with a minus
            // sign, or a caller sizing a buffer by it would be wrong.
            EXPECT_EQ(v->get_MaxChars(), std::strlen(c.printed));
        }
    }

    // Other separators, narrowed to their low bytes.
    DTFormat other;
    other.DateFormat = kDMY;
    // The high byte 0x41 must be dropped, leaving '.'; if the whole unit were compared, the dots
    // in the text would not match.
    other.DateSep = 0x4100 | '.';
    other.TimeSep = 0x4200 | '-';
    Value_datetime v(&other);
    v.put_String("31.12.2005 7-30-5-9", nullptr);
    EXPECT_EQ(PartsOf(v), (Parts{2005, 12, 31, 7, 30, 5, 9}));
    EXPECT_EQ(TextOf(v), "31.12.2005 07-30-05-009");
}

// The text ends at last, whatever follows it in memory; errors quote that text.
TEST_F(Value_datetime_Test, TextEndsAtLast)
{
    // Each row gives the order, the text, the characters that follow it in memory and the outcome.
    // The tails are digits on purpose: "05/12/3" followed by "1" would become day 31 if the scan
    // ran one character too far, and the row expects day 3.
    const test::OrderedBoundedPut cases[] = {
        {kMDY, "1/2/20", "987", "01/02/2020 00:00:00:000"},
        {kMDY, "1/2/20 7", "987", "01/02/2020 07:00:00:000"},
        {kMDY, "1", "987", "error 0x62505 1"},
        {kMDY, "12/31/2005 7:30x", "987", "error 0x62505 12/31/2005 7:30x"},
        {kDMY, "31/12/05 1", "0", "31/12/2005 01:00:00:000"},
        {kYMD, "05/12/3", "1", "2005/12/03 00:00:00:000"},
        {kYDM, "2005/3/1", "2", "2005/03/01 00:00:00:000"},
        {kMYD, "12/05/3", "1", "12/2005/03 00:00:00:000"},
        {kDYM, "31/99/1", "2", "31/1999/01 00:00:00:000"},
    };
    test::ExpectBoundedPutsUnderOrders<Value_datetime>(cases);
}

TEST_F(Value_datetime_Test, BadTextThrows)
{
    // There are two kinds of refusal. 0x62505 means the text has the wrong form and carries the
    // 1-based position of the first bad character. 0x62506 means the form is good but a number is
    // out of range, and by then the numbers have already been stored.
    const struct
    {
        const char* text;
        uint32_t code;
        const char* position; // for 0x62505
        Parts stored;         // for 0x62506: the scanned numbers cut to their fields
    } cases[] = {
        {"12/31/2005  07:30", 0x62505, "12", {}},
        {" 12/31/2005 07:30", 0x62505, "1", {}},
        {"", 0x62505, "1", {}},
        {"12-31-2005 07:30", 0x62505, "3", {}},
        {"12/31/2005 07:3x", 0x62505, "16", {}},
        {"12/31/2005 07:30:05.250", 0x62505, "20", {}},
        {"12/31/2005 25:00", 0x62506, "", {2005, 12, 31, 25, 0, 0, 0}},
        {"12/31/2005 07:60", 0x62506, "", {2005, 12, 31, 7, 60, 0, 0}},
        {"13/31/2005 07:30", 0x62506, "", {2005, 13, 31, 7, 30, 0, 0}},
        {"17/01/2005", 0x62506, "", {2005, 1, 1, 0, 0, 0, 0}}, // tested as typed: 17 is not month 1
        {"12/32/05 10:00", 0x62506, "", {5, 12, 0, 10, 0, 0, 0}},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.text);
        const std::u16string text = Widen(c.text);
        for (bool wide : {false, true})
        {
            Value_datetime_null v(1, 2, 3, 4, 5, 6, 7, &mFormat);
            // Setting null also zeroes the encoding, so the constructor's 1 to 7 are gone and a
            // zero found after a refusal means the parser wrote nothing.
            v.put_IsNull(true);
            const test::Thrown thrown = CatchValueError(
                [&]
                {
                    if (wide)
                        v.put_String(text.c_str(), nullptr);
                    else
                        v.put_String(c.text, nullptr);
                });
            ASSERT_TRUE(thrown.thrown);
            EXPECT_EQ(thrown.code, c.code);
            EXPECT_EQ(thrown.text, c.text);
            // Neither refusal clears the null flag, not even the one that has stored numbers.
            EXPECT_TRUE(v.get_IsNull());
            if (c.code == 0x62505)
            {
                EXPECT_EQ(thrown.position, c.position);
                EXPECT_EQ(v.get_LLong(), 0);
            }
            else
                EXPECT_EQ(PartsOf(v), c.stored) << "no century is given after a failed test";
        }
    }
}

// The UTF-16 entry points narrow into 24 characters: a longer text is rejected with
// the position of its first bad character, and the whole text as the parameter.
TEST_F(Value_datetime_Test, LongUtf16TextIsRejectedWithoutOverrun)
{
    // The longest good text has a negative year: 11 characters of date, a blank and 12 of time, 24
    // in all. The rows sit at and just past that limit, so the reported position shows whether the
    // rest of the text was still examined.
    const struct
    {
        const char* text;
        const char* position;
    } cases[] = {
        {"12/31/2005 07:30:05:2500", "24"},         // 24 characters, but bad
        {"12/31/2005 07:30:05:250 ", "24"},         // 24 characters, trailing blank
        {"12/31/-2005 07:30:05:2500", "25"},        // 25 characters
        {"12/31/2005 07:30:05:250 and more", "24"}, // the blank after the milliseconds
        {"12/31/00000000002005 07:30", "12"},       // a date part longer than 11 characters
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.text);
        const std::u16string text = Widen(c.text);
        // Starts from a recognisable value, so the check at the end of the loop shows that a
        // refused text leaves the old date in place.
        Value_datetime v(2001, 1, 1, 0, 0, 0, 1, &mFormat);
        const test::Thrown thrown = CatchValueError([&] { v.put_String(text.c_str(), nullptr); });
        ASSERT_TRUE(thrown.thrown);
        EXPECT_EQ(thrown.code, 0x62505u);
        EXPECT_EQ(thrown.position, c.position);
        EXPECT_EQ(thrown.text, c.text);
        EXPECT_EQ(PartsOf(v), (Parts{2001, 1, 1, 0, 0, 0, 1}));
    }

    const std::u16string longest = Widen("12/31/-2005 07:30:05:250");
    Value_datetime v(&mFormat);
    v.put_String(longest.c_str(), nullptr);
    EXPECT_EQ(PartsOf(v), (Parts{-2005, 12, 31, 7, 30, 5, 250}));

    // The unchecked scan looks at the first 24 characters only.
    const std::u16string longer = Widen("12/31/2005 07:30:05:250999");
    DateTimeEncoded value = 1;
    // Of the milliseconds "250999" only "2509" lies within the first 24 characters, so 2509 is
    // what gets stored. The result 4 is the number of characters in the year.
    EXPECT_EQ(Convert_str_datetime_uu_fast(longer.c_str(), nullptr, &mFormat, value), 4);
    EXPECT_EQ(value, EncodeDateTime(EncodeDate(2005, 12, 31), EncodeTime(7, 30, 5, 2509)));
}

TEST_F(Value_datetime_Test, Parts)
{
    Value_datetime_null v(&mFormat);
    // put_Date and put_Year give a short year its century, while put_DateTime stores it as it is:
    // 5 becomes 2005 here but stays 5 three lines on.
    v.put_Date(5, 1, 1);
    EXPECT_FALSE(v.get_IsNull());
    EXPECT_EQ(v.get_Year(), 2005);
    v.put_DateTime(5, 1, 1, 0, 0, 0, 0);
    EXPECT_EQ(v.get_Year(), 5);
    v.put_Year(99);
    EXPECT_EQ(v.get_Year(), 1999);

    // Each setter replaces its own bits only.
    v.put_DateTime(2005, 12, 31, 7, 30, 5, 250);
    v.put_Time(23, 59, 58, 999);
    EXPECT_EQ(PartsOf(v), (Parts{2005, 12, 31, 23, 59, 58, 999}));
    v.put_Date(-44, 3, 15);
    EXPECT_EQ(PartsOf(v), (Parts{-44, 3, 15, 23, 59, 58, 999}));
    // Each value is one full field range too large, so only its low bits survive: 20 becomes month
    // 4, 37 day 5, 33 hour 1, 66 minute 2 and 67 second 3. The milliseconds have room for 1500,
    // but the text shows only the last three digits, 500.
    v.put_Month(16 + 4);
    v.put_Day(32 + 5);
    v.put_Hours(32 + 1);
    v.put_Minutes(64 + 2);
    v.put_Seconds(64 + 3);
    v.put_Milliseconds(1500);
    EXPECT_EQ(PartsOf(v), (Parts{-44, 4, 5, 1, 2, 3, 1500}));
    EXPECT_EQ(TextOf(v), "04/05/-0044 01:02:03:500");
    int32_t year;
    uint16_t month, day, h, m, s, ms;
    v.get_Date(year, month, day);
    v.get_Time(h, m, s, ms);
    EXPECT_EQ((Parts{year, month, day, h, m, s, ms}), PartsOf(v));

    // The index key is the 8 bytes of the encoding, time half first.
    Value_datetime key(2005, 12, 31, 7, 30, 5, 250, &mFormat);
    uint8_t bytes[8], swapped[8];
    // The date half is 2005 x 512 + 12 x 32 + 31 = 1026975, or 0x000FAB9F, and the time half is
    // 0x3BC280FA. Unswapped, the lowest byte FA comes first; swapped, the same eight bytes run
    // from the highest down.
    key.CopyToIndex(bytes, false);
    key.CopyToIndex(swapped, true);
    EXPECT_EQ(Bytes(bytes, bytes + 8), (Bytes{0xFA, 0x80, 0xC2, 0x3B, 0x9F, 0xAB, 0x0F, 0x00}));
    EXPECT_EQ(Bytes(swapped, swapped + 8), (Bytes{0x00, 0x0F, 0xAB, 0x9F, 0x3B, 0xC2, 0x80, 0xFA}));
    Value_datetime_null fromKey(&mFormat);
    // The key has to be read with the flag it was written with. Reading it also makes the null
    // value non-null.
    fromKey.CopyFromIndex(swapped, true);
    EXPECT_FALSE(fromKey.get_IsNull());
    EXPECT_EQ(PartsOf(fromKey), (Parts{2005, 12, 31, 7, 30, 5, 250}));
}

// Only the LLong pair reaches the encoding. Every other numeric put is ignored, even the equally
// wide ULLong, and every other numeric get answers zero.
TEST_F(Value_datetime_Test, TypedAccessIsNotANumber)
{
    Value_datetime_null v(2005, 12, 31, 7, 30, 5, 250, &mFormat);
    const int64_t encoded = v.get_LLong();
    v.put_IsNull(true);
    v.put_LLong(encoded);
    EXPECT_TRUE(v.get_IsNull()) << "the raw put leaves the null flag";
    // Clearing the flag leaves the bits alone, so the encoding put in while the value was null is
    // still there for the checks below.
    v.put_IsNull(false);
    v.put_Long(1);
    v.put_ULong(1);
    v.put_Boolean(true);
    v.put_Byte(1);
    v.put_Short(1);
    v.put_UShort(1);
    v.put_Medium(1);
    v.put_ULLong(1);
    v.put_Float(1.0f);
    v.put_Double(1.0);
    EXPECT_EQ(v.get_LLong(), encoded);
    EXPECT_EQ(v.get_Long(), 0);
    EXPECT_EQ(v.get_ULong(), 0u);
    EXPECT_FALSE(v.get_Boolean());
    EXPECT_EQ(v.get_Byte(), 0);
    EXPECT_EQ(v.get_Short(), 0);
    EXPECT_EQ(v.get_UShort(), 0);
    EXPECT_EQ(v.get_Medium(), 0);
    EXPECT_EQ(v.get_ULLong(), 0u);
    EXPECT_EQ(v.get_Float(), 0.0f);
    EXPECT_EQ(v.get_Double(), 0.0);
}

TEST_F(Value_datetime_Test, InitAndIncrement)
{
    // Stepping adds one millisecond, but a carry into the seconds restarts at 1, not 0:
    // 10:00:00.999 is followed by 10:00:01.001. Hours run up to 24 and days up to 31 in February
    // too, so 28 February 2005 leads to the 29th. A year past 9999 and the all-zero value both
    // restart at 1 January 2001.
    const struct
    {
        Parts from;
        Parts next;
    } cases[] = {
        {{2005, 12, 31, 10, 0, 0, 998}, {2005, 12, 31, 10, 0, 0, 999}},
        {{2005, 12, 31, 10, 0, 0, 999}, {2005, 12, 31, 10, 0, 1, 1}},
        {{2005, 12, 31, 10, 0, 59, 999}, {2005, 12, 31, 10, 1, 0, 1}},
        {{2005, 12, 31, 10, 59, 59, 999}, {2005, 12, 31, 11, 0, 0, 1}},
        {{2005, 12, 31, 23, 59, 59, 999}, {2005, 12, 31, 24, 0, 0, 1}},
        {{2005, 12, 31, 7, 0, 0, 0}, {2005, 12, 31, 7, 0, 0, 1}},
        // Past 24:59:59.999 the date moves on and the day starts at 00:00:00.001.
        {{2005, 2, 28, 24, 59, 59, 999}, {2005, 2, 29, 0, 0, 0, 1}},
        {{2005, 2, 31, 24, 59, 59, 999}, {2005, 3, 1, 0, 0, 0, 1}},
        {{2005, 12, 31, 24, 59, 59, 999}, {2006, 1, 1, 0, 0, 0, 1}},
        {{99, 12, 31, 24, 59, 59, 999}, {100, 1, 1, 0, 0, 0, 1}},
        {{9999, 12, 31, 24, 59, 59, 999}, {2001, 1, 1, 0, 0, 0, 1}},
        {{0, 0, 0, 0, 0, 0, 0}, {2001, 1, 1, 0, 0, 0, 1}},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(::testing::PrintToString(c.from));
        Value_datetime v = Make(c.from, &mFormat);
        v.Increment();
        EXPECT_EQ(PartsOf(v), c.next);
    }

    // With a century bound of 0 the starting year 1 stays 1; under the fixture's format it shows
    // up as 2001.
    const DTFormat noCentury = Format(kMDY, 0);
    Value_datetime_null v(&noCentury);
    v.Init();
    EXPECT_FALSE(v.get_IsNull());
    EXPECT_EQ(PartsOf(v), (Parts{1, 1, 1, 0, 0, 0, 1}));
}

TEST_F(Value_datetime_Test, CompareAndNullState)
{
    const Value_datetime earlier(2005, 12, 31, 23, 0, 0, 0, &mFormat);
    const Value_datetime later(2006, 1, 1, 1, 0, 0, 0, &mFormat);
    const Value_datetime negative(-1, 12, 31, 23, 0, 0, 0, &mFormat);
    const Value_datetime_null null(&mFormat);
    const Value_datetime_null nullToo(&mFormat);
    EXPECT_EQ(earlier.Compare(later, kCompareCollate), -1);
    EXPECT_EQ(later.Compare(earlier, kCompareCollate), 1);
    EXPECT_EQ(negative.Compare(Value_datetime(1, 1, 1, 0, 0, 0, 0, &mFormat), kCompareBinary), -1);
    EXPECT_EQ(earlier.Compare(Make(PartsOf(earlier), &mFormat), kCompareCollate), 0);
    // Null equals null and sorts before any date, whichever side it stands on.
    EXPECT_EQ(null.Compare(nullToo, kCompareCollate), 0);
    EXPECT_EQ(null.Compare(earlier, kCompareCollate), -1);
    EXPECT_EQ(earlier.Compare(null, kCompareCollate), 1);

    uint8_t a[8], b[8];
    negative.CopyToIndex(a, true);
    earlier.CopyToIndex(b, true);
    // The key with a negative year must still sort first, so the comparison has to honour the
    // sign; bytes compared as unsigned would put it last.
    EXPECT_EQ(earlier.CompareIndexValues(a, b, true), -1);

    Value_datetime_null v(&mFormat);
    EXPECT_EQ(Narrow(v.get_String(-1)), "");
    char text[25];
    EXPECT_EQ(v.get_String(text, 25), text);
    EXPECT_EQ(text[0], '\0');
    // With a size of 0 the full text is written even though the value is null, so the buffer needs
    // room for 23 characters and the terminator. With a real size, as above, a null value gives an
    // empty text.
    EXPECT_EQ(v.get_String(text, 0), text + 23);
    EXPECT_STREQ(text, "00/00/0000 00:00:00:000");
    // Setting a single field is enough to make the value non-null.
    v.put_Seconds(1);
    EXPECT_FALSE(v.get_IsNull());
    v.put_IsNull(true);
    EXPECT_EQ(v.get_LLong(), 0);
}

TEST_F(Value_datetime_Test, StreamAndPacketForms)
{
    const Value_datetime v(2005, 12, 31, 7, 30, 5, 250, &mFormat);
    // The high half is the date. The low half is 7 x 2^27 + 30 x 2^21 + 5 x 2^15 + 250 =
    // 1002602746. The byte lists below spell out the same number.
    ASSERT_EQ(v.get_LLong(), (int64_t{1026975} << 32) | 1002602746);

    test::TestPacketSnd packet;
    v.To(&packet, true);
    // A packet carries the eight bytes highest first and a stream carries them lowest first, so
    // the two forms cannot be exchanged.
    EXPECT_EQ(packet.get_Bytes(), (Bytes{0x00, 0x0F, 0xAB, 0x9F, 0x3B, 0xC2, 0x80, 0xFA}));
    smart_ptr<test::MemoryBinaryStream> stream(new test::MemoryBinaryStream());
    v.To(smart_ptr<I_OStream>(stream.get()), true);
    EXPECT_EQ(stream->get_Bytes(), (Bytes{0xFA, 0x80, 0xC2, 0x3B, 0x9F, 0xAB, 0x0F, 0x00}));

    Value_datetime_null fromStream(&mFormat);
    fromStream.From(smart_ptr<I_IStream>(stream.get()), true);
    // Reading from a stream loads the encoding but leaves the null flag as it was; a caller has to
    // restore that state separately.
    EXPECT_TRUE(fromStream.get_IsNull());
    EXPECT_EQ(fromStream.get_LLong(), v.get_LLong());
    Value_datetime fromPacket(&mFormat);
    test::TestPacketRcv received(packet.get_Bytes());
    fromPacket.From(&received, true);
    EXPECT_EQ(fromPacket.get_LLong(), v.get_LLong());
}

TEST_F(Value_datetime_Test, CloneAndFormatOwnership)
{
    smart_ptr<I_Value> shared(new Value_datetime_null(2005, 12, 31, 7, 30, 0, 0, &mFormat));
    shared->put_IsRemote(true);
    const smart_ptr<I_Value> copy = shared->Clone(true);
    // A clone without the data still takes over the remote flag, but is null with a zero encoding.
    const smart_ptr<I_Value> empty = shared->Clone(false);
    EXPECT_EQ(static_cast<const I_ValueDateTime*>(copy->QueryInterface(IID_I_ValueDateTime))->get_DTFormat(), &mFormat);
    EXPECT_TRUE(copy->get_IsRemote());
    EXPECT_TRUE(empty->get_IsRemote());
    EXPECT_EQ(TextOf(*copy), "12/31/2005 07:30:00:000");
    EXPECT_TRUE(empty->get_IsNull());
    EXPECT_EQ(empty->get_LLong(), 0);

    // An own format is copied, so the clone outlives its source.
    smart_ptr<I_Value> own(new Value_datetime(2005, 12, 31, 7, 30, 0, 0, nullptr));
    const auto* ownFormat =
        static_cast<const I_ValueDateTime*>(own->QueryInterface(IID_I_ValueDateTime))->get_DTFormat();
    smart_ptr<I_Value> ownClone = own->Clone(true);
    EXPECT_NE(static_cast<const I_ValueDateTime*>(ownClone->QueryInterface(IID_I_ValueDateTime))->get_DTFormat(),
              ownFormat);
    // The text is recorded before the source goes away. It is compared with itself rather than
    // with a literal, so the test does not depend on the format a value picks for itself.
    const std::string printed = Narrow(own->get_String(-1));
    own = nullptr;
    EXPECT_EQ(Narrow(ownClone->get_String(-1)), printed);

    // The copying constructors carry over the null state as well as the parts.
    const Value_datetime_null nullCopy(Value_datetime_null(&mFormat), &mFormat);
    EXPECT_TRUE(nullCopy.get_IsNull());
    const Value_datetime plainCopy(Value_datetime(1, 2, 3, 4, 5, 6, 7, &mFormat), &mFormat);
    EXPECT_EQ(PartsOf(plainCopy), (Parts{1, 2, 3, 4, 5, 6, 7}));
}

TEST_F(Value_datetime_Test, ConvertersToAndFromText)
{
    char text[25];
    const DateTimeEncoded value = EncodeDateTime(EncodeDate(-5, 12, 31), EncodeTime(7, 30, 5, 250));
    EXPECT_EQ(Convert_datetime_str_fast(value, kYMD, '-', '.', text), 24);
    EXPECT_STREQ(text, "-0005-12-31 07.30.05.250");
    UChar wide[25];
    EXPECT_EQ(Convert_datetime_str_fast(value, kDYM, UChar(0x4100 | '/'), UChar(':'), wide), 24);
    EXPECT_EQ(std::u16string(wide), u"31/-0005/12 07:30:05:250");
    std::memset(text, 'Z', sizeof text);
    // Order 6 matches none of the known orders. The buffer is filled with Z first, so the zero at
    // its start proves that an empty text was written.
    EXPECT_EQ(Convert_datetime_str_fast(value, static_cast<EDateFormat>(6), '/', ':', text), 0);
    EXPECT_EQ(text[0], '\0');

    // The unchecked scan: any one character between numbers, the year length.
    DateTimeEncoded scanned = 1;
    // The scan checks no ranges and adds no century: month 17, day 40 and hour 25 go in as read
    // and the year stays 5. The result is the length of the year, here 0 because the text has no
    // date separator to measure it by.
    EXPECT_EQ(Convert_str_datetime_aa_fast("17x40x05 25", &mFormat, scanned), 0); // no "/" in the text
    EXPECT_EQ(scanned, EncodeDateTime(EncodeDate(5, 17, 40), EncodeTime(25, 0, 0, 0)));
    EXPECT_EQ(Convert_str_datetime_aa_fast("1/2/123 4", &mFormat, scanned), 3);
    EXPECT_EQ(Convert_str_datetime_aa_fast(nullptr, &mFormat, scanned), 4);
    EXPECT_EQ(scanned, 0);
    const DTFormat ymd = Format(kYMD);
    EXPECT_EQ(Convert_str_datetime_aa_fast("-12/1/2", &ymd, scanned), 3); // the minus counts
    EXPECT_EQ(scanned, EncodeDateTime(EncodeDate(-12, 1, 2), 0));
    const DTFormat none = Format(static_cast<EDateFormat>(7));
    // A non-zero start value shows that an unknown order really writes zero rather than leaving
    // the output alone.
    scanned = 1;
    EXPECT_EQ(Convert_str_datetime_aa_fast("1/2/3", &none, scanned), 0);
    EXPECT_EQ(scanned, 0);
    scanned = 1;
    EXPECT_EQ(Convert_str_datetime_uu_fast(nullptr, nullptr, &mFormat, scanned), 4);
    EXPECT_EQ(scanned, 0);

    // A null text changes nothing in the validating parsers.
    scanned = 5;
    // The checking parsers treat null text as nothing to do, whereas the unchecked scans above
    // write zero and answer 4.
    Convert_str_datetime_aa_aux(nullptr, &mFormat, scanned);
    Convert_str_datetime_uu_aux(nullptr, nullptr, &mFormat, scanned);
    EXPECT_EQ(scanned, 5);
}

} // namespace
} // namespace qmx
