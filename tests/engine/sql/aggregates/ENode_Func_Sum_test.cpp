/*
 * Checks SUM and AVG: the type they accumulate in, and their handling of NULLs, empty groups,
 * constants, DISTINCT, whole-table walks and ROLLUP. Tests fill fields, add records and evaluate a
 * prepared node over the returned record ids, or over the table. Much of the checking concerns the
 * result's type as well as its number, since an empty group, an all-NULL group and a group with
 * values answer differently. Argument types that cannot be summed are rejected when the node is
 * preprocessed, before a group is set.
 */
#include "engine/sql/aggregates/ENode_Func_Sum.h"

#include <cstdint>
#include <functional>
#include <limits>
#include <optional>
#include <vector>

#include <gtest/gtest.h>

#include "base/values/TypeCodes.h"
#include "engine/diagnostics/EngineErrors.h"
#include "engine/expr/ENode_Double.h"
#include "engine/sql/aggregates/ENode_Func_AgrFactory.h"
#include "tests/engine/sql/aggregates/AggregateTestKit.h"

namespace qmx
{
namespace zsql
{
namespace
{

using Numbers = std::initializer_list<std::optional<int64_t>>;
constexpr std::nullopt_t NUL = std::nullopt;
// The code expected on the exception when a date or time argument is preprocessed.
constexpr uint32_t kErrDateTimeInSum = 0x42511;

class SumAvgTest : public test::AggregateTest
{
protected:
    // The factory's flag asks for all values, hence the negation.
    Agr Sum(const Arg& arg, bool distinct = false) { return Prepared(make_enodeAgr(kAgr_Sum, arg, !distinct)); }
    Agr Avg(const Arg& arg, bool distinct = false) { return Prepared(make_enodeAgr(kAgr_Avg, arg, !distinct)); }

    // Records holding the numbers in the field (NULL for none); the other fields
    // keep their defaults.
    std::vector<uint32_t> AddNumbers(const smart_ptr<I_FieldEx>& field, Numbers numbers)
    {
        std::vector<uint32_t> ids;
        for (const std::optional<int64_t>& number : numbers)
        {
            // The number is always written as a 64-bit integer, whatever the field's type, so one
            // helper serves float and boolean fields too. NULL has to be set explicitly, and
            // either must happen before AddRecord stores the field values.
            if (number)
                field->get_Value(kPlain)->put_LLong(*number);
            else
                field->put_IsNull(true, kPlain);
            ids.push_back(mTable->AddRecord());
        }
        return ids;
    }

