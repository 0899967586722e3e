#include "base/io/StringStreamForm.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "base/errors/xException.h"
#include "base/text/String.h"
#include "tests/support/MemoryBinaryStream.h"
#include "tests/support/TestServices.h"
#include "tests/support/TestString.h"

namespace qmx
{
namespace
{

using test::MemoryBinaryStream;
using Bytes = std::vector<uint8_t>;

// A string implementation whose 8-bit form is not one byte per character.
class WideTestString : public test::TestString
{
public:
    using TestString::TestString;
    I_String* Clone() const override { return new WideTestString(*this); }
    bool get_IsSingleByte() const override { return false; }
};

class StringStreamForm : public ::testing::Test
{
protected:
    static void SetUpTestSuite() { test::InstallTestServices(); }

    static String Wide(const std::u16string& text)
    {
        return String(smart_ptr<const I_String>(new WideTestString(text)));
    }

    static Bytes Written(const String& text)
    {
        MemoryBinaryStream stream;
        stream << text;
        return stream.get_Bytes();
    }

    static String ReadBack(const Bytes& bytes)
    {
        MemoryBinaryStream stream(bytes);
        String text(u"previous");
        stream >> text;
        EXPECT_TRUE(stream.get_Eof());
        return text;
    }
};

TEST_F(StringStreamForm, EmptyStringIsItsLengthAlone)
{
    const Bytes bytes = Written(String());
    EXPECT_EQ(bytes, (Bytes{0, 0, 0, 0}));
    EXPECT_TRUE(ReadBack(bytes).isEmpty());
}

TEST_F(StringStreamForm, SingleByteStringGoesAsItsBytes)
{
    const String text(u"ab");
    const Bytes bytes = Written(text);
    EXPECT_EQ(bytes, (Bytes{2, 0, 0, 0, 1, 0x61, 0x62}));
    EXPECT_TRUE(ReadBack(bytes) == text);
}

TEST_F(StringStreamForm, OtherStringsGoAsUnits)
{
    const String text = Wide(u"ab");
    const Bytes bytes = Written(text);
    EXPECT_EQ(bytes, (Bytes{2, 0, 0, 0, 0, 0x61, 0x00, 0x62, 0x00}));
    EXPECT_TRUE(ReadBack(bytes) == text);
}

TEST_F(StringStreamForm, SingleByteStringWithAZeroUnitGoesAsUnits)
{
    // Its 8-bit text ends at the zero, so the bytes form would be short.
    const UChar units[] = {u'a', 0, u'b'};
    const String text(units, 3);
    const Bytes bytes = Written(text);
    EXPECT_EQ(bytes, (Bytes{3, 0, 0, 0, 0, 0x61, 0x00, 0x00, 0x00, 0x62, 0x00}));
    const String back = ReadBack(bytes);
    ASSERT_EQ(back.length(), 3);
    EXPECT_EQ(std::u16string(back.getBuffer(), 3), std::u16string(units, 3));
}

TEST_F(StringStreamForm, SuccessiveStringsReadBackInOrder)
{
    MemoryBinaryStream stream;
    stream << String(u"first") << String() << Wide(u"\u0416x");
    String a, b(u"not empty"), c;
    stream >> a >> b >> c;
    EXPECT_TRUE(a == u"first");
    EXPECT_TRUE(b.isEmpty());
    EXPECT_TRUE(c == u"\u0416x");
    EXPECT_TRUE(stream.get_Eof());
}

TEST_F(StringStreamForm, NegativeLengthIsAReadError)
{
    MemoryBinaryStream stream({0xFF, 0xFF, 0xFF, 0xFF, 1, 0x61});
    String text(u"kept");
    try
    {
        stream >> text;
        FAIL() << "no exception";
    }
    catch (const xExternalError& e)
    {
        EXPECT_EQ(e.get_ErrorCode(), 0x6050Au);
    }
    EXPECT_TRUE(text == u"kept");
}

// Lengths that the stream does not back: each read ends in the end-of-stream
// error, leaves the text alone, and never offers the stream room for more than a
// first piece of the claimed text.
TEST_F(StringStreamForm, ClaimedLengthBeyondTheStreamIsAnEofError)
{
    struct Case
    {
        Bytes bytes;
        // Bytes read as a 16-bit number first, as a property's type code is.
        size_t skipped;
    };
    const Case cases[] = {
        {{0x0A, 0x00, 0xFF, 0x01, 0x00, 0x29}, 2}, // 0x290001FF units claimed, no flag
        {{0x0A, 0x00, 0xFF, 0x01, 0x00, 0x29}, 0}, // 0x01FF000A units, one byte of them
        {{0xFF, 0xFF, 0xFF, 0x7F, 0x01, 0x61}, 0}, // 2^31 - 1 bytes of 8-bit text
        {{0x02, 0x00, 0x00, 0x00, 0x01, 0x61}, 0}, // one byte short
        {{0x02, 0x00, 0x00, 0x00}, 0},             // neither flag nor text
    };
    constexpr uint32_t kFirstPiece = 64 * 1024;
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::PrintToString(c.bytes));
        MemoryBinaryStream stream(c.bytes);
        if (c.skipped)
        {
            int16_t type = 0;
            stream.get(type);
        }
        String text(u"kept");
        try
        {
            stream >> text;
            ADD_FAILURE() << "no exception";
        }
        catch (const xExternalError& e)
        {
            EXPECT_EQ(e.get_ErrorCode(), 0x60508u);
        }
        EXPECT_TRUE(text == u"kept");
        for (uint32_t asked : stream.get_DoGetRequests())
            EXPECT_LE(asked, kFirstPiece);
    }
}

TEST_F(StringStreamForm, LongTextsReadBackWhole)
{
    const std::u16string units(100 * 1024, u'\u0416');
    const String wide = Wide(units);
    const std::u16string letters(200 * 1024, u'q');
    const String narrow(letters.c_str());
    EXPECT_TRUE(ReadBack(Written(wide)) == wide);
    EXPECT_TRUE(ReadBack(Written(narrow)) == narrow);
}

} // namespace
} // namespace qmx
