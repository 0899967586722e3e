// The text and length functions made by name: each registered name makes its node,
// shows the lower-cased name and computes its value over the arguments given.
#include <cctype>
#include <memory>
#include <string>

#include <gtest/gtest.h>

#include "engine/diagnostics/EngineErrors.h"
#include "engine/expr/ENode_Func.h"
#include "engine/expr/ENode_Str.h"
#include "engine/expr/FuncFactory.h"
#include "tests/engine/expr/ExprTestKit.h"
#include "tests/engine/expr/functions/FuncTestKit.h"
#include "tests/support/FakeDatabaseEx.h"
#include "tests/support/TestConverter.h"

namespace qmx
{
namespace
{

using test::Int;
using test::Narrow;
using test::Str;

// Starts each test with the functions registered and a fake database in place. A test calls Make
// with a name and arguments and evaluates the node it gets back, so the lookup by name is covered
// along with the function itself.
class TextFuncRegistryTest : public test::ExprTest
{
protected:
    void SetUp() override
    {
        ExprTest::SetUp();
        // Must come before the first make_func, which can only find names that are already
        // registered.
        register_standart_funcs();
        mDatabase = new test::FakeDatabaseEx;
    }

    // Builds the node the way a caller with a bare name would: arguments in the order given, then
    // make_func, then Preprocess, so the node comes back ready to evaluate. A refused argument
    // count surfaces here as an xMethodError.
    smart_ptr<ENode_Func> Make(const char* name, std::initializer_list<smart_ptr<I_ENode>> arguments)
    {
        smart_ptr<ENode_Func::ArgArray> args(new ENode_Func::ArgArray(5, true));
        for (const smart_ptr<I_ENode>& argument : arguments)
            args->AddItem(argument);
        const smart_ptr<ENode_Func> node = make_func(name, args, smart_ptr<I_DatabaseEx>(mDatabase.get()));
        node->Preprocess(nullptr);
        return node;
    }

