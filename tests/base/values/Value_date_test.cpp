/*
 * Exercises the date value and its nullable variant: parsing and printing, access to the parts,
 * increments, comparison, binary forms, cloning and ownership of the format. Helpers turn printed
 * text and caught errors into plain strings and records, which the case tables then compare. A
 * date is one signed 32-bit number; order, separator and century bound come from the DTFormat that
 * the value points to. Most tests lend their values a format that must outlive them, while a value
 * built with a null format takes its own from the current locale, which is why the fixture pins
 * that locale first.
 */
#include "base/values/Value_date.h"

#include <clocale>
#include <cstring>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "base/errors/xException.h"
#include "base/io/I_Stream.h"
#include "tests/base/values/ValueTextKit.h"
#include "tests/support/MemoryBinaryStream.h"
#include "tests/support/TestPackets.h"
#include "tests/support/TestServices.h"
#include "tests/support/TestString.h"

namespace qmx
{
namespace
{

using Bytes = std::vector<uint8_t>;

std::u16string Widen(const std::string& text)
{
    return test::TestString::Widen(text.c_str(), static_cast<int32_t>(text.size()));
}

std::string Narrow(const String& text)
{
    // An empty String is answered at once, before its character pointer is used.
    return text.isEmpty() ? std::string() : test::TestString::Narrow(std::u16string(text.c_str(), text.length()));
}

// The 8-bit text form, checked against the returned end pointer.
std::string Text8(const I_Value& value, int32_t maxChars = 12)
{
    char buffer[16];
    // The fill makes a missing terminator show up as a Z at the returned end. The longest date
    // text, 11 characters and its terminator, just fits the default limit of 12.
    std::memset(buffer, 'Z', sizeof buffer);
    const char* end = value.get_String(buffer, maxChars);
    EXPECT_EQ(*end, '\0');
    return std::string(static_cast<const char*>(buffer), end);
}

std::u16string Text16(const I_Value& value, int32_t maxChars = 12)
{
    UChar buffer[16];
    std::fill(std::begin(buffer), std::end(buffer), u'Z');
    const UChar* end = value.get_String(buffer, maxChars);
    EXPECT_EQ(*end, 0);
    return std::u16string(static_cast<const UChar*>(buffer), end);
}

// What Catch learned about a call. The defaults stand for a call that threw nothing, so a test
// that compares just the code still fails when the expected error does not come, as 0 is none of
// the expected codes.
struct Thrown
{
    bool thrown = false;
    uint32_t code = 0;
    std::string text;
    // Kept as text because the error carries it as a string parameter: a decimal count from 1,
    // empty for a month or day out of range, and -1 for an unknown order.
    std::string position;
};

// Runs f and records an xValueError: parameter 1 is the quoted text, parameter 2 the position. An
// exception of an unrelated type passes through to the test framework, which reports the test as
// failed.
template <class F> Thrown Catch(F&& f)
{
    Thrown result;
    try
    {
        f();
    }
    catch (const xValueError& e)
    {
        result.thrown = true;
        result.code = e.get_ErrorCode();
        result.text = Narrow(e.get_Param(1));
        result.position = Narrow(e.get_Param(2));
    }
    return result;
}

// Switches the process locale for one test and restores it afterwards.
class ScopedLocale
{
public:
    // With a null name setlocale only queries. The answer is copied into a std::string before the
    // switch, because a later setlocale call may overwrite the storage behind the returned
    // pointer.
    explicit ScopedLocale(const char* name) : mSaved(std::setlocale(LC_ALL, nullptr))
    {
        // For a locale that is not installed setlocale returns null and changes nothing, so
        // callers must check get_Active before they rely on the name.
        mActive = std::setlocale(LC_ALL, name) != nullptr;
    }
    ~ScopedLocale() { std::setlocale(LC_ALL, mSaved.c_str()); }
    bool get_Active() const { return mActive; }

private:
    std::string mSaved;
    bool mActive;
};

// Counts the live formats of this kind: a value deleting a caller's format shows.
struct CountedFormat : DTFormat
{
    CountedFormat() { ++sAlive; }
    // Being an override, it also runs when the object is deleted through a DTFormat pointer, which
    // is the delete the count has to catch.
    ~CountedFormat() override { --sAlive; }
    static int sAlive;
};
int CountedFormat::sAlive = 0;

// A UTF-16 text value for the two converters: the units of a buffer between begin
// and end, with the allocation and byte length that a string value reports. The
// buffer has a guard of 'G' units after the allocation.
class FakeText : public Value_Numeric<kTypeLLong, kCategorySigned, policyInPlace<type_traits<int64_t>>>
{
public:
    // An empty conversion target: length 0 and room for roomUnits units. The guard is allocated
    // but not reported, so a write past the room lands on a G that the test can inspect.
    // FakeText(4) holds eight units in all.
    explicit FakeText(uint32_t roomUnits) : mUnits(roomUnits + 4, u'G'), mRoom(roomUnits) {}
    // A source text whose allocation is exactly its length. No terminator follows, just the guard,
    // so a reader that ignores end() runs into the G units.
    FakeText(const std::u16string& text) : mUnits(text.begin(), text.end()), mRoom(text.size()), mLength(text.size())
    {
        mUnits.insert(mUnits.end(), 4, u'G');
    }

