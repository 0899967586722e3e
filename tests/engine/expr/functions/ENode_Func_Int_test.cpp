/*
 * Checks what an integer function inherits when it supplies just its 64-bit value: the double, the
 * text, the result type and the text length all come from the base. FixedInt stands in for such a
 * function, returning a given value and setting the NULL flag as it is evaluated. The flag is
 * therefore read after a value has been asked for.
 */
#include "engine/expr/functions/ENode_Func_Int.h"

#include <cstdint>
#include <memory>
#include <string>

#include <gtest/gtest.h>

#include "engine/expr/ENode_Double.h"
#include "tests/engine/expr/ExprTestKit.h"

namespace qmx
{
namespace
{

// An integer function of a fixed value, NULL when told.
class FixedInt : public ENode_Func_Int
{
public:
    FixedInt(int64_t value, bool isNull) : mValue(value), mNull(isNull) { InitInfo("fixed", 0, -1); }
    int64_t llong_val(uint32_t) override
    {
        // The flag is set during the evaluation; the double form passes through here too, which is
        // how it comes to report NULL.
        mIsNull = mNull;
        return mValue;
    }

private:
    int64_t mValue;
    bool mNull;
};

class FuncIntTest : public test::ExprTest
{
};

TEST_F(FuncIntTest, ResultIsIntegerWhateverTheChildren)
{
    smart_ptr<FixedInt> node(new FixedInt(1, false));
    // A double operand of 2.5 does not turn the result into a double.
    node->AddChild(smart_ptr<I_ENode>(new ENode_Double(2.5)));
    EXPECT_EQ(I_ENode::kResult_Int, node->get_ResultType());
}

TEST_F(FuncIntTest, DoubleAndTextFollowTheIntegerValue)
{
    const struct
    {
        int64_t value;
        int32_t limit;
        const char16_t* text;
    } cases[] = {
        {-1234567890123LL, -1, u"-1234567890123"},
        {INT64_MIN, -1, u"-9223372036854775808"},
        {12345, 3, u"12"}, // cut to limit - 1 characters
        {12345, 5, u"12345"},
        {7, 0, u""},
    };
    for (const auto& item : cases)
    {
        smart_ptr<FixedInt> node(new FixedInt(item.value, false));
        EXPECT_EQ(static_cast<double>(item.value), node->double_val(0));
        UChar buffer[32];
        // Filled with a unit that is not zero, so that the terminator check below cannot pass on a
        // zero left in the buffer; with limit 0 the text is empty and the zero is still expected.
        std::fill(std::begin(buffer), std::end(buffer), UChar(0xFFFF));
        const UChar* end = node->str_val(0, buffer, item.limit);
        const std::u16string text(item.text);
        // The returned pointer stands on the terminator, so its distance from the buffer is the
        // length: 2 for 12345 cut at limit 3.
        EXPECT_EQ(text, std::u16string(reinterpret_cast<const char16_t*>(buffer), size_t(end - buffer)))
            << item.value << " limit " << item.limit;
        EXPECT_EQ(0, *end);
    }
    smart_ptr<FixedInt> null(new FixedInt(0, true));
    null->double_val(0);
    EXPECT_TRUE(null->is_null());
}

TEST_F(FuncIntTest, TheTextLengthIsFixedAtTwentyOneSoTheStringFormHoldsEveryValue)
{
    smart_ptr<FixedInt> node(new FixedInt(INT64_MIN, false));
    EXPECT_EQ(I_ENode::kLength_Fixed, node->GetLengthType());
    // INT64_MIN takes 20 units, a sign and 19 digits; 21 leaves one for the terminating zero.
    EXPECT_EQ(21, node->max_length(0));
    const std::unique_ptr<String> text(node->str_val(0, -1));
    ASSERT_TRUE(text);
    EXPECT_EQ(u"-9223372036854775808",
              std::u16string(reinterpret_cast<const char16_t*>(text->getBuffer()), size_t(text->length())));
}

} // namespace
} // namespace qmx
