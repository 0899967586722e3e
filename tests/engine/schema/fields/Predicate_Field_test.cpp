/*
 * Checks the predicates that decide whether one field value qualifies: equality and lists, ranges,
 * text patterns and regular expressions, and the time limit of a regular expression. The tests
 * build predicates from values made by the fixture's helpers, call them like functions on a
 * further value and compare the answer with the expected one, mostly row by row from a table.
 * Numbers come from the value factory, so the standard values must be registered before a helper
 * runs. Text values share the fixture's localizable, and LIKE can also be given an ICU collator
 * that decides which letters count as equal.
 */
#include "engine/index/predicates/Predicate_Field.h"

#include <chrono>
#include <cstdint>
#include <memory>
#include <string>

#include <gtest/gtest.h>
#include <unicode/ucol.h>

#include "base/sets/Range.h"
#include "base/values/I_Value.h"
#include "base/values/TypeCodes.h"
#include "base/values/ValueFactory.h"
#include "base/values/Value_string.h"
#include "engine/database/Collator_ICU.h"
#include "engine/expr/xInterruptError.h"
#include "engine/index/predicates/Predicate_Field_Text.h"
#include "engine/schema/fields/Predicate_Field_Like.h"
#include "engine/schema/fields/Predicate_Field_Range.h"
#include "engine/schema/fields/Predicate_Field_RegEx.h"
#include "engine/schema/fields/Predicate_Field_Values.h"
#include "engine/schema/fields/RegEx.h"
#include "tests/support/TestLocalizable.h"
#include "tests/support/TestServices.h"

namespace qmx
{
namespace
{

using P = smart_ptr<Predicate_Field>;

class PredicateFieldTest : public ::testing::Test
{
protected:
    // Runs before each test. The registration has to precede the first call of Long, which asks
    // the factory for a value by its type code.
    void SetUp() override
    {
        test::InstallTestServices();
        internal::RegisterStandardValues();
        mLocalizable = new test::TestLocalizable;
    }

    static smart_ptr<I_Value> Long(int32_t number)
    {
        smart_ptr<I_Value> value(internal::CreateValue(kTypeLong, 0));
        value->put_Long(number);
        return value;
    }

    // Not static like the other helpers, because the value needs the fixture's localizable. The
    // text is passed as a pair of pointers, so an empty string is simply a pair of equal ones.
    smart_ptr<I_Value> Text(const std::u16string& text) const
    {
        smart_ptr<I_Value> value(new Value_string(40, smart_ptr<I_Localizable>(mLocalizable.get())));
        value->put_String(text.data(), text.data() + text.size());
        return value;
    }

    // An empty list still gives an array, only one without items. That differs from the null
    // pointer, which the predicates are tested with separately.
    static smart_ptr<ValueArray> Values(std::initializer_list<int32_t> numbers)
    {
        smart_ptr<ValueArray> values(new ValueArray(4, true));
        for (int32_t number : numbers)
            values->AddItem(Long(number));
        return values;
    }

    // A null pointer leaves that side of the range unbounded. The bounds are wrapped anew because
    // Range takes pointers to const values.
    static smart_ptr<Range> MakeRange(bool leftIncluded, smart_ptr<I_Value> left, smart_ptr<I_Value> right,
                                      bool rightIncluded)
    {
        return new Range(leftIncluded, smart_ptr<const I_Value>(left.get()), smart_ptr<const I_Value>(right.get()),
                         rightIncluded);
    }

    // Goes through MakeRangePredicate instead of naming a class, so the cases that use it also
    // test the choice made from the include flags.
    static P RangeOf(bool leftIncluded, smart_ptr<I_Value> left, smart_ptr<I_Value> right, bool rightIncluded)
    {
        return MakeRangePredicate(MakeRange(leftIncluded, left, right, rightIncluded));
    }

