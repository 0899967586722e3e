/*
 * Checks how literals become expression nodes: integers, floating numbers, strings, hex strings,
 * and dates and times. Some tests hand a single leaf to one rule of the tree parser, others send
 * text through the parser and the walk, and a few call the number readers directly. The floating
 * test changes the numeric locale of the whole process, and a guard object puts the old one back
 * when the test ends. The last tests cover leaves a rule must refuse and the integer reader at its
 * upper limit.
 */
#include <antlr/NoViableAltException.hpp>

#include <clocale>
#include <cmath>
#include <cstdint>
#include <limits>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "engine/expr/ENode_DateTimeLiteral.h"
#include "engine/expr/ENode_Double.h"
#include "engine/expr/ENode_Int.h"
#include "engine/expr/ENode_Str.h"
#include "engine/sql/grammar/LiteralNumbers.h"
#include "tests/engine/expr/ExprTestKit.h"
#include "tests/engine/sql/grammar/StatementTestKit.h"

namespace qmx
{
namespace zsql
{
namespace
{

using test::BuildExpression;
using test::Narrow;
using test::TextRecognisers;
using T = ZSQLTokenTypes;

// This is 9223372036854775807. Its negative is one above the smallest int64_t, a difference the
// negative cases rely on.
constexpr int64_t kMax = std::numeric_limits<int64_t>::max();

class LiteralWalkTest : public test::ExprTest
{
protected:
    // The node that `rule` of the tree parser builds from one literal leaf.
    template <class Rule> smart_ptr<I_ENode> Walk(Rule rule, int type, const char* text)
    {
        // No text is needed: the object is there for its node factory and its tree parser. The
        // leaf is made by hand, so a test can pair any token type with any text.
        TextRecognisers recognisers("");
        antlr::RefAST leaf = recognisers.Parser().getASTFactory()->create(type, text);
        return (recognisers.TreeParser().*rule)(leaf);
    }
};

// Sets LC_NUMERIC to a locale whose decimal separator is ',' while it lives, when
// the machine has one.
class CommaLocale
{
public:
    // Called with a null name, setlocale only reports the current locale. The name is copied into
    // a string because a later setlocale call may overwrite the buffer it returned.
    CommaLocale() : mSaved(std::setlocale(LC_NUMERIC, nullptr))
    {
        // Locale names differ between systems, so several are tried and the first one known wins.
        // A name that is refused leaves the locale as it was.
        for (const char* name : {"de_DE.UTF-8", "de_DE.utf8", "de_DE", "fr_FR.UTF-8", "fr_FR"})
            if (std::setlocale(LC_NUMERIC, name) != nullptr)
            {
                mActive = true;
                return;
            }
    }
    // The locale belongs to the process, so it has to be restored on every way out of a test, the
    // early return of a skip included.
    ~CommaLocale() { std::setlocale(LC_NUMERIC, mSaved.c_str()); }
    bool get_Active() const { return mActive; }

private:
    std::string mSaved;
    bool mActive = false;
};

// Leading zeros do not make a number octal: "0010" is 10. 18446744073709551617 is 2 to the power
// of 64 plus 1 and would wrap to 1, yet it gives the maximum. A negative leaf holds its digits
// without a sign, so 9223372036854775808 first saturates to the maximum and is then negated, which
// gives -9223372036854775807.
TEST_F(LiteralWalkTest, IntegersSaturateAtTheLargestSignedValueAndNegativesMirrorIt)
{
    struct Case
    {
        int type;
        const char* digits;
        int64_t value;
    } cases[] = {
        {T::CONST_UINT, "0", 0},
        {T::CONST_UINT, "0010", 10},
        {T::CONST_UINT, "9223372036854775807", kMax},
        {T::CONST_UINT, "9223372036854775808", kMax},
        {T::CONST_UINT, "18446744073709551617", kMax},
        {T::CONST_NEG_UINT, "9223372036854775808", -kMax},
        {T::CONST_NEG_UINT, "007", -7},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.digits);
        smart_ptr<I_ENode> node = Walk(&ZSQL_TreeParser::literal, c.type, c.digits);
        ASSERT_TRUE(dynamic_cast<ENode_Int*>(node.get()));
        EXPECT_EQ(I_ENode::kNode_IntConst, node->get_Type());
        EXPECT_EQ(c.value, node->llong_val(0));
        EXPECT_FALSE(node->is_null());
    }
    // Inside an expression the digits are an unsigned literal.
    EXPECT_EQ(10, BuildExpression("0010")->llong_val(0));
    EXPECT_EQ(kMax, BuildExpression("18446744073709551617")->llong_val(0));
}

TEST_F(LiteralWalkTest, FloatingLiteralsReadAsInTheCLocaleWhateverTheHostSet)
{
    // The same checks run twice, first in the locale the process has and then with a decimal
    // comma, so both runs must give equal values.
    const auto check = [this]
    {
        EXPECT_EQ(1500.0, Walk(&ZSQL_TreeParser::literal, T::CONST_DOUBLE, "1.5E3")->double_val(0));
        EXPECT_EQ(0.5, Walk(&ZSQL_TreeParser::literal, T::CONST_DOUBLE, ".5")->double_val(0));
        // 1E400 is beyond the largest double, about 1.8E308, and becomes infinity. The negative
        // leaf gets its sign afterwards.
        const double huge = Walk(&ZSQL_TreeParser::literal, T::CONST_DOUBLE, "1E400")->double_val(0);
        EXPECT_TRUE(std::isinf(huge) && huge > 0);
        const double negative = Walk(&ZSQL_TreeParser::literal, T::CONST_NEG_DOUBLE, "1E400")->double_val(0);
        EXPECT_TRUE(std::isinf(negative) && negative < 0);
        EXPECT_EQ(1.5, ReadDecimalDouble("1.5"));
        EXPECT_TRUE(dynamic_cast<ENode_Double*>(BuildExpression("2.25").get()));
    };
    check();
    CommaLocale comma;
    if (!comma.get_Active())
        GTEST_SKIP() << "no locale with a decimal comma on this machine";
    // Proves that the comma is really in force. Otherwise the second run could pass without having
    // tested anything new.
    ASSERT_EQ(1.0, std::strtod("1.5", nullptr)) << "the locale's strtod stops at the '.'";
    check();
}

TEST_F(LiteralWalkTest, StringsDecodeUtf8AndHexStringsTheirDigitPairs)
{
    // Two quoted parts side by side make one string.
    smart_ptr<I_ENode> joined = BuildExpression("'ab' 'cd'");
    const auto* text = dynamic_cast<ENode_Str*>(joined.get());
    ASSERT_TRUE(text);
    EXPECT_EQ("abcd", Narrow(text->get_Text()));
    EXPECT_FALSE(text->get_IsBinary());
    EXPECT_EQ(0u, text->get_ByteCount());

    // The two bytes C3 A9 are the UTF-8 form of one character, so the length must be 1.
    smart_ptr<I_ENode> accented = BuildExpression("'\xC3\xA9'");
    const auto* accent = dynamic_cast<ENode_Str*>(accented.get());
    ASSERT_TRUE(accent);
    ASSERT_EQ(1, accent->get_Text().length());
    EXPECT_EQ(0x00E9, accent->get_Text().charAt(0));

    // Hex digits may be in either case, blanks may stand between the pairs, and no digits at all
    // give a binary value of zero bytes.
    struct Case
    {
        const char* text;
        std::vector<uint8_t> bytes;
    } cases[] = {{"X''", {}}, {"X'0aFF'", {0x0A, 0xFF}}, {"X'0a ff 10'", {0x0A, 0xFF, 0x10}}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.text);
        smart_ptr<I_ENode> node = BuildExpression(c.text);
        const auto* hex = dynamic_cast<ENode_Str*>(node.get());
        ASSERT_TRUE(hex);
        EXPECT_TRUE(hex->get_IsBinary());
        EXPECT_TRUE(hex->get_Text().isEmpty());
        // The sizes must agree before the loop below indexes the bytes.
        ASSERT_EQ(c.bytes.size(), hex->get_ByteCount());
        for (size_t i = 0; i < c.bytes.size(); ++i)
            EXPECT_EQ(c.bytes[i], hex->get_Bytes()[i]) << i;
    }
}

// "31/31/31" is no calendar date and still builds a node, so the walk does not check the text.
// DATETIME and TIMESTAMP give the same class.
TEST_F(LiteralWalkTest, DateAndTimeLiteralsKeepTheirTextForThePreparation)
{
    struct Case
    {
        const char* text;
        bool (*isClass)(const I_ENode*);
    } cases[] = {
        {"DATE '31/31/31'", [](const I_ENode* n) { return dynamic_cast<const ENode_Date*>(n) != nullptr; }},
        {"TIME '10:20:30'", [](const I_ENode* n) { return dynamic_cast<const ENode_Time*>(n) != nullptr; }},
        {"DATETIME '1/2/2003 10:20'", [](const I_ENode* n) { return dynamic_cast<const ENode_DateTime*>(n) != nullptr; }},
        {"TIMESTAMP '1/2/2003 10:20'", [](const I_ENode* n) { return dynamic_cast<const ENode_DateTime*>(n) != nullptr; }},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.text);
        smart_ptr<I_ENode> node = BuildExpression(c.text);
        EXPECT_TRUE(c.isClass(node.get()));
    }
    smart_ptr<I_ENode> date = BuildExpression("DATE '31/31/31'");
    EXPECT_EQ("31/31/31", Narrow(static_cast<ENode_Date*>(date.get())->get_Text()));
}

