/*
 * Tests the holders that convert text to and from UTF-16 and keep the result in an inline buffer
 * or on the heap. TestConverter stands in for a real converter: it plays back scripted answers,
 * converts normally once they are used up, and records capacity and destination of each call. From
 * these records the tests see how large a buffer was offered and where it lay. A holder tries
 * once, retries once when told that the buffer is too small, and otherwise throws and drops its
 * result.
 */
#include "base/text/Converters.h"

#include <algorithm>
#include <cstdint>
#include <limits>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "base/errors/xException.h"
#include "base/text/String.h"
#include "tests/support/TestConverter.h"
#include "tests/support/TestLocalizable.h"
#include "tests/support/TestServices.h"

namespace qmx
{
namespace
{

using test::TestConverter;

constexpr int32_t kInline = ConverterBase::kInlineSize;
constexpr int32_t kMaxInt = std::numeric_limits<int32_t>::max();

// True when `p` points into the holder object itself, i.e. into its inline buffer.
template <class Holder>
bool IsInline(const void* p, const Holder& holder)
{
    // Compares byte addresses with the extent of the holder, so a heap block owned by the holder
    // counts as outside.
    const char* at = static_cast<const char*>(p);
    const char* self = reinterpret_cast<const char*>(&holder);
    return at >= self && at < self + sizeof holder;
}

// Expects `action` to throw qmx::xInternalError with code 0x99000.
template <class Action>
void ExpectConversionError(Action action)
{
    try
    {
        action();
        // Without this line an action that returns normally would pass unnoticed.
        ADD_FAILURE() << "no exception";
    }
    catch (const xInternalError& e)
    {
        EXPECT_EQ(e.get_ErrorCode(), 0x99000u);
    }
}

class ConvertersTest : public ::testing::Test
{
protected:
    void SetUp() override { test::InstallTestServices(); }

    // The test framework builds a new fixture for each test, so calls and leftover scripts do not
    // carry over.
    TestConverter mConverter;
};

TEST_F(ConvertersTest, ShortTextsStayInTheInlineBuffer)
{
    // 63 characters and the terminator fill the 64 places of the inline buffer exactly; one
    // character more moves the result to the heap.
    struct Case
    {
        int32_t length;
        bool inlineResult;
    } cases[] = {{0, true}, {1, true}, {63, true}, {64, false}, {200, false}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.length);
        const std::string bytes(static_cast<size_t>(c.length), 'q');
        const std::u16string units(static_cast<size_t>(c.length), u'q');

        StToUTF16 to(bytes.c_str(), c.length, &mConverter);
        ASSERT_NE(to.u_str(), nullptr);
        EXPECT_EQ(std::u16string(to.u_str()), units);
        EXPECT_EQ(to.length(), c.length);
        EXPECT_EQ(IsInline(to.u_str(), to), c.inlineResult);

        StFromUTF16 from(units.c_str(), c.length, &mConverter);
        ASSERT_NE(from.c_str(), nullptr);
        EXPECT_EQ(std::string(from.c_str()), bytes);
        EXPECT_EQ(from.length(), c.length);
        EXPECT_EQ(IsInline(from.c_str(), from), c.inlineResult);
    }
    // Five lengths with two holders each make ten calls, so the first estimate was enough and
    // there was no retry.
    EXPECT_EQ(mConverter.get_CallCount(), 10);
    // The capacity told to the converter leaves out the terminator, so it exceeds neither the text
    // length nor the inline size.
    for (const TestConverter::Call& call : mConverter.get_Calls())
        EXPECT_LE(call.capacity, std::max(call.length, kInline));
}

TEST_F(ConvertersTest, LengthMinusOneMeansZeroTerminated)
{
    StToUTF16 to("abc", -1, &mConverter);
    EXPECT_EQ(to.length(), 3);
    StFromUTF16 from(u"abcd", -1, &mConverter);
    EXPECT_EQ(from.length(), 4);
    EXPECT_STREQ(from.c_str(), "abcd");
}

// The converter claims that the first buffer was too small and names a size.
TEST_F(ConvertersTest, BufferTooSmallIsRetriedOnceWithTheReportedSize)
{
    struct Case
    {
        int32_t reported;
        int32_t toCapacity;   // told on the retry: reported + 1 unit, less the terminator's
        int32_t fromCapacity; // reported + one character (2 bytes here), less the terminator's
        bool inlineRetry;
    } cases[] = {{10, 10, 11, true}, {62, 62, 63, true}, {100, 100, 101, false}};
    // For 62 the byte buffer needs 62 + 2 = 64, which just fits inline, and the converter is told
    // 64 - 1 = 63. For 100 it needs 102, goes to the heap and is told 101.
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.reported);
        TestConverter converter("X", 2);

