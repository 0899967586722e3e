/*
 * Checks CAST nodes, which read an operand and convert its value to the type given by a type
 * definition node. Preprocess has to run before any value is read: it settles the result type and
 * refuses a type it cannot convert to. After that, each accessor call reads the operand again,
 * converts the value and passes a NULL on.
 */
#include <memory>
#include <string>

#include <gtest/gtest.h>

#include "base/text/String.h"
#include "base/values/TypeCodes.h"
#include "engine/diagnostics/EngineErrors.h"
#include "engine/expr/ENode_TypeDef.h"
#include "engine/expr/Environment.h"
#include "engine/expr/functions/ENode_Func_Cast.h"
#include "tests/engine/expr/ExprTestKit.h"
#include "tests/engine/expr/functions/FuncTestKit.h"

namespace qmx
{
namespace
{

using test::Int;
using test::Str;
using test::TextColumn;

using CastNode = test::ExprTest;

// The length stays 0 for types that do not need one, such as the integer target below.
smart_ptr<ENode_TypeDef> Type(uint32_t code, uint32_t length = 0)
{
    smart_ptr<ENode_TypeDef> definition(new ENode_TypeDef());
    definition->mType = static_cast<int32_t>(code);
    definition->mLength = length;
    return definition;
}

// The environment lives only for the preparation and is gone when the node is returned, so reading
// the values must not need it.
smart_ptr<ENode_Func_Cast> Prepared(const smart_ptr<I_ENode>& operand, const smart_ptr<ENode_TypeDef>& type)
{
    smart_ptr<ENode_Func_Cast> node(new ENode_Func_Cast(operand, type));
    Environment environment(nullptr);
    node->Preprocess(&environment);
    return node;
}

// Each record's value is read and converted; a NULL one stays NULL.
TEST_F(CastNode, ConvertsTheValueOfEveryRecord)
{
    const smart_ptr<TextColumn> column(new TextColumn("42", I_ENode::kLength_Fixed, 2));
    const smart_ptr<ENode_Func_Cast> number = Prepared(column, Type(kTypeLong));
    EXPECT_EQ(42, number->llong_val(1));
    EXPECT_EQ(42, number->long_val(2));
    EXPECT_FALSE(number->is_null());
    // Two accessor calls make two reads of the column; the converted value is not kept from one
    // record to the next.
    EXPECT_EQ(2, column->get_Evaluations());

    const smart_ptr<I_ENode> missing(new TextColumn("", I_ENode::kLength_Fixed, 2, true));
    const smart_ptr<ENode_Func_Cast> none = Prepared(missing, Type(kTypeLong));
    // A NULL operand reads as 0, so only the flag tells it from a real zero.
    EXPECT_EQ(0, none->llong_val(1));
    EXPECT_TRUE(none->is_null());
}

// A text target keeps its declared length: the value is cut to it.
TEST_F(CastNode, TextTargetsTakeTheDeclaredLength)
{
    // The number is turned into text first and then cut, so 12345 becomes "123".
    const smart_ptr<ENode_Func_Cast> text = Prepared(Int(12345), Type(kTypeString, 3));
    EXPECT_EQ(I_ENode::kResult_String, text->get_ResultType());
    EXPECT_EQ(3, text->max_length(0));
    const std::unique_ptr<String> shown(text->str_val(0, -1));
    ASSERT_NE(nullptr, shown.get());
    EXPECT_EQ("123", test::Narrow(*shown));
    // The buffer has room for more, which shows that the declared length sets the limit here.
    EXPECT_EQ("123", test::TextOf(*text, 10));
}

TEST_F(CastNode, ATypeWithoutValueClassIsRefused)
{
    // The node is built outside the try block, so the refusal expected below can only come from
    // Preprocess.
    const smart_ptr<ENode_Func_Cast> node(new ENode_Func_Cast(Str("x"), Type(1)));
    Environment environment(nullptr);
    try
    {
        node->Preprocess(&environment);
        ADD_FAILURE() << "prepared";
    }
    catch (const xMethodError& error)
    {
        EXPECT_EQ(0x9050Bu, error.get_ErrorCode());
        EXPECT_EQ("CAST", test::Narrow(error.get_Param(1)));
        // The second parameter is the refused type code written as text.
        EXPECT_EQ("1", test::Narrow(error.get_Param(2)));
    }
}

} // namespace
} // namespace qmx