// The text is "1" in each case, so the leaf type is what the rule objects to. Unsigned rules
// refuse negative leaves, for example, and a literal is not a parameter.
TEST_F(LiteralWalkTest, EachRuleRefusesTheLeavesItDoesNotTake)
{
    struct Case
    {
        smart_ptr<I_ENode> (ZSQL_TreeParser::*rule)(antlr::RefAST);
        int type;
    } cases[] = {
        {&ZSQL_TreeParser::unsigned_value_specification, T::CONST_NEG_UINT},
        {&ZSQL_TreeParser::unsigned_literal, T::CONST_NEG_DOUBLE},
        {&ZSQL_TreeParser::unsigned_numeric_literal, T::CONST_STR},
        {&ZSQL_TreeParser::general_literal, T::CONST_UINT},
        {&ZSQL_TreeParser::signed_numeric_literal, T::CONST_DATE},
        {&ZSQL_TreeParser::literal, T::BINDING},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.type);
        EXPECT_THROW(Walk(c.rule, c.type, "1"), antlr::NoViableAltException);
    }
}

// One tenth of the maximum is 922337203685477580. The first 18 digits of 9223372036854775810 are
// one more than that, so its last digit goes over the limit, while 922337203685477580 by itself is
// returned unchanged.
TEST(LiteralNumbersTest, TheIntegerReaderSaturatesInsteadOfWrapping)
{
    EXPECT_EQ(0, ReadSaturatedInteger(""));
    EXPECT_EQ(kMax, ReadSaturatedInteger("9223372036854775807"));
    EXPECT_EQ(kMax, ReadSaturatedInteger("9223372036854775810"));
    EXPECT_EQ(kMax, ReadSaturatedInteger(std::string(400, '9')));
    EXPECT_EQ(922337203685477580, ReadSaturatedInteger("922337203685477580"));
}

} // namespace
} // namespace zsql
} // namespace qmx