        // Only the first call is scripted. The retry finds no answer waiting and really converts
        // the text.
        converter.Script({I_Converter::kStatusBufferTooSmall, c.reported});
        StToUTF16 to("hello", 5, &converter);
        ASSERT_EQ(converter.get_CallCount(), 2);
        EXPECT_EQ(converter.get_Calls()[1].capacity, c.toCapacity);
        EXPECT_EQ(IsInline(converter.get_Calls()[1].destination, to), c.inlineRetry);
        EXPECT_EQ(std::u16string(to.u_str()), u"hello");

        // The converter is shared with the holder above, so this pair of calls has the indices 2
        // and 3.
        converter.Script({I_Converter::kStatusBufferTooSmall, c.reported});
        StFromUTF16 from(u"hello", 5, &converter);
        ASSERT_EQ(converter.get_CallCount(), 4);
        EXPECT_EQ(converter.get_Calls()[3].capacity, c.fromCapacity);
        EXPECT_EQ(IsInline(converter.get_Calls()[3].destination, from), c.inlineRetry);
        EXPECT_STREQ(from.c_str(), "hello");
    }
}

TEST_F(ConvertersTest, RealShortBufferIsRetriedWithTheNeededSize)
{
    // Status 15 with the size the text really needs: the second call converts it.
    const std::u16string units(100, u'x');
    mConverter.Script({I_Converter::kStatusBufferTooSmall});
    StFromUTF16 from(units.c_str(), 100, &mConverter);
    EXPECT_EQ(mConverter.get_CallCount(), 2);
    EXPECT_EQ(from.length(), 100);
    EXPECT_EQ(std::string(from.c_str()), std::string(100, 'x'));
}

