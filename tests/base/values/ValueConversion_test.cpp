/*
 * Exercises the table of conversions between value types and the calls built on it: ConvertValue
 * into an existing target, ConvertValue into a new one, SmartCompare and Assign. The table is
 * indexed by source and target code, and a pair without a cell makes the conversion report failure
 * and leave the target as it was. The fixture's helpers build sources and targets through the
 * value factory, so SetUp must register the standard values first. Many tests are tables of rows
 * whose expected numbers show the cut to a smaller type.
 */
#include "base/values/ValueConversion.h"

#include <cmath>
#include <cstdint>
#include <limits>
#include <string>

#include <gtest/gtest.h>

#include "base/errors/xException.h"
#include "base/values/DTFormat.h"
#include "base/values/I_ValueApproximate.h"
#include "base/values/I_ValueDate.h"
#include "base/values/TypeCodes.h"
#include "base/values/ValueFactory.h"
#include "base/values/Value_string.h"
#include "tests/support/TestServices.h"

namespace qmx
{
namespace
{

constexpr uint32_t kDateNotMatchFormat = 0x62501;

class ValueConversion_Test : public ::testing::Test
{
protected:
    // Runs before each test, so both calls are repeated many times in one process and have to
    // tolerate that.
    void SetUp() override
    {
        test::InstallTestServices();
        internal::RegisterStandardValues();
    }