    // Replaces the numeric type of the base, so that a converter asking for the type sees a
    // string.
    uint32_t get_Type() const override { return kTypeString; }
    // Not inlined: otherwise the compiler, guessing that a date's Compare might meet
    // this override, warns about reading this class's members out of a date value.
    [[gnu::noinline]] uint8_t* begin() const override
    {
        return reinterpret_cast<uint8_t*>(const_cast<UChar*>(mUnits.data()));
    }
    [[gnu::noinline]] uint8_t* end() const override { return begin() + 2 * mLength; }
    uint32_t get_Allocated() const override { return static_cast<uint32_t>(2 * mRoom); }
    uint32_t get_ByteLength() const override { return static_cast<uint32_t>(2 * mLength); }
    // Lengths are exchanged in bytes but kept in units of two bytes: 20 bytes become 10 units.
    void put_ByteLength(uint32_t length) override { mLength = length / 2; }

    const std::vector<UChar>& get_Units() const { return mUnits; }

private:
    std::vector<UChar> mUnits;
    // Room in units without the guard, so mUnits is always four units longer than this.
    size_t mRoom;
    size_t mLength = 0;
};

// The locale is a member, so it is switched before SetUp runs and restored when the fixture object
// is destroyed after each test. A failed ASSERT in SetUp keeps the test body from running in some
// other locale.
class Value_date_Test : public ::testing::Test
{
protected:
    static void SetUpTestSuite() { test::InstallTestServices(); }
    void SetUp() override { ASSERT_TRUE(mLocale.get_Active()); }

    // A bound of 20 puts the short years 0 to 20 into 20xx and 21 to 99 into 19xx; a bound of 0
    // switches the century rule off.
    static DTFormat Format(EDateFormat order, uint16_t bound = 20, UChar separator = u'/')
    {
        DTFormat format;
        format.DateFormat = order;
        format.CenturyBound = bound;
        format.DateSep = separator;
        return format;
    }

