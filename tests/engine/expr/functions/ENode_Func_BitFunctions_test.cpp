// The bitwise functions made by name: both widths, the set-bit count, NULL rules
// and the order in which the arguments are read.
#include "engine/expr/functions/ENode_Func_Bit.h"

#include <cstdint>

#include <gtest/gtest.h>

#include "engine/diagnostics/EngineErrors.h"
#include "tests/engine/expr/ExprTestKit.h"
#include "tests/engine/expr/functions/FuncTestKit.h"

namespace qmx
{
namespace
{

using test::CountingInt;
using test::Int;
using test::MakeByName;
using test::Null;
using test::TextOf;

// Registers the built-in functions after the base set-up, because the tests make their nodes by
// name.
class BitFunctionTest : public test::ExprTest
{
protected:
    void SetUp() override
    {
        ExprTest::SetUp();
        register_standart_funcs();
    }
};

TEST_F(BitFunctionTest, EachFunctionInBothWidths)
{
    // long32 and long64 are separate because the two accessors may differ for the same arguments;
    // the text and the double value must agree with the 64-bit one.
    struct Case
    {
        const char* name;
        std::initializer_list<smart_ptr<I_ENode>> arguments;
        int32_t long32;
        int64_t long64;
        const char* text;
    };
    // Only bit 32 is set, the first one outside the low half, so the 32-bit accessor sees 0 where
    // the 64-bit one sees 4294967296.
    const int64_t high = int64_t{1} << 32;
    // The 32-bit form works on the low half alone. bit_count of high + 1 is therefore 1 in 32 bits
    // and 2 in 64, and for INT64_MIN, whose one set bit is bit 63, it is 0 and 1. Cutting the
    // 64-bit count to 32 bits would give 2 and 1 instead.
    const Case cases[] = {
        {"bit_and", {Int(12), Int(10)}, 8, 8, "8"},
        {"bit_or", {Int(12), Int(10)}, 14, 14, "14"},
        {"BIT_XOR", {Int(12), Int(10)}, 6, 6, "6"},
        {"bit_or", {Int(high), Int(1)}, 1, high + 1, "4294967297"},
        {"bit_not", {Int(0)}, -1, -1, "-1"},
        {"bit_not", {Int(high)}, -1, ~high, "-4294967297"},
        {"bit_count", {Int(255)}, 8, 8, "8"},
        {"bit_count", {Int(-1)}, 32, 64, "64"},
        {"bit_count", {Int(high + 1)}, 1, 2, "2"},
        {"bit_count", {Int(0)}, 0, 0, "0"},
        {"bit_count", {Int(INT64_MIN)}, 0, 1, "1"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        const smart_ptr<ENode_Func> node = MakeByName(c.name, c.arguments);
        node->Preprocess(nullptr);
        EXPECT_EQ(I_ENode::kResult_Int, node->get_ResultType());
        EXPECT_EQ(c.long32, node->long_val(0));
        EXPECT_EQ(c.long64, node->llong_val(0));
        EXPECT_FALSE(node->is_null());
        EXPECT_EQ(c.text, TextOf(*node, 40));
        EXPECT_EQ(static_cast<double>(c.long64), node->double_val(0));
    }
    // Four bytes of 0xF0 with four set bits each make 16.
    EXPECT_EQ(16, ENode_Func_BitCount::CountBits(0xF0F0F0F0u));
}

TEST_F(BitFunctionTest, ANullFirstArgumentLeavesTheSecondUnreadAndANullSecondIsNull)
{
    for (const char* name : {"bit_and", "bit_or", "bit_xor"})
    {
        SCOPED_TRACE(name);
        // Counts how often it is read, which shows whether the function touched its second
        // argument.
        const smart_ptr<CountingInt> second(new CountingInt(3));
        const smart_ptr<ENode_Func> node = MakeByName(name, {Null(), second});
        EXPECT_EQ(0, node->llong_val(0));
        EXPECT_TRUE(node->is_null());
        EXPECT_EQ(0, node->long_val(0));
        EXPECT_TRUE(node->is_null());
        // Still 0 after both accessors, so neither width reads past a NULL first argument.
        EXPECT_EQ(0, second->get_Evaluations());

        // Here the first argument has a value, so the second must be read and its NULL passed on;
        // 7 must not come back as the result.
        const smart_ptr<ENode_Func> nullSecond = MakeByName(name, {Int(7), Null()});
        EXPECT_EQ(0, nullSecond->long_val(0));
        EXPECT_TRUE(nullSecond->is_null());
    }
    for (const char* name : {"bit_not", "bit_count"})
    {
        const smart_ptr<ENode_Func> node = MakeByName(name, {Null()});
        EXPECT_EQ(0, node->llong_val(0)) << name;
        EXPECT_TRUE(node->is_null()) << name;
    }
}

TEST_F(BitFunctionTest, DisplayNamesAndCounts)
{
    // A node built directly shows its class's own name, such as "BitAnd", whereas one made by name
    // shows the lower-case function name, even when asked for as "Bit_Not".
    EXPECT_STREQ("BitAnd", ENode_Func_BitAnd(Int(1), Int(2)).get_NodeName());
    EXPECT_STREQ("BitXor", ENode_Func_BitXor().get_NodeName());
    EXPECT_STREQ("BitCount", ENode_Func_BitCount(Int(1)).get_NodeName());
    EXPECT_STREQ("bit_not", MakeByName("Bit_Not", {Int(1)})->get_NodeName());
    try
    {
        // The count is refused while the node is being made, without any call to Preprocess. The
        // error names the function as "bit_and" and gives the minimum, 2.
        MakeByName("bit_and", {Int(1)});
        ADD_FAILURE() << "one argument accepted";
    }
    catch (const xMethodError& error)
    {
        EXPECT_EQ(0x9050Cu, error.get_ErrorCode());
        EXPECT_EQ("bit_and", test::Narrow(error.get_Param(1)));
        EXPECT_EQ("2", test::Narrow(error.get_Param(2)));
    }
}

} // namespace
} // namespace qmx
