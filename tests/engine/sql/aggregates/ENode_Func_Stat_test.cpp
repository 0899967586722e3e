/*
 * Runs standard deviation, covariance and correlation over small record sets whose results can be
 * worked out by hand. The fixture's builders turn an argument into a prepared aggregate node; a
 * test then evaluates it over a list of record ids or over the whole table and compares the value,
 * its type and its NULL state. Nodes are often reused for several groups, so a result must not
 * depend on the group before it. Near comparisons allow for rounding, while the zero cases demand
 * an exact 0.0.
 */
#include "engine/sql/aggregates/ENode_Func_Stat.h"

#include <cmath>
#include <cstdint>
#include <optional>
#include <vector>

#include <gtest/gtest.h>

#include "base/values/TypeCodes.h"
#include "engine/diagnostics/EngineErrors.h"
#include "engine/sql/aggregates/ENode_Func_AgrFactory.h"
#include "tests/engine/sql/aggregates/AggregateTestKit.h"

namespace qmx
{
namespace zsql
{
namespace
{

constexpr std::nullopt_t NUL = std::nullopt;
constexpr double kTolerance = 1e-12;

class StatTest : public test::AggregateTest
{
protected:
    // The factory's last flag means "take all values", so it is the inverse of distinct.
    Agr StdDev(const Arg& arg, bool distinct = false) { return Prepared(make_enodeAgr(kAgr_StdDev, arg, !distinct)); }
    // Passes the same kind as the sample form; the separate factory function is what selects the
    // population divisor.
    Agr StdDevPop(const Arg& arg) { return Prepared(make_enodeAgrStdDev_Pop(kAgr_StdDev, arg, true)); }
    Agr Covar(const Arg& a, const Arg& b) { return Prepared(make_enodeAgr(kAgr_Covar, a, b, false)); }
    Agr Corr(const Arg& a, const Arg& b) { return Prepared(make_enodeAgr(kAgr_Corr, a, b, false)); }

    // Records of (x, y) pairs (g 1, s NULL).
    std::vector<uint32_t> AddPairs(std::initializer_list<std::pair<std::optional<int32_t>, int32_t>> pairs)
    {
        // Each pair goes through its own AddRows call, so front() is that record's id and the ids
        // keep the order of the pairs.
        std::vector<uint32_t> ids;
        for (const auto& pair : pairs)
            ids.push_back(AddRows({{1, pair.first, pair.second, nullptr}}).front());
        return ids;
    }