    ScopedLocale mLocale{"C"};
    DTFormat mFormat; // kMDY, "/", the century defaults
};

TEST_F(Value_date_Test, ConstantAnswersAndInterfaces)
{
    smart_ptr<I_Value> plain(new Value_date(2005, 12, 31, &mFormat));
    smart_ptr<I_Value> nullable(new Value_date_null(&mFormat));
    for (const smart_ptr<I_Value>& v : {plain, nullable})
    {
        EXPECT_EQ(v->get_Type(), 16u);
        EXPECT_EQ(v->get_Category(), kCategoryDate);
        EXPECT_EQ(v->get_Allocated(), 4u);
        EXPECT_EQ(v->get_ByteLength(), 4u);
        EXPECT_EQ(v->get_Length(), 4u);
        EXPECT_EQ(v->get_StorageSize(), 4u);
        EXPECT_EQ(v->get_ByteLengthForIndex(), 4u);
        EXPECT_EQ(v->end() - v->begin(), 4);
        EXPECT_EQ(Narrow(v->get_TypeString(nullptr)), "Date");
        EXPECT_EQ(v->QueryInterface(1), v->QueryInterface(IID_I_Value));
        EXPECT_NE(v->QueryInterface(IID_I_Serializable), nullptr);
        const auto* date = static_cast<const I_ValueDate*>(v->QueryInterface(IID_I_ValueDate));
        ASSERT_NE(date, nullptr);
        EXPECT_EQ(date->get_DTFormat(), &mFormat);
        EXPECT_EQ(v->QueryInterface(IID_I_ValueTime), nullptr);
    }
    EXPECT_FALSE(plain->get_IsNullable());
    EXPECT_TRUE(nullable->get_IsNullable());
    EXPECT_TRUE(nullable->get_IsNull());
    // Two digits, two digits, four digits and two separators make 10. A negative year adds its
    // minus sign, as in 01/01/-0005, which makes 11.
    EXPECT_EQ(plain->get_MaxChars(), 10u);
    plain->put_Long(EncodeDate(-5, 1, 1));
    EXPECT_EQ(plain->get_MaxChars(), 11u);
}

// QueryInterface adds no reference: two interface pointers are fetched, yet the first AddRef still
// answers 2. The two releases bring the count back to 1, which belongs to the smart pointer.
TEST_F(Value_date_Test, ReferenceCountIsSharedByAllInterfaces)
{
    smart_ptr<I_Value> value(new Value_date(&mFormat));
    auto* date = static_cast<I_ValueDate*>(value->QueryInterface(IID_I_ValueDate));
    auto* serializable = static_cast<I_Serializable*>(value->QueryInterface(IID_I_Serializable));
    EXPECT_EQ(date->AddRef(), 2);
    EXPECT_EQ(serializable->AddRef(), 3);
    EXPECT_EQ(value->Release(), 2);
    EXPECT_EQ(date->Release(), 1);
}

// Text in, through the 8-bit and the UTF-16 entry points, and the text that the
// value then prints through all three printers.
TEST_F(Value_date_Test, ParseAndPrint)
{
    // The century rule looks at the typed length as well as the number. With bound 20, 099 has
    // three digits and becomes 1999, while 0099 has four and stays year 99. A minus sign before
    // the whole text or before the year makes the year negative, and a negative year gets no
    // century.
    const struct
    {
        EDateFormat order;
        uint16_t bound;
        const char* text;
        int32_t year;
        uint16_t month, day;
        const char* printed;
    } cases[] = {
        {kMDY, 20, "12/31/2005", 2005, 12, 31, "12/31/2005"},
        {kMDY, 20, "1/2/05", 2005, 1, 2, "01/02/2005"},
        {kMDY, 20, "1/2/5", 2005, 1, 2, "01/02/2005"},
        {kMDY, 20, "1/2/21", 1921, 1, 2, "01/02/1921"},
        {kMDY, 20, "1/2/20", 2020, 1, 2, "01/02/2020"},
        {kMDY, 20, "1/2/099", 1999, 1, 2, "01/02/1999"},
        {kMDY, 20, "1/2/0099", 99, 1, 2, "01/02/0099"},
        {kMDY, 20, "-12/31/5", -5, 12, 31, "12/31/-0005"},
        {kMDY, 20, "12/31/-0005", -5, 12, 31, "12/31/-0005"},
        {kMDY, 20, "-12/31/-5", 2005, 12, 31, "12/31/2005"}, // two minus signs cancel, then the century
        {kMDY, 20, "00/00/00", 2000, 0, 0, "00/00/2000"},
        {kMDY, 0, "1/2/05", 5, 1, 2, "01/02/0005"},
        {kMDY, 50, "1/2/50", 2050, 1, 2, "01/02/2050"},
        {kMDY, 50, "1/2/51", 1951, 1, 2, "01/02/1951"},
        {kDMY, 20, "31/12/05", 2005, 12, 31, "31/12/2005"},
        {kYMD, 20, "-5/12/31", -5, 12, 31, "-0005/12/31"},
        {kYMD, 20, "05/12/31", 2005, 12, 31, "2005/12/31"},
        {kYDM, 20, "2005/31/12", 2005, 12, 31, "2005/31/12"},
        {kMYD, 20, "12/05/31", 2005, 12, 31, "12/2005/31"},
        {kMYD, 20, "12/0005/31", 5, 12, 31, "12/0005/31"},
        {kDYM, 20, "31/0099/12", 99, 12, 31, "31/0099/12"},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(std::string(c.text) + " order " + std::to_string(c.order));
        // Declared before the two values, and so destroyed after them, because they keep a pointer
        // to it instead of a copy.
        const DTFormat format = Format(c.order, c.bound);
        Value_date narrow(&format);
        // With a null end the text runs to its terminator; the UTF-16 call below passes an
        // explicit end instead.
        narrow.put_String(c.text, nullptr);
        Value_date wide(&format);
        const std::u16string text = Widen(c.text);
        wide.put_String(text.c_str(), text.c_str() + text.size());

        for (const Value_date* v : {&narrow, &wide})
        {
            int32_t year;
            uint16_t month, day;
            v->get_Date(year, month, day);
            EXPECT_EQ(year, c.year);
            EXPECT_EQ(month, c.month);
            EXPECT_EQ(day, c.day);
        }
        EXPECT_EQ(Text8(narrow), c.printed);
        EXPECT_EQ(Text16(narrow), Widen(c.printed));
        EXPECT_EQ(Narrow(narrow.get_String(-1)), c.printed);
        EXPECT_EQ(narrow.get_MaxChars(), std::strlen(c.printed));
    }
}

// The text ends at last, whatever follows it in memory; errors quote that text.
TEST_F(Value_date_Test, TextEndsAtLast)
{
    // The third string is what follows the text in memory, chosen so that reading on would change
    // the result. The text 1/2/20 followed by 987 would give year 20987, and 1/2/ followed by 5
    // would turn an error into a valid date.
    const test::OrderedBoundedPut cases[] = {
        {kMDY, "1/2/20", "987", "01/02/2020"}, {kMDY, "12/31/2005", "x", "12/31/2005"},
        {kMDY, "1", "987", "error 0x62501 1"}, {kMDY, "1/2/", "5", "error 0x62501 1/2/"},
        {kDMY, "31/12/0", "5", "31/12/2000"},  {kYMD, "05/12/3", "1", "2005/12/03"},
        {kYDM, "2005/3/1", "2", "2005/03/01"}, {kMYD, "12/05/3", "1", "12/2005/03"},
        {kDYM, "31/99/1", "2", "31/1999/01"},
    };
    test::ExpectBoundedPutsUnderOrders<Value_date>(cases);
}

TEST_F(Value_date_Test, PrintingOfYearsBeyondFourDigits)
{
    // The year is printed modulo 10000, so 12345 loses its leading 1 and comes out as 2345.
    Value_date v(12345, 1, 1, &mFormat);
    EXPECT_EQ(Text8(v), "01/01/2345");
    v.put_Date(-10000, 1, 1);
    EXPECT_EQ(Text8(v), "01/01/0000"); // the remainder keeps no sign for -10000
    v.put_Date(-9999, 12, 31);
    EXPECT_EQ(Text8(v), "12/31/-9999");

    char buffer[12];
    v.put_Date(2005, 12, 31);
    // Neither 6 nor -1 is one of the six orders. The printer then writes an empty string and
    // returns length 0.
    for (EDateFormat noOrder : {static_cast<EDateFormat>(6), static_cast<EDateFormat>(-1)})
    {
        std::memset(buffer, 'Z', sizeof buffer);
        EXPECT_EQ(Convert_date_str_fast(v.get_Long(), noOrder, '/', buffer), 0);
        EXPECT_EQ(buffer[0], '\0');
    }
}

// The two errors differ in what they leave behind. 0x62501 reports text that does not fit the
// pattern and comes before anything is stored, so the old date stays. 0x62502 reports a month or
// day out of range; by then the new date is already stored, and the position is empty.
TEST_F(Value_date_Test, ParseErrors)
{
    const struct
    {
        const char* text;
        uint32_t code;
        const char* position;
        // Storing cuts each part to its bits: month 17 keeps four bits and becomes 1, day 32 keeps
        // five bits and becomes 0.
        DateEncoded stored; // what the value holds afterwards
    } cases[] = {
        {"13/01/2005", 0x62502, "", EncodeDate(2005, 13, 1)},
        {"17/01/2005", 0x62502, "", EncodeDate(2005, 1, 1)}, // tested as typed, stored cut
        {"12/32/2005", 0x62502, "", EncodeDate(2005, 12, 0)},
        {"00/01/2005", 0x62502, "", EncodeDate(2005, 0, 1)},
        {"12/31/2005x", 0x62501, "11", EncodeDate(2001, 1, 1)},
        {"12-31-2005", 0x62501, "3", EncodeDate(2001, 1, 1)},
        {"", 0x62501, "1", EncodeDate(2001, 1, 1)},
        {"123/1/2005", 0x62501, "3", EncodeDate(2001, 1, 1)},
        {" 12/31/2005", 0x62501, "1", EncodeDate(2001, 1, 1)},
        {"+12/31/2005", 0x62501, "1", EncodeDate(2001, 1, 1)},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.text);
        // A known start date that differs from the dates in the table tells a kept value from a
        // newly stored one.
        Value_date narrow(2001, 1, 1, &mFormat);
        const Thrown e8 = Catch([&] { narrow.put_String(c.text, nullptr); });
        Value_date wide(2001, 1, 1, &mFormat);
        const std::u16string text = Widen(c.text);
        const Thrown e16 = Catch([&] { wide.put_String(text.c_str(), static_cast<const UChar*>(nullptr)); });
        for (const Thrown& e : {e8, e16})
        {
            ASSERT_TRUE(e.thrown);
            EXPECT_EQ(e.code, c.code);
            EXPECT_EQ(e.text, c.text);
            EXPECT_EQ(e.position, c.position);
        }
        EXPECT_EQ(narrow.get_Long(), c.stored);
        EXPECT_EQ(wide.get_Long(), c.stored);
    }