TEST_F(ConvertersTest, FailuresThrowAndKeepNoResult)
{
    // Each script ends in a failure at a different stage: at once, after a heap buffer was made,
    // on a second "too small" (there is no third try), or through a size that no buffer can have.
    struct Case
    {
        const char* name;
        std::vector<TestConverter::Answer> script;
    } cases[] = {
        {"failure", {{3}}},
        {"failure after a retry into the heap", {{I_Converter::kStatusBufferTooSmall, 500}, {3}}},
        {"too small twice", {{I_Converter::kStatusBufferTooSmall, 80}, {I_Converter::kStatusBufferTooSmall, 90}}},
        {"negative size", {{I_Converter::kStatusBufferTooSmall, -4}}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        StToUTF16 to(0u, &mConverter);
        // Gives the holder a good result first, so that the checks below show the failed
        // conversion discarding it. The script is queued afterwards, or this call would use it up.
        to.Convert("ab", 2);
        for (const auto& answer : c.script)
            mConverter.Script(answer);
        ExpectConversionError([&] { to.Convert("abc", 3); });
        EXPECT_EQ(to.u_str(), nullptr);
        EXPECT_EQ(to.length(), 0);

        StFromUTF16 from(&mConverter);
        from.Convert(u"ab", 2);
        // Queued again because the first holder must have used each answer. One left over would
        // already have spoiled the good conversion just above.
        for (const auto& answer : c.script)
            mConverter.Script(answer);
        ExpectConversionError([&] { from.Convert(u"abc", 3); });
        EXPECT_EQ(from.c_str(), nullptr);
        EXPECT_EQ(from.length(), 0);
    }
}

TEST_F(ConvertersTest, NullTextLeavesNoResult)
{
    StFromUTF16 from(u"short", -1, &mConverter);
    ASSERT_STREQ(from.c_str(), "short");
    // The length is ignored when the text is null, and the earlier result must not remain visible.
    from.Convert(nullptr, 5);
    EXPECT_EQ(from.c_str(), nullptr);
    EXPECT_EQ(from.length(), 0);

    StToUTF16 to(0u, &mConverter);
    // 100 characters do not fit inline, so this time the null text has a heap result to discard.
    // The temporary string lives until the call returns, and the holder keeps its own converted
    // copy.
    to.Convert(std::string(100, 'y').c_str(), 100);
    ASSERT_EQ(to.length(), 100);
    // A length of -1 asks for the terminator to be searched, so null has to be caught before that.
    to.Convert(nullptr, -1);
    EXPECT_EQ(to.u_str(), nullptr);
    EXPECT_EQ(to.length(), 0);

    const int32_t calls = mConverter.get_CallCount();
    StToUTF16 none(static_cast<const char*>(nullptr), 3, &mConverter);
    EXPECT_EQ(none.u_str(), nullptr);
    // Null text is settled without asking the converter.
    EXPECT_EQ(mConverter.get_CallCount(), calls);
}

TEST_F(ConvertersTest, FreeDiscardsTheResult)
{
    StFromUTF16 from(String(u"a long enough text that has to live on the heap, more than 64 bytes"), &mConverter);
    ASSERT_FALSE(IsInline(from.c_str(), from));
    from.Free();
    EXPECT_EQ(from.c_str(), nullptr);
    // A second Free finds nothing to release and must leave the holder empty.
    from.Free();
    EXPECT_EQ(from.length(), 0);
}

// Lengths whose first estimate (length x bytes per character + one character) does
// not fit 32 bits. The text is never read: the script answers for the converter.
TEST_F(ConvertersTest, HugeLengthsNeverWrapTheEstimate)
{
    // With 1 << 30 characters of 4 bytes the estimate is 2^32 + 4, which would wrap to 4 in 32
    // bits. For (1 << 29) + 1 it is 2^31 + 8, which would turn negative. Either could pass for a
    // small buffer that is then offered with a huge capacity.
    struct Case
    {
        int32_t length;
        uint8_t bytesPerChar;
    } cases[] = {{1 << 30, 4}, {(1 << 30) + 16, 4}, {(1 << 29) + 1, 4}, {kMaxInt, 3}, {kMaxInt / 2, 255}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.length);
        TestConverter converter("wide", c.bytesPerChar);
        converter.Script({I_Converter::kStatusBufferTooSmall, 100});
        // The second answer reports success with length 100, so both calls are scripted and the
        // one-character text is not read at its claimed length.
        converter.Script({0, 100});
        const UChar text[] = u"x";
        StFromUTF16 from(text, c.length, &converter);

        ASSERT_EQ(converter.get_CallCount(), 2);
        const TestConverter::Call& first = converter.get_Calls()[0];
        EXPECT_TRUE(IsInline(first.destination, from));
        // An estimate that does not fit falls back to the inline buffer, told at its true size
        // less the terminator. The converter's answer then gives the real need.
        EXPECT_EQ(first.capacity, kInline - 1);
        const TestConverter::Call& second = converter.get_Calls()[1];
        EXPECT_FALSE(IsInline(second.destination, from));
        // The retry reserves 100 bytes plus one character and tells all but one byte: with 4 bytes
        // per character, 100 + 4 - 1 = 103.
        EXPECT_EQ(second.capacity, 100 + c.bytesPerChar - 1);
        EXPECT_EQ(from.length(), 100);
    }
}

