/*
 * Checks the functions that turn operator codes, typed values and declared types into expression
 * nodes. make_enode takes a code with one to three operands and gives a function node over them,
 * or null if the code does not fit that number. make_enode_const gives a literal node holding a
 * value's number or text, or a default literal for a declared type, and null where there is none.
 * make_enode_pred_in differs in that it throws when an argument is missing. The tests put each new
 * node into a smart_ptr at once, which then owns it.
 */
#include "engine/expr/NodeFactory.h"

#include <cstdint>
#include <cstring>
#include <string>

#include <gtest/gtest.h>

#include "base/values/I_Value.h"
#include "base/values/TypeCodes.h"
#include "base/values/ValueFactory.h"
#include "engine/diagnostics/EngineErrors.h"
#include "engine/expr/ENode_DateTimeLiteral.h"
#include "engine/expr/ENode_Double.h"
#include "engine/expr/ENode_Int.h"
#include "engine/expr/ENode_Str.h"
#include "engine/expr/ENode_TypeDef.h"
#include "engine/expr/functions/ENode_Func_Concat.h"
#include "engine/expr/functions/ENode_Func_Neg.h"
#include "engine/expr/functions/ENode_Func_Oper.h"
#include "engine/expr/functions/ENode_Func_Shift.h"
#include "engine/search/predicates/PredicateNodeFactory.h"
#include "tests/engine/expr/ExprTestKit.h"

namespace qmx
{
namespace
{

using test::Narrow;

// Each call makes a new node, so comparing pointers shows which operand ended up in which place.
smart_ptr<I_ENode> Leaf()
{
    return smart_ptr<I_ENode>(new ENode(I_ENode::kNode_Other));
}

class NodeFactoryTest : public test::ExprTest
{
protected:
    // A non-nullable value of the type holding the stored bytes of `number`.
    template <class T> static smart_ptr<const I_Value> Stored(uint32_t type, T number)
    {
        smart_ptr<I_Value> value(internal::CreateValue(type, 0));
        EXPECT_TRUE(value);
        // T must be exactly as wide as the type's storage, because the copy below writes sizeof(T)
        // bytes from its start.
        EXPECT_EQ(sizeof number, static_cast<size_t>(value->end() - value->begin()));
        std::memcpy(value->begin(), &number, sizeof number);
        // Makes a second owner from the raw pointer. The reference count is kept in the object, so
        // the value outlives the local smart_ptr.
        return smart_ptr<const I_Value>(value.get());
    }