    // An unknown order is reported with position -1, even for text that would parse under kMDY.
    const DTFormat noOrder = Format(static_cast<EDateFormat>(6));
    Value_date v(2001, 1, 1, &noOrder);
    const Thrown e = Catch([&] { v.put_String("12/31/2005", nullptr); });
    EXPECT_EQ(e.code, 0x62501u);
    EXPECT_EQ(e.position, "-1");
}

TEST_F(Value_date_Test, ErrorsLeaveTheNullFlagAndSuccessClearsIt)
{
    // Built from a format alone, the nullable value starts out null. Both failing calls must keep
    // that state: the first breaks the pattern, the second has a month out of range.
    Value_date_null v(&mFormat);
    EXPECT_TRUE(Catch([&] { v.put_String("12/31/2005x", nullptr); }).thrown);
    EXPECT_TRUE(v.get_IsNull());
    EXPECT_TRUE(Catch([&] { v.put_String("13/01/2005", nullptr); }).thrown);
    EXPECT_TRUE(v.get_IsNull());
    v.put_String("12/31/2005", nullptr);
    EXPECT_FALSE(v.get_IsNull());

    // A null text changes nothing but the null flag.
    v.put_IsNull(true);
    v.put_Date(2005, 1, 1);
    // Setting null also zeroes the date. The 0 expected below comes from this call and not from
    // the null text.
    v.put_IsNull(true);
    // The cast picks the 8-bit overload, since bare null pointers would fit the UTF-16 one just as
    // well.
    v.put_String(static_cast<const char*>(nullptr), nullptr);
    EXPECT_FALSE(v.get_IsNull());
    EXPECT_EQ(v.get_Long(), 0);
    v.put_Date(2005, 1, 1);
    v.put_String(static_cast<const UChar*>(nullptr), nullptr);
    EXPECT_EQ(v.get_Long(), EncodeDate(2005, 1, 1));
}

// UTF-16 text goes through a buffer of 11 characters: longer text is rejected at
// position 12 with nothing written past the buffer, and an end pointer bounds it.
TEST_F(Value_date_Test, LongUtf16TextIsRejected)
{
    Value_date v(2001, 1, 1, &mFormat);
    // Ten date characters and two spaces. Position 12 instead of 11, the first space, shows that
    // the length is checked before the pattern.
    const std::u16string twelve = u"12/31/2005  ";
    Thrown e = Catch([&] { v.put_String(twelve.c_str(), static_cast<const UChar*>(nullptr)); });
    EXPECT_EQ(e.code, 0x62501u);
    EXPECT_EQ(e.text, "12/31/2005  ");
    EXPECT_EQ(e.position, "12");

    const std::u16string huge = u"12/31/2005" + std::u16string(4000, u'5');
    e = Catch([&] { v.put_String(huge.c_str(), huge.c_str() + huge.size()); });
    EXPECT_EQ(e.code, 0x62501u);
    EXPECT_EQ(e.position, "12");
    EXPECT_EQ(v.get_Long(), EncodeDate(2001, 1, 1));

    // Eleven characters are read whole; the end pointer cuts a longer text.
    v.put_String(u"12/31/-2005", static_cast<const UChar*>(nullptr));
    EXPECT_EQ(v.get_Year(), -2005);
    v.put_String(huge.c_str(), huge.c_str() + 10);
    EXPECT_EQ(v.get_Year(), 2005);

    // The unchecked scan looks at the first 11 characters only.
    DateEncoded date = 0;
    // The first 11 characters of huge are 12/31/20055, hence the year 20055 with a length of 5.
    EXPECT_EQ(Convert_str_date_uu_fast(huge.c_str(), huge.c_str() + huge.size(), &mFormat, date), 5);
    EXPECT_EQ(DateYear(date), 20055);
}

// No pattern check and no century; the year length is counted where the order
// puts the year, on whatever separators the text has.
TEST_F(Value_date_Test, UncheckedScan)
{
    // The returned length counts characters, so -5 counts as 2. A year in front or in the middle
    // is counted up to the separator that closes it, so 2005 alone and 12/5 give 0. Under kMDY the
    // last part is measured even when it is the day: 12/31 gives year 0 and length 2.
    const struct
    {
        EDateFormat order;
        const char* text;
        DateEncoded date;
        uint16_t yearLength;
    } cases[] = {
        {kMDY, "13/45/2005", EncodeDate(2005, 13, 45), 4}, {kMDY, "-12/31/-5", EncodeDate(5, 12, 31), 2},
        {kMDY, "12/31", EncodeDate(0, 12, 31), 2},         {kMDY, "1/2/05", EncodeDate(5, 1, 2), 2},
        {kYMD, "2005", EncodeDate(2005, 0, 0), 0},         {kYMD, "99/1/2", EncodeDate(99, 1, 2), 2},
        {kMYD, "12/5/31", EncodeDate(5, 12, 31), 1},       {kMYD, "12/5", EncodeDate(5, 12, 0), 0},
        {static_cast<EDateFormat>(6), "12/31/2005", 0, 4},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.text);
        const DTFormat format = Format(c.order);
        // No case expects 77, so a scan that leaves the date unset is noticed.
        DateEncoded date = 77;
        EXPECT_EQ(Convert_str_date_aa_fast(c.text, &format, date), c.yearLength);
        EXPECT_EQ(date, c.date);
    }
    DateEncoded date = 77;
    // Null text gives date 0 and length 4, the length at which the parser adds no century, as with
    // 1/2/0099.
    EXPECT_EQ(Convert_str_date_aa_fast(nullptr, &mFormat, date), 4);
    EXPECT_EQ(date, 0);
    date = 77;
    EXPECT_EQ(Convert_str_date_uu_fast(nullptr, nullptr, &mFormat, date), 4);
    EXPECT_EQ(date, 0);
}