    // What `first` points to depends on the type: a DTFormat for a date, an int32_t count of
    // characters for text, a uint32_t size for a binary value.
    static smart_ptr<I_Value> Make(uint32_t type, bool nullable = false, const void* first = nullptr)
    {
        smart_ptr<I_Value> value(internal::CreateValue(type, nullable ? 1 : 0, first));
        EXPECT_TRUE(value) << type;
        return value;
    }
    static smart_ptr<I_Value> Number(uint32_t type, double number)
    {
        smart_ptr<I_Value> value = Make(type);
        value->put_Double(number);
        return value;
    }
    // The number goes in through put_LLong whatever the type, so -1 given to an unsigned 64-bit
    // value is 18446744073709551615.
    static smart_ptr<I_Value> Integer(uint32_t type, int64_t number)
    {
        smart_ptr<I_Value> value = Make(type);
        value->put_LLong(number);
        return value;
    }
    static smart_ptr<I_Value> Text(const std::u16string& text, int32_t maxChars = 20)
    {
        smart_ptr<I_Value> value = Make(kTypeString, false, &maxChars);
        value->put_String(text.c_str(), text.c_str() + text.size());
        return value;
    }
    // put_Date belongs to the date interface, which is reached through a second smart_ptr on the
    // same value.
    static smart_ptr<I_Value> DateOf(int32_t year, uint16_t month, uint16_t day, const DTFormat* format = nullptr)
    {
        smart_ptr<I_Value> value = Make(kTypeDate, false, format);
        smart_ptr<I_ValueDate>(value.get())->put_Date(year, month, day);
        return value;
    }
    // The UTF-16 text a string value holds, by its byte length.
    static std::u16string Units(const I_Value& value)
    {
        // A string value without room has a null buffer, which counts as empty text here.
        // Otherwise the length comes from the byte count, two bytes to a unit, so a wrong length
        // shows even if the zero unit is in place.
        if (!value.begin())
            return std::u16string();
        return std::u16string(reinterpret_cast<const char16_t*>(value.begin()), value.get_ByteLength() / 2);
    }
    // The parts are not padded, so 5 March 2024 reads 2024-3-5. The const_cast is there only
    // because the smart_ptr takes a pointer to a non-const value.
    static std::string Date(const I_Value& value)
    {
        int32_t year;
        uint16_t month;
        uint16_t day;
        smart_ptr<I_ValueDate>(const_cast<I_Value*>(&value))->get_Date(year, month, day);
        return std::to_string(year) + "-" + std::to_string(month) + "-" + std::to_string(day);
    }
};

TEST_F(ValueConversion_Test, NumbersKeepTheLowBitsAndTruncateTowardZero)
{
    struct Row
    {
        uint32_t source;
        double number;
        uint32_t target;
        int64_t want;
    };
    // Narrowing keeps the low bits: 70000 - 65536 = 4464, and 300.7 is first truncated to 300 and
    // then becomes 300 - 256 = 44. 1e10 less twice 2^32 gives 1410065408. Boolean is a test
    // against zero instead, so 256 and 0.001 both give 1 although their low byte or whole part is
    // zero.
    const Row rows[] = {
        {kTypeLong, 70000, kTypeShort, 4464},
        {kTypeShort, -1, kTypeULong, 4294967295LL},
        {kTypeUShort, 65535, kTypeShort, -1},
        {kTypeShort, -1, kTypeLLong, -1},
        {kTypeByte, 255, kTypeLLong, 255},
        {kTypeDouble, 2.9, kTypeLong, 2},
        {kTypeDouble, -2.9, kTypeLong, -2},
        {kTypeDouble, 300.7, kTypeByte, 44},
        {kTypeDouble, 1e10, kTypeULong, 1410065408},
        {kTypeDouble, -1.0, kTypeULong, 4294967295LL},
        {kTypeFloat, 70000.5, kTypeUShort, 4464},
        {kTypeDouble, 0.0, kTypeBoolean, 0},
        {kTypeDouble, 0.001, kTypeBoolean, 1},
        {kTypeLong, 256, kTypeBoolean, 1},
        {kTypeBoolean, 1, kTypeByte, 1},
        {kTypeMedium, 5, kTypeObjectPtr, 5},
        {kTypeLong, 16, kTypeDate, 16},
    };
    for (const Row& row : rows)
    {
        // Floating-point sources are set with put_Double to keep their fraction; the other rows
        // hold whole numbers.
        const smart_ptr<I_Value> source = row.source == kTypeDouble || row.source == kTypeFloat
                                              ? Number(row.source, row.number)
                                              : Integer(row.source, static_cast<int64_t>(row.number));
        smart_ptr<I_Value> target = Make(row.target);
        ASSERT_TRUE(ConvertValue(source.get(), target.get())) << row.source << " -> " << row.target;
        const int64_t got = target->get_Type() == kTypeDate ? target->get_Long() : target->get_LLong();
        EXPECT_EQ(got, row.want) << row.source << " " << row.number << " -> " << row.target;
    }

    // Into floating point: an unsigned 64-bit number above 2^63 stays positive.
    smart_ptr<I_Value> big = Make(kTypeULLong);
    // Only the top bit is set, so a conversion that went through a signed 64-bit number would give
    // -2^63.
    big->put_ULLong(uint64_t(1) << 63);
    smart_ptr<I_Value> asDouble = Make(kTypeDouble);
    ASSERT_TRUE(ConvertValue(big.get(), asDouble.get()));
    EXPECT_EQ(asDouble->get_Double(), 9223372036854775808.0);
    // A NaN is not zero.
    smart_ptr<I_Value> flag = Make(kTypeBoolean);
    ASSERT_TRUE(ConvertValue(Number(kTypeDouble, std::nan("")).get(), flag.get()));
    EXPECT_TRUE(flag->get_Boolean());
}

TEST_F(ValueConversion_Test, DatesAndTimesConvertAsTheirEncodings)
{
    // 2024-03-05 is (2024 << 9) | (3 << 5) | 5.
    const smart_ptr<I_Value> date = DateOf(2024, 3, 5);
    smart_ptr<I_Value> number = Make(kTypeLong);
    ASSERT_TRUE(ConvertValue(date.get(), number.get()));
    // 2024 * 512 + 3 * 32 + 5 = 1036389.
    EXPECT_EQ(number->get_Long(), 1036389);

    const smart_ptr<I_Value> text = ConvertValue(*date, kTypeString);
    ASSERT_TRUE(text);
    // A date goes into text as the number of its encoding, not in its date format, and such text
    // cannot be converted back into a date.
    EXPECT_EQ(Units(*text), u"1036389");
}

TEST_F(ValueConversion_Test, NumbersPrintIntoText)
{
    struct Row
    {
        smart_ptr<I_Value> source;
        std::u16string want;
    };
    smart_ptr<I_Value> yes = Make(kTypeBoolean);
    yes->put_Boolean(true);
    // The lowest Long is written as a subtraction because 2147483648 does not fit an int literal.
    // Floating-point numbers are printed with six significant digits, which turns 1234567 into
    // 1.23457E+06, and a Boolean prints as a digit.
    const Row rows[] = {
        {Integer(kTypeLong, 123), u"123"},
        {Integer(kTypeLong, -2147483647 - 1), u"-2147483648"},
        {Integer(kTypeULLong, -1), u"18446744073709551615"},
        {Integer(kTypeLLong, -5), u"-5"},
        {Number(kTypeDouble, 1234567), u"1.23457E+06"},
        {Number(kTypeDouble, 0.5), u"0.5"},
        {Number(kTypeFloat, 0.25), u"0.25"},
        {yes, u"1"},
    };
    for (const Row& row : rows)
    {
        const smart_ptr<I_Value> text = ConvertValue(*row.source, kTypeString);
        ASSERT_TRUE(text);
        EXPECT_EQ(Units(*text), row.want);
        // The byte length counts two bytes per character and leaves out the closing zero unit.
        EXPECT_EQ(text->get_ByteLength(), 2 * row.want.size());
        EXPECT_FALSE(text->get_IsNull());
    }
}

TEST_F(ValueConversion_Test, TextIsCutToTheTargetsRoom)
{
    smart_ptr<I_Value> small = Text(u"", 4);
    ASSERT_TRUE(ConvertValue(Integer(kTypeLong, -2147483647 - 1).get(), small.get()));
    EXPECT_EQ(Units(*small), u"-214");
    // Unit 4 lies just past the four characters, so the buffer has to hold one unit more than its
    // stated room.
    EXPECT_EQ(reinterpret_cast<const char16_t*>(small->begin())[4], 0);

    // Text into an existing String keeps as many characters as fit.
    const smart_ptr<I_Value> ten = Text(u"abcdefghij");
    const smart_ptr<I_Value> copy = ConvertValue(*ten, kTypeString);
    ASSERT_TRUE(copy);
    // The new value gets room for the ten characters the source holds, not for the 20 the source
    // could hold.
    EXPECT_EQ(copy->get_MaxChars(), 10u);
    EXPECT_EQ(Units(*copy), u"abcdefghij");
    ASSERT_TRUE(ConvertValue(ten.get(), small.get()));
    EXPECT_EQ(Units(*small), u"abcd");
    EXPECT_EQ(small->get_ByteLength(), 8u);
}

TEST_F(ValueConversion_Test, ATextTargetWithoutABufferTakesNothing)
{
    // A String value of no room has no buffer and reports no limit.
    smart_ptr<I_Value> empty(internal::CreateValue_String(0, -1, nullptr));
    ASSERT_EQ(empty->begin(), nullptr);
    // The reported limit is no guide here: a conversion that trusted it without looking at the
    // buffer would write through a null pointer. The calls below still return true, although
    // nothing is stored.
    ASSERT_EQ(empty->get_MaxChars(), UINT32_MAX);
    EXPECT_TRUE(ConvertValue(Integer(kTypeLong, 123).get(), empty.get()));
    EXPECT_TRUE(ConvertValue(Text(u"abc").get(), empty.get()));
    EXPECT_EQ(empty->begin(), nullptr);
    EXPECT_EQ(empty->get_ByteLength(), 0u);
    // And a source without a buffer reads as empty text.
    smart_ptr<I_Value> number = Integer(kTypeLong, 9);
    EXPECT_TRUE(ConvertValue(empty.get(), number.get()));
    // The 9 is overwritten with 0, so empty text counts as a conversion that took place.
    EXPECT_EQ(number->get_Long(), 0);
}

TEST_F(ValueConversion_Test, TextReadsAsNumbers)
{
    struct Row
    {
        std::u16string text;
        uint32_t target;
        int64_t want;
    };
    // For the integers wider than a Byte, text beginning with "true" in any case gives 1, even
    // "Truex"; a Byte has no such rule and gets 0. Other text is read up to the first character
    // that is no digit, with leading blanks skipped, and then cut to the type. Boolean does not
    // follow the number: "100" gives 1 but "2" gives 0.
    const Row rows[] = {
        {u"true", kTypeLong, 1},      {u"TRUE", kTypeLong, 1},   {u"Truex", kTypeLong, 1},
        {u"true", kTypeByte, 0},      {u"12abc", kTypeLong, 12}, {u"  -7", kTypeShort, -7},
        {u"70000", kTypeShort, 4464}, {u"300", kTypeByte, 44},   {u"4294967295", kTypeULong, 4294967295LL},
        {u"-9", kTypeLLong, -9},      {u"tRuE", kTypeULLong, 1}, {u"abc", kTypeLong, 0},
        {u"1", kTypeBoolean, 1},      {u"100", kTypeBoolean, 1}, {u"true", kTypeBoolean, 1},
        {u"0", kTypeBoolean, 0},      {u"2", kTypeBoolean, 0},   {u"yes", kTypeBoolean, 0},
        {u"", kTypeBoolean, 0},
    };
    for (const Row& row : rows)
    {
        smart_ptr<I_Value> target = Make(row.target);
        // Start from something else, so a conversion that writes nothing shows.
        target->put_LLong(99);
        const smart_ptr<I_Value> source = Text(row.text);
        ASSERT_TRUE(ConvertValue(source.get(), target.get()));
        EXPECT_EQ(target->get_LLong(), row.want)
            << std::string(row.text.begin(), row.text.end()) << " -> " << row.target;
    }

    smart_ptr<I_Value> real = Make(kTypeDouble);
    // Floating-point targets know the word "true" as well, and they read an exponent.
    ASSERT_TRUE(ConvertValue(Text(u"TRUE").get(), real.get()));
    EXPECT_EQ(real->get_Double(), 1.0);
    ASSERT_TRUE(ConvertValue(Text(u"-2.5e3").get(), real.get()));
    EXPECT_EQ(real->get_Double(), -2500.0);
}

TEST_F(ValueConversion_Test, TextParsesIntoADateWithTheTargetsFormat)
{
    DTFormat dayFirst;
    dayFirst.DateFormat = kDMY;
    dayFirst.DateSep = u'.';
    smart_ptr<I_Value> date = DateOf(1999, 1, 1, &dayFirst);
    // The order and the separator come from the format of the existing target, which must
    // therefore be made with that format before the conversion.
    ASSERT_TRUE(ConvertValue(Text(u"31.12.2005").get(), date.get()));
    EXPECT_EQ(Date(*date), "2005-12-31");
    // The text of a date's encoding is no date text.
    EXPECT_THROW(ConvertValue(Text(u"1036389").get(), date.get()), xValueError);

    // A text that does not fit throws through both forms; the date is unchanged.
    const smart_ptr<I_Value> bad = Text(u"12/31/2005");
    try
    {
        // The target expects dots, so the slashes do not match. ConvertValue lets the error
        // through instead of returning false, which means callers have to expect both outcomes.
        ConvertValue(bad.get(), date.get());
        ADD_FAILURE() << "no error";
    }
    catch (const xValueError& e)
    {
        EXPECT_EQ(e.get_ErrorCode(), kDateNotMatchFormat);
    }
    // The value still holds the earlier date, so a failed parse must not store any part before the
    // whole text has been accepted.
    EXPECT_EQ(Date(*date), "2005-12-31");
    try
    {
        ConvertValue(*Text(u"x"), kTypeDate);
        ADD_FAILURE() << "no error";
    }
    catch (const xValueError& e)
    {
        EXPECT_EQ(e.get_ErrorCode(), kDateNotMatchFormat);
    }
}

TEST_F(ValueConversion_Test, ANewTargetIsMadeForTheSource)
{
    // Null sources give null targets, even without a cell.
    const smart_ptr<I_Value> nullLong = Make(kTypeLong, true);
    const smart_ptr<I_Value> nullText = ConvertValue(*nullLong, kTypeString);
    ASSERT_TRUE(nullText);
    EXPECT_EQ(nullText->get_Type(), kTypeString);
    EXPECT_TRUE(nullText->get_IsNullable());
    EXPECT_TRUE(nullText->get_IsNull());

    const smart_ptr<I_Value> nullDate = Make(kTypeDate, true);
    // There is no cell from a date to a binary value, but a null has nothing to convert, so the
    // new target is made and left null.
    const smart_ptr<I_Value> nullBinary = ConvertValue(*nullDate, kTypeFixedBinary);
    ASSERT_TRUE(nullBinary);
    EXPECT_EQ(nullBinary->get_Type(), kTypeFixedBinary);
    EXPECT_TRUE(nullBinary->get_IsNull());

    // A null binary source (no limit on its text) makes a target without room.
    const uint32_t size = 16;
    const smart_ptr<I_Value> nullBytes = Make(kTypeVarBinary, true, &size);
    const smart_ptr<I_Value> fromBytes = ConvertValue(*nullBytes, kTypeFixedBinary);
    ASSERT_TRUE(fromBytes);
    EXPECT_EQ(fromBytes->get_Allocated(), 0u);

    // No cell or no factory: nothing.
    EXPECT_FALSE(ConvertValue(*Integer(kTypeLong, 5), kTypeFixedBinary));
    // A source that is not null needs both a factory for the target type and a cell. The next line
    // shows that even a null source gives nothing when the factory is missing.
    EXPECT_FALSE(ConvertValue(*Integer(kTypeLong, 5), kTypeLDouble));
    EXPECT_FALSE(ConvertValue(*nullLong, kTypeLDouble));

    // The first argument is the source's text length, or its maximum characters.
    const smart_ptr<I_Value> real = ConvertValue(*Text(u"1234567"), kTypeDouble);
    ASSERT_TRUE(real);
    EXPECT_EQ(real->get_Double(), 1234567.0);
    EXPECT_FALSE(real->get_IsNullable());
    // The first creation argument of a double is its precision, so the seven characters of
    // "1234567" arrive as precision 7.
    EXPECT_EQ(smart_ptr<I_ValueApproximate>(real.get())->get_Precision(), 7);
    EXPECT_EQ(smart_ptr<I_ValueApproximate>(real.get())->get_Scale(), 6);
    const smart_ptr<I_Value> fromNumber = ConvertValue(*Integer(kTypeShort, -12345), kTypeString);
    // A Short reports a maximum of six characters, enough for -32768, so the five digits and the
    // sign fit exactly.
    EXPECT_EQ(fromNumber->get_MaxChars(), 6u);
    EXPECT_EQ(Units(*fromNumber), u"-12345");
    const smart_ptr<I_Value> longText = ConvertValue(*Integer(kTypeLLong, -1), kTypeText);
    ASSERT_TRUE(longText);
    EXPECT_EQ(Units(*longText), u"-1");
    EXPECT_FALSE(longText->get_IsNull());

    // Remote in, remote out.
    smart_ptr<I_Value> remote = Integer(kTypeLong, 3);
    remote->put_IsRemote(true);
    // The mark is carried over from the source to the new value, on the converting path as well as
    // on the null path checked below.
    EXPECT_TRUE(ConvertValue(*remote, kTypeDouble)->get_IsRemote());
    EXPECT_FALSE(ConvertValue(*Integer(kTypeLong, 3), kTypeDouble)->get_IsRemote());
    const smart_ptr<I_Value> nullRemote = Make(kTypeLong, true);
    nullRemote->put_IsRemote(true);
    EXPECT_TRUE(ConvertValue(*nullRemote, kTypeString)->get_IsRemote());
}

TEST_F(ValueConversion_Test, CellsExistExactlyBetweenCodesWithAStorageKind)
{
    // The codes that have a storage kind, spelled out apart from the table so that the two check
    // each other. Binary codes such as 21 are absent, as are 0, 1 and 27.
    auto hasKind = [](uint32_t code)
    { return (code >= 2 && code <= 13) || (code >= 16 && code <= 20) || code == 24 || (code >= 28 && code <= 32); };
    for (uint32_t s = 0; s < kConversionCodes; ++s)
    {
        // A source without a storage kind has no row at all, so its entry is null and must be
        // tested before a target code is used to index it.
        EXPECT_EQ(Arr_T_T[s] != nullptr, hasKind(s)) << s;
        for (uint32_t t = 0; t < kConversionCodes; ++t)
            EXPECT_EQ(get_Convertor(s, t) != nullptr, hasKind(s) && hasKind(t)) << s << " -> " << t;
    }
    EXPECT_EQ(get_Convertor(21, 8), nullptr);
    EXPECT_EQ(get_Convertor(8, 21), nullptr);
    // Codes past the end of the table must give null on either side and not read beyond it;
    // UINT32_MAX also catches an index that is treated as signed or wraps around.
    EXPECT_EQ(get_Convertor(8, 33), nullptr);
    EXPECT_EQ(get_Convertor(33, 8), nullptr);
    EXPECT_EQ(get_Convertor(UINT32_MAX, 8), nullptr);
    // Dates, times and date-times have no rows of their own: they use those of the integers that
    // hold their encodings, which is why they convert as plain numbers.
    EXPECT_EQ(Arr_Date, Arr_Long);
    EXPECT_EQ(Arr_Time, Arr_ULong);
    EXPECT_EQ(Arr_DateTime, Arr_LLong);
    EXPECT_EQ(Arr_T_T[kTypeRecID], &Arr_ULong);
    EXPECT_EQ(Arr_T_T[kTypeOID], &Arr_ULLong);
    EXPECT_EQ(Arr_T_T[kTypeText], &Arr_Str);

    EXPECT_EQ(TypeConverter(8, 19).mConvertor, get_Convertor(8, 19));
    // The constructor accepts a pair without a cell and stores null, so mConvertor has to be
    // checked before it is called unless the pair is known to have one.
    EXPECT_EQ(TypeConverter(21, 8).mConvertor, nullptr);
    const TypeConverter toShort(kTypeLong, kTypeShort);
    smart_ptr<I_Value> target = Make(kTypeShort);
    toShort.mConvertor(Integer(kTypeLong, 70000).get(), target.get());
    EXPECT_EQ(target->get_Short(), 4464);
}

TEST_F(ValueConversion_Test, WithoutACellTheTargetIsUnchanged)
{
    const uint32_t size = 4;
    smart_ptr<I_Value> bytes = Make(kTypeVarBinary, false, &size);
    smart_ptr<I_Value> number = Integer(kTypeLong, 17);
    EXPECT_FALSE(ConvertValue(bytes.get(), number.get()));
    EXPECT_FALSE(ConvertValue(kTypeLDouble, kTypeLong, bytes.get(), number.get()));
    // Code 40 lies outside the table and is refused like a missing cell.
    EXPECT_FALSE(ConvertValue(40, kTypeLong, bytes.get(), number.get()));
    EXPECT_EQ(number->get_Long(), 17);
    // By explicit codes the cell is the codes', not the values' own types'.
    EXPECT_TRUE(ConvertValue(kTypeULong, kTypeShort, Integer(kTypeULong, 65537).get(), number.get()));
    // 65537 - 65536 = 1. The Long target was written through the cell for a Short, so it is read
    // back with get_Short.
    EXPECT_EQ(number->get_Short(), 1);
}

TEST_F(ValueConversion_Test, SmartCompareConvertsTheValueWithFewerCharacters)
{
    struct Row
    {
        const char* what;
        smart_ptr<I_Value> left;
        smart_ptr<I_Value> right;
        int32_t want;
    };
    // The value with the smaller maximum of characters is converted to the other's type, so that
    // the wider one loses nothing; a Long against text of room 20 is thus compared as text. On a
    // tie the left value is converted, so the order of arguments matters: 2.5 becomes 2 and equals
    // 2, but 2 as a Float stays below 2.5. Null sorts before every number.
    const Row rows[] = {
        {"same type", Integer(kTypeLong, 4), Integer(kTypeLong, 5), -1},
        {"short 5 as long", Integer(kTypeShort, 5), Integer(kTypeLong, 5), 0},
        // Converting the Long to Short would give 4464 = 4464.
        {"short as long", Integer(kTypeShort, 4464), Integer(kTypeLong, 70000), -1},
        {"long as short", Integer(kTypeLong, 70000), Integer(kTypeShort, 4464), 1},
        {"long 7 as text", Integer(kTypeLong, 7), Text(u"7"), 0},
        // As text "10" sorts before "9"; as numbers it would be greater.
        {"long as text", Integer(kTypeLong, 10), Text(u"9"), -1},
        {"text on the left", Text(u"9"), Integer(kTypeLong, 10), 1},
        // Float and Long Long both have 20 characters: the left one is converted.
        {"tie: float as llong", Number(kTypeFloat, 2.5), Integer(kTypeLLong, 2), 0},
        {"tie: llong as float", Integer(kTypeLLong, 2), Number(kTypeFloat, 2.5), -1},
        {"null converted", Make(kTypeShort, true), Integer(kTypeLong, -5), -1},
        {"null on the other side", Integer(kTypeShort, -5), Make(kTypeLong, true), 1},
    };
    for (const Row& row : rows)
        EXPECT_EQ(SmartCompare(row.left, row.right), row.want) << row.what;
}

TEST_F(ValueConversion_Test, SmartCompareOrdersValuesThatCannotBeConverted)
{
    // A Long against a binary value: no cell, so the type codes give the order,
    // and null values still sort first.
    const uint32_t size = 4;
    smart_ptr<I_Value> bytes = Make(kTypeVarBinary, false, &size);
    const uint8_t data[] = {1, 2};
    // put_String takes the two raw bytes through char pointers, and the end pointer gives their
    // number.
    bytes->put_String(reinterpret_cast<const char*>(data), reinterpret_cast<const char*>(data) + 2);
    // The order follows the codes alone, the Long's being the lower one. The content plays no
    // part, but swapping the arguments flips the sign, as sorting needs.
    EXPECT_EQ(SmartCompare(Integer(kTypeLong, 5), bytes), -1);
    EXPECT_EQ(SmartCompare(bytes, Integer(kTypeLong, 5)), 1);
    smart_ptr<I_Value> nullBytes = Make(kTypeVarBinary, true, &size);
    EXPECT_EQ(SmartCompare(nullBytes, Integer(kTypeLong, 5)), -1);
    // Two nulls are equal even when their types cannot be converted into each other.
    EXPECT_EQ(SmartCompare(Make(kTypeLong, true), nullBytes), 0);
}

TEST_F(ValueConversion_Test, AssignConvertsFromOtherTypes)
{
    smart_ptr<I_Value> number = Make(kTypeLong, true);
    // Assigning a value that is not null also clears the null state of the target.
    number->Assign(*Text(u"42"));
    EXPECT_FALSE(number->get_IsNull());
    EXPECT_EQ(number->get_Long(), 42);
    number->Assign(*Number(kTypeDouble, -7.9));
    EXPECT_EQ(number->get_Long(), -7);

    DTFormat monthFirst;
    smart_ptr<I_Value> date = Make(kTypeDate, true, &monthFirst);
    // Assign reads the text in the target's format, here the default of month, day, year with
    // slashes.
    date->Assign(*Text(u"12/31/2005"));
    EXPECT_FALSE(date->get_IsNull());
    EXPECT_EQ(Date(*date), "2005-12-31");
    // A text that is no date is swallowed; the date stays.
    EXPECT_NO_THROW(date->Assign(*Text(u"31.12.2005x")));
    EXPECT_EQ(Date(*date), "2005-12-31");

    smart_ptr<I_Value> real = Make(kTypeDouble);
    // 4000000000 is above the largest signed 32-bit number, so reading the source as signed would
    // give a negative double.
    real->Assign(*Integer(kTypeULong, 4000000000u));
    EXPECT_EQ(real->get_Double(), 4000000000.0);
    smart_ptr<I_Value> time = Make(kTypeTime);
    // The number is taken over as the time's encoding as it is, not as a count of some unit.
    time->Assign(*Integer(kTypeULong, 12345));
    EXPECT_EQ(time->get_ULong(), 12345u);

    smart_ptr<I_Value> text = Make(kTypeString, true);
    text->Assign(*Integer(kTypeShort, -300));
    EXPECT_FALSE(text->get_IsNull());
    EXPECT_EQ(Units(*text), u"-300");
    // A null source makes the target null without a conversion, so the old text "-300" no longer
    // counts.
    text->Assign(*Make(kTypeLong, true));
    EXPECT_TRUE(text->get_IsNull());

    // A binary value has no conversion: the text stays.
    text->Assign(*Text(u"kept"));
    const uint32_t size = 4;
    // The source is not null but has no cell to text. Assign returns nothing, so a caller learns
    // of this only from the unchanged value.
    text->Assign(*Make(kTypeFixedBinary, false, &size));
    EXPECT_EQ(Units(*text), u"kept");
}

TEST_F(ValueConversion_Test, TextValuesGrowForAnAssignedNumber)
{
    const int32_t room = 2;
    smart_ptr<I_Value> text = Make(kTypeText, true, &room);
    ASSERT_EQ(text->get_MaxChars(), 2u);
    // The number has 14 characters and the value has room for two. Assign has to enlarge the
    // buffer before it converts, because the conversion itself cuts text to the room it finds.
    text->Assign(*Integer(kTypeLLong, -1234567890123LL));
    EXPECT_EQ(Units(*text), u"-1234567890123");

    // A binary source (no limit on its text) does not make it grow.
    const uint32_t size = 4;
    text->Assign(*Make(kTypeVarBinary, false, &size));
    // Taking "no limit" as a size would ask for an enormous buffer. The bound of 64 leaves slack
    // above the 14 characters already held without fixing how far the value grows.
    EXPECT_LE(text->get_MaxChars(), 64u);
}

} // namespace
} // namespace qmx
