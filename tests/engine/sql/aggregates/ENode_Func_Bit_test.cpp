/*
 * Checks the three bit aggregates over groups of records, over the whole table and over constants.
 * Each test builds a prepared node for one kind, runs it with OverGroup or OverTable and compares
 * the unsigned 64-bit result. NULLs are skipped, and a run without values gives the operation's
 * start value instead of NULL.
 */
#include "engine/sql/aggregates/ENode_Func_Bit.h"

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
// 2^64 - 1, the start value of AND: combining it with a number gives that number back.
constexpr uint64_t kAllBits = 18446744073709551615ULL;

class BitTest : public test::AggregateTest
{
protected:
    Agr Bit(ENode_Agr kind, const Arg& arg) { return Prepared(make_enodeAgr(kind, arg, true)); }

    // Also checks that the result is an unsigned 64-bit value that can't be NULL, which must hold
    // for empty and all-NULL groups too.
    static uint64_t BitsOf(zsql::ENode_Func_Agr& agr, const smart_ptr<I_Value>& value)
    {
        EXPECT_EQ(kTypeULLong, value->get_Type());
        EXPECT_FALSE(value->get_IsNullable());
        EXPECT_FALSE(agr.is_null());
        return value->get_ULLong();
    }
};

TEST_F(BitTest, CombinesTheNonNullValues)
{
    // In binary 12 is 1100 and 10 is 1010, so AND gives 1000 (8), OR 1110 (14) and XOR 0110 (6).
    const std::vector<uint32_t> twelveTen = AddX({12, NUL, 10});
    // Repeated values are not dropped: under XOR the two fives cancel and 3 is left.
    const std::vector<uint32_t> fives = AddX({5, 5, 3});
    const std::vector<uint32_t> nulls = AddX({NUL, NUL});
    const struct
    {
        ENode_Agr kind;
        std::vector<uint32_t> group;
        uint64_t expected;
    } cases[] = {
        {kAgr_BitAnd, twelveTen, 8}, {kAgr_BitOr, twelveTen, 14},    {kAgr_BitXor, twelveTen, 6},
        {kAgr_BitXor, fives, 3},     {kAgr_BitAnd, {}, kAllBits},    {kAgr_BitOr, {}, 0},
        {kAgr_BitXor, {}, 0},        {kAgr_BitAnd, nulls, kAllBits}, {kAgr_BitOr, nulls, 0},
        {kAgr_BitXor, nulls, 0},
    };
    for (const auto& c : cases)
    {
        const Agr agr = Bit(c.kind, Col("x"));
        EXPECT_EQ(c.expected, BitsOf(*agr, OverGroup(*agr, c.group))) << agr->get_NodeName();
    }

    const std::vector<uint32_t> oneThree = AddX({1, 3});
    const Agr plusOne = Bit(kAgr_BitAnd, Oper(kOper_Plus, Col("x"), Int(1)));
    EXPECT_EQ(0u, BitsOf(*plusOne, OverGroup(*plusOne, oneThree))) << "2 AND 4";
}

TEST_F(BitTest, TheTableModeWalksEveryRecord)
{
    const std::vector<uint32_t> ids = AddX({1, 2, NUL, 4});
    // Leaves 2, NULL and 4, which give 6 under OR and XOR alike. Reading the deleted 1 would give
    // 7.
    mTable->DeleteRecord(ids[0]);
    EXPECT_EQ(6u, OverTable(*Bit(kAgr_BitOr, Col("x")))->get_ULLong());
    EXPECT_EQ(6u, OverTable(*Bit(kAgr_BitXor, Oper(kOper_Plus, Col("x"), Int(0))))->get_ULLong());
    // Two fields are read, so no single table is bound and there is nothing to walk.
    EXPECT_THROW(OverTable(*Bit(kAgr_BitOr, Oper(kOper_Plus, Col("x"), Col("y")))), xFeatureError);
}

TEST_F(BitTest, AConstantIsCombinedOncePerRecordWithoutARead)
{
    AddX({1});
    // Records 991.. do not exist: a read would fail, in both modes.
    const struct
    {
        ENode_Agr kind;
        Arg constant;
        std::vector<uint32_t> group;
        uint64_t expected;
    } cases[] = {
        {kAgr_BitAnd, Int(5), {991, 992}, 5},      {kAgr_BitOr, Int(5), {991}, 5},
        {kAgr_BitXor, Int(5), {991, 992, 993}, 5}, {kAgr_BitXor, Int(5), {991, 992}, 0},
        {kAgr_BitAnd, Null(), {991}, kAllBits},    {kAgr_BitAnd, Int(5), {}, kAllBits},
    };
    for (const auto& c : cases)
    {
        const Agr agr = Bit(c.kind, c.constant);
        EXPECT_EQ(c.expected, OverGroup(*agr, c.group)->get_ULLong()) << agr->get_NodeName() << " " << c.group.size();
    }
    EXPECT_EQ(5u, OverTable(*Bit(kAgr_BitOr, Int(5)))->get_ULLong()) << "no table needed";
}

TEST_F(BitTest, TheFactoryBuildsThemOverTheirArgumentWithoutDistinct)
{
    const struct
    {
        ENode_Agr kind;
        const char* name;
    } cases[] = {{kAgr_BitAnd, "BitAnd"}, {kAgr_BitOr, "BitOr"}, {kAgr_BitXor, "BitXor"}};
    for (const auto& c : cases)
    {
        // The false asks for DISTINCT, which these nodes do not take over: get_Distinct stays
        // false and the dump says All.
        const Agr agr = Prepared(make_enodeAgr(c.kind, Col("x"), false));
        EXPECT_FALSE(agr->get_Distinct());
        EXPECT_EQ(c.kind, agr->get_Kind());
        EXPECT_EQ(1u, agr->get_ChildCount());
        EXPECT_EQ(static_cast<I_Field*>(mX.get()), agr->GetSingleField());
        EXPECT_EQ(0u, DumpOf(*agr).find(std::string(c.name) + " {join_index = ")) << DumpOf(*agr);
        EXPECT_NE(std::string::npos, DumpOf(*agr).find("}\n  All\n"));
    }
}

} // namespace
} // namespace zsql
} // namespace qmx