TEST_F(Value_date_Test, PartsAndTheCenturyRule)
{
    // put_Year applies the century rule to 5 and stores 2005, whereas put_Date stores the year 5
    // as given. A negative year passes through put_Year unchanged.
    Value_date_null v(&mFormat);
    v.put_Year(5);
    EXPECT_FALSE(v.get_IsNull());
    EXPECT_EQ(v.get_Year(), 2005);
    v.put_Date(5, 1, 1);
    EXPECT_EQ(v.get_Year(), 5);
    v.put_Year(-5);
    EXPECT_EQ(v.get_Year(), -5);
    EXPECT_EQ(v.get_Month(), 1);

    v.put_IsNull(true);
    // 17 keeps its low four bits and, below, 33 its low five, so both read back as 1. Unlike the
    // parser, these setters raise no error.
    v.put_Month(17);
    EXPECT_FALSE(v.get_IsNull());
    EXPECT_EQ(v.get_Month(), 1);
    v.put_IsNull(true);
    v.put_Day(33);
    EXPECT_FALSE(v.get_IsNull());
    EXPECT_EQ(v.get_Day(), 1);
    EXPECT_EQ(v.get_Year(), 0); // put_IsNull(true) cleared the date
}

TEST_F(Value_date_Test, IncrementAndInit)
{
    // Month lengths are not consulted: February runs on to day 31 before March begins. After
    // 9999-12-31, and from the empty date 0, the value restarts at the date that Init sets. That
    // is year 1 under the century rule: 2001 with bound 20, but 1 with bound 0.
    const struct
    {
        uint16_t bound;
        DateEncoded from;
        DateEncoded to;
    } cases[] = {
        {20, EncodeDate(2005, 2, 28), EncodeDate(2005, 2, 29)},
        {20, EncodeDate(2005, 2, 29), EncodeDate(2005, 2, 30)},
        {20, EncodeDate(2005, 2, 30), EncodeDate(2005, 2, 31)},
        {20, EncodeDate(2005, 2, 31), EncodeDate(2005, 3, 1)},
        {20, EncodeDate(2005, 12, 31), EncodeDate(2006, 1, 1)},
        {20, EncodeDate(9999, 12, 31), EncodeDate(2001, 1, 1)},
        {20, 0, EncodeDate(2001, 1, 1)},
        {0, 0, EncodeDate(1, 1, 1)},
        {20, EncodeDate(19, 12, 31), EncodeDate(2020, 1, 1)}, // put_Year applies the century rule
        {20, EncodeDate(99, 12, 31), EncodeDate(100, 1, 1)},
        {20, EncodeDate(-1, 12, 31), EncodeDate(2000, 1, 1)},
    };
    for (const auto& c : cases)
    {
        const DTFormat format = Format(kMDY, c.bound);
        Value_date v(&format);
        // put_Long stores the encoding raw. put_Year would already turn the start year 19 into
        // 2019 and spoil that case.
        v.put_Long(c.from);
        v.Increment();
        EXPECT_EQ(v.get_Long(), c.to) << "from " << DateYear(c.from) << "-" << DateMonth(c.from) << "-"
                                      << DateDay(c.from);
    }

    Value_date_null v(&mFormat);
    v.Init();
    EXPECT_FALSE(v.get_IsNull());
    EXPECT_EQ(v.get_Long(), EncodeDate(2001, 1, 1));
    // This clears the date to 0, so Increment takes the restart path and ends at the same date as
    // Init.
    v.put_IsNull(true);
    v.Increment();
    EXPECT_FALSE(v.get_IsNull());
    EXPECT_EQ(v.get_Long(), EncodeDate(2001, 1, 1));
}

