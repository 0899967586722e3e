/*
 * Exercises the expression node that stands for a bound SQL parameter: which numbers it accepts,
 * what it reads, and how it is built from SQL text. Most tests create a node with a fixed number
 * and an Environment that carries a list of values, then call Preprocess to tie the two together.
 * After that the node reads through the environment's mBoundValues on each access, so a test can
 * alter a value or replace the whole list and expect the node to follow without another
 * Preprocess. Other tests build nodes from SQL text and check their numbering, or ask a node for
 * its interfaces.
 */
#include "engine/sql/query/ENode_Const_Bind.h"

#include <cstdint>
#include <memory>

#include <gtest/gtest.h>

#include "base/values/TypeCodes.h"
#include "base/values/ValueFactory.h"
#include "engine/diagnostics/EngineErrors.h"
#include "engine/expr/Environment.h"
#include "tests/engine/expr/ExprTestKit.h"
#include "tests/engine/sql/grammar/StatementTestKit.h"

namespace qmx
{
namespace zsql
{
namespace
{

using test::Narrow;

// Expected when a list of values exists but the number finds no value object in it: 0, a number
// past the end, or a null entry.
constexpr uint32_t kErrParamMismatch = 0x7001;
// Expected when there is no list at all, whether the environment lacks one or the node was never
// prepared.
constexpr uint32_t kErrParamsRequired = 0x7004;
constexpr uint16_t kNullable = 1;

class BoundParameterTest : public test::ExprTest
{
protected:
    static smart_ptr<I_Value> Long(int32_t number)
    {
        smart_ptr<I_Value> value(internal::CreateValue(kTypeLong, kNullable));
        value->put_Long(number);
        return value;
    }

    static smart_ptr<Environment::ValueList> Values(std::initializer_list<smart_ptr<I_Value>> values)
    {
        smart_ptr<Environment::ValueList> list(new Environment::ValueList(10, true));
        for (const smart_ptr<I_Value>& value : values)
            list->AddItem(value);
        return list;
    }

    static smart_ptr<ENode_Const_Bind> Parameter(uint32_t number)
    {
        // The cast is unchecked and relies on make_node_binding building exactly this class.
        return smart_ptr<ENode_Const_Bind>(static_cast<ENode_Const_Bind*>(make_node_binding(number)));
    }

