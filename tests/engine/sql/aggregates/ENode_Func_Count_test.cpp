/*
 * Checks COUNT in its forms: over all records, over a field or an expression, and with DISTINCT.
 * Each form runs over listed records through OverGroup or SetGroup, and over the stored table
 * through OverTable. The last test calls the counting functions directly with ranges of record
 * ids. Throughout, NULL arguments are left out, only COUNT(*) ignores the argument, and a count is
 * an unsigned number that is never NULL.
 */
#include "engine/sql/aggregates/ENode_Func_Count.h"

#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

#include <gtest/gtest.h>

#include "base/sets/BitSet.h"
#include "base/values/TypeCodes.h"
#include "engine/sql/aggregates/ENode_Func_AgrFactory.h"
#include "engine/sql/aggregates/ENode_Func_Agr_Walk.h"
#include "tests/engine/sql/aggregates/AggregateTestKit.h"

namespace qmx
{
namespace zsql
{
namespace
{

using XS = std::initializer_list<std::optional<int32_t>>;
constexpr std::nullopt_t NUL = std::nullopt;

class CountTest : public test::AggregateTest
{
protected:
    // The factory's last argument means ALL, the reverse of distinct here.
    Agr Count(const Arg& arg, bool distinct = false) { return Prepared(make_enodeAgr(kAgr_Count, arg, !distinct)); }
    Agr CountStar() { return Prepared(make_enodeAgr(kAgr_CountStar, nullptr, true)); }