TEST_F(Value_date_Test, TypedAccessIgnoresTheNumbers)
{
    Value_date_null v(2005, 12, 31, &mFormat);
    // These setters change nothing, not even put_LLong, although get_LLong below answers the
    // encoding.
    v.put_Boolean(true);
    v.put_Byte(1);
    v.put_Short(1);
    v.put_UShort(1);
    v.put_Medium(1);
    v.put_LLong(1);
    v.put_ULLong(1);
    v.put_Float(1.0f);
    v.put_Double(1.0);
    // The year sits above nine bits, four for the month and five for the day: 2005 * 512 + 12 * 32
    // + 31 = 1026975.
    EXPECT_EQ(v.get_Long(), 1026975);
    EXPECT_FALSE(v.get_Boolean());
    EXPECT_EQ(v.get_Byte(), 0);
    EXPECT_EQ(v.get_Short(), 0);
    EXPECT_EQ(v.get_UShort(), 0);
    EXPECT_EQ(v.get_Medium(), 0);
    EXPECT_EQ(v.get_ULLong(), 0u);
    EXPECT_EQ(v.get_Float(), 0.0f);
    EXPECT_EQ(v.get_Double(), 0.0);
    EXPECT_EQ(v.get_LLong(), 1026975);
    EXPECT_EQ(v.get_ULong(), 1026975u);

    // put_Long and put_ULong store the raw encoding and leave the null flag alone.
    v.put_IsNull(true);
    v.put_Long(EncodeDate(-5, 2, 3));
    EXPECT_TRUE(v.get_IsNull());
    EXPECT_EQ(v.get_LLong(), EncodeDate(-5, 2, 3));
    // The bits are stored unchanged, so the largest unsigned number reads back as the signed -1.
    v.put_ULong(0xFFFFFFFFu);
    EXPECT_EQ(v.get_Long(), -1);
}

TEST_F(Value_date_Test, NullTextAndComparison)
{
    Value_date_null null(&mFormat);
    // Filled beforehand, so the terminator found at the front must come from get_String.
    char buffer[12] = "xxxxxxxxxx";
    EXPECT_EQ(null.get_String(buffer, 12), buffer);
    EXPECT_EQ(buffer[0], '\0');
    UChar units[12] = {u'x'};
    EXPECT_EQ(null.get_String(units, 12), units);
    EXPECT_EQ(units[0], 0);
    EXPECT_TRUE(null.get_String(-1).isEmpty());
    // With a limit of 0 the stored date (0) is printed.
    EXPECT_EQ(Text8(null, 0), "00/00/0000");
    EXPECT_EQ(Text16(null, 0), u"00/00/0000");

    const Value_date_null otherNull(&mFormat);
    const Value_date_null date(2005, 12, 31, &mFormat);
    const Value_date later(2006, 1, 1, &mFormat);
    const Value_date negative(-1, 1, 1, &mFormat);
    const Value_date positive(1, 1, 1, &mFormat);
    // Two nulls compare equal, and a null sorts before a date from either side of the call.
    EXPECT_EQ(null.Compare(otherNull, kCompareCollate), 0);
    EXPECT_EQ(null.Compare(date, kCompareCollate), -1);
    EXPECT_EQ(date.Compare(null, kCompareCollate), 1);
    EXPECT_EQ(later.Compare(null, kCompareBinary), 1);
    EXPECT_EQ(date.Compare(later, kCompareCollate), -1);
    EXPECT_EQ(later.Compare(date, kCompareCollate), 1);
    // A negative year has a negative encoding, so the numbers must be compared as signed for it to
    // sort first.
    EXPECT_EQ(negative.Compare(positive, kCompareCollate), -1);
    // The right-hand value has a format of its own, yet the result is 0: the format takes no part
    // in the comparison.
    EXPECT_EQ(date.Compare(Value_date(2005, 12, 31, nullptr), kCompareCollate), 0);
}