    // Turns the outcome of Preprocess into a number that can be compared: the code of an
    // xDynamicSQLError, or 0 when nothing was thrown. An exception of another type passes through
    // and fails the test.
    static uint32_t PreparationError(ENode_Const_Bind& node, Environment& environment)
    {
        try
        {
            node.Preprocess(&environment);
        }
        catch (const xDynamicSQLError& error)
        {
            return error.get_ErrorCode();
        }
        return 0;
    }
};

TEST_F(BoundParameterTest, ANumberMustNameOneOfTheBoundValues)
{
    Environment none(nullptr);
    EXPECT_EQ(kErrParamsRequired, PreparationError(*Parameter(1), none));

    // Numbers count from 1, so with two values 1 and 2 are valid while 0 and 3 lie just outside
    // either end.
    Environment two(nullptr, Values({Long(10), Long(20)}));
    EXPECT_EQ(kErrParamMismatch, PreparationError(*Parameter(0), two));
    EXPECT_EQ(kErrParamMismatch, PreparationError(*Parameter(3), two));
    EXPECT_EQ(0u, PreparationError(*Parameter(2), two));

    // The second entry is a null pointer, which is refused. That differs from a value object set
    // to NULL, which prepares normally and answers is_null.
    Environment empty(nullptr, Values({Long(10), nullptr}));
    EXPECT_EQ(kErrParamMismatch, PreparationError(*Parameter(2), empty));
}

TEST_F(BoundParameterTest, AnAccessorWithoutBoundValuesFailsInsteadOfReadingNothing)
{
    // Never prepared: no environment to take a value from.
    smart_ptr<ENode_Const_Bind> unprepared = Parameter(1);
    // Prepared in an environment without bound values: the preparation fails, and so
    // does every later access.
    Environment none(nullptr);
    smart_ptr<ENode_Const_Bind> unbound = Parameter(1);
    EXPECT_EQ(kErrParamsRequired, PreparationError(*unbound, none));
    auto codeOf = [](auto&& access) -> uint32_t {
        try
        {
            access();
        }
        catch (const xDynamicSQLError& error)
        {
            return error.get_ErrorCode();
        }
        return 0;
    };
    // Both nodes must answer alike, so a failed Preprocess leaves a node no more readable than one
    // that was never prepared.
    for (ENode_Const_Bind* node : {unprepared.get(), unbound.get()})
    {
        EXPECT_EQ(kErrParamsRequired, codeOf([&] { node->long_val(0); }));
        EXPECT_EQ(kErrParamsRequired, codeOf([&] { node->llong_val(0); }));
        EXPECT_EQ(kErrParamsRequired, codeOf([&] { node->double_val(0); }));
        // The caller owns the string that str_val returns, so it is wrapped to be freed should the
        // call return instead of throwing.
        EXPECT_EQ(kErrParamsRequired, codeOf([&] { std::unique_ptr<String>(node->str_val(0, -1)); }));
        EXPECT_EQ(kErrParamsRequired, codeOf([&] { node->max_length(0); }));
        EXPECT_EQ(kErrParamsRequired, codeOf([&] { node->toValue(); }));
    }
}

TEST_F(BoundParameterTest, ThePreparedNodeReadsTheSharedValueAndItsType)
{
    smart_ptr<I_Value> text(internal::CreateValue_String(kNullable, 20, nullptr));
    text->put_String(String("abc"));
    smart_ptr<I_Value> date(internal::CreateValue(kTypeDate, kNullable));
    smart_ptr<I_Value> null = Long(0);
    null->put_IsNull(true);
    Environment environment(nullptr, Values({Long(42), text, date, null}));

    smart_ptr<ENode_Const_Bind> number = Parameter(1);
    // The kind is known only once a value is tied to the node; until then it is kNode_Other.
    EXPECT_EQ(I_ENode::kNode_Other, number->get_Type());
    number->Preprocess(&environment);
    EXPECT_EQ(I_ENode::kNode_IntConst, number->get_Type());
    EXPECT_EQ(I_ENode::kResult_Int, number->get_ResultType());
    // The argument does not affect the result: 7 here and 0 further down both read the one bound
    // value.
    EXPECT_EQ(42, number->long_val(7));
    EXPECT_FALSE(number->is_null());
    EXPECT_TRUE(number->is_const());
    EXPECT_EQ(environment.mBoundValues->get_ItemAt(1).get(), number->toValue().get()) << "shared, not copied";
    // The host changes the value object's contents: the node reads them.
    environment.mBoundValues->get_ItemAt(1)->put_Long(43);
    EXPECT_EQ(43, number->llong_val(0));

    smart_ptr<ENode_Const_Bind> string = Parameter(2);
    string->Preprocess(&environment);
    EXPECT_EQ(I_ENode::kResult_String, string->get_ResultType());
    EXPECT_EQ(I_ENode::kNode_StrConst, string->get_Type());
    // The length is that of the current text "abc", not the 20 given when the value was created.
    EXPECT_EQ(3, string->max_length(0));
    const std::unique_ptr<String> shown(string->str_val(0, -1));
    ASSERT_TRUE(shown);
    EXPECT_EQ("abc", Narrow(*shown));

    smart_ptr<ENode_Const_Bind> day = Parameter(3);
    day->Preprocess(&environment);
    EXPECT_EQ(I_ENode::kResult_Date, day->get_ResultType());
    // A date has no constant kind of its own: the node kind is the integer one, and only the
    // result type tells the two apart.
    EXPECT_EQ(I_ENode::kNode_IntConst, day->get_Type());
    // long_val is the value's 32-bit get_Medium, which a date answers with 0.
    EXPECT_EQ(date->get_Medium(), day->long_val(0));
    EXPECT_EQ(date->get_LLong(), day->llong_val(0));

    smart_ptr<ENode_Const_Bind> missing = Parameter(4);
    missing->Preprocess(&environment);
    EXPECT_TRUE(missing->is_null());

    // A new array of new objects: the node takes the new value and its type.
    smart_ptr<I_Value> fresh(internal::CreateValue(kTypeDouble, kNullable));
    fresh->put_Double(2.5);
    // Replaces the list under a node already prepared as an integer. It looks up entry 1 again and
    // finds the double.
    environment.mBoundValues = Values({fresh});
    EXPECT_EQ(2.5, number->double_val(0));
    EXPECT_EQ(I_ENode::kResult_Double, number->get_ResultType());
    EXPECT_EQ(I_ENode::kNode_DoubleConst, number->get_Type());
}

// A pooled plan runs again with new values and its nodes are not prepared again:
// what a caller asks before reading a value (the types, NULL, the length) already
// answers for the new entry.
TEST_F(BoundParameterTest, TheObserversFollowTheEntryOfARunAgainWithoutAReading)
{
    smart_ptr<I_Value> date(internal::CreateValue(kTypeDate, kNullable));
    Environment environment(nullptr, Values({date}));
    smart_ptr<ENode_Const_Bind> node = Parameter(1);
    node->Preprocess(&environment);
    EXPECT_EQ(I_ENode::kResult_Date, node->get_ResultType());

    smart_ptr<I_Value> text(internal::CreateValue_String(kNullable, 20, nullptr));
    text->put_String(String("not a date"));
    environment.mBoundValues = Values({text});
    // The order matters: reading a value first could refresh the type as a side effect and hide a
    // stale answer.
    EXPECT_EQ(I_ENode::kResult_String, node->get_ResultType()) << "asked first, before any value";
    EXPECT_EQ(I_ENode::kNode_StrConst, node->get_Type());
    EXPECT_EQ(10, node->max_length(0));

    text->put_String(String("a longer text"));
    // The list is unchanged here, so a length remembered per value object would still give 10.
    EXPECT_EQ(13, node->max_length(0)) << "the same object with a longer text";
    EXPECT_FALSE(node->is_null());
    text->put_IsNull(true);
    EXPECT_TRUE(node->is_null()) << "the same object set NULL";
}

TEST_F(BoundParameterTest, TheWalkNumbersParametersAsTheParserWroteThemAndTheDumpShowsTheNumber)
{
    // Leading zeros are dropped, and a number too large is held at 2147483647. Wrapped to 32 bits,
    // 4294967297 would become 1 and silently name the first value.
    struct Case
    {
        const char* text;
        uint32_t number;
    } cases[] = {{"?", 1}, {":007", 7}, {":4294967297", 2147483647}, {":0", 0}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.text);
        smart_ptr<I_ENode> node = test::BuildExpression(c.text);
        const auto* parameter = dynamic_cast<ENode_Const_Bind*>(node.get());
        ASSERT_TRUE(parameter);
        EXPECT_EQ(c.number, parameter->get_Number());
    }
    // Addition groups to the left, as (? + :3) + ?, and children count from 1, so :3 is child 2 of
    // the root's child 1. The last ? is number 2 because only the question marks are counted; :3
    // does not advance them.
    smart_ptr<I_ENode> sum = test::BuildExpression("? + :3 + ?");
    const auto* left = dynamic_cast<ENode_Const_Bind*>(sum->get_Child(1)->get_Child(2).get());
    const auto* right = dynamic_cast<ENode_Const_Bind*>(sum->get_Child(2).get());
    ASSERT_TRUE(left && right);
    EXPECT_EQ(3u, left->get_Number());
    EXPECT_EQ(2u, right->get_Number());

