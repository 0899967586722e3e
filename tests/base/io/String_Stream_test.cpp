/*
 * Checks a stream that appends what is written to a String of the caller and whose reading side
 * does nothing. Each test hands the stream the address of a local String, goes through the stream,
 * then looks at that String directly, so the text must reach the target itself. Reads must leave
 * the caller's variables alone.
 */
#include "base/io/String_Stream.h"

#include <functional>
#include <string>

#include <gtest/gtest.h>

#include "base/text/String.h"
#include "tests/support/TestServices.h"

namespace qmx
{
namespace
{

std::u16string Text(const String& s)
{
    // The length is passed along, so a zero unit inside the text would be compared too.
    return std::u16string(s.getBuffer(), static_cast<size_t>(s.length()));
}

class StringStreamTest : public ::testing::Test
{
protected:
    void SetUp() override { test::InstallTestServices(); }
};

TEST_F(StringStreamTest, AppendsTheTextFormsOfValues)
{
    struct Case
    {
        const char* name;
        std::function<void(I_OStream&)> write;
        std::u16string expected;
    };
    const Case cases[] = {
        {"bool, unsigned char, char", [](I_OStream& s) { s.put(true).put(uint8_t(7)).put('A'); }, u"17A"},
        {"false and 255", [](I_OStream& s) { s.put(false).put(uint8_t(255)); }, u"0255"},
        {"short and long", [](I_OStream& s) { s.put(int16_t(-5)).put(int32_t(-2147483647 - 1)); }, u"-5-2147483648"},
        {"unsigned", [](I_OStream& s) { s.put(uint16_t(65535)).put(uint32_t(4294967295u)); }, u"655354294967295"},
        {"64-bit", [](I_OStream& s) { s.put(INT64_MIN).put(UINT64_MAX); }, u"-922337203685477580818446744073709551615"},
        {"texts", [](I_OStream& s) { s.put(u"abc", 2).put("xyz").put(static_cast<const UChar*>(nullptr)); }, u"abxyz"},
        {"raw bytes go nowhere", [](I_OStream& s) { s.put(static_cast<const void*>("ab"), 2u); }, u""},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // The target is not empty at the start, so a stream that replaced the text instead of
        // appending to it would fail.
        String target(u"=");
        smart_ptr<String_Stream> stream(new String_Stream(&target));
        c.write(*stream);
        EXPECT_EQ(Text(target), u"=" + c.expected);
        // The size counts UTF-16 units, including the one that was there before: "=17A" gives 4,
        // though it fills 8 bytes.
        EXPECT_EQ(stream->get_ByteSize(), 1 + c.expected.size());
    }
}

TEST_F(StringStreamTest, ReadsNothingAndAnswersBothStreamIds)
{
    String target(u"12 34");
    smart_ptr<String_Stream> stream(new String_Stream(&target));
    // Values that a read storing zero or false would visibly change.
    int32_t value = 99;
    bool flag = true;
    stream->get(value).get(flag);
    EXPECT_EQ(value, 99);
    EXPECT_TRUE(flag);
    EXPECT_FALSE(stream->get_Eof());
    EXPECT_FALSE(stream->CanRead());
    EXPECT_EQ(stream->Seek(3, kFromStart), 0u);
    EXPECT_EQ(stream->Tell(), 0u);
    EXPECT_EQ(stream->QueryInterface(IID_I_IStream), static_cast<I_IStream*>(stream.get()));
    EXPECT_EQ(stream->QueryInterface(IID_I_OStream), static_cast<I_OStream*>(stream.get()));
    EXPECT_EQ(Text(target), u"12 34");
}

} // namespace
} // namespace qmx