    // A declared type with only its type code and length filled in, which is what the default
    // constants are made from.
    static smart_ptr<ENode_TypeDef> Declared(int32_t type, uint32_t length)
    {
        smart_ptr<ENode_TypeDef> declared(new ENode_TypeDef);
        declared->mType = type;
        declared->mLength = length;
        return declared;
    }
};

TEST_F(NodeFactoryTest, OperatorCodeMustMatchTheOperandCount)
{
    const smart_ptr<I_ENode> a = Leaf(), b = Leaf(), c = Leaf();
    struct Case
    {
        int32_t code;
        uint32_t operands;
    };
    // None: codes outside 1..19 and codes that take another number of operands.
    for (const Case& item :
         {Case{20, 1}, Case{20, 2}, Case{0, 2}, Case{-1, 1}, Case{9, 2}, Case{3, 1}, Case{14, 2}, Case{11, 3}})
    {
        // The operand count picks the overload. In the last four cases the code exists but the
        // count is wrong: 9 takes one operand, 3 takes two, 14 takes three and 11 takes one.
        I_ENode* node = item.operands == 1   ? make_enode(item.code, a)
                        : item.operands == 2 ? make_enode(item.code, a, b)
                                             : make_enode(item.code, a, b, c);
        EXPECT_EQ(nullptr, node) << "code " << item.code << " with " << item.operands;
    }
}

// The string codes make their function nodes over the operands in order, with
// the class's display name.
TEST_F(NodeFactoryTest, StringCodesMakeTheirFunctionOverTheOperandsInOrder)
{
    const smart_ptr<I_ENode> a = Leaf(), b = Leaf(), c = Leaf();
    struct Case
    {
        int32_t code;
        uint32_t operands;
        const char* name;
        I_ENode::ResultType type;
    };
    // These are the codes 10 to 19, each with the one operand count it is tested with. Only 14
    // takes three operands; 10, 17, 18 and 19 take two and the rest take one.
    for (const Case& item :
         {Case{10, 2, "Locate", I_ENode::kResult_Int}, Case{11, 1, "Char_Length", I_ENode::kResult_Int},
          Case{12, 1, "Octet_Length", I_ENode::kResult_Int}, Case{13, 1, "Bit_Length", I_ENode::kResult_Int},
          Case{14, 3, "SUBSTR", I_ENode::kResult_String}, Case{15, 1, "UPPER", I_ENode::kResult_String},
          Case{16, 1, "LOWER", I_ENode::kResult_String}, Case{17, 2, "TRIM", I_ENode::kResult_String},
          Case{18, 2, "LTRIM", I_ENode::kResult_String}, Case{19, 2, "RTRIM", I_ENode::kResult_String}})
    {
        const smart_ptr<I_ENode> node(item.operands == 1   ? make_enode(item.code, a)
                                      : item.operands == 2 ? make_enode(item.code, a, b)
                                                           : make_enode(item.code, a, b, c));
        const auto* func = dynamic_cast<const ENode_Func*>(node.get());
        // A null node also casts to null, so this one check covers both a missing node and one of
        // the wrong class.
        ASSERT_TRUE(func) << item.name;
        EXPECT_STREQ(item.name, func->get_NodeName());
        EXPECT_EQ(item.type, node->get_ResultType()) << item.name;
        ASSERT_EQ(item.operands, node->get_ChildCount()) << item.name;
        // Children count from 1, so operand a is child 1, b is child 2 and c is child 3.
        EXPECT_EQ(a.get(), node->get_Child(1).get()) << item.name;
        if (item.operands >= 2)
        {
            EXPECT_EQ(b.get(), node->get_Child(2).get()) << item.name;
        }
        if (item.operands == 3)
        {
            EXPECT_EQ(c.get(), node->get_Child(3).get()) << item.name;
        }
    }
}

TEST_F(NodeFactoryTest, ArithmeticCodesMakeTheirOperatorOverTheOperandsInOrder)
{
    const smart_ptr<I_ENode> a = Leaf(), b = Leaf();
    struct Case
    {
        int32_t code;
        const char* name;
    };
    // Code 5 is left out because it makes a CONCAT node, not an ENode_Func_Oper; the next test
    // covers it.
    for (const Case& item : {Case{3, "+"}, Case{4, "-"}, Case{6, "*"}, Case{7, "/"}, Case{8, "%"}})
    {
        const smart_ptr<I_ENode> node(make_enode(item.code, a, b));
        const auto* oper = dynamic_cast<const ENode_Func_Oper*>(node.get());
        ASSERT_TRUE(oper) << item.name;
        EXPECT_EQ(item.code, oper->get_OperType());
        EXPECT_STREQ(item.name, oper->get_NodeName());
        EXPECT_EQ(2u, oper->get_MinArgs());
        // The node class itself sets no upper limit, although make_enode gives it exactly two
        // operands here.
        EXPECT_EQ(ENode_Func::kNoMaxArgs, oper->get_MaxArgs());
        ASSERT_EQ(2u, node->get_ChildCount());
        EXPECT_EQ(a.get(), node->get_Child(1).get());
        EXPECT_EQ(b.get(), node->get_Child(2).get());
    }
}

TEST_F(NodeFactoryTest, ShiftConcatAndNegationCodesMakeTheirClassesOverTheOperandsInOrder)
{
    const smart_ptr<I_ENode> a = Leaf(), b = Leaf();
    struct Case
    {
        int32_t code;
        const char* name;
        // A plain function pointer is enough because the lambdas below capture nothing; it lets
        // one loop test for a different class in each case.
        bool (*isClass)(const I_ENode*);
    };
    const Case cases[] = {
        {1, "ShiftLeft", [](const I_ENode* n) { return dynamic_cast<const ENode_Func_ShiftLeft*>(n) != nullptr; }},
        {2, "ShiftRight", [](const I_ENode* n) { return dynamic_cast<const ENode_Func_ShiftRight*>(n) != nullptr; }},
        {5, "CONCAT", [](const I_ENode* n) { return dynamic_cast<const ENode_Func_Concat*>(n) != nullptr; }},
    };
    for (const Case& item : cases)
    {
        SCOPED_TRACE(item.name);
        const smart_ptr<I_ENode> node(make_enode(item.code, a, b));
        // Must hold before the static_cast below, which does not check the type.
        ASSERT_TRUE(item.isClass(node.get()));
        EXPECT_STREQ(item.name, static_cast<ENode_Func*>(node.get())->get_NodeName());
        ASSERT_EQ(2u, node->get_ChildCount());
        EXPECT_EQ(a.get(), node->get_Child(1).get());
        EXPECT_EQ(b.get(), node->get_Child(2).get());
    }
    // Negation stands outside the loop because it takes a single operand.
    const smart_ptr<I_ENode> negation(make_enode(9, a));
    ASSERT_TRUE(dynamic_cast<ENode_Func_Neg*>(negation.get()));
    EXPECT_STREQ("UNARY MINUS", static_cast<ENode_Func*>(negation.get())->get_NodeName());
    ASSERT_EQ(1u, negation->get_ChildCount());
    EXPECT_EQ(a.get(), negation->get_Child(1).get());
}

TEST_F(NodeFactoryTest, NumericConstantsReadTheStoredBytes)
{
    struct Case
    {
        smart_ptr<const I_Value> value;
        int64_t expected;
    };
    // The numbers are chosen to show a wrong width or sign. The 16 bits of -2 are those of 0xFFFE,
    // so the signed and the unsigned type must read them differently, and 4000000000 is above the
    // largest signed 32-bit number, 2147483647, so it would turn negative if read as one.
    const Case cases[] = {
        {Stored<uint8_t>(kTypeByte, 255), 255},
        {Stored<uint8_t>(kTypeBoolean, 1), 1},
        {Stored<int16_t>(kTypeShort, -2), -2},
        {Stored<uint16_t>(kTypeUShort, 0xFFFE), 0xFFFE},
        {Stored<int32_t>(kTypeLong, -7), -7},
        {Stored<uint32_t>(kTypeULong, 0xFFFFFFF0u), 0xFFFFFFF0ll},
        {Stored<uint32_t>(kTypeRecID, 4000000000u), 4000000000ll},
        {Stored<int64_t>(kTypeLLong, -5000000000ll), -5000000000ll},
    };
    for (const Case& item : cases)
    {
        const smart_ptr<I_ENode> node(make_enode_const(item.value));
        ASSERT_TRUE(node) << item.value->get_Type();
        ASSERT_NE(nullptr, dynamic_cast<ENode_Int*>(node.get()));
        EXPECT_EQ(item.expected, node->llong_val(0)) << "type " << item.value->get_Type();
    }

    // 0.5 is exact as a float, so widening it to double allows an exact comparison.
    const smart_ptr<I_ENode> half(make_enode_const(Stored<float>(kTypeFloat, 0.5f)));
    ASSERT_NE(nullptr, dynamic_cast<ENode_Double*>(half.get()));
    EXPECT_EQ(0.5, half->double_val(0));
    // 1.0 / 3 has no exact form and loses digits as a float, so equality holds only if the value
    // stays a double all the way.
    const smart_ptr<I_ENode> third(make_enode_const(Stored<double>(kTypeDouble, 1.0 / 3)));
    ASSERT_NE(nullptr, dynamic_cast<ENode_Double*>(third.get()));
    EXPECT_EQ(1.0 / 3, third->double_val(0));
}

TEST_F(NodeFactoryTest, DeclaredTypesGiveTheirDefaultConstant)
{
    const smart_ptr<I_ENode> text(make_enode_const(Declared(kTypeVarChar, 10)));
    auto* str = dynamic_cast<ENode_Str*>(text.get());
    ASSERT_NE(nullptr, str);
    EXPECT_TRUE(str->get_Text().isEmpty());
    // The length comes from the declaration and not from the text: an empty text reports 10 here,
    // and 3 for the shorter declaration below.
    EXPECT_EQ(10, text->define_length(0)) << "an empty text with room for 10";
    const smart_ptr<I_ENode> shortText(make_enode_const(Declared(kTypeVarChar, 3)));
    EXPECT_EQ(3, shortText->define_length(0));

    const smart_ptr<I_ENode> zero(make_enode_const(Declared(kTypeShort, 0)));
    ASSERT_NE(nullptr, dynamic_cast<ENode_Int*>(zero.get()));
    EXPECT_EQ(0, zero->long_val(0));

    const smart_ptr<I_ENode> date(make_enode_const(Declared(kTypeDate, 0)));
    ASSERT_NE(nullptr, dynamic_cast<ENode_Date*>(date.get()));
    const smart_ptr<I_ENode> stamp(make_enode_const(Declared(kTypeTimeStamp, 0)));
    ASSERT_NE(nullptr, dynamic_cast<ENode_DateTime*>(stamp.get()));

    // The casts give all elements one type, which the braced list needs. A length of 4 is declared
    // each time, so it is the type code that leads to null.
    for (const int32_t noConstant : {0, static_cast<int32_t>(kTypeBLOB), static_cast<int32_t>(kTypeDecimal), 99})
        EXPECT_EQ(nullptr, make_enode_const(Declared(noConstant, 4))) << noConstant;
}

TEST_F(NodeFactoryTest, TextWithoutValueOrDeclaredTypeGivesNone)
{
    // With neither a value nor a declared type there is nothing to take a text or a length from,
    // so the result is null for each text type.
    for (const uint32_t type : {kTypeString, kTypeVarChar, kTypeText})
        EXPECT_EQ(nullptr, make_enode_const_helper(type, nullptr, nullptr)) << type;
    // The empty pointers are written with their types because the type selects the overload.
    EXPECT_EQ(nullptr, make_enode_const(smart_ptr<const I_Value>()));
    EXPECT_EQ(nullptr, make_enode_const(smart_ptr<ENode_TypeDef>()));
}

TEST_F(NodeFactoryTest, TextConstantsCarryTheValuesText)
{
    smart_ptr<I_Value> varchar(internal::CreateValue_VarChar(0, 20, nullptr));
    varchar->put_String(String("hello"));
    const smart_ptr<I_ENode> fromVarChar(make_enode_const(smart_ptr<const I_Value>(varchar.get())));
    auto* str = dynamic_cast<ENode_Str*>(fromVarChar.get());
    ASSERT_NE(nullptr, str);
    EXPECT_EQ("hello", Narrow(str->get_Text()));

    smart_ptr<I_Value> fixed(internal::CreateValue_String(0, 20, nullptr));
    fixed->put_String(String("abc"));
    // The text must come back as exactly "abc", with nothing added behind it.
    const smart_ptr<I_ENode> fromString(make_enode_const(smart_ptr<const I_Value>(fixed.get())));
    str = dynamic_cast<ENode_Str*>(fromString.get());
    ASSERT_NE(nullptr, str);
    EXPECT_EQ("abc", Narrow(str->get_Text()));
}

TEST_F(NodeFactoryTest, InNeedsItsOperandAndItsList)
{
    // The list has room for one value but holds none; the case that uses it fails on the operand.
    const smart_ptr<ENodeArray> list(new ENodeArray(1, true));
    struct Case
    {
        smart_ptr<I_ENode> operand;
        smart_ptr<ENodeArray> values;
        uint32_t code;
    };
    // With both missing, the code is the operand's, 0x90502, so the operand is checked before the
    // list; 0x90503 appears only when the operand is there.
    for (const Case& item :
         {Case{nullptr, list, 0x90502}, Case{nullptr, nullptr, 0x90502}, Case{Leaf(), nullptr, 0x90503}})
    {
        try
        {
            make_enode_pred_in(item.operand, item.values, false);
            FAIL() << std::hex << item.code;
        }
        catch (const xMethodError& error)
        {
            EXPECT_EQ(item.code, error.get_ErrorCode());
            EXPECT_EQ("In", Narrow(error.get_Param(1)));
        }
    }
}

} // namespace
} // namespace qmx