TEST_F(ConvertersTest, ReportedSizeBeyondAnyBufferThrows)
{
    TestConverter converter("wide", 4);
    // Adding one character of 4 bytes to this size passes the 32-bit maximum, so the holder must
    // throw before it allocates or calls again.
    converter.Script({I_Converter::kStatusBufferTooSmall, kMaxInt - 1});
    ExpectConversionError([&] { StFromUTF16 from(u"x", 1 << 30, &converter); });
    EXPECT_EQ(converter.get_CallCount(), 1);
}

TEST_F(ConvertersTest, NamedEncodingMakesAndDeletesItsConverter)
{
    // Only differences count, because the fixture's converter and the system one may be alive too.
    const int32_t live = TestConverter::get_LiveCount();
    {
        StToUTF16 to("abc", 3, "ISO-8859-1");
        EXPECT_EQ(TestConverter::get_LiveCount(), live + 1);
        EXPECT_EQ(std::u16string(to.u_str()), u"abc");
        // A converter passed in stays the caller's. The final count proves both halves: the one
        // made by name is deleted, the given one is not.
        StFromUTF16 given(u"abc", 3, &mConverter);
        EXPECT_EQ(given.get_Converter(), &mConverter);
    }
    EXPECT_EQ(TestConverter::get_LiveCount(), live);
}

TEST_F(ConvertersTest, NoEncodingUsesTheSystemIOConverter)
{
    TestConverter& system = test::GetTestLocalizableSys().get_TestConverter();
    const int32_t calls = system.get_CallCount();
    const int32_t live = TestConverter::get_LiveCount();
    {
        // The cast picks the overload that takes an encoding name; a null name means the system's
        // converter, which is shared and must outlive the holder.
        StFromUTF16 from(String(u"abc"), static_cast<const char*>(nullptr));
        EXPECT_EQ(from.get_Converter(), &system);
        EXPECT_STREQ(from.c_str(), "abc");
    }
    EXPECT_EQ(system.get_CallCount(), calls + 1);
    EXPECT_EQ(TestConverter::get_LiveCount(), live);
}

TEST_F(ConvertersTest, MissingConverterIsAConversionError)
{
    // Building a holder without a converter is allowed; the error comes only when there is text to
    // convert.
    StToUTF16 to(0u, static_cast<I_Converter*>(nullptr));
    ExpectConversionError([&] { to.Convert("abc", 3); });
    StFromUTF16 from(static_cast<I_Converter*>(nullptr));
    ExpectConversionError([&] { from.Convert(u"abc", 3); });
    // The text is looked at before the converter, so null text does not throw here.
    EXPECT_NO_THROW(from.Convert(nullptr, 3));
}

TEST_F(ConvertersTest, WideTextRoundTrip)
{
    // The middle character lies beyond the 16-bit range: one wchar_t where that type has 32 bits,
    // as on Linux, but a surrogate pair in UTF-16. So the lengths are 1 + 2 + 1 = 4 units one way
    // and 3 on the way back.
    const wchar_t* wide = L"a\U0001F600b";
    StW2U units(wide);
    ASSERT_NE(units.u_str(), nullptr);
    EXPECT_EQ(units.length(), 4);
    EXPECT_EQ(std::u16string(units.u_str()), u"a\U0001F600b");

    StU2W back(String(units.u_str()));
    ASSERT_NE(back.w_str(), nullptr);
    EXPECT_EQ(back.length(), 3);
    EXPECT_EQ(std::wstring(back.w_str()), wide);

    // The length counts wchar_t elements of the source, so only the "a" is taken.
    StW2U part(wide, 1);
    EXPECT_EQ(std::u16string(part.u_str()), u"a");
    EXPECT_EQ(StW2U(nullptr).u_str(), nullptr);
    EXPECT_EQ(StU2W(nullptr, 3).w_str(), nullptr);
}

} // namespace
} // namespace qmx