    // ":0" builds and fails only when prepared.
    Environment environment(nullptr, Values({Long(1)}));
    smart_ptr<I_ENode> zero = test::BuildExpression(":0");
    EXPECT_EQ(kErrParamMismatch, PreparationError(*static_cast<ENode_Const_Bind*>(zero.get()), environment));

    EXPECT_EQ("ENode_Const_Bind\n  3\n", DumpOf(*Parameter(3)));
}

TEST_F(BoundParameterTest, EveryInterfaceOfTheTableReachesTheOneNode)
{
    smart_ptr<ENode_Const_Bind> node = Parameter(1);
    const auto* asNode = static_cast<Node*>(node->QueryInterface(1451));
    const auto* asENode = static_cast<I_ENode*>(node->QueryInterface(552));
    const auto* asSqlNode = static_cast<I_SqlNode*>(node->QueryInterface(1954));
    // Each pointer is compared with the compiler's own conversion, since the bases of one object
    // may lie at different addresses. Ids 1451 and 1 both lead to the Node base, and an unknown id
    // gives null.
    EXPECT_EQ(static_cast<Node*>(node.get()), asNode);
    EXPECT_EQ(asNode, static_cast<const Node*>(node->QueryInterface(1)));
    EXPECT_EQ(static_cast<I_ENode*>(node.get()), asENode);
    EXPECT_EQ(static_cast<I_SqlNode*>(node.get()), asSqlNode);
    EXPECT_EQ(nullptr, node->QueryInterface(9999));
}

} // namespace
} // namespace zsql
} // namespace qmx