    smart_ptr<test::FakeDatabaseEx> mDatabase;
};

TEST_F(TextFuncRegistryTest, EachNameMakesItsFunction)
{
    struct Case
    {
        const char* name;
        std::initializer_list<smart_ptr<I_ENode>> arguments;
        const char* text;
    };
    // The argument lists stay valid because each initializer_list belongs to an element of this
    // local array, which extends the life of the values behind it. Copying the cases into a
    // std::vector would leave lists that point at destroyed arguments.
    const Case cases[] = {
        {"LENGTH", {Str("abc")}, "3"},
        {"Locate", {Str("c"), Str("abc")}, "3"},
        {"strspn", {Str("aab"), Str("a")}, "2"},
        {"strcspn", {Str("aab"), Str("b")}, "2"},
        {"concat", {Str("a"), Str("b"), Str("c")}, "abc"},
        {"left", {Str("abc"), Int(2)}, "ab"},
        {"right", {Str("abc"), Int(2)}, "bc"},
        {"substr", {Str("abc"), Int(2)}, "bc"},
        {"insert", {Str("abc"), Int(2), Int(1), Str("X")}, "aXbc"},
        {"replace", {Str("abc"), Str("b"), Str("X")}, "aXc"},
        {"reverse", {Str("abc")}, "cba"},
        {"ltrim", {Str(" a ")}, "a "},
        {"rtrim", {Str(" a ")}, " a"},
        {"trim", {Str(" a ")}, "a"},
        {"upper", {Str("ab")}, "AB"},
        {"lower", {Str("AB")}, "ab"},
        {"space", {Int(2)}, "  "},
        {"repeat", {Str("ab"), Int(2)}, "abab"},
        {"lpad", {Str("a"), Int(3), Str("-")}, "--a"},
        {"rpad", {Str("a"), Int(3), Str("-")}, "a--"},
        {"head", {Str("12a"), Str("0123456789")}, "12"},
        {"tail", {Str("12a"), Str("0123456789")}, "a"},
        {"chr", {Int(66)}, "B"},
        {"initcap", {Str("ab cd")}, "Ab Cd"},
        {"greatest", {Str("a"), Str("c"), Str("b")}, "c"},
        {"format", {Str("a"), Str("b")}, ""},
    };
    for (const Case& item : cases)
    {
        const smart_ptr<ENode_Func> node = Make(item.name, item.arguments);
        std::string lower(item.name);
        // The name is lowered here rather than written out in the table, so "LENGTH" must come
        // back as "length". The cast to unsigned char is needed because std::tolower is undefined
        // for negative char values.
        for (char& c : lower)
            c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        EXPECT_EQ(lower, std::string(node->get_NodeName()));
        EXPECT_EQ(item.text, test::TextOf(*node, 40)) << item.name;
        // Keeps an empty text apart from NULL: "format" gives "" and must still not be null.
        EXPECT_FALSE(node->is_null()) << item.name;
    }
}

// Texts that came in as UTF-8 bytes: positions and lengths count UTF-16 units,
// and the pair of a character beyond the Basic Multilingual Plane stays whole.
TEST_F(TextFuncRegistryTest, TextsReadThroughAUtf8ConverterCountUtf16Units)
{
    test::TestConverter utf8("UTF-8");
    // "h", e acute, "llo", a blank, U+1F600.
    const char* bytes = "h\xC3\xA9llo \xF0\x9F\x98\x80";
    const auto text = [&] { return smart_ptr<I_ENode>(new ENode_Str(String(bytes, -1, &utf8))); };
    const auto utf16 = [](ENode_Func& node)
    {
        const std::unique_ptr<String> value(node.str_val(0, -1));
        return value ? std::u16string(value->getBuffer(), static_cast<size_t>(value->length())) : u"<none>";
    };
    // Six units for "h", e acute, "llo" and the blank, plus two for the surrogate pair, make 8.
    // The same text is 11 bytes in UTF-8.
    EXPECT_EQ(8, Make("length", {text()})->long_val(0));
    // Positions start at 1, and e acute counts once, so the first "l" is at 3. Counted in bytes it
    // would be at 4.
    EXPECT_EQ(3, Make("locate", {Str("l"), text()})->long_val(0));
    // Reversing unit by unit would put the low surrogate before the high one.
    EXPECT_EQ(u"\U0001F600 oll\u00E9h", utf16(*Make("reverse", {text()})));
    EXPECT_EQ(u"\u00E9ll", utf16(*Make("substr", {text(), Int(2), Int(3)})));
    EXPECT_EQ(u"\U0001F600", utf16(*Make("right", {text(), Int(2)})));
    const smart_ptr<I_ENode> withoutPair(Make("replace", {text(), test::UStr(u"\U0001F600"), Str("")}).get());
    EXPECT_EQ(u"h\u00E9llo", utf16(*Make("trim", {withoutPair})));
}

TEST_F(TextFuncRegistryTest, CountsOutsideTheBoundsAreRefusedWithTheName)
{
    try
    {
        // The refusal comes out of Make itself, so nothing is evaluated. FAIL is reached only if
        // no error was thrown. Parameter 1 carries the function name and parameter 2 the bound
        // that was broken, here the minimum of 4.
        Make("insert", {Str("a"), Int(1), Int(1)});
        FAIL() << "three arguments";
    }
    catch (const xMethodError& error)
    {
        EXPECT_EQ(0x9050Cu, error.get_ErrorCode());
        EXPECT_EQ("insert", Narrow(error.get_Param(1)));
        EXPECT_EQ("4", Narrow(error.get_Param(2)));
    }
    try
    {
        // The opposite bound: three arguments against a maximum of 2, told by a different error
        // code.
        Make("trim", {Str("a"), Str("b"), Str("c")});
        FAIL() << "three arguments";
    }
    catch (const xMethodError& error)
    {
        EXPECT_EQ(0x9050Du, error.get_ErrorCode());
        EXPECT_EQ("trim", Narrow(error.get_Param(1)));
        EXPECT_EQ("2", Narrow(error.get_Param(2)));
    }
}

} // namespace
} // namespace qmx