    static Arg Real(double value) { return Arg(new ENode_Double(value)); }
};

TEST_F(SumAvgTest, SumsAndAveragesOfTheNonNullValues)
{
    // The last record, x = 2, is taken out of the main group and kept for the division check. The
    // group is then 1, NULL, 3: the sum is 4 and the average 4 / 2 = 2, as the NULL is not
    // counted.
    std::vector<uint32_t> ids = AddX({1, NUL, 3, 2});
    const uint32_t two = ids.back();
    ids.pop_back();
    const smart_ptr<I_Value> sum = OverGroup(*Sum(Col("x")), ids);
    EXPECT_EQ(kTypeLLong, sum->get_Type());
    EXPECT_EQ(4, sum->get_LLong());
    const smart_ptr<I_Value> average = OverGroup(*Avg(Col("x")), ids);
    EXPECT_EQ(kTypeDouble, average->get_Type());
    EXPECT_DOUBLE_EQ(2.0, average->get_Double());
    // 1 and 2 average to 1.5, which integer arithmetic would cut to 1.
    EXPECT_DOUBLE_EQ(1.5, OverGroup(*Avg(Col("x")), {ids[0], two})->get_Double()) << "never an integer division";
    EXPECT_EQ(8, OverGroup(*Sum(Oper(kOper_Mult, Col("x"), Int(2))), ids)->get_LLong());
}

TEST_F(SumAvgTest, TheAccumulatorFollowsTheColumnType)
{
    const smart_ptr<I_FieldEx> u = Add(u"u", kTypeULong, kFldNullable);
    const smart_ptr<I_FieldEx> ll = Add(u"ll", kTypeLLong, kFldNullable);
    const smart_ptr<I_FieldEx> f = Add(u"f", kTypeFloat, kFldNullable);
    const smart_ptr<I_FieldEx> b = Add(u"b", kTypeBoolean, kFldNullable);

    // 4294967295 is the largest 32-bit unsigned value, so adding 1 gives 2^32 and shows that the
    // sum is kept in 64 bits.
    const std::vector<uint32_t> us = AddNumbers(u, {4294967295LL, 1});
    const smart_ptr<I_Value> unsignedSum = OverGroup(*Sum(Col("u")), us);
    EXPECT_EQ(kTypeULLong, unsignedSum->get_Type());
    EXPECT_EQ(4294967296ULL, unsignedSum->get_ULLong());

    // The maximum plus 1 wraps to the minimum, and plus 2 to the minimum + 1. The expected value
    // is written from the minimum so that the test's own arithmetic does not overflow.
    const std::vector<uint32_t> lls = AddNumbers(ll, {std::numeric_limits<int64_t>::max(), 2});
    EXPECT_EQ(std::numeric_limits<int64_t>::min() + 1, OverGroup(*Sum(Col("ll")), lls)->get_LLong())
        << "an overflow wraps without an error";

    const std::vector<uint32_t> fs = AddNumbers(f, {1, 2});
    const smart_ptr<I_Value> floatSum = OverGroup(*Sum(Col("f")), fs);
    EXPECT_EQ(kTypeDouble, floatSum->get_Type());
    EXPECT_DOUBLE_EQ(3.0, floatSum->get_Double());

    // Each true adds 1: the sum is 2, and the average 2 / 3 because the false record still counts.
    const std::vector<uint32_t> bs = AddNumbers(b, {1, 0, 1});
    const smart_ptr<I_Value> trues = OverGroup(*Sum(Col("b")), bs);
    EXPECT_EQ(kTypeLLong, trues->get_Type());
    EXPECT_EQ(2, trues->get_LLong());
    EXPECT_DOUBLE_EQ(2.0 / 3.0, OverGroup(*Avg(Col("b")), bs)->get_Double());

    // Texts are not parsed even when they look like numbers: "12" and "30" sum to 0, not 42, and
    // the average is NULL.
    const std::vector<uint32_t> texts = AddRows({{1, 1, 0, "12"}, {1, 2, 0, "30"}});
    const smart_ptr<I_Value> textSum = OverGroup(*Sum(Col("s")), texts);
    EXPECT_EQ(kTypeLLong, textSum->get_Type());
    EXPECT_EQ(0, textSum->get_LLong());
    EXPECT_TRUE(OverGroup(*Avg(Col("s")), texts)->get_IsNull());
}

TEST_F(SumAvgTest, NoRecordsGiveZeroInTheArgumentsTypeAndAllNullGroupsDiffer)
{
    const smart_ptr<I_FieldEx> f = Add(u"f", kTypeFloat, kFldNullable);
    const std::vector<uint32_t> nulls = AddX({NUL, NUL});
    const std::vector<uint32_t> values = AddX({4, 6});
    // With no record at all both aggregates answer a non-NULL 0 in the column's own type, Long,
    // not in the wider type they accumulate in.
    for (const Agr& agr : {Sum(Col("x")), Avg(Col("x"))})
    {
        const smart_ptr<I_Value> none = OverGroup(*agr, {});
        EXPECT_EQ(kTypeLong, none->get_Type()) << agr->get_NodeName();
        EXPECT_FALSE(none->get_IsNull()) << agr->get_NodeName();
        EXPECT_EQ(0, none->get_Long());
    }

    // Two NULL records are not the same as none: SUM is still 0 but now in its accumulator type,
    // and AVG becomes NULL.
    const Agr sum = Sum(Col("x"));
    const smart_ptr<I_Value> nullSum = OverGroup(*sum, nulls);
    EXPECT_EQ(kTypeLLong, nullSum->get_Type());
    EXPECT_EQ(0, nullSum->get_LLong());
    EXPECT_FALSE(sum->is_null());
    EXPECT_EQ(kTypeDouble, OverGroup(*Sum(Col("f")), nulls)->get_Type());

    const Agr average = Avg(Col("x"));
    EXPECT_TRUE(OverGroup(*average, nulls)->get_IsNull());
    // A NULL average reads as 0 through long_val, and that read must leave is_null() true.
    EXPECT_EQ(0, average->long_val(0));
    EXPECT_TRUE(average->is_null());
    EXPECT_DOUBLE_EQ(5.0, OverGroup(*average, values)->get_Double()) << "the next group reports its own value";
    EXPECT_FALSE(average->is_null());
    // The node that answered 0 for the NULL group now gives 4 + 6 = 10.
    EXPECT_EQ(10, OverGroup(*sum, values)->get_LLong());
}

TEST_F(SumAvgTest, AConstantReadsNoRecord)
{
    AddX({1});
    // Records 991..994 do not exist: any read of them would fail.
    const std::vector<uint32_t> four = {991, 992, 993, 994};
    // The constant is multiplied by the size of the group, 5 * 4 = 20, so the ids themselves do
    // not matter.
    const smart_ptr<I_Value> twenty = OverGroup(*Sum(Int(5)), four);
    EXPECT_EQ(20, twenty->get_LLong());
    EXPECT_EQ(I_ENode::kResult_Int, Sum(Int(5))->get_ResultType());
    EXPECT_DOUBLE_EQ(10.0, OverGroup(*Sum(Real(2.5)), four)->get_Double());
    EXPECT_EQ(0, OverGroup(*Sum(Int(5)), {})->get_LLong());
    // A constant has one distinct value.
    EXPECT_EQ(5, OverGroup(*Sum(Int(5), true), four)->get_LLong());
    // DISTINCT reduces the count to one value only if the group has a record; an empty group still
    // sums to 0.
    EXPECT_EQ(0, OverGroup(*Sum(Int(5), true), {})->get_LLong());
    EXPECT_EQ(5, OverGroup(*Avg(Int(5)), four)->get_LLong());
    // Unlike SUM, AVG of a constant ignores the group's size: it is 5 even over no record.
    EXPECT_EQ(5, OverGroup(*Avg(Int(5)), {})->get_LLong());
}

TEST_F(SumAvgTest, DistinctTakesEachValueOnce)
{
    // An empty average stands for an expected NULL. In "0 0 10" the zero has to count as a value:
    // the average is 10 / 2 = 5, where skipping it would give 10. In "1 2 1" the repeat is not
    // next to its twin.
    const struct
    {
        const char* text;
        std::initializer_list<std::optional<int32_t>> xs;
        int64_t sum;
        std::optional<double> average;
    } cases[] = {
        {"1 1 2 2 2", {1, 1, 2, 2, 2}, 3, 1.5}, {"-1 -1 5", {-1, -1, 5}, 4, 2.0},
        {"0 0 10", {0, 0, 10}, 10, 5.0},        {"NULL 2 2", {NUL, 2, 2}, 2, 2.0},
        {"NULL NULL", {NUL, NUL}, 0, NUL},      {"not sorted 1 2 1", {1, 2, 1}, 3, 1.5},
    };
    for (const auto& c : cases)
    {
        // Clears the records of the case before, so each case starts from an empty table.
        DeleteAll();
        const std::vector<uint32_t> ids = AddX(c.xs);
        EXPECT_EQ(c.sum, OverGroup(*Sum(Col("x"), true), ids)->get_LLong()) << c.text;
        const smart_ptr<I_Value> average = OverGroup(*Avg(Col("x"), true), ids);
        if (c.average)
            EXPECT_DOUBLE_EQ(*c.average, average->get_Double()) << c.text;
        else
            EXPECT_TRUE(average->get_IsNull()) << c.text;
        // Adding 0 keeps the values but makes the argument an expression, which must find the same
        // distinct values as the plain column.
        EXPECT_EQ(c.sum, OverGroup(*Sum(Oper(kOper_Plus, Col("x"), Int(0)), true), ids)->get_LLong())
            << "expression, " << c.text;
    }
}

TEST_F(SumAvgTest, TheTableModeWalksEveryRecord)
{
    const std::vector<uint32_t> ids = AddX({1, 2, NUL, 2, 10});
    // Leaves 2, NULL, 2, 10: the sum is 14, the distinct sum 2 + 10 = 12, the distinct average 12
    // / 2 = 6 and the doubled sum 28. Counting the deleted 1 would change each of them.
    mTable->DeleteRecord(ids[0]);
    EXPECT_EQ(14, OverTable(*Sum(Col("x")))->get_LLong());
    EXPECT_EQ(12, OverTable(*Sum(Col("x"), true))->get_LLong());
    EXPECT_DOUBLE_EQ(6.0, OverTable(*Avg(Col("x"), true))->get_Double());
    EXPECT_EQ(28, OverTable(*Sum(Oper(kOper_Mult, Col("x"), Int(2))))->get_LLong());
    // Caught by hand, not with EXPECT_THROW, so that the error code can be checked too.
    try
    {
        OverTable(*Sum(Oper(kOper_Plus, Col("x"), Col("y"))));
        ADD_FAILURE() << "no table to walk";
    }
    catch (const xFeatureError& e)
    {
        EXPECT_EQ(0xA000u, e.get_ErrorCode());
    }
}

TEST_F(SumAvgTest, DatesAndTimesAreRefusedAtPreparation)
{
    Add(u"d", kTypeDate, kFldNullable);
    Add(u"tm", kTypeTime, kFldNullable);
    Add(u"dt", kTypeDateTime, kFldNullable);
    const struct
    {
        const char* text;
        // A factory and not a finished node, so each node is built inside the loop. The
        // two-argument forms show that a date is refused in the second position as well.
        std::function<I_ENode*()> make;
    } refused[] = {
        {"SUM(d)", [] { return make_enodeAgr(kAgr_Sum, Col("d"), true); }},
        {"AVG(tm)", [] { return make_enodeAgr(kAgr_Avg, Col("tm"), true); }},
        {"SUM(DISTINCT dt)", [] { return make_enodeAgr(kAgr_Sum, Col("dt"), false); }},
        {"SUM(x, d)", [] { return make_enodeAgr(kAgr_Sum, Col("x"), Col("d"), false); }},
        {"AVG(x, dt)", [] { return make_enodeAgr(kAgr_Avg, Col("x"), Col("dt"), false); }},
    };
    for (const auto& c : refused)
    {
        // Building the node is outside the try block: the refusal is expected from Preprocess
        // alone.
        const Agr agr = AsAgr(c.make());
        try
        {
            agr->Preprocess(mEnvironment.get());
            ADD_FAILURE() << c.text << " was accepted";
        }
        catch (const xSyntaxOrAccessSQLError& e)
        {
            EXPECT_EQ(kErrDateTimeInSum, e.get_ErrorCode()) << c.text;
        }
    }
    // A text column passes preparation, although its values add nothing to the sum.
    EXPECT_NO_THROW(Sum(Col("s")));
    EXPECT_NO_THROW(Avg(Col("x")));
}

TEST_F(SumAvgTest, RollupOfADoubleSumHoldsTheSumOfTheGroupSums)
{
    const smart_ptr<I_FieldEx> f = Add(u"f", kTypeDouble, kFldNullable);
    const std::vector<uint32_t> ids = AddNumbers(f, {1, 2, 3, 4, 5});
    const Agr sum = Sum(Col("f"));
    // The selection and the number of levels are set once, before the first group; after that each
    // SetGroup is followed by AccumulateRollup, which adds that group to the subtotal.
    sum->SetSelection(Selection(ids));
    sum->put_RollupLevels(1);
    // Positions 1 to 2 hold 1 + 2 = 3 and positions 3 to 5 hold 3 + 4 + 5 = 12, so level 1 ends at
    // 15, still as a Double.
    for (const auto& group : {std::pair<uint32_t, uint32_t>{1, 2}, {3, 5}})
    {
        sum->SetGroup(group.first, group.second);
        sum->AccumulateRollup();
    }
    EXPECT_EQ(kTypeDouble, sum->GetRollupValue(1)->get_Type());
    EXPECT_DOUBLE_EQ(15.0, sum->GetRollupValue(1)->get_Double());
}

} // namespace
} // namespace zsql
} // namespace qmx