    // The number of a non-NULL Double result.
    static double Number(zsql::ENode_Func_Agr& agr, const smart_ptr<I_Value>& value)
    {
        // Evaluation has finished by the time this body runs, so is_null() speaks of the same
        // group as value. The EXPECT checks do not stop the test, and the number is still read
        // after one fails.
        EXPECT_EQ(kTypeDouble, value->get_Type());
        EXPECT_FALSE(value->get_IsNull());
        EXPECT_FALSE(agr.is_null());
        return value->get_Double();
    }
};

TEST_F(StatTest, StandardDeviationsOfSampleAndPopulation)
{
    // Eight values count, the NULL does not: the mean is 40 / 8 = 5 and the squared deviations add
    // up to 32. The sample form gives sqrt(32 / 7) = 2.138..., the population form sqrt(32 / 8) =
    // 2.
    const std::vector<uint32_t> ids = AddX({2, 4, NUL, 4, 4, 5, 5, 7, 9});
    const Agr sample = StdDev(Col("x"));
    const Agr population = StdDevPop(Col("x"));
    EXPECT_NEAR(2.138089935299395, Number(*sample, OverGroup(*sample, ids)), kTolerance);
    EXPECT_NEAR(2.0, Number(*population, OverGroup(*population, ids)), kTolerance);
    EXPECT_NEAR(2.0, Number(*population, OverTable(*population)), kTolerance);
    // Doubling each value doubles the deviation; this also covers an argument that is an
    // expression instead of a plain column.
    EXPECT_NEAR(4.0, OverGroup(*StdDevPop(Oper(kOper_Mult, Col("x"), Int(2))), ids)->get_Double(), kTolerance);
    EXPECT_STREQ("STDDEV", sample->get_NodeName());
    EXPECT_STREQ("STDDEV_POP", population->get_NodeName());
    EXPECT_TRUE(dynamic_cast<ENode_Func_StdDev&>(*population).get_Population());
    EXPECT_FALSE(dynamic_cast<ENode_Func_StdDev&>(*sample).get_Population());
}

TEST_F(StatTest, OneValueAndEqualValuesGiveZero)
{
    const smart_ptr<I_FieldEx> f = Add(u"f", kTypeDouble, kFldNullable);
    const std::vector<uint32_t> one = AddPairs({{3, 4}});
    const std::vector<uint32_t> fives = AddPairs({{5, 1}, {5, 2}, {5, 3}});
    std::vector<uint32_t> tenths;
    for (int i = 0; i < 3; ++i)
    {
        // The value must be in the field before AddRecord, which stores the current field values.
        // 0.1 has no exact binary form: adding it three times and dividing by 3 gives
        // 0.10000000000000002, so a mean taken that way would leave a deviation that is not zero.
        f->get_Value(kPlain)->put_Double(0.1);
        tenths.push_back(mTable->AddRecord());
    }
    // These are the cases where a plain formula divides zero by zero: n - 1 is 0 for one record,
    // and a constant x has no variance to divide by. The expected answer is a non-NULL 0.0.
    const struct
    {
        const char* text;
        Agr agr;
        std::vector<uint32_t> group;
    } cases[] = {
        {"STDDEV of one", StdDev(Col("x")), one},         {"STDDEV_POP of one", StdDevPop(Col("x")), one},
        {"COVAR of one", Covar(Col("x"), Col("y")), one}, {"CORR of one", Corr(Col("x"), Col("y")), one},
        {"STDDEV 5 5 5", StdDev(Col("x")), fives},        {"STDDEV_POP 0.1 x3", StdDevPop(Col("f")), tenths},
        {"STDDEV 0.1 x3", StdDev(Col("f")), tenths},      {"CORR with x constant", Corr(Col("x"), Col("y")), fives},
    };
    for (const auto& c : cases)
    {
        const double number = Number(*c.agr, OverGroup(*c.agr, c.group));
        EXPECT_EQ(0.0, number) << c.text;
    }
    EXPECT_EQ(0.0, OverGroup(*Corr(Col("y"), Int(7)), fives)->get_Double()) << "a constant argument";
}

TEST_F(StatTest, NoCountedRecordGivesNull)
{
    const std::vector<uint32_t> nulls = AddPairs({{NUL, 1}, {NUL, 2}});
    const std::vector<uint32_t> values = AddPairs({{1, 2}, {3, 6}});
    // CORR takes y first so that the NULLs reach its second argument, while COVAR has them in its
    // first: a NULL on either side drops the record.
    for (const Agr& agr : {StdDev(Col("x")), StdDevPop(Col("x")), Covar(Col("x"), Col("y")), Corr(Col("y"), Col("x"))})
    {
        for (const std::vector<uint32_t>& group : {std::vector<uint32_t>(), nulls})
        {
            const smart_ptr<I_Value> result = OverGroup(*agr, group);
            EXPECT_TRUE(result->get_IsNull()) << agr->get_NodeName() << " " << group.size();
            EXPECT_TRUE(agr->is_null());
            // The numeric read of a NULL result is 0.0, so only is_null() tells it from a real
            // zero.
            EXPECT_EQ(0.0, agr->double_val(0));
        }
        OverGroup(*agr, values);
        EXPECT_FALSE(agr->is_null()) << agr->get_NodeName() << ": the next group has values";
    }
}

TEST_F(StatTest, DistinctTakesEachValueOnce)
{
    // Distinct values 0, 1, 2 have mean 1 and give sqrt((1 + 0 + 1) / 2) = 1; with the repeats
    // counted it would be sqrt(0.7).
    const std::vector<uint32_t> sorted = AddX({0, 0, 1, 1, 2});
    // The two 1s are not neighbours, so comparing a value with just the one before it would count
    // 1 twice.
    const std::vector<uint32_t> unsorted = AddX({1, 2, 1});
    EXPECT_NEAR(1.0, OverGroup(*StdDev(Col("x"), true), sorted)->get_Double(), kTolerance) << "0, 1 and 2";
    EXPECT_NEAR(std::sqrt(0.5), OverGroup(*StdDev(Col("x"), true), unsorted)->get_Double(), kTolerance) << "1 and 2";
    EXPECT_NEAR(std::sqrt(0.5), OverGroup(*StdDev(Oper(kOper_Plus, Col("x"), Int(1)), true), unsorted)->get_Double(),
                kTolerance);
}

TEST_F(StatTest, CovarianceAndCorrelation)
{
    // Without the NULL record the means are 2 and 4 and the products of deviations add up to 2 + 0
    // + 2 = 4. Dividing by n = 3 gives 4/3; a divisor of n - 1 would give 2.
    const std::vector<uint32_t> doubled = AddPairs({{1, 2}, {2, 4}, {NUL, 100}, {3, 6}});
    const std::vector<uint32_t> falling = AddPairs({{1, 3}, {2, 2}, {3, 1}});
    const Agr covar = Covar(Col("x"), Col("y"));
    EXPECT_NEAR(4.0 / 3.0, Number(*covar, OverGroup(*covar, doubled)), kTolerance) << "the NULL record is left out";
    EXPECT_NEAR(4.0 / 3.0, OverGroup(*Covar(Oper(kOper_Plus, Col("x"), Int(1)), Col("y")), doubled)->get_Double(),
                kTolerance);
    EXPECT_NEAR(-1.0, OverGroup(*Corr(Col("x"), Col("y")), falling)->get_Double(), kTolerance);
    // Adding a constant or multiplying by a positive one leaves a correlation unchanged, so -1
    // must survive both.
    EXPECT_NEAR(
        -1.0,
        OverGroup(*Corr(Oper(kOper_Plus, Col("x"), Int(1)), Oper(kOper_Mult, Col("y"), Int(2))), falling)->get_Double(),
        kTolerance);
    EXPECT_NEAR(1.0, OverGroup(*Corr(Col("x"), Col("y")), doubled)->get_Double(), kTolerance);
}

TEST_F(StatTest, TwoSelectionsPairPositions)
{
    const std::vector<uint32_t> ids = AddPairs({{1, 30}, {2, 20}, {3, 10}});
    const Agr corr = Corr(Col("x"), Col("y"));
    // The second argument from the second selection: y read at 3, 2, 1 rises with x.
    corr->SetSelection(Selection(ids));
    corr->SetSelection2(Selection({ids[2], ids[1], ids[0]}));
    // Group bounds are positions in the selection, counted from 1 with both ends included.
    // Position i takes x from the first selection and y from the second: (1, 10), (2, 20), (3,
    // 30).
    corr->SetGroup(1, 3);
    EXPECT_NEAR(1.0, corr->double_val(0), kTolerance);

    const Agr alone = Corr(Col("x"), Col("y"));
    EXPECT_NEAR(-1.0, OverGroup(*alone, ids)->get_Double(), kTolerance) << "one selection serves both";
}

TEST_F(StatTest, TheTableModeWalksEveryRecord)
{
    // The deleted first record and the NULL one must both be passed over; x = 100 would shift the
    // result visibly. What remains is (1, 2), (2, 4), (3, 6), hence 4/3 again.
    const std::vector<uint32_t> ids = AddPairs({{100, 1}, {1, 2}, {2, 4}, {NUL, 7}, {3, 6}});
    mTable->DeleteRecord(ids[0]);
    EXPECT_NEAR(4.0 / 3.0, OverTable(*Covar(Col("x"), Col("y")))->get_Double(), kTolerance);
    const Agr constant = Corr(Int(2), Col("y"));
    EXPECT_EQ(0.0, Number(*constant, OverTable(*constant))) << "the second argument's table serves";
    // An argument that combines two columns is refused in table mode.
    EXPECT_THROW(OverTable(*StdDev(Oper(kOper_Plus, Col("x"), Col("y")))), xFeatureError);
}

} // namespace
} // namespace zsql
} // namespace qmx