    static uint32_t CountOf(const smart_ptr<I_Value>& value)
    {
        EXPECT_EQ(kTypeULong, value->get_Type());
        EXPECT_FALSE(value->get_IsNullable()) << "a count is never NULL";
        return value->get_ULong();
    }
};

TEST_F(CountTest, CountStarIsTheWidthOfTheGroup)
{
    const std::vector<uint32_t> ids = AddX({1, 2, 3, 4, 5, 6, 7, 8, 9, 10});
    const Agr star = CountStar();
    star->SetSelection(Selection(ids));
    // Both ends belong to the group: 9 - 4 + 1 = 6 records.
    star->SetGroup(4, 9);
    EXPECT_EQ(6u, CountOf(star->get_Value()));
    EXPECT_EQ(6, star->long_val(0));
    EXPECT_FALSE(star->is_null());
    EXPECT_EQ(I_ENode::kResult_Int, star->get_ResultType());
}

// The table does hold records, so a zero shows that only the given group is counted.
TEST_F(CountTest, AnEmptySetCountsZero)
{
    AddX({1, NUL});
    for (const Agr& agr :
         {CountStar(), Count(Col("x")), Count(Col("x"), true), Count(Oper(kOper_Plus, Col("x"), Int(1)))})
    {
        EXPECT_EQ(0u, CountOf(OverGroup(*agr, {}))) << agr->get_NodeName();
        EXPECT_FALSE(agr->is_null());
    }
}

TEST_F(CountTest, CountsTheRecordsWhoseArgumentIsNotNull)
{
    // The second number of each row is x and the third is y. Only the middle row has NULLs, in x
    // and s.
    const std::vector<uint32_t> ids = AddRows({{1, 1, 4, "a"}, {1, NUL, 5, nullptr}, {1, 3, 6, "c"}});
    const struct
    {
        const char* text;
        std::function<Agr()> make;
        uint32_t expected;
    } cases[] = {
        {"COUNT(x)", [&] { return Count(Col("x")); }, 2},
        {"COUNT(y), y not nullable", [&] { return Count(Col("y")); }, 3},
        {"COUNT(s)", [&] { return Count(Col("s")); }, 2},
        {"COUNT(x + 1)", [&] { return Count(Oper(kOper_Plus, Col("x"), Int(1))); }, 2},
        {"COUNT(5)", [&] { return Count(Int(5)); }, 3},
        {"COUNT(*)", [&] { return CountStar(); }, 3},
        {"COUNT(NULL)", [&] { return Count(Null()); }, 0},
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.expected, CountOf(OverGroup(*c.make(), ids))) << c.text;
}

TEST_F(CountTest, ARecordListedTwiceInAGroupCountsTwice)
{
    const std::vector<uint32_t> ids = AddX({1, NUL});
    // The positions in the group are counted, not the different records: the first record adds 2
    // and the NULL one nothing.
    EXPECT_EQ(2u, CountOf(OverGroup(*Count(Col("x")), {ids[0], ids[1], ids[0]})));
}

TEST_F(CountTest, DistinctCountsTheDifferentNonNullValues)
{
    const struct
    {
        const char* text;
        XS xs;
        uint32_t expected;
    } cases[] = {
        {"sorted 0 0 1 1 2", {0, 0, 1, 1, 2}, 3}, {"5 5 5", {5, 5, 5}, 1},
        {"NULL NULL 1 1", {NUL, NUL, 1, 1}, 1},   {"all NULL", {NUL, NUL}, 0},
        {"not sorted 1 2 1", {1, 2, 1}, 2},       {"not sorted 3 1 2 1 3", {3, 1, 2, 1, 3}, 3},
    };
    for (const auto& c : cases)
    {
        // Each case starts from an empty table, so that only its own values are present.
        DeleteAll();
        const std::vector<uint32_t> ids = AddX(c.xs);
        EXPECT_EQ(c.expected, CountOf(OverGroup(*Count(Col("x"), true), ids))) << "field, " << c.text;
        // Doubling keeps different values different, so the count must match the field's, though
        // the argument is now an expression.
        EXPECT_EQ(c.expected, CountOf(OverGroup(*Count(Oper(kOper_Mult, Col("x"), Int(2)), true), ids)))
            << "expression, " << c.text;
    }
}

TEST_F(CountTest, GroupsInARowKeepTheirOwnCounts)
{
    const std::vector<uint32_t> ids = AddX({1, 1, NUL, 2, 3, NUL, NUL, 4});
    const Agr count = Count(Col("x"));
    const Agr distinct = Count(Col("x"), true);
    // The selection is set once; afterwards SetGroup alone moves each node from group to group.
    for (const Agr& agr : {count, distinct})
        agr->SetSelection(Selection(ids));
    const struct
    {
        // The groups hold 1 1 NULL, then 2 3, then NULL NULL, then 4. The third must give 0, so
        // nothing may carry over from the group before.
        uint32_t first, last, count, distinct;
    } groups[] = {{1, 3, 2, 1}, {4, 5, 2, 2}, {6, 7, 0, 0}, {8, 8, 1, 1}};
    for (const auto& g : groups)
    {
        count->SetGroup(g.first, g.last);
        distinct->SetGroup(g.first, g.last);
        EXPECT_EQ(g.count, CountOf(count->get_Value())) << g.first;
        EXPECT_EQ(g.distinct, CountOf(distinct->get_Value())) << g.first;
    }
}

// The table mode walks every existing record, also past the record count when
// records were deleted; DISTINCT is exact in record-id order, with and without an
// index.
TEST_F(CountTest, TheTableModeCountsEveryExistingRecord)
{
    // The pass without an index has to come first, because the index made in the second pass is
    // not removed.
    for (const bool indexed : {false, true})
    {
        if (indexed)
            IndexX();
        DeleteAll();
        const std::vector<uint32_t> ids = AddX({1, 2, NUL, 1, 9, 2, NUL, 5});
        // Removes the 9. What is left is 1, 2, NULL, 1, 2, NULL, 5: seven records, five values
        // that are not NULL, three of them different.
        mTable->DeleteRecord(ids[4]);
        ASSERT_EQ(7u, mTable->get_RecordCount());
        const struct
        {
            const char* text;
            std::function<Agr()> make;
            uint32_t expected;
        } cases[] = {
            {"COUNT(*)", [&] { return CountStar(); }, 7},
            {"COUNT(x)", [&] { return Count(Col("x")); }, 5},
            {"COUNT(y)", [&] { return Count(Col("y")); }, 7},
            {"COUNT(x + 1)", [&] { return Count(Oper(kOper_Plus, Col("x"), Int(1))); }, 5},
            {"COUNT(DISTINCT x)", [&] { return Count(Col("x"), true); }, 3},
            {"COUNT(DISTINCT x + 1)", [&] { return Count(Oper(kOper_Plus, Col("x"), Int(1)), true); }, 3},
            {"COUNT(7)", [&] { return Count(Int(7)); }, 7},
            // A constant has one distinct value.
            {"COUNT(DISTINCT 7)", [&] { return Count(Int(7), true); }, 1},
        };
        for (const auto& c : cases)
            EXPECT_EQ(c.expected, CountOf(OverTable(*c.make()))) << c.text << (indexed ? ", indexed" : "");
    }
}

TEST_F(CountTest, TheTableModeOfCountXIsTheRecordCountLessTheNulls)
{
    AddX({NUL, 4, NUL, NUL, 8});
    const smart_ptr<BitSet> nulls = mX->FindNulls(nullptr, kAgrSearch);
    ASSERT_TRUE(nulls);
    // Five records less three NULLs leave 2.
    EXPECT_EQ(mTable->get_RecordCount() - nulls->get_Count(), CountOf(OverTable(*Count(Col("x")))));
    EXPECT_EQ(2u, CountOf(OverTable(*Count(Col("x")))));
}

TEST_F(CountTest, TheCountingFunctionsReadRangesOfRecordIds)
{
    const std::vector<uint32_t> ids = AddX({1, NUL, 1, 2, NUL, 3});
    mTable->DeleteRecord(ids[2]);
    const Arg plusOne = Oper(kOper_Plus, Col("x"), Int(1));
    // No aggregate node surrounds the expression here, so the test prepares it by hand before the
    // functions evaluate it.
    plusOne->Preprocess(mEnvironment.get());
    plusOne->DefineUsedField();
    // Records 2..5 exist but 3: x NULL, 2, NULL.
    EXPECT_EQ(1u, CountRecords(mX, ids[1], ids[4], nullptr));
    // y has no NULLs, so each of the three existing records in the range counts.
    EXPECT_EQ(3u, CountRecords(mY, ids[1], ids[4], nullptr));
    EXPECT_EQ(1u, CountRecordsDistinct(mX, ids[1], ids[4], nullptr));
    EXPECT_EQ(1u, CountRecords_ENode(plusOne, ids[1], ids[4], nullptr));
    // With 0 for both bounds the whole table is read: 1, 2 and 3 remain once the second 1 is
    // deleted.
    EXPECT_EQ(3u, CountRecords_ENode(plusOne, 0, 0, nullptr));
    EXPECT_EQ(3u, CountRecordsDistinct_ENode(plusOne, 0, 0, nullptr));
    EXPECT_EQ(2u, CountNullRecords_ENode(plusOne));
}

} // namespace
} // namespace zsql
} // namespace qmx
