// RAWTOHEX, HEX, ENCODE, DECODE and the version functions, made by name; and
// IFNULL, the last conditional reached by name.
#include <cstdint>
#include <string>

#include <gtest/gtest.h>

#include "engine/expr/functions/ENode_Func_Cipher.h"
#include "engine/expr/functions/ENode_Func_Conditional.h"
#include "engine/expr/functions/ENode_Func_Hex.h"
#include "engine/expr/functions/ENode_Func_Version.h"
#include "tests/engine/expr/functions/DateTimeFuncTestKit.h"

namespace qmx
{
namespace
{

using test::CountingInt;
using test::Int;
using test::MakeByName;
using test::Null;
using test::Str;
using test::UStr;
using test::WideOf;

class HexCipherVersionTest : public test::DateTimeFuncTest
{
};

TEST_F(HexCipherVersionTest, RawToHexShowsTheLowByteOfEachUnit)
{
    EXPECT_EQ(u"4142", WideOf(*Prepared("rawtohex", {Str("AB")})));
    EXPECT_EQ(u"41", WideOf(*Prepared("rawtohex", {UStr(u"\u0141")})));
    EXPECT_EQ(u"", WideOf(*Prepared("rawtohex", {Str("")})));
    EXPECT_EQ(u"<none>", WideOf(*Prepared("rawtohex", {Null()})));
    // Cut to the limit; the length is four times the text's.
    EXPECT_EQ(u"414", WideOf(*Prepared("rawtohex", {Str("ABC")}), 3));
    const smart_ptr<I_ENode> column(new test::TextColumn("xyz", I_ENode::kLength_Fixed, 7));
    EXPECT_EQ(28, Prepared("rawtohex", {column})->max_length(0));
    EXPECT_STREQ("RAWTOHEX", ENode_Func_RAWTOHEX().get_NodeName());
}

TEST_F(HexCipherVersionTest, HexShowsTheLow32BitsWithoutLeadingZeros)
{
    struct Case
    {
        int64_t value;
        const char16_t* text;
    } cases[] = {
        {255, u"0xFF"}, {0, u"0x0"}, {-1, u"0xFFFFFFFF"}, {int64_t{1} << 32, u"0x0"}, {0x1234ABCD, u"0x1234ABCD"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.text, WideOf(*Prepared("hex", {Int(c.value)}))) << c.value;
    // NULL after a value that was not.
    const smart_ptr<CountingInt> nullValue(new CountingInt(0, true));
    const smart_ptr<ENode_Func> node = Prepared("hex", {nullValue});
    EXPECT_EQ(u"<none>", WideOf(*node));
    EXPECT_TRUE(node->is_null());
    EXPECT_EQ(I_ENode::kLength_Variable, node->GetLengthType());
    EXPECT_EQ(18, node->max_length(0));
}

TEST_F(HexCipherVersionTest, EncodeTransformsWholeBlocksOfTheFirstBytesAndDecodeRestores)
{
    // Key bytes FF x 8 (the first 8 bytes of an 8-character key) and the plaintext
    // block FF x 8 give the published Blowfish block 51866FD5B85ECB8A, which comes
    // back as four units, each low byte first; the last four characters stay.
    const char16_t* key = u"\uFFFF\uFFFF\uFFFF\uFFFFkkkk";
    const std::u16string encoded = WideOf(*Prepared("encode", {UStr(u"\uFFFF\uFFFF\uFFFF\uFFFFabcd"), UStr(key)}));
    EXPECT_EQ(std::u16string(u"\u8651\uD56F\u5EB8\u8ACBabcd"), encoded);
    EXPECT_EQ(u"\uFFFF\uFFFF\uFFFF\uFFFFabcd",
              WideOf(*Prepared("decode", {smart_ptr<I_ENode>(new ENode_Str(encoded.c_str(), 8)), UStr(key)})));

    // Seven characters or fewer come back unchanged; eight have their first four changed.
    EXPECT_EQ(u"1234567", WideOf(*Prepared("encode", {Str("1234567"), Str("secret")})));
    const std::u16string eight = WideOf(*Prepared("encode", {Str("12345678"), Str("secret")}));
    EXPECT_EQ(8u, eight.size());
    EXPECT_NE(u"1234", eight.substr(0, 4));
    EXPECT_EQ(u"5678", eight.substr(4));
    const smart_ptr<I_ENode> eightNode(new ENode_Str(eight.c_str(), 8));
    EXPECT_EQ(u"12345678", WideOf(*Prepared("decode", {eightNode, Str("secret")})));
    // Only the first k bytes of the key count: "secreT" is the key "secret".
    EXPECT_EQ(u"12345678", WideOf(*Prepared("decode", {eightNode, Str("secreT")})));
    EXPECT_NE(u"12345678", WideOf(*Prepared("decode", {eightNode, Str("Secret")})));
    // Only k key bytes count: keys of four characters that differ in their last two
    // encipher alike.
    EXPECT_EQ(WideOf(*Prepared("encode", {Str("abcdefghijklmnop"), Str("keAA")})),
              WideOf(*Prepared("encode", {Str("abcdefghijklmnop"), Str("keBB")})));
    EXPECT_EQ(u"<none>", WideOf(*Prepared("encode", {Str("12345678"), Null()})));
    EXPECT_EQ(u"<none>", WideOf(*Prepared("decode", {Null(), Str("k")})));
    EXPECT_EQ(u"<none>", WideOf(*Prepared("encode", {Str("12345678"), Str("")})));
}

TEST_F(HexCipherVersionTest, VersionTexts)
{
    EXPECT_EQ(u"3.5.3 ", WideOf(*Prepared("version", {})));
    EXPECT_EQ(u"3.5", WideOf(*Prepared("version", {}), 3));
    EXPECT_EQ(0x9050Du, RefusalOf("version", {Int(1)}).code);
    EXPECT_EQ(0x9050Du, RefusalOf("schemaversion", {Int(1)}).code);
    EXPECT_STREQ("kernelVersion", ENode_Func_KernelVersion().get_NodeName());
    EXPECT_STREQ("databaseVersion", ENode_Func_DatabaseVersion().get_NodeName());

    // Without a database there is no version to show.
    const smart_ptr<ENode_Func> orphan = MakeByName("schemaversion", {});
    orphan->Preprocess(nullptr);
    EXPECT_EQ(u"<none>", WideOf(*orphan));
    EXPECT_TRUE(orphan->is_null());
    EXPECT_EQ(u"<none>", WideOf(*Prepared("databaseversion", {}))); // the fake keeps no storage header
}

TEST_F(HexCipherVersionTest, IfNullTakesTheFirstValueThatIsNotNull)
{
    const smart_ptr<CountingInt> second(new CountingInt(7));
    const smart_ptr<ENode_Func> first = Prepared("ifnull", {Int(3), second});
    EXPECT_EQ(3, first->llong_val(0));
    EXPECT_EQ(0, second->get_Evaluations());
    EXPECT_STREQ("ifnull", first->get_NodeName());
    EXPECT_STREQ("IF_NUL", ENode_Func_IfNull().get_NodeName());

    const smart_ptr<ENode_Func> fallback = Prepared("ifnull", {Null(), Int(7)});
    EXPECT_EQ(7, fallback->long_val(0));
    EXPECT_FALSE(fallback->is_null());
    const smart_ptr<ENode_Func> both = Prepared("ifnull", {Null(), Null()});
    both->llong_val(0);
    EXPECT_TRUE(both->is_null());
    EXPECT_EQ(u"b", WideOf(*Prepared("ifnull", {Null(), Str("b")})));
    EXPECT_EQ(I_ENode::kResult_Double, Prepared("ifnull", {Int(1), test::Dbl(2)})->get_ResultType());
    EXPECT_EQ(0x9050Cu, RefusalOf("ifnull", {Int(1)}).code);
    EXPECT_EQ("ifnull", RefusalOf("ifnull", {Int(1)}).name);
}

} // namespace
} // namespace qmx
