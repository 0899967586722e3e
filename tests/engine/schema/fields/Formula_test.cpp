/*
 * Runs search, extreme, sum and replace formulas over short lists of numbered values and checks
 * what they gather and where they stop. Most tests build values with the fixture's helpers, number
 * them from 1, and pass them with a formula to a FormulaWalk, which feeds the records to the
 * formula. The test keeps its own reference to the formula, so results are read from it once Walk
 * has returned. Some formulas write into a set supplied by the test, others hold a value, count or
 * record ID. Null results stand for "nothing found" and are checked before use.
 */
#include "engine/schema/fields/Formula.h"

#include <cstdint>
#include <vector>

#include <gtest/gtest.h>

#include "base/sets/ArraySet.h"
#include "base/errors/xException.h"
#include "base/sets/BitSet.h"
#include "base/sets/SetIterator.h"
#include "base/values/I_Value.h"
#include "base/values/TypeCodes.h"
#include "base/values/ValueFactory.h"
#include "engine/schema/fields/ExtremeFormulas.h"
#include "engine/schema/fields/Predicate_Field_Values.h"
#include "engine/schema/fields/ReplaceFormula.h"
#include "engine/schema/fields/SearchFormulas.h"
#include "engine/schema/fields/SumFormula.h"
#include "tests/support/FormulaWalk.h"
#include "tests/support/TestServices.h"

namespace qmx
{
namespace
{

using test::FormulaWalk;

// Passed to CreateValue so that the value can be set to NULL, as the Value helper does for a null
// pointer.
constexpr uint16_t kNullable = 1;

// Accepts every value, NULL included.
class AcceptAll : public Predicate_Field
{
public:
    bool operator()(const I_Value&) const override { return true; }
};

class FormulaTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        test::InstallTestServices();
        internal::RegisterStandardValues();
    }

    // A nullable value of the type; NULL for a null `number`.
    template <class T> static smart_ptr<I_Value> Value(uint32_t type, const T* number)
    {
        smart_ptr<I_Value> value(internal::CreateValue(type, kNullable));
        if (!number)
        {
            value->put_IsNull(true);
            return value;
        }
        // The setter follows the C++ type, not the type code, so a uint32_t for kTypeObjectPtr
        // goes through put_ULong. The bool test must come before the unsigned one, because
        // std::is_unsigned_v<bool> is true and a bool would otherwise go to put_ULong.
        if constexpr (std::is_same_v<T, bool>)
            value->put_Boolean(*number);
        else if constexpr (std::is_floating_point_v<T>)
            value->put_Double(*number);
        else if constexpr (std::is_unsigned_v<T>)
            value->put_ULong(*number);
        else
            value->put_Long(*number);
        return value;
    }

    static smart_ptr<I_Value> Long(int32_t number) { return Value(kTypeLong, &number); }
    static smart_ptr<I_Value> NullLong() { return Value<int32_t>(kTypeLong, nullptr); }

    // Records 1, 2, ... holding the values in order.
    static FormulaWalk::Records Numbered(const std::vector<smart_ptr<I_Value>>& values)
    {
        // The ID is computed before the list grows, so the first value gets 0 + 1 = 1. No record
        // gets ID 0, which IdsOf relies on as its end mark.
        FormulaWalk::Records records;
        for (const smart_ptr<I_Value>& value : values)
            records.emplace_back(static_cast<uint32_t>(records.size() + 1), value);
        return records;
    }

    // The iterator returns 0 when it has run out. The IDs come in the iterator's order, which the
    // expected lists have to match.
    static std::vector<uint32_t> IdsOf(const Set& set)
    {
        std::vector<uint32_t> ids;
        const smart_ptr<SetIterator> it = set.get_Iterator();
        for (uint32_t id = it->FirstItem(); id != 0; id = it->NextItem())
            ids.push_back(id);
        return ids;
    }
};

