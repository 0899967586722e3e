/*
 * Checks string constants in their two forms, text and bytes written as hexadecimal digits, and
 * the error text that can be read once. Text is read back as a new string, into a caller's buffer
 * or as a number, and the limit rules of the buffer form are tried at their edges. A binary
 * constant gives its content through its bytes, its value object and the buffer form, while its
 * form as a new string stays empty. Malformed digits are reported by Preprocess rather than by the
 * constructor.
 */
#include "engine/expr/ENode_Str.h"

#include <memory>

#include "base/errors/xException.h"
#include "base/values/I_Value.h"
#include "base/values/I_ValueBinary.h"
#include "base/values/TypeCodes.h"
#include "engine/expr/ENode_Int.h"
#include "tests/engine/expr/ExprTestKit.h"

namespace qmx
{
namespace
{

using ENodeStrTest = test::ExprTest;

std::string NewText(I_ENode& node, int32_t limit)
{
    const std::unique_ptr<String> text(node.str_val(0, limit));
    return text ? test::Narrow(*text) : std::string("<none>");
}

TEST_F(ENodeStrTest, TextConstantFromEachSource)
{
    const UChar units[] = {u'a', u'b', u'c', u'd'};
    // The array holds four units but a length of 3 is given, so the 'd' must be left out and no
    // terminator is needed.
    smart_ptr<ENode_Str> fromUnits(new ENode_Str(units, 3));
    smart_ptr<ENode_Str> fromString(new ENode_Str(String("abc")));
    smart_ptr<ENode_Str> fromUtf8(new ENode_Str("abc", false));
    for (ENode_Str* node : {fromUnits.get(), fromString.get(), fromUtf8.get()})
    {
        EXPECT_EQ(I_ENode::kNode_StrConst, node->get_Type());
        EXPECT_EQ(I_ENode::kResult_String, node->get_ResultType());
        EXPECT_EQ(I_ENode::kLength_Fixed, node->GetLengthType());
        EXPECT_EQ(3, node->max_length(0));
        EXPECT_EQ("abc", NewText(*node, -1));
        EXPECT_EQ("abc\n", DumpOf(*node));
    }
}

TEST_F(ENodeStrTest, NumbersAreParsedFromTheText)
{
    smart_ptr<ENode_Str> node(new ENode_Str(String("-42.5")));
    // The integer reads drop the fraction towards zero, so -42.5 gives -42 and not -43.
    EXPECT_EQ(-42, node->long_val(0));
    EXPECT_EQ(-42, node->llong_val(0));
    EXPECT_EQ(-42.5, node->double_val(0));
    smart_ptr<ENode_Str> notANumber(new ENode_Str(String("x1")));
    EXPECT_EQ(0, notANumber->long_val(0));
}

TEST_F(ENodeStrTest, BufferFormCutsToLimitLessOne)
{
    struct Case
    {
        int32_t limit;
        const char16_t* expected;
    };
    // The cut to limit less one applies when the text is longer than the limit, so 3 gives "he".
    // At limit 5 the whole of "hello" is written and its zero follows as the sixth unit, so the
    // buffer needs one unit more than the limit. A limit of -1 means no limit, and 0 still writes
    // the terminator.
    const Case cases[] = {{3, u"he"}, {5, u"hello"}, {-1, u"hello"}, {0, u""}};
    for (const Case& c : cases)
    {
        smart_ptr<ENode_Str> node(new ENode_Str(String("hello")));
        UChar buffer[8];
        std::fill(std::begin(buffer), std::end(buffer), u'#');
        UChar* end = node->str_val(0, buffer, c.limit);
        EXPECT_EQ(std::u16string(c.expected), std::u16string(buffer, end)) << c.limit;
        EXPECT_EQ(0, *end) << c.limit;
    }
}

TEST_F(ENodeStrTest, HexadecimalLiteralIsABinaryConstant)
{
    smart_ptr<ENode_Str> node(new ENode_Str("0AfF", true));
    EXPECT_TRUE(node->get_IsBinary());
    ASSERT_EQ(2u, node->get_ByteCount());
    EXPECT_EQ(0x0A, node->get_Bytes()[0]);
    EXPECT_EQ(0xFF, node->get_Bytes()[1]);
    // The length counts bytes, two digits to a byte, so four digits give 2.
    EXPECT_EQ(2, node->max_length(0));
    EXPECT_EQ("", NewText(*node, -1));
    EXPECT_EQ(0, node->long_val(0));
    EXPECT_EQ("", DumpOf(*node));

    smart_ptr<I_Value> value = node->toValue();
    ASSERT_TRUE(value);
    EXPECT_EQ(kTypeVarBinary, value->get_Type());
    auto* binary = static_cast<I_ValueBinary*>(value->QueryInterface(IID_I_ValueBinary));
    ASSERT_NE(nullptr, binary);
    uint8_t bytes[4] = {};
    ASSERT_EQ(2u, binary->get_Data(bytes, 4));
    EXPECT_EQ(0x0A, bytes[0]);
    EXPECT_EQ(0xFF, bytes[1]);
}

TEST_F(ENodeStrTest, MalformedHexadecimalTextIsRefusedWhenPrepared)
{
    // Refused are digits outside the hexadecimal range, odd digit counts and a hyphen as
    // separator. The node is built outside the try block, so the constructor has to accept these
    // texts.
    for (const char* text : {"zz", "a", "0aF", "0a-ff"})
    {
        SCOPED_TRACE(text);
        smart_ptr<ENode_Str> node(new ENode_Str(text, true));
        try
        {
            node->Preprocess(nullptr);
            ADD_FAILURE() << "prepared";
        }
        catch (const xValueError& error)
        {
            EXPECT_EQ(0x62000u, error.get_ErrorCode());
            EXPECT_EQ(text, test::Narrow(error.get_Param(1)));
        }
    }
    // An empty literal is accepted, and so are blanks between the byte pairs.
    for (const char* text : {"", "0aFF", "0a ff 10"})
    {
        smart_ptr<ENode_Str> node(new ENode_Str(text, true));
        EXPECT_EQ(nullptr, node->Preprocess(nullptr)) << text;
    }
    EXPECT_EQ(nullptr, smart_ptr<ENode_Str>(new ENode_Str("zz", false))->Preprocess(nullptr)) << "a text constant";
}

// The end pointer is a whole unit past the bytes, an odd count padded with one zero
// byte, so that a reader of the buffer as text never stores at an odd address.
TEST_F(ENodeStrTest, BinaryBufferFormCopiesBytesWithoutTerminatorAndEndsOnAWholeUnit)
{
    struct Case
    {
        const char* hex;
        int32_t limit;
        uint32_t bytes;
        uint32_t units;
    };
    // With limit 2 the three bytes do not fit and one byte is copied, the limit less one. With
    // limit 3 they all fit. The end is rounded up to whole units, so 3 bytes end after 2 units and
    // 4 bytes also after 2.
    const Case cases[] = {{"010203", -1, 3, 2}, {"010203", 3, 3, 2}, {"010203", 2, 1, 1}, {"010203", 0, 0, 0},
                          {"01020304", -1, 4, 2}, {"01", 5, 1, 1}};
    for (const Case& c : cases)
    {
        smart_ptr<ENode_Str> node(new ENode_Str(c.hex, true));
        UChar units[4];
        uint8_t* const buffer = reinterpret_cast<uint8_t*>(units);
        // The filler makes both the padding byte and any write past the end visible.
        std::fill(buffer, buffer + sizeof(units), 0xEE);
        const UChar* end = node->str_val(0, units, c.limit);
        EXPECT_EQ(c.units, static_cast<uint32_t>(end - units)) << c.hex << " limit " << c.limit;
        // The test bytes count up from 1, so the byte at index i must be i + 1.
        for (uint32_t i = 0; i < c.bytes; ++i)
            EXPECT_EQ(i + 1, buffer[i]);
        if (c.bytes % 2 != 0)
        {
            EXPECT_EQ(0, buffer[c.bytes]) << "the padding byte, " << c.hex << " limit " << c.limit;
        }
        EXPECT_EQ(0xEE, buffer[2 * c.units]) << "no terminator after the bytes, " << c.hex << " limit " << c.limit;
    }
}

TEST_F(ENodeStrTest, ConstantMadeWithRoomHasAnEmptyText)
{
    smart_ptr<ENode_Str> node(new ENode_Str(int32_t(30)));
    EXPECT_TRUE(node->get_Text().isEmpty());
    // With no text yet, the maximal length comes from the room reserved: the capacity less one
    // unit, and never below zero.
    EXPECT_EQ(std::max(node->get_Text().getCapacity() - 1, 0), node->max_length(0));
    UChar buffer[40];
    buffer[0] = u'#';
    EXPECT_EQ(buffer, node->str_val(0, buffer, 40));
    EXPECT_EQ(0, buffer[0]);
}

TEST_F(ENodeStrTest, AssignTakesTheSourcesText)
{
    smart_ptr<ENode_Str> node(new ENode_Str(String("ab")));
    node->Assign(smart_ptr<I_ENode>(new ENode_Int(12345)));
    EXPECT_EQ("12345", NewText(*node, -1));
    // The length follows the new text; it was 2 for "ab" and has to be 5 for "12345", as the value
    // object made below also reports.
    EXPECT_EQ(5, node->max_length(0));
    smart_ptr<I_Value> value = node->toValue();
    ASSERT_TRUE(value);
    EXPECT_EQ(kTypeString, value->get_Type());
    EXPECT_EQ(5u, value->get_MaxChars());
    EXPECT_EQ("12345", test::Narrow(value->get_String(-1)));
}

TEST_F(ENodeStrTest, ErrorStrGivesItsTextOnce)
{
    smart_ptr<ENode_ErrorStr> message(new ENode_ErrorStr(String("Table not found")));
    EXPECT_EQ("Table not found", NewText(*message, -1));
    // The first read used the text up, so the order of these reads matters.
    EXPECT_EQ("", NewText(*message, -1));
    smart_ptr<ENode_ErrorStr> number(new ENode_ErrorStr(String("17")));
    EXPECT_EQ(17, number->long_val(0));
    // A numeric read uses the text up too. The buffer read that follows therefore ends where it
    // starts.
    EXPECT_EQ(0, number->long_val(0));
    UChar buffer[4] = {u'#', u'#', u'#', u'#'};
    EXPECT_EQ(buffer, number->str_val(0, buffer, 4));
}

} // namespace
} // namespace qmx
