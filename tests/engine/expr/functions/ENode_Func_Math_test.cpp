// The numeric bases and the mathematical functions: made by name and directly,
// their values in each width, NULL for NULL arguments and outside each domain,
// the argument counts, and folding of constant calls inside operators.
#include "engine/expr/functions/ENode_Func_Math.h"

#include <cmath>
#include <cstdint>
#include <limits>
#include <string>

#include <gtest/gtest.h>

#include "engine/diagnostics/EngineErrors.h"
#include "engine/expr/Log10.h"
#include "engine/expr/NodeFactory.h"
#include "engine/expr/functions/ENode_Func_Abs.h"
#include "engine/expr/functions/ENode_Func_Round.h"
#include "tests/engine/expr/ExprTestKit.h"
#include "tests/engine/expr/functions/FuncTestKit.h"

namespace qmx
{
namespace
{

using test::CountingInt;
using test::Dbl;
using test::Int;
using test::MakeByName;
using test::Null;
using test::TextOf;

// Prepares what the tests by name rely on: the base fixture first, then the logarithm set-up and
// the table of functions that MakeByName searches. SetUp runs before each test of the process, so
// both calls must bear being repeated.
class MathFuncTest : public test::ExprTest
{
protected:
    void SetUp() override
    {
        ExprTest::SetUp();
        init_log10();
        register_standart_funcs();
    }
};

// Marks an expected NULL in the table. It is compared with ==, which a NaN would fail, and no
// expected value in the table equals it; infinity is not free for this, since pow gives it.
constexpr double kNull = std::numeric_limits<double>::lowest();

TEST_F(MathFuncTest, EachNameComputesItsValueAndIsNullOutsideItsDomain)
{
    struct Case
    {
        const char* name;
        // An initializer_list refers to an array that lives as long as the case it was written in.
        // Build cases in place: a copy of one does not keep the arguments alive.
        std::initializer_list<smart_ptr<I_ENode>> arguments;
        double value; // kNull: NULL
    };
    const double pi = 3.141592653589793;
    // Names are found in either case, as SQRT and sqrt show. With two arguments log takes the base
    // first: base 2 of 8 is 3, and a base of 1 or 0 is NULL. A pole is not treated alike
    // everywhere: ln(0) is NULL, but pow(0, -1) is infinity.
    const Case cases[] = {
        {"SQRT", {Int(16)}, 4},
        {"sqrt", {Int(0)}, 0},
        {"sqrt", {Int(-1)}, kNull},
        {"square", {Dbl(1.5)}, 2.25},
        {"pow", {Int(2), Int(10)}, 1024},
        {"power", {Int(2), Int(-1)}, 0.5},
        {"pow", {Int(0), Int(2)}, 0},
        {"pow", {Int(0), Int(0)}, 1},
        {"pow", {Int(0), Int(-1)}, std::numeric_limits<double>::infinity()},
        {"pow", {Int(2), Null()}, kNull},
        {"ceil", {Dbl(1.2)}, 2},
        {"ceiling", {Dbl(-1.2)}, -1},
        {"floor", {Dbl(-1.2)}, -2},
        {"exp", {Int(0)}, 1},
        {"ln", {Int(1)}, 0},
        {"ln", {Int(0)}, kNull},
        {"log2", {Int(8)}, 3},
        {"log2", {Int(0)}, kNull},
        {"log10", {Int(1000)}, 3},
        {"log10", {Int(-1)}, kNull},
        {"log", {Int(8)}, std::log(8.0)},
        {"log", {Int(2), Int(8)}, 3},
        {"log", {Int(2), Int(1)}, 0},
        {"log", {Int(1), Int(5)}, kNull},
        {"log", {Int(10), Int(0)}, kNull},
        {"log", {Int(0), Int(5)}, kNull},
        {"radians", {Int(180)}, pi},
        {"sin", {Int(0)}, 0},
        {"cos", {Int(0)}, 1},
        {"tan", {Int(0)}, 0},
        {"asin", {Int(1)}, pi / 2},
        {"asin", {Dbl(1.5)}, kNull},
        {"acos", {Int(1)}, 0},
        {"acos", {Dbl(-1.5)}, kNull},
        {"atan", {Int(0)}, 0},
        {"sinh", {Int(0)}, 0},
        {"cosh", {Int(0)}, 1},
        {"tanh", {Int(0)}, 0},
        {"exp", {Null()}, kNull},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        const smart_ptr<ENode_Func> node = MakeByName(c.name, c.arguments);
        node->Preprocess(nullptr);
        EXPECT_EQ(I_ENode::kResult_Double, node->get_ResultType());
        // The value comes first, because the evaluation is what sets the flag read below.
        const double value = node->double_val(0);
        if (c.value == kNull)
        {
            EXPECT_TRUE(node->is_null());
            // A NULL result still returns a definite number, 0, and not the NaN the library would
            // give for a root of -1.
            EXPECT_EQ(0.0, value);
        }
        else
        {
            EXPECT_FALSE(node->is_null());
            EXPECT_DOUBLE_EQ(c.value, value);
        }
    }
    // NaN passes the bounds and the library's NaN comes out, not NULL.
    const smart_ptr<ENode_Func> cubeRoot = MakeByName("pow", {Int(-8), Dbl(1.0 / 3)});
    // A negative base with a fractional exponent has no real power, so pow returns NaN even though
    // -8 has a real cube root.
    EXPECT_TRUE(std::isnan(cubeRoot->double_val(0)));
    EXPECT_FALSE(cubeRoot->is_null());
    // The result is beyond the largest double, and the overflow comes out as infinity.
    EXPECT_TRUE(std::isinf(MakeByName("exp", {Int(1000)})->double_val(0)));
}

TEST_F(MathFuncTest, ANodeMadeByNameShowsTheNameAndCountsAreRefused)
{
    // A node made by name shows the lower-case name it was asked for, here "power" for "POWER";
    // one built directly shows the name of its class, "Pow" for the same function.
    EXPECT_STREQ("power", MakeByName("POWER", {Int(1), Int(2)})->get_NodeName());
    EXPECT_STREQ("Pow", ENode_Func_Pow(Int(1), Int(2)).get_NodeName());
    EXPECT_STREQ("ASin", ENode_Func_ASin(Int(1)).get_NodeName());
    EXPECT_STREQ("LOG", ENode_Func_Log(Int(1)).get_NodeName());
    EXPECT_STREQ("Round", ENode_Func_Round(Int(1), true).get_NodeName());
    // round rounds; trunc and truncate make the same class truncating.
    for (const char* name : {"round", "trunc", "truncate"})
    {
        const smart_ptr<ENode_Func> made = MakeByName(name, {Int(1)});
        // The cast proves the class, and the assertion after it stops the test before a null
        // pointer could be used.
        const ENode_Func_Round* node = dynamic_cast<const ENode_Func_Round*>(made.get());
        ASSERT_NE(nullptr, node) << name;
        EXPECT_EQ(std::string(name) != "round", node->get_Truncate()) << name;
    }
    struct Case
    {
        const char* name;
        std::initializer_list<smart_ptr<I_ENode>> arguments;
        uint32_t code;
        const char* bound;
    };
    // 0x9050C stands for too few arguments and names the minimum, 0x9050D for too many and names
    // the maximum: pow with one argument reports "2", and so does log with three.
    const Case cases[] = {
        {"sqrt", {}, 0x9050C, "1"},
        {"pow", {Int(1)}, 0x9050C, "2"},
        {"log", {Int(1), Int(2), Int(3)}, 0x9050D, "2"},
        {"trunc", {Int(1), Int(2), Int(3)}, 0x9050D, "2"},
        {"abs", {Int(1), Int(2)}, 0x9050D, "1"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        try
        {
            // The count is refused while the node is being made, before any evaluation.
            // ADD_FAILURE records a missing refusal and lets the remaining cases run.
            MakeByName(c.name, c.arguments);
            ADD_FAILURE() << "accepted";
        }
        catch (const xMethodError& error)
        {
            EXPECT_EQ(c.code, error.get_ErrorCode());
            EXPECT_EQ(c.name, test::Narrow(error.get_Param(1)));
            EXPECT_EQ(c.bound, test::Narrow(error.get_Param(2)));
        }
    }
}

TEST_F(MathFuncTest, RoundHalvesUpwardAndTruncateRoundsTowardMinusInfinity)
{
    struct Case
    {
        const char* name;
        double x;
        int64_t places; // INT64_MIN: no second argument
        double value;
    };
    // Stands for a call without a second argument; none of the cases uses it as a real number of
    // places.
    constexpr int64_t kNone = INT64_MIN;
    // Both follow the floor. Rounding adds a half first, so -2.5 goes to -2 and not -3, while
    // truncation takes -1.5 down to -2 and not -1. Negative places work left of the point: 1250 at
    // -2 is 12.5 hundreds, rounded to 13, so 1300. Places beyond 30 are covered on both sides:
    // 1.7e-40 at 40 gives 2e-40, and 12345 at -40 gives 0.
    const Case cases[] = {
        {"round", 2.5, kNone, 3},
        {"round", -2.5, kNone, -2},
        {"round", 1.2345, 2, 1.23},
        {"round", 2.835, 2, 2.83}, // the double nearest 2.835 lies below it
        {"round", 1234.5, -2, 1200},
        {"round", 1250, -2, 1300},
        {"round", 1.5, int64_t{1} << 32, 2}, // the low 32 bits: 0 places
        {"trunc", 1.999, 2, 1.99},
        {"truncate", -1.5, kNone, -2},
        {"truncate", 1299, -2, 1200},
        {"round", 1e-31 * 7, 31, 7e-31},
        {"round", 1.7e-40, 40, 2e-40},
        {"round", 12345, -40, 0},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(std::string(c.name) + " " + std::to_string(c.x) + " " + std::to_string(c.places));
        // The second argument is left out altogether for kNone, so the default number of places is
        // what gets tested.
        const smart_ptr<ENode_Func> node =
            c.places == kNone ? MakeByName(c.name, {Dbl(c.x)}) : MakeByName(c.name, {Dbl(c.x), Int(c.places)});
        EXPECT_DOUBLE_EQ(c.value, node->double_val(0));
        EXPECT_FALSE(node->is_null());
    }
    // The text is "%g" while the integer forms keep every digit.
    const smart_ptr<ENode_Func> large = MakeByName("round", {Int(123456789)});
    EXPECT_EQ("1.23457e+08", TextOf(*large, 40));
    EXPECT_EQ(123456789, large->llong_val(0));
    EXPECT_EQ("3", TextOf(*MakeByName("round", {Dbl(2.5)}), 40));
    EXPECT_EQ(3, MakeByName("round", {Dbl(2.5)})->long_val(0));

    // A NULL x leaves the places unread; NULL places give NULL.
    const smart_ptr<CountingInt> places(new CountingInt(2));
    const smart_ptr<ENode_Func> nullX = MakeByName("round", {Null(), places});
    EXPECT_EQ(0.0, nullX->double_val(0));
    EXPECT_TRUE(nullX->is_null());
    // The counter shows that a NULL x ends the evaluation before the second argument is touched.
    EXPECT_EQ(0, places->get_Evaluations());
    const smart_ptr<ENode_Func> nullPlaces = MakeByName("truncate", {Dbl(1.5), Null()});
    nullPlaces->double_val(0);
    EXPECT_TRUE(nullPlaces->is_null());
}

TEST_F(MathFuncTest, PowOfANullBaseIsNullWithoutReadingTheExponent)
{
    // The exponent counts its evaluations, so the test can tell that it was skipped and not merely
    // ignored.
    const smart_ptr<CountingInt> exponent(new CountingInt(2));
    const smart_ptr<ENode_Func> nullBase = MakeByName("pow", {Null(), exponent});
    nullBase->double_val(0);
    EXPECT_TRUE(nullBase->is_null());
    EXPECT_EQ(0, exponent->get_Evaluations());
}

TEST_F(MathFuncTest, AbsSignAndSquareComputeInTheWidthAskedFor)
{
    const smart_ptr<ENode_Func> absInt = MakeByName("abs", {Int(-5)});
    absInt->Preprocess(nullptr);
    // The type follows the operand: an integer stays an integer here, and the double below gives a
    // double.
    EXPECT_EQ(I_ENode::kResult_Int, absInt->get_ResultType());
    EXPECT_EQ(5, absInt->long_val(0));
    EXPECT_EQ("5", TextOf(*absInt, 40));
    const smart_ptr<ENode_Func> absDouble = MakeByName("abs", {Dbl(-2.5)});
    EXPECT_EQ(I_ENode::kResult_Double, absDouble->get_ResultType());
    EXPECT_EQ(2.5, absDouble->double_val(0));
    EXPECT_EQ("2.5", TextOf(*absDouble, 40));
    // The smallest integer of a width is its own absolute value.
    EXPECT_EQ(INT32_MIN, MakeByName("abs", {Int(INT32_MIN)})->long_val(0));
    // The magnitude of the smallest value is one more than the largest of its width, so it cannot
    // be represented and the same value comes back.
    EXPECT_EQ(INT64_MIN, MakeByName("abs", {Int(INT64_MIN)})->llong_val(0));

    // The last two cases catch a sign taken from the low 32 bits. For 2^32 these are 0, yet the
    // sign is 1; for -2^32 + 1 they are 1, yet the sign is -1. The 32-bit form must therefore look
    // at the full value too.
    struct SignCase
    {
        int64_t x;
        int32_t sign;
        const char* text;
    } signs[] = {{0, 0, "0"},
                 {-3, -1, "-1"},
                 {7, 1, "1"},
                 {int64_t{1} << 32, 1, "1"},
                 {-(int64_t{1} << 32) + 1, -1, "-1"}};
    for (const SignCase& c : signs)
    {
        const smart_ptr<ENode_Func> node = MakeByName("sign", {Int(c.x)});
        EXPECT_EQ(c.sign, node->long_val(0)) << c.x;
        EXPECT_EQ(c.sign, node->llong_val(0)) << c.x;
        EXPECT_EQ(c.text, TextOf(*node, 40)) << c.x;
        EXPECT_EQ(I_ENode::kResult_Int, node->get_ResultType());
    }
    // A double's sign is its own, not that of its integer part.
    const struct
    {
        double x;
        int32_t sign;
    } doubleSigns[] = {{-0.5, -1}, {0.25, 1}, {0.0, 0}, {-0.0, 0}, {-1e300, -1}};
    // -0.5 would be cut to 0 and lose its sign if it were made an integer first. -1e300 fits no
    // integer type and still gives -1, and negative zero counts as 0.
    for (const auto& c : doubleSigns)
    {
        const smart_ptr<ENode_Func> node = MakeByName("sign", {Dbl(c.x)});
        node->Preprocess(nullptr);
        EXPECT_EQ(c.sign, node->long_val(0)) << c.x;
        EXPECT_EQ(c.sign, node->llong_val(0)) << c.x;
    }

    const smart_ptr<ENode_Func> square = MakeByName("square", {Int(70000)});
    // 70000 squared is 4900000000; less 2^32 that leaves 605032704 in 32 bits. The product is
    // formed unsigned, where wrapping is defined. The 64-bit and double forms below keep the full
    // value, so each width does its own arithmetic.
    EXPECT_EQ(static_cast<int32_t>(static_cast<uint32_t>(70000u * 70000u)), square->long_val(0));
    EXPECT_EQ(int64_t{4900000000}, square->llong_val(0));
    EXPECT_EQ(4.9e9, square->double_val(0));

    for (const char* name : {"abs", "sign", "square"})
    {
        const smart_ptr<ENode_Func> node = MakeByName(name, {Null()});
        EXPECT_EQ(0, node->llong_val(0)) << name;
        EXPECT_TRUE(node->is_null()) << name;
        // Evaluated again in 32 bits, as that form is computed separately and has to set the flag
        // itself.
        node->long_val(0);
        EXPECT_TRUE(node->is_null()) << name;
    }
}

// A double node of the base whose value the test gives.
class FixedDouble : public ENode_Func_Double
{
public:
    explicit FixedDouble(double value) : mValue(value) {}
    // The one value form given here; the integers and the text checked below are derived from it
    // by the base.
    double double_val(uint32_t) override
    {
        mIsNull = false;
        return mValue;
    }

private:
    double mValue;
};

TEST_F(MathFuncTest, TheDoubleBaseTruncatesTowardZeroAndWritesPercentGText)
{
    // The fraction is dropped before the range is judged: 2147483647.5 becomes 2147483647 and
    // fits, while 3e9 does not and gives INT32_MIN. 1e19 is too large for 64 bits as well and
    // gives the minimum of both widths. The text keeps six significant digits and turns to an
    // exponent from 1000000 upward and below 0.0001.
    struct Case
    {
        double x;
        int32_t long32;
        int64_t long64;
        const char* text;
    } cases[] = {
        {2.9, 2, 2, "2.9"},
        {-2.9, -2, -2, "-2.9"},
        {3e9, INT32_MIN, 3000000000, "3e+09"},
        {-2147483648.5, INT32_MIN, -2147483648, "-2.14748e+09"},
        {2147483647.5, INT32_MAX, 2147483647, "2.14748e+09"},
        {1e19, INT32_MIN, INT64_MIN, "1e+19"},
        {0.1, 0, 0, "0.1"},
        {100000, 100000, 100000, "100000"},
        {1000000, 1000000, 1000000, "1e+06"},
        {123456789, 123456789, 123456789, "1.23457e+08"},
        {0.0001, 0, 0, "0.0001"},
        {0.00001, 0, 0, "1e-05"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.text);
        FixedDouble node(c.x);
        EXPECT_EQ(c.long32, node.long_val(0));
        EXPECT_EQ(c.long64, node.llong_val(0));
        EXPECT_EQ(c.text, TextOf(node, 40));
        EXPECT_EQ(I_ENode::kResult_Double, node.get_ResultType());
    }
    FixedDouble nan(std::nan(""));
    // NaN has no integer value and ends like a number out of range, at the minimum of each width,
    // whatever its sign.
    EXPECT_EQ(INT32_MIN, nan.long_val(0));
    EXPECT_EQ(INT64_MIN, nan.llong_val(0));
    // Cut to the capacity: at most capacity - 1 units and the zero; 0 writes nothing.
    FixedDouble large(123456789);
    EXPECT_EQ("1.2", TextOf(large, 4));
    EXPECT_EQ("", TextOf(large, 0));
    EXPECT_EQ(30, large.max_length(0));
    large.Preprocess(nullptr);
    // The length is the same before and after Preprocess, so a caller may size its buffer at
    // either time.
    EXPECT_EQ(30, large.max_length(0));
}

TEST_F(MathFuncTest, ConstantCallsFoldInsideAnOperator)
{
    // ABS(-2) + SQRT(9): both calls are constant, so the sum becomes one constant.
    const smart_ptr<ENode_Func> abs = MakeByName("abs", {Int(-2)});
    const smart_ptr<ENode_Func> root = MakeByName("sqrt", {Int(9)});
    // A call over literals counts as constant, which is what allows the operator above it to fold.
    EXPECT_TRUE(abs->is_const());
    // The factory takes pointers to the interface, so the raw pointers are wrapped again; the
    // nodes are then shared between the sum and the locals.
    const smart_ptr<I_ENode> sum(make_enode(kENode_Plus, smart_ptr<I_ENode>(abs.get()), smart_ptr<I_ENode>(root.get())));
    const smart_ptr<I_ENode> folded = sum->OptimiseSelf();
    ASSERT_TRUE(folded);
    // One operand is an integer 2 and the other a double 3, so the folded constant is a double, 5.
    EXPECT_EQ(I_ENode::kNode_DoubleConst, folded->get_Type());
    EXPECT_EQ(5.0, folded->double_val(0));
    // Over a column the call is not constant and stays.
    const smart_ptr<I_ENode> column(new CountingInt(-4));
    // The same function over an operand that is not a literal must be evaluated for each use and
    // so may not be folded.
    EXPECT_FALSE(MakeByName("abs", {column})->is_const());
}

} // namespace
} // namespace qmx