TEST_F(FormulaTest, SearchByFormulaCollectsAcceptedRecordsAndSkipsNullsOnlyWhenAsked)
{
    const smart_ptr<Predicate_Field> five(new Predicate_Field_Equal_Value(Long(5)));
    const smart_ptr<Predicate_Field> all(new AcceptAll);
    struct Case
    {
        const char* text;
        smart_ptr<Predicate_Field> predicate;
        bool skipNulls;
        std::vector<smart_ptr<I_Value>> values;
        std::vector<uint32_t> ids;
    };
    // The last two cases share their values and differ in skipNulls alone: AcceptAll would take
    // record 2, so its absence from {1, 3} shows that the NULL never got as far as the predicate.
    const Case cases[] = {
        {"empty selection", five, true, {}, {}},
        {"= 5", five, true, {Long(5), Long(4), Long(5)}, {1, 3}},
        {"no match", five, false, {Long(4)}, {}},
        {"all, skip NULLs", all, true, {Long(1), NullLong(), Long(3)}, {1, 3}},
        {"all, NULLs tested", all, false, {Long(1), NullLong(), Long(3)}, {1, 2, 3}},
    };
    for (const Case& c : cases)
    {
        const smart_ptr<BitSet> bits(new BitSet(10));
        bits->Append(9); // CleanUp clears what a former walk left
        const smart_ptr<SearchByFormula> search(new SearchByFormula(bits, c.predicate, c.skipNulls));
        // The walk gets a second counted reference to the same formula, and search keeps the first
        // for reading the result.
        FormulaWalk walk(smart_ptr<ConstFormula>(search.get()), Numbered(c.values));
        walk.Walk();
        const smart_ptr<BitSet> result = search->get_Result();
        if (c.ids.empty())
        {
            // An empty match list comes back as a null pointer, not as an empty set, so the loop
            // moves on before IdsOf could dereference it.
            EXPECT_FALSE(result) << c.text << ": an empty result is none";
            continue;
        }
        ASSERT_TRUE(result) << c.text;
        EXPECT_EQ(c.ids, IdsOf(*result)) << c.text;
    }
}

TEST_F(FormulaTest, ArraySetSearchesSkipNullsAndTheLimitedOneStopsAtItsLimit)
{
    const smart_ptr<Predicate_Field> all(new AcceptAll);
    // Made with size 1 although two IDs will be collected, so the set has to grow during the walk.
    const smart_ptr<ArraySet> ids(new ArraySet(1));
    const smart_ptr<SearchByFormulaArraySet> search(new SearchByFormulaArraySet(ids, all));
    FormulaWalk plain(smart_ptr<ConstFormula>(search.get()), Numbered({Long(1), NullLong(), Long(3)}));
    plain.Walk();
    EXPECT_EQ((std::vector<uint32_t>{1, 3}), IdsOf(*search->get_Result()));

    std::vector<smart_ptr<I_Value>> ten;
    for (int32_t i = 1; i <= 10; ++i)
        ten.push_back(Long(i));
    const smart_ptr<ArraySet> limited(new ArraySet(8));
    const smart_ptr<SearchByFormulaLimit> three(new SearchByFormulaLimit(limited, all, 3));
    FormulaWalk walk(smart_ptr<ConstFormula>(three.get()), Numbered(ten));
    // The second round reuses the walk, formula and set. It must start afresh and find {1, 2, 3}
    // again, neither adding to the old IDs nor stopping at once because the limit was already
    // reached.
    for (int round = 1; round <= 2; ++round)
    {
        EXPECT_EQ(3u, walk.Walk()) << "round " << round << ": the walk ends at the third match";
        // Reaching the limit counts as a normal end, not as a cancellation.
        EXPECT_EQ(I_Task::kTaskFinished, walk.get_State());
        EXPECT_EQ((std::vector<uint32_t>{1, 2, 3}), IdsOf(*limited)) << "round " << round;
        // The set was made with 8, and its capacity now equals the limit of 3.
        EXPECT_EQ(3u, limited->get_Capacity());
    }
    // A walk that goes on past the stop adds nothing more.
    EXPECT_FALSE(three->DoFormula(4, *Long(4)));
    EXPECT_EQ(3u, limited->get_Count());
}