TEST_F(Value_date_Test, StreamPacketAndIndexForms)
{
    Value_date_null v(2005, 12, 31, &mFormat);
    EXPECT_EQ(v.get_Long(), 1026975); // 000FAB9F

    // The same number leaves in two byte orders: most significant byte first in the packet, least
    // significant first in the stream.
    test::TestPacketSnd packet;
    v.To(&packet, true);
    EXPECT_EQ(packet.get_Bytes(), (Bytes{0x00, 0x0F, 0xAB, 0x9F}));
    smart_ptr<test::MemoryBinaryStream> stream(new test::MemoryBinaryStream());
    v.To(smart_ptr<I_OStream>(stream.get()), true);
    EXPECT_EQ(stream->get_Bytes(), (Bytes{0x9F, 0xAB, 0x0F, 0x00}));

    // Reading back leaves the null flag as it is: the caller's framing sets it.
    Value_date_null fromStream(&mFormat);
    fromStream.From(smart_ptr<I_IStream>(stream.get()), true);
    EXPECT_TRUE(fromStream.get_IsNull());
    EXPECT_EQ(fromStream.get_Long(), 1026975);
    Value_date fromPacket(&mFormat);
    test::TestPacketRcv received(packet.get_Bytes());
    fromPacket.From(&received, true);
    EXPECT_EQ(fromPacket.get_Long(), 1026975);
    // Reading the date takes exactly its four bytes, so a following field would start at the right
    // place.
    EXPECT_EQ(received.get_Remaining(), 0u);

    uint8_t key[4];
    // The flag selects the key's byte order: false puts the least significant byte first, true the
    // most significant. CopyFromIndex needs the flag that the key was written with.
    v.CopyToIndex(key, false);
    EXPECT_EQ(Bytes(key, key + 4), (Bytes{0x9F, 0xAB, 0x0F, 0x00}));
    v.CopyToIndex(key, true);
    EXPECT_EQ(Bytes(key, key + 4), (Bytes{0x00, 0x0F, 0xAB, 0x9F}));
    Value_date_null restored(&mFormat);
    restored.CopyFromIndex(key, true);
    EXPECT_FALSE(restored.get_IsNull());
    EXPECT_EQ(restored.get_Long(), 1026975);

    uint8_t negativeKey[4];
    // This encodes to -512 + 384 + 31 = -97, or 9F FF FF FF as key bytes. An unsigned comparison
    // would place it after 2005; the expected -1 needs a signed one.
    Value_date(-1, 12, 31, &mFormat).CopyToIndex(negativeKey, false);
    v.CopyToIndex(key, false);
    EXPECT_EQ(v.CompareIndexValues(negativeKey, key, false), -1);
}

TEST_F(Value_date_Test, OwnFormatFollowsTheLocaleAndTravelsWithClones)
{
    // A null format makes the value build its own from the locale in force at that moment. The C
    // locale's date pattern has a two-digit year, but the value still prints four digits.
    Value_date posix(2005, 12, 31, nullptr);
    EXPECT_EQ(Text8(posix), "12/31/2005");

    // Declared outside the block so that both clones outlive their source and the German locale.
    smart_ptr<I_Value> clone;
    smart_ptr<I_Value> empty;
    {
        const ScopedLocale german("de_DE.UTF-8"); // D_FMT "%d.%m.%Y"
        ASSERT_TRUE(german.get_Active()) << "Debian package locales-all";
        smart_ptr<I_Value> source(new Value_date_null(2005, 12, 31, nullptr));
        source->put_IsRemote(true);
        EXPECT_EQ(Text8(*source), "31.12.2005");
        // Clone(true) takes over the date and the null state, Clone(false) starts with date 0 and,
        // for a nullable value, null. Both carry the remote flag and the format along.
        clone = source->Clone(true);
        empty = source->Clone(false);
        const auto* own = static_cast<const I_ValueDate*>(source->QueryInterface(IID_I_ValueDate))->get_DTFormat();
        const auto* copied = static_cast<const I_ValueDate*>(clone->QueryInterface(IID_I_ValueDate))->get_DTFormat();
        // The clone needs a format object of its own, because the source takes its format with it
        // when it is destroyed at the end of this block.
        EXPECT_NE(own, copied);
    }
    // The source is gone and the locale is back to POSIX: the clones keep their copies.
    EXPECT_EQ(Text8(*clone), "31.12.2005");
    EXPECT_FALSE(clone->get_IsNull());
    EXPECT_TRUE(clone->get_IsRemote());
    EXPECT_TRUE(empty->get_IsNull());
    EXPECT_TRUE(empty->get_IsRemote());
    // A limit of 0 prints the stored zero date instead of the empty null text, which makes the
    // empty clone's separator and order visible.
    EXPECT_EQ(Text8(*empty, 0), "00.00.0000");
    EXPECT_EQ(Text8(posix), "12/31/2005");
}

