// The tree walk of the keyword string, length and position functions: the operator
// node each text becomes, its operands in order, and the values it gives.
#include <memory>
#include <string>
#include <typeindex>
#include <typeinfo>

#include <gtest/gtest.h>

#include "base/text/String.h"
#include "engine/expr/Environment.h"
#include "engine/expr/functions/ENode_Func_Length.h"
#include "engine/expr/functions/ENode_Func_LetterCase.h"
#include "engine/expr/functions/ENode_Func_Locate.h"
#include "engine/expr/functions/ENode_Func_SubStr.h"
#include "engine/expr/functions/ENode_Func_Trim.h"
#include "tests/engine/expr/ExprTestKit.h"
#include "tests/engine/sql/grammar/StatementTestKit.h"
#include "tests/engine/sql/grammar/treeparser/PredicateDescription.h"

namespace qmx
{
namespace zsql
{
namespace
{

using test::BuildExpression;

using StringFunctionWalk = test::ExprTest;

// Turns texts of string functions into expression nodes and checks first their shape, then their
// results. The shape test looks at nodes straight from BuildExpression, as it reads only types and
// operands. The value tests go through Prepared, which preprocesses the node before it is
// evaluated, and TextOf adds the reading of a string result on top of that.
smart_ptr<I_ENode> Prepared(const std::string& text)
{
    const smart_ptr<I_ENode> node = BuildExpression(text);
    Environment environment(nullptr);
    node->Preprocess(&environment);
    return node;
}

std::string TextOf(const std::string& text)
{
    const smart_ptr<I_ENode> node = Prepared(text);
    // str_val hands back a plain pointer, which the unique_ptr takes over and deletes. A null
    // pointer becomes the text NULL, so a NULL result cannot be mistaken for an empty string.
    const std::unique_ptr<String> value(node->str_val(0, -1));
    return value ? test::Narrow(*value) : std::string("NULL");
}

TEST_F(StringFunctionWalk, EachKeywordFormBuildsItsOperatorOverTheOperandsInOrder)
{
    const struct
    {
        const char* text;
        std::type_index type;
        // The order is that of the node's operands, which may differ from the written one: TRIM(c
        // FROM s) lists s first and then c, while POSITION(a IN b) keeps a before b.
        const char* operands;
    } cases[] = {
        {"SUBSTRING(s FROM p)", typeid(ENode_Func_SubStr), "s,p"},
        {"SUBSTRING(s FROM p FOR n)", typeid(ENode_Func_SubStr), "s,p,n"},
        {"UPPER(e)", typeid(ENode_Func_Upper), "e"},
        {"LOWER(e)", typeid(ENode_Func_Lower), "e"},
        {"TRIM(s)", typeid(ENode_Func_Trim), "s,?"}, // no set: a bare leaf
        {"TRIM(c FROM s)", typeid(ENode_Func_Trim), "s,c"},
        {"TRIM(BOTH c FROM s)", typeid(ENode_Func_Trim), "s,c"},
        {"TRIM(LEADING c FROM s)", typeid(ENode_Func_LTrim), "s,c"},
        {"TRIM(TRAILING s)", typeid(ENode_Func_RTrim), "s,?"},
        {"POSITION(a IN b)", typeid(ENode_Func_Locate), "a,b"},
        {"CHAR_LENGTH(s)", typeid(ENode_Func_Length), "s"},
        {"CHARARACTER_LENGTH(s)", typeid(ENode_Func_Length), "s"},
        {"OCTET_LENGTH(s)", typeid(ENode_Func_OctetLength), "s"},
        {"BIT_LENGTH(s)", typeid(ENode_Func_BitLength), "s"},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.text);
        const smart_ptr<I_ENode> node = BuildExpression(c.text);
        const auto* function = dynamic_cast<ENode_Func*>(node.get());
        ASSERT_NE(nullptr, function);
        // typeid of the dereferenced pointer gives the exact dynamic type, so a class related by
        // inheritance does not pass as a match, which a dynamic_cast would allow.
        EXPECT_EQ(c.type, std::type_index(typeid(*function)));
        EXPECT_EQ(c.operands, test::DescribeList(*function));
    }

    const smart_ptr<I_ENode> nested = BuildExpression("UPPER(LOWER(s))");
    ASSERT_NE(nullptr, dynamic_cast<ENode_Func_Upper*>(nested.get()));
    // Children count from 1, so this is the operand of UPPER.
    EXPECT_NE(nullptr, dynamic_cast<ENode_Func_Lower*>(nested->get_Child(1).get()));
}

TEST_F(StringFunctionWalk, StringFunctionsGiveTheirValues)
{
    // Positions count from 1: FROM 2 FOR 3 takes characters 2 to 4 of abcdef, which is bcd. A
    // start of 0 or one past the end gives an empty string, not NULL. Blanks go along with a given
    // set: trimming x from 'xx ab xx' gives ab without the inner blanks around it.
    const struct
    {
        const char* text;
        const char* value;
    } cases[] = {
        {"SUBSTRING('abcdef' FROM 2 FOR 3)", "bcd"},
        {"SUBSTRING('abcdef' FROM 3)", "cdef"},
        {"SUBSTRING('abcdef' FROM 0)", ""},
        {"SUBSTRING('abcdef' FROM 9)", ""},
        {"SUBSTRING('abcdef' FROM 2 FOR 0)", ""},
        {"TRIM('  ab  ')", "ab"},
        {"TRIM('x' FROM 'xx ab xx')", "ab"},
        {"TRIM(LEADING '  ab  ')", "ab  "},
        {"TRIM(TRAILING 'x' FROM 'xab x')", "xab"},
        {"UPPER(LOWER('aBc'))", "ABC"},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(c.value, TextOf(c.text));
    }
}

TEST_F(StringFunctionWalk, LengthAndPositionGiveTheirValues)
{
    // POSITION counts from 1 and gives 0 when nothing is found. The last row shows both functions
    // as operands of a sum: 2 for the position of b plus 2 for the length of ab gives 4.
    const struct
    {
        const char* text;
        int64_t value;
    } cases[] = {
        {"CHAR_LENGTH('abc')", 3},
        {"CHARARACTER_LENGTH('abc')", 3},
        {"POSITION('b' IN 'abc')", 2},
        {"POSITION('x' IN 'abc')", 0},
        {"POSITION('b' IN 'abc') + CHAR_LENGTH('ab')", 4},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.text);
        const smart_ptr<I_ENode> node = Prepared(c.text);
        EXPECT_EQ(c.value, node->llong_val(0));
        // Tells a real 0, as for the x that is not in abc, from a NULL result.
        EXPECT_FALSE(node->is_null());
    }
}

} // namespace
} // namespace zsql
} // namespace qmx
