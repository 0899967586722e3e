/*
 * Checks how values become UTF-16 text on a stream and how tokens are parsed back from it. A small
 * stream over a byte vector serves as the medium: the puts and gets of Text_Stream end in its
 * DoPut and DoGet, and it counts the reads and the Overflow and Underflow calls. Writes append at
 * the end while reads move a position of their own, so a test can compare the text written as well
 * as the input a token left unread.
 */
#include "base/io/Text_Stream.h"

#include <algorithm>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "base/errors/xException.h"
#include "base/text/String.h"
#include "tests/support/TestServices.h"

namespace qmx
{
namespace
{

// A text stream over bytes in memory; writes stop at `capacity` bytes.
class MemoryTextStream : public Text_Stream
{
    QMX_IMPLEMENT_UNKNOWN

public:
    // The text is stored as raw units of two bytes in the machine's byte order. The capacity
    // limits later writes only, not this first text.
    explicit MemoryTextStream(const std::u16string& text = u"", size_t capacity = SIZE_MAX) : mCapacity(capacity)
    {
        mBytes.resize(text.size() * 2);
        // The data pointer of an empty vector may be null, which memcpy must not be given even for
        // zero bytes.
        if (!text.empty())
            std::memcpy(mBytes.data(), text.data(), mBytes.size());
    }

    uint32_t DoPut(const void* buffer, uint32_t count) override
    {
        // The inner min keeps the subtraction from wrapping when the first text is already longer
        // than the capacity. With capacity 6 and 6 bytes held, a put of 4 bytes stores 0, and that
        // short count is what makes the base call Overflow.
        const size_t n = std::min<size_t>(count, mCapacity - std::min(mCapacity, mBytes.size()));
        mBytes.insert(mBytes.end(), static_cast<const char*>(buffer), static_cast<const char*>(buffer) + n);
        return static_cast<uint32_t>(n);
    }
    uint32_t DoGet(void* buffer, uint32_t count) override
    {
        // The same guard for a read position beyond the end, which Seek accepts: n is then 0. With
        // 6 bytes held and mRead at 4, a request for 8 bytes delivers 2.
        const size_t n = std::min<size_t>(count, mBytes.size() - std::min(mBytes.size(), mRead));
        if (n > 0)
            std::memcpy(buffer, mBytes.data() + mRead, n);
        mRead += n;
        // Calls that deliver nothing count as well, which shows whether a reader keeps asking at
        // the end.
        ++mGets;
        return static_cast<uint32_t>(n);
    }
    uint64_t Seek(uint64_t position, ESeekMode origin) override
    {
        // Other origins leave the position as it is. Nothing is compared with the size here, since
        // DoGet delivers no bytes for a position past the end.
        if (origin == kBackFromCurrent)
            mRead -= position;
        else if (origin == kFromStart)
            mRead = position;
        return mRead;
    }
    uint64_t Tell() const override { return mRead; }
    void Flush() override {}
    void Close() override {}
    // Constantly false, so the token reader can learn that the data has ended only from a short
    // DoGet.
    bool get_Eof() const override { return false; }
    bool CanRead() const override { return true; }
    void Overflow() override { ++mOverflows; }
    void Underflow() override { ++mUnderflows; }

    const INTERFACE_ITEM* GetInterfaceTable() const
    {
        // Built once, from the first object that asks. That serves every object of the class,
        // because the offsets of its bases are the same in each. The zero entry ends the table.
        static const INTERFACE_ITEM table[] = {
            {IID_I_IStream, OffsetOf<I_IStream>(this)}, {IID_I_OStream, OffsetOf<I_OStream>(this)}, {0, 0}};
        return table;
    }

    std::u16string Written() const
    {
        return Units(0);
    }
    std::u16string Unread() const
    {
        return Units(mRead);
    }

    // The UTF-16 units held from byte `from` on.
    std::u16string Units(size_t from) const
    {
        // The start must not lie beyond the held bytes, or the unsigned subtraction wraps. With 6
        // bytes and a start of 2 this gives 2 units; an odd last byte is dropped.
        std::u16string text((mBytes.size() - from) / 2, u'\0');
        if (!text.empty())
            std::memcpy(&text[0], mBytes.data() + from, text.size() * 2);
        return text;
    }