TEST_F(Value_date_Test, ClonesAndCopies)
{
    Value_date_null null(&mFormat);
    smart_ptr<I_Value> nullClone = null.Clone(true);
    EXPECT_TRUE(nullClone->get_IsNull());
    EXPECT_TRUE(nullClone->get_IsNullable());
    EXPECT_FALSE(nullClone->get_IsRemote());

    Value_date plain(2005, 12, 31, &mFormat);
    smart_ptr<I_Value> copy = plain.Clone(true);
    smart_ptr<I_Value> empty = plain.Clone(false);
    EXPECT_FALSE(copy->get_IsNullable());
    EXPECT_EQ(copy->get_Long(), 1026975);
    EXPECT_EQ(empty->get_Long(), 0);
    // A value that is not nullable cannot come out null, so its empty clone is told apart by date
    // 0 alone.
    EXPECT_FALSE(empty->get_IsNull());
    // A caller's format is shared by the clone.
    EXPECT_EQ(static_cast<const I_ValueDate*>(copy->QueryInterface(IID_I_ValueDate))->get_DTFormat(), &mFormat);

    plain.put_IsRemote(true);
    // This constructor copies the date but neither the remote flag nor the format. The null
    // argument gives the copy a format of its own.
    const Value_date copied(plain, nullptr);
    EXPECT_EQ(copied.get_Long(), 1026975);
    EXPECT_FALSE(copied.get_IsRemote());
    EXPECT_NE(copied.get_DTFormat(), &mFormat);
    const Value_date_null fromNull(null, &mFormat);
    EXPECT_TRUE(fromNull.get_IsNull());
    // The source is not nullable, so the nullable copy starts out not null and keeps the date.
    const Value_date_null fromDate(plain, &mFormat);
    EXPECT_FALSE(fromDate.get_IsNull());
    EXPECT_EQ(fromDate.get_Long(), 1026975);
}

TEST_F(Value_date_Test, PutDTFormatNeverDeletesACallersFormat)
{
    {
        CountedFormat dmy;
        dmy.DateFormat = kDMY;
        dmy.DateSep = u'-';
        CountedFormat ymd;
        ymd.DateFormat = kYMD;
        {
            // Starts with its own format and then moves between own and lent ones. The inner block
            // ends with a lent format set, so the value's destructor is tested on that case as
            // well.
            Value_date v(2005, 12, 31, nullptr);
            v.put_DTFormat(&dmy);
            EXPECT_EQ(Text8(v), "31-12-2005");
            // Setting the same format again must be harmless: the pointer being replaced is also
            // the new one.
            v.put_DTFormat(&dmy);
            v.put_DTFormat(&ymd);
            EXPECT_EQ(Text8(v), "2005/12/31");
            v.put_DTFormat(nullptr);
            EXPECT_EQ(Text8(v), "12/31/2005");
            // Handing back the value's own format keeps it alive.
            v.put_DTFormat(v.get_DTFormat());
            EXPECT_EQ(Text8(v), "12/31/2005");
            v.put_DTFormat(&ymd);
        }
        // Both formats are still in scope, so 2 proves that neither the changes nor the value's
        // destructor deleted one.
        EXPECT_EQ(CountedFormat::sAlive, 2);
        EXPECT_EQ(dmy.DateFormat, kDMY); // a value never changes a format
    }
    // Each format was destroyed exactly once, at the end of its own scope; an extra delete would
    // give a negative count.
    EXPECT_EQ(CountedFormat::sAlive, 0);
}

TEST_F(Value_date_Test, TextToDateConversion)
{
    Value_date_null target(&mFormat);
    const FakeText good(u"12/31/2005");
    Convert_str_date(&good, &target);
    EXPECT_EQ(target.get_Long(), 1026975);
    EXPECT_TRUE(target.get_IsNull()); // the caller sets the null state

    const DTFormat dmy = Format(kDMY, 20, u'.');
    Value_date german(&dmy);
    const FakeText dotted(u"31.12.05");
    Convert_str_date(&dotted, &german);
    EXPECT_EQ(german.get_Long(), 1026975);

    // The slash stands where this format wants a dot, hence position 3. The date from the
    // conversion before must survive the error.
    const FakeText bad(u"12/31/05");
    const Thrown e = Catch([&] { Convert_str_date(&bad, &german); });
    EXPECT_EQ(e.code, 0x62501u);
    EXPECT_EQ(e.position, "3");
    EXPECT_EQ(german.get_Long(), 1026975);

    // A target that is not a date value is left alone.
    FakeText notADate(u"0123456789");
    Convert_str_date(&good, &notADate);
    // A four-byte date written to begin() would have replaced the first two units.
    EXPECT_EQ(notADate.get_Units()[0], u'0');
}

TEST_F(Value_date_Test, DateToTextConversion)
{
    const Value_date source(2005, 12, 31, &mFormat);
    FakeText roomy(12);
    Convert_date_str(&source, &roomy);
    EXPECT_EQ(roomy.get_ByteLength(), 20u);
    // Ten characters make the 20 bytes reported. The eleventh unit compared is the terminator,
    // which is written but not counted.
    EXPECT_EQ(std::u16string(roomy.get_Units().data(), 11), std::u16string(u"12/31/2005\0", 11));

    // Cut to the target's room; the guard after it stays untouched.
    FakeText small(4);
    Convert_date_str(&source, &small);
    // Of the four units of room one goes to the terminator, which leaves three characters, or 6
    // bytes.
    EXPECT_EQ(small.get_ByteLength(), 6u);
    EXPECT_EQ(std::u16string(small.get_Units().begin(), small.get_Units().end()), std::u16string(u"12/\0GGGG", 8));

    // Without room even for a terminator nothing may be written, so the first unit is still the
    // guard.
    FakeText none(0);
    Convert_date_str(&source, &none);
    EXPECT_EQ(none.get_ByteLength(), 0u);
    EXPECT_EQ(none.get_Units()[0], u'G');
}

} // namespace
} // namespace qmx