    smart_ptr<test::TestLocalizable> mLocalizable;
};

// A root collator of ICU at the given strength.
std::unique_ptr<Collator_ICU> IcuCollator(UCollationStrength strength)
{
    // The status must start as no error, because ICU functions return at once when they are handed
    // a failure. The empty locale name selects the root collation.
    UErrorCode status = U_ZERO_ERROR;
    UCollator* collator = ucol_open("", &status);
    EXPECT_TRUE(U_SUCCESS(status));
    // At secondary strength letters that differ only in case are equal, while those that differ in
    // an accent are not.
    ucol_setStrength(collator, strength);
    return std::make_unique<Collator_ICU>(collator);
}

TEST_F(PredicateFieldTest, ValueAndRangePredicatesAsATable)
{
    // One array with two ranges, [10, 20) and (30, +inf), shared by the cases below. The gap
    // between them lets a case fall outside both, as 30 and 25 do.
    const smart_ptr<RangeArray> ranges(new RangeArray(2, true));
    ranges->AddItem(MakeRange(true, Long(10), Long(20), false));
    ranges->AddItem(MakeRange(false, Long(30), nullptr, false));
    struct Case
    {
        const char* text;
        P predicate;
        int32_t value;
        bool qualifies;
    };
    // The ends of the ranges are tried on both sides: [10, 20) takes 10 and 19 but not 9 or 20.
    // For values and ranges together either part is enough: 25 qualifies through the list, 12
    // through the first range, and 26 through neither. A null array counts as an empty one, so
    // nothing qualifies.
    const Case cases[] = {
        {"= 5", new Predicate_Field_Equal_Value(Long(5)), 5, true},
        {"= 5", new Predicate_Field_Equal_Value(Long(5)), 6, false},
        {"<> 5", new Predicate_Field_Not_Equal_Value(Long(5)), 5, false},
        {"<> 5", new Predicate_Field_Not_Equal_Value(Long(5)), -5, true},
        {"IN (1, 5, 9)", new Predicate_Field_Equal_Values(Values({1, 5, 9})), 5, true},
        {"IN (1, 5, 9)", new Predicate_Field_Equal_Values(Values({1, 5, 9})), 4, false},
        {"IN ()", new Predicate_Field_Equal_Values(Values({})), 0, false},
        {"IN (no array)", new Predicate_Field_Equal_Values(nullptr), 0, false},
        {"[10, 20)", RangeOf(true, Long(10), Long(20), false), 10, true},
        {"[10, 20)", RangeOf(true, Long(10), Long(20), false), 19, true},
        {"[10, 20)", RangeOf(true, Long(10), Long(20), false), 20, false},
        {"[10, 20)", RangeOf(true, Long(10), Long(20), false), 9, false},
        {"(10, 20]", RangeOf(false, Long(10), Long(20), true), 10, false},
        {"(10, 20]", RangeOf(false, Long(10), Long(20), true), 20, true},
        {"(-inf, 20]", RangeOf(false, nullptr, Long(20), true), INT32_MIN, true},
        {"(-inf, 20]", RangeOf(false, nullptr, Long(20), true), 20, true},
        {"(-inf, 20]", RangeOf(false, nullptr, Long(20), true), 21, false},
        {"[10, 20) or (30, +inf)", new Predicate_Field_Ranges(ranges), 15, true},
        {"[10, 20) or (30, +inf)", new Predicate_Field_Ranges(ranges), 30, false},
        {"[10, 20) or (30, +inf)", new Predicate_Field_Ranges(ranges), 31, true},
        {"no ranges", new Predicate_Field_Ranges(nullptr), 15, false},
        {"(2, 4) ranges or 25", new Predicate_Field_ValuesAndRanges(Values({25}), ranges), 25, true},
        {"(2, 4) ranges or 25", new Predicate_Field_ValuesAndRanges(Values({25}), ranges), 12, true},
        {"(2, 4) ranges or 25", new Predicate_Field_ValuesAndRanges(Values({25}), ranges), 26, false},
        {"nothing", new Predicate_Field_ValuesAndRanges(nullptr, nullptr), 26, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.qualifies, (*c.predicate)(*Long(c.value))) << c.text << " of " << c.value;
}

TEST_F(PredicateFieldTest, MakeRangePredicateChoosesTheClassByTheIncludeFlags)
{
    struct Case
    {
        bool leftIncluded;
        bool rightIncluded;
        bool isInstance;
    };
    using II = Predicate_Field_Range<PolicyLeftInclude, PolicyRightInclude>;
    using IE = Predicate_Field_Range<PolicyLeftInclude, PolicyRightExclude>;
    using EI = Predicate_Field_Range<PolicyLeftExclude, PolicyRightInclude>;
    using EE = Predicate_Field_Range<PolicyLeftExclude, PolicyRightExclude>;
    // The four predicates have the same bounds, 1 and 3, so any difference in their answers comes
    // from the flags.
    const P ii = RangeOf(true, Long(1), Long(3), true);
    const P ie = RangeOf(true, Long(1), Long(3), false);
    const P ei = RangeOf(false, Long(1), Long(3), true);
    const P ee = RangeOf(false, Long(1), Long(3), false);
    // Each pair of policies makes a template class of its own, unrelated to the other three, so
    // the cast gives null unless exactly the expected one was made.
    EXPECT_TRUE(dynamic_cast<II*>(ii.get()));
    EXPECT_TRUE(dynamic_cast<IE*>(ie.get()));
    EXPECT_TRUE(dynamic_cast<EI*>(ei.get()));
    EXPECT_TRUE(dynamic_cast<EE*>(ee.get()));
    // Each bound is the range's: only the flags differ.
    for (int32_t v = 0; v <= 4; ++v)
    {
        // The values 0 to 4 cover both outsides, both ends and the middle. 1 qualifies only where
        // the left end is included, 3 only where the right end is, and 2 for all four.
        EXPECT_EQ(v >= 1 && v <= 3, (*ii)(*Long(v))) << v;
        EXPECT_EQ(v >= 1 && v < 3, (*ie)(*Long(v))) << v;
        EXPECT_EQ(v > 1 && v <= 3, (*ei)(*Long(v))) << v;
        EXPECT_EQ(v > 1 && v < 3, (*ee)(*Long(v))) << v;
    }
    // A missing range or constant is refused with an exception when the predicate is made, unlike
    // the missing arrays of the lists, which merely qualify nothing.
    EXPECT_THROW(MakeRangePredicate(nullptr), xInternalError);
    EXPECT_THROW(Predicate_Field_Equal_Value(nullptr), xInternalError);
}

// LIKE has to cover the whole text, while a regular expression may match anywhere in it: 'b+'
// finds the middle of "abbc", and '^b' fails because the text starts with a. The pattern '(' does
// not compile; its predicate can still be made and called, but qualifies neither the same text nor
// the empty one.
TEST_F(PredicateFieldTest, TextPredicatesAsATable)
{
    // The predicates get this collator as a bare pointer, so it is declared before the table of
    // cases and destroyed after it.
    const std::unique_ptr<Collator_ICU> secondary = IcuCollator(UCOL_SECONDARY);
    // Backslash is the escape character in every pattern here. Without a collator the comparison
    // tells upper from lower case, as 'abc' against "ABC" shows.
    const auto like = [&](const std::u16string& pattern, const I_Collator* collator = nullptr) {
        return P(new Predicate_Field_Like_Value_String(Text(pattern), u'\\', collator));
    };
    struct Case
    {
        const char* text;
        P predicate;
        std::u16string value;
        bool qualifies;
    };
    // An underscore stands for exactly one character, so 'a_c' refuses "ac" with none between and
    // "abbc" with two. A percent sign stands for any number, none included. In C++ a doubled
    // backslash is one character, so the escaped pattern is a\% and matches a literal percent sign
    // but not "ab". An empty prefix, suffix or part is found in every text, as the two EndsWith
    // cases and the Contains case with '' show.
    const Case cases[] = {
        {"LIKE 'a_c'", like(u"a_c"), u"abc", true},
        {"LIKE 'a_c'", like(u"a_c"), u"ac", false},
        {"LIKE 'a_c'", like(u"a_c"), u"abbc", false},
        {"LIKE 'a%'", like(u"a%"), u"a", true},
        {"LIKE '%'", like(u"%"), u"", true},
        {"LIKE 'a\\%'", like(u"a\\%"), u"a%", true},
        {"LIKE 'a\\%'", like(u"a\\%"), u"ab", false},
        {"LIKE 'abc'", like(u"abc"), u"ABC", false},
        {"LIKE 'abc' secondary", like(u"abc", secondary.get()), u"ABC", true},
        {"LIKE 'école' secondary", like(u"\u00E9cole", secondary.get()), u"\u00C9COLE", true},
        {"LIKE 'ecole' secondary", like(u"ecole", secondary.get()), u"\u00E9cole", false},
        {"LIKE '\u00DF_\u4E2D%'", like(u"\u00DF_\u4E2D%"), u"\u00DFx\u4E2D\u6587", true},
        {"StartsWith 'abc'", new Predicate_Field_StartsWith_Value(*Text(u"abc")), u"ab", false},
        {"StartsWith 'abc'", new Predicate_Field_StartsWith_Value(*Text(u"abc")), u"abcd", true},
        {"StartsWith 'abc'", new Predicate_Field_StartsWith_Value(*Text(u"abc")), u"xabc", false},
        {"EndsWith ''", new Predicate_Field_EndsWith_Value(*Text(u"")), u"", true},
        {"EndsWith ''", new Predicate_Field_EndsWith_Value(*Text(u"")), u"anything", true},
        {"EndsWith 'bc'", new Predicate_Field_EndsWith_Value(*Text(u"bc")), u"abc", true},
        {"EndsWith 'bc'", new Predicate_Field_EndsWith_Value(*Text(u"bc")), u"bcd", false},
        {"Contains '\u4E2D'", new Predicate_Field_Contains_Value(*Text(u"\u4E2D")), u"a\u4E2Db", true},
        {"Contains ''", new Predicate_Field_Contains_Value(*Text(u"")), u"abc", true},
        {"Contains 'x'", new Predicate_Field_Contains_Value(*Text(u"x")), u"abc", false},
        {"RegEx 'b+'", new Predicate_Field_RegEx_Value(Text(u"b+")), u"abbc", true},
        {"RegEx 'b+'", new Predicate_Field_RegEx_Value(Text(u"b+")), u"ac", false},
        {"RegEx '^b'", new Predicate_Field_RegEx_Value(Text(u"^b")), u"abbc", false},
        {"RegEx '('", new Predicate_Field_RegEx_Value(Text(u"(")), u"(", false},
        {"RegEx '('", new Predicate_Field_RegEx_Value(Text(u"(")), u"", false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.qualifies, (*c.predicate)(*Text(c.value))) << c.text;
}

TEST_F(PredicateFieldTest, LikeOfAnyValueMatchesItsText)
{
    const P like(new Predicate_Field_Like_Value(Text(u"1_3"), u'\\', nullptr));
    // The number is matched as the text "123", where the underscore takes the 2. The text "1234"
    // is one character too long.
    EXPECT_TRUE((*like)(*Long(123)));
    EXPECT_FALSE((*like)(*Long(1234)));
    const P likeString(new Predicate_Field_Like_Value_String(Text(u"1_3"), u'\\', nullptr));
    EXPECT_TRUE((*likeString)(*Long(193))) << "a value that is no text is matched by its text";
}

TEST_F(PredicateFieldTest, RegExThatRunsOutOfTimeThrowsInsteadOfAnswering)
{
    RegEx regex;
    // The nested repetition can divide a run of 40 letters a into groups in 2^39 ways. The text
    // ends in c and has no b, so a backtracking matcher would have to try them all before it could
    // answer no.
    ASSERT_TRUE(regex.put_Pattern(String(u"(a+)+b"), kRegex_None));
    const String text(std::u16string(40, u'a').append(u"c").c_str());
    ASSERT_TRUE(regex.put_TimeLimit(1));
    const auto start = std::chrono::steady_clock::now();
    try
    {
        regex.Is_Match(text);
        // Reached only if the match returned, whichever answer it gave. The exception is the one
        // proper outcome, since false would claim that the text had been searched to the end.
        FAIL() << "a match past its time limit must not answer";
    }
    catch (const xInterruptError& error)
    {
        EXPECT_EQ(0x57000u, error.get_ErrorCode());
        // The first parameter of the error is the pattern, so the message can name the expression
        // that took too long.
        EXPECT_EQ(String(u"(a+)+b"), error.get_Param(1));
    }
    // A generous bound, meant to tell a stopped match from an endless one and not to measure
    // speed. The steady clock is not moved by changes of the system time.
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(10));

    // The same object is used again after the exception, with its limit still set: being stopped
    // once must not spoil it for a short text.
    EXPECT_TRUE(regex.Is_Match(String(u"aab"))) << "a match within the limit still answers";
    // A failed compilation also drops the expression held before, and matching then answers false
    // without throwing.
    EXPECT_FALSE(regex.put_Pattern(String(u"("), kRegex_None));
    EXPECT_FALSE(regex.Is_Match(String(u"("))) << "no expression after a failed compilation";
}

TEST_F(PredicateFieldTest, RegExTimeLimitThatIcuRefusesIsAFailureAndKeepsTheLimitHeld)
{
    RegEx regex;
    ASSERT_TRUE(regex.put_Pattern(String(u"(a+)+b"), kRegex_None));
    ASSERT_TRUE(regex.put_TimeLimit(1));
    // ICU refuses a negative limit, and the refusal is passed on as false.
    EXPECT_FALSE(regex.put_TimeLimit(-1));
    const String text(std::u16string(40, u'a').append(u"c").c_str());
    // Had the refused call removed the limit of 1, this match would run on without a bound; the
    // exception shows that the earlier limit is still in force.
    EXPECT_THROW(regex.Is_Match(text), xInterruptError) << "the limit of one step still holds";
}

} // namespace
} // namespace qmx