    int mOverflows = 0;
    int mUnderflows = 0;
    int mGets = 0;

private:
    std::vector<char> mBytes;
    size_t mRead = 0;
    size_t mCapacity;
};

class TextStreamTest : public ::testing::Test
{
protected:
    void SetUp() override { test::InstallTestServices(); }
};

TEST_F(TextStreamTest, ValuesAreWrittenAsTextWithoutSeparators)
{
    struct Case
    {
        const char* name;
        std::function<void(I_OStream&)> write;
        std::u16string expected;
    };
    // The overload decides the form: uint8_t is written as a number, char as its character. 0.1f
    // widened to double is about 0.10000000149, which the six significant digits of %g bring back
    // to 0.1. A count given with a text limits it, so "xyz" with 2 writes "xy".
    const Case cases[] = {
        {"longs -5 then 7", [](I_OStream& s) { s.put(int32_t(-5)).put(int32_t(7)); }, u"-57"},
        {"float widened, %g", [](I_OStream& s) { s.put(0.1f); }, u"0.1"},
        {"double", [](I_OStream& s) { s.put(1e100); }, u"1e+100"},
        {"bools", [](I_OStream& s) { s.put(true).put(false); }, u"10"},
        {"unsigned char", [](I_OStream& s) { s.put(uint8_t(255)); }, u"255"},
        {"char", [](I_OStream& s) { s.put('A'); }, u"A"},
        {"short", [](I_OStream& s) { s.put(int16_t(-32768)); }, u"-32768"},
        {"unsigned short", [](I_OStream& s) { s.put(uint16_t(65535)); }, u"65535"},
        {"unsigned long", [](I_OStream& s) { s.put(uint32_t(4294967295u)); }, u"4294967295"},
        {"long long", [](I_OStream& s) { s.put(INT64_MIN); }, u"-9223372036854775808"},
        {"unsigned long long", [](I_OStream& s) { s.put(UINT64_MAX); }, u"18446744073709551615"},
        {"UTF-16 text", [](I_OStream& s) { s.put(u"abc").put(u"xyz", 2); }, u"abcxy"},
        {"8-bit text", [](I_OStream& s) { s.put("abc").put("xyz", 1); }, u"abcx"},
        {"null texts",
         [](I_OStream& s) { s.put(static_cast<const UChar*>(nullptr)).put(static_cast<const char*>(nullptr)); }, u""},
        {"raw bytes go nowhere", [](I_OStream& s) { s.put(static_cast<const void*>("ab"), 2u); }, u""},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        smart_ptr<MemoryTextStream> stream(new MemoryTextStream());
        c.write(*stream);
        EXPECT_EQ(stream->Written(), c.expected);
    }
}

TEST_F(TextStreamTest, IndentWritesAtMost63Tabs)
{
    struct Case
    {
        int rights;
        int lefts;
        size_t tabs;
    };
    // 64 and 70 steps both give 63 tabs, so the level is capped and not taken modulo 64, which
    // would give 0 and 6. One step left from level 0 also gives 63 tabs, not none.
    const Case cases[] = {{0, 0, 0}, {3, 0, 3}, {63, 0, 63}, {64, 0, 63}, {70, 0, 63}, {0, 1, 63}, {5, 2, 3}};
    for (const Case& c : cases)
    {
        smart_ptr<MemoryTextStream> stream(new MemoryTextStream());
        for (int i = 0; i < c.rights; ++i)
            stream->IndentRight();
        for (int i = 0; i < c.lefts; ++i)
            stream->IndentLeft();
        stream->WriteIndent();
        EXPECT_EQ(stream->Written(), std::u16string(c.tabs, u'\t')) << c.rights << " right, " << c.lefts << " left";
    }
}

TEST_F(TextStreamTest, ShortWriteCallsOverflow)
{
    // Six bytes hold exactly three units: "abc" fits without an Overflow call, and of "de" nothing
    // is stored.
    smart_ptr<MemoryTextStream> stream(new MemoryTextStream(u"", 6));
    stream->put(u"abc");
    EXPECT_EQ(stream->mOverflows, 0);
    stream->put(u"de");
    EXPECT_EQ(stream->mOverflows, 1);
    EXPECT_EQ(stream->Written(), u"abc");
}

// The token reader: what each type reads, and where it leaves the stream.
TEST_F(TextStreamTest, TokensAreReadUpToADelimiterOrTheTypesLength)
{
    struct Case
    {
        const char* name;
        std::u16string input;
        std::function<std::string(I_IStream&)> read;
        std::string expected;
        std::u16string unread;
    };
    // Makes a reader for the type of its argument, which selects the overload of get. The lambda
    // is mutable because get writes into its captured copy. The unary plus turns the small types
    // into int, so a char is shown by its code: a blank comes out as "32".
    auto as = [](auto value)
    {
        return [value](I_IStream& s) mutable
        {
            s.get(value);
            if constexpr (std::is_same_v<decltype(value), bool>)
                return std::string(value ? "true" : "false");
            else if constexpr (std::is_floating_point_v<decltype(value)>)
                return std::to_string(value);
            else
                return std::to_string(+value);
        };
    };
    // The unit after the token is consumed even when it is no delimiter: uint8_t takes at most
    // three digits, so "10005" gives 100, loses a 0 and leaves "5". CR and LF after a token go
    // together. Values too big for the type keep their low bits: 300 - 256 = 44 and 70000 - 65536
    // = 4464. A char skips no blanks and takes one whole unit.
    const Case cases[] = {
        {"long after blanks, CR LF", u"  -12\r\nX", as(int32_t()), "-12", u"X"},
        {"unsigned char uses up the 4th digit", u"10005", as(uint8_t()), "100", u"5"},
        {"unsigned char narrowed", u"300 ", as(uint8_t()), "44", u""},
        {"bool 0", u"0", as(bool()), "false", u""},
        {"bool 12", u"12", as(bool()), "true", u""},
        {"plus sign", u"+7\t9", as(int32_t()), "7", u"9"},
        {"delimiters skipped", u"\t\n \r 5", as(int32_t()), "5", u""},
        {"short narrowed", u"70000", as(int16_t()), "4464", u""},
        {"unsigned short", u"65535", as(uint16_t()), "65535", u""},
        {"unsigned long", u"4294967295 1", as(uint32_t()), "4294967295", u"1"},
        {"long long", u"-9223372036854775808", as(int64_t()), "-9223372036854775808", u""},
        {"unsigned long long", u"18446744073709551615", as(uint64_t()), "18446744073709551615", u""},
        {"double", u"2.5e3", as(double()), "2500.000000", u""},
        {"float", u"-0.5", as(float()), "-0.500000", u""},
        {"data ends inside the token", u"12\r", as(int32_t()), "12", u""},
        {"char is read raw", u" A", as(char()), "32", u"A"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        smart_ptr<MemoryTextStream> stream(new MemoryTextStream(c.input));
        EXPECT_EQ(c.read(*stream), c.expected);
        EXPECT_EQ(stream->Unread(), c.unread);
    }
}

TEST_F(TextStreamTest, TokenMustStartWithADigitOrSign)
{
    struct Case
    {
        const char* name;
        std::u16string input;
        std::u16string unread;
    };
    // Blanks and carriage returns are skipped before the check, so input made of nothing else ends
    // like empty input. In "  x1" the x is used up and the 1 stays.
    const Case cases[] = {
        {"point first", u".5", u"5"}, // the offending unit is consumed
        {"letter", u"  x1", u"1"},    {"no data", u"", u""}, {"only carriage returns", u"\r\r", u""},
        {"only blanks", u"   ", u""},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        smart_ptr<MemoryTextStream> stream(new MemoryTextStream(c.input));
        // A value no case could produce, to show that a failed read does not store anything.
        double value = 1.25;
        try
        {
            stream->get(value);
            // Not fatal, so the checks after the catch and the remaining cases still run.
            ADD_FAILURE() << "no exception";
        }
        catch (const xExternalError& e)
        {
            // Bad input and missing data give the same code, so a caller cannot tell them apart by
            // it.
            EXPECT_EQ(e.get_ErrorCode(), 0x6050Au);
            EXPECT_TRUE(e.get_Param(1).isEmpty());
        }
        EXPECT_EQ(value, 1.25);
        EXPECT_EQ(stream->Unread(), c.unread);
        // Reading ended instead of asking the exhausted medium again and again.
        EXPECT_LT(stream->mGets, 10);
    }
}

TEST_F(TextStreamTest, EndOfDataCallsUnderflowOnce)
{
    // No delimiter follows the 7, so the token is ended by the end of the data. That is no error
    // once a digit has been read: the value is stored and Underflow is called.
    smart_ptr<MemoryTextStream> stream(new MemoryTextStream(u"7"));
    int32_t value = 0;
    stream->get(value);
    EXPECT_EQ(value, 7);
    EXPECT_EQ(stream->mUnderflows, 1);
}

// These reads bypass the token reader: the carriage return arrives as an ordinary unit instead of
// being skipped, and the next read goes on at c.
TEST_F(TextStreamTest, RawReadsGoStraightToTheMedium)
{
    smart_ptr<MemoryTextStream> stream(new MemoryTextStream(u"ab\rc"));
    UChar units[3] = {};
    stream->get(units, 3);
    EXPECT_EQ(std::u16string(units, 3), u"ab\r");
    char raw[2] = {};
    stream->get(raw, 2u);
    EXPECT_EQ(raw[0], 'c');
    // Zero although the read has just delivered c, so this count does not tell how much a raw read
    // got.
    EXPECT_EQ(stream->get_LastCount(), 0u);
}

} // namespace
} // namespace qmx