TEST_F(FormulaTest, ValueExistsCountStopsAtTheFirstMatchUnlessCountingAll)
{
    const smart_ptr<Predicate_Field> seven(new Predicate_Field_Equal_Value(Long(7)));
    std::vector<smart_ptr<I_Value>> values;
    // Value 7 sits in records 4 and 7, the other seven records hold 0.
    for (int32_t r = 1; r <= 9; ++r)
        values.push_back(Long(r == 4 || r == 7 ? 7 : 0));
    struct Case
    {
        bool countAll;
        uint32_t count;
        uint32_t lastRecID;
        uint32_t stepped;
    };
    // Stopping at the first match gives count 1, last record 4 and 4 steps. Counting all goes
    // through the 9 records and finds 2, and the last record ID then stays 0.
    for (const Case& c : {Case{false, 1, 4, 4}, Case{true, 2, 0, 9}})
    {
        const smart_ptr<ValueExistsCount> exists(new ValueExistsCount(seven, c.countAll));
        FormulaWalk walk(smart_ptr<ConstFormula>(exists.get()), Numbered(values));
        EXPECT_EQ(c.stepped, walk.Walk()) << "count all " << c.countAll;
        EXPECT_EQ(c.count, exists->get_Result()) << "count all " << c.countAll;
        EXPECT_EQ(c.lastRecID, exists->get_LastRecID()) << "count all " << c.countAll;
    }
}

TEST_F(FormulaTest, ExtremesKeepTheFirstRecordOfATieAndTheBooleanMinimumStopsAtFalse)
{
    const bool t = true, f = false;
    struct Case
    {
        const char* text;
        bool isMax;
        std::vector<smart_ptr<I_Value>> values;
        bool hasValue;
        int32_t extreme;
        uint32_t recId;
        uint32_t stepped;
    };
    // For 5, 3, 3, 8 the minimum 3 is reported with record 2, the earlier of the tie, after all 4
    // steps. The boolean case ends at step 3 of 4, since nothing is lower than false. Without a
    // non-NULL value there is no extreme and the record ID is 0.
    const Case cases[] = {
        {"min of 5, 3, 3, 8", false, {Long(5), Long(3), Long(3), Long(8)}, true, 3, 2, 4},
        {"max of 1, 9, 9", true, {Long(1), Long(9), Long(9)}, true, 9, 2, 3},
        {"min over NULLs", false, {NullLong(), Long(4), NullLong()}, true, 4, 2, 3},
        {"max of nothing", true, {}, false, 0, 0, 0},
        {"min of NULLs only", false, {NullLong()}, false, 0, 0, 1},
        {"min of true, true, false, true",
         false,
         {Value(kTypeBoolean, &t), Value(kTypeBoolean, &t), Value(kTypeBoolean, &f), Value(kTypeBoolean, &t)},
         true,
         0,
         3,
         3},
    };
    for (const Case& c : cases)
    {
        // Both branches are cast to the base class because the conditional operator needs a common
        // type, and MaxFormula* and MinFormula* do not convert to each other.
        smart_ptr<ExtremeFormula> formula(c.isMax ? static_cast<ExtremeFormula*>(new MaxFormula)
                                                  : static_cast<ExtremeFormula*>(new MinFormula));
        FormulaWalk walk(smart_ptr<ConstFormula>(formula.get()), Numbered(c.values));
        EXPECT_EQ(c.stepped, walk.Walk()) << c.text;
        const smart_ptr<I_Value> value = formula->get_Value();
        EXPECT_EQ(c.hasValue, static_cast<bool>(value)) << c.text;
        EXPECT_EQ(c.recId, formula->get_RecID()) << c.text;
        if (value)
        {
            EXPECT_EQ(c.extreme, value->get_Long()) << c.text;
        }
    }
}

TEST_F(FormulaTest, SumAndAverageWidenTheirValuesAndRefuseOtherCategories)
{
    const uint32_t big = 4000000000u;
    const double one = 1.0, two = 2.0;
    // The walk ends with the lambda, but the formula belongs to the caller and keeps its total.
    // The returned state tells a finished walk from a cancelled one.
    const auto walked = [](const smart_ptr<SumFormula>& formula, const std::vector<smart_ptr<I_Value>>& values) {
        FormulaWalk walk(smart_ptr<ConstFormula>(formula.get()), Numbered(values));
        walk.Walk();
        return walk.get_State();
    };

    const smart_ptr<SumFormula> sum(new SumFormula);
    // 4000000000 + 4000000000 = 8000000000 does not fit in 32 bits, so the sum has to be kept in
    // 64. The NULL in between is passed over.
    EXPECT_EQ(I_Task::kTaskFinished, walked(sum, {Value(kTypeULong, &big), NullLong(), Value(kTypeULong, &big)}));
    ASSERT_TRUE(sum->get_Value());
    EXPECT_EQ(kTypeULLong, sum->get_Value()->get_Type());
    EXPECT_EQ(8000000000u, sum->get_Value()->get_ULLong());

    const smart_ptr<SumFormula> negative(new SumFormula);
    walked(negative, {Long(-5), Long(2)});
    // Signed input widens to the signed 64-bit type, which keeps -5 + 2 = -3 negative.
    EXPECT_EQ(kTypeLLong, negative->get_Value()->get_Type());
    EXPECT_EQ(-3, negative->get_Value()->get_LLong());

    const smart_ptr<AvgFormula> longs(new AvgFormula);
    walked(longs, {Long(1), Long(2)});
    EXPECT_EQ(2u, longs->get_Count());
    // Integer values are averaged in integers: 3 / 2 gives 1. Dividing once more on the next call
    // would give 1 / 2 = 0.
    EXPECT_EQ(1, longs->get_Value()->get_LLong());
    EXPECT_EQ(1, longs->get_Value()->get_LLong()) << "a second call does not divide again";

    const smart_ptr<AvgFormula> doubles(new AvgFormula);
    walked(doubles, {Value(kTypeDouble, &one), Value(kTypeDouble, &two)});
    EXPECT_EQ(kTypeDouble, doubles->get_Value()->get_Type());
    EXPECT_EQ(1.5, doubles->get_Value()->get_Double());
    // A repeated division would turn 1.5 into 0.75.
    EXPECT_EQ(1.5, doubles->get_Value()->get_Double());

    const smart_ptr<AvgFormula> nothing(new AvgFormula);
    walked(nothing, {NullLong()});
    EXPECT_FALSE(nothing->get_Value());

    // The text reads as a number on purpose: a string is refused for its category, whatever it
    // contains. The walk is cancelled and no sum is left, even though a Long follows.
    smart_ptr<I_Value> text(internal::CreateValue_String(0, 10, nullptr));
    text->put_String(String(u"12"));
    const smart_ptr<SumFormula> texts(new SumFormula);
    EXPECT_EQ(I_Task::kTaskCancelled, walked(texts, {text, Long(1)}));
    EXPECT_FALSE(texts->get_Value());
}

// What is collected are the numbers stored in the values, not the numbers of the records walked.
// Zeros and the NULL add nothing, and neither does the byte value 7, so 12 and 5 remain. They are
// read back as 5, 12 because the bit set iterates in ascending order.
TEST_F(FormulaTest, SearchNonZeroCollectsTheRecordIdsHeldInTheValues)
{
    const uint32_t zero = 0, twelve = 12, five = 5;
    const uint8_t byte = 7;
    smart_ptr<I_Value> shortValue(internal::CreateValue(kTypeByte, 0));
    shortValue->put_Byte(byte);
    // The size of 20 leaves room for 12, the largest ID to be stored.
    const smart_ptr<BitSet> ids(new BitSet(20));
    const smart_ptr<SearchNonZero> search(new SearchNonZero(ids));
    FormulaWalk walk(smart_ptr<ConstFormula>(search.get()),
                     Numbered({Value(kTypeObjectPtr, &zero), Value(kTypeObjectPtr, &twelve), Value(kTypeULong, &zero),
                               Value(kTypeULong, &five), shortValue, Value<uint32_t>(kTypeULong, nullptr)}));
    walk.Walk();
    EXPECT_EQ((std::vector<uint32_t>{5, 12}), IdsOf(*ids));
}

TEST_F(FormulaTest, ReplaceFormulaGivesEveryRecordItsValue)
{
    // The temporary from Long(42) is gone after this statement, so the formula must hold its own
    // reference to the replacement value.
    const smart_ptr<ReplaceFormula> replace(new ReplaceFormula(smart_ptr<const I_Value>(Long(42).get())));
    const smart_ptr<I_Value> value = Long(1);
    // DoFormula is called directly here, without a walk, and overwrites the value it is given: 1
    // becomes 42.
    EXPECT_TRUE(replace->DoFormula(1, *value));
    EXPECT_EQ(42, value->get_Long());
    // A replacement value is required, so a null pointer is rejected in the constructor and not
    // later, at the first record.
    EXPECT_THROW(ReplaceFormula(nullptr), xInternalError);
}

} // namespace
} // namespace qmx
