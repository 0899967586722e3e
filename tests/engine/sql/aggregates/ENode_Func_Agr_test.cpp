/*
 * Checks what the aggregate nodes have in common, whatever they compute: refusal of nested
 * aggregates, binding of field and table, the cached result, rollup levels, the dump text and the
 * interface casts. Nodes come from make_enodeAgr and need Preprocess, called directly or through
 * Prepared, before they can run. A group is run by OverGroup over a list of record ids, or by
 * hand: SetSelection once, then SetGroup for each group, with bounds that count from 1 and include
 * both ends. The result then stays in the node until the next group replaces it, so most checks
 * read it after the run.
 */
#include "engine/sql/aggregates/ENode_Func_Agr.h"

#include <cstdint>
#include <functional>
#include <string>
#include <typeinfo>

#include <gtest/gtest.h>

#include "base/errors/xException.h"
#include "engine/diagnostics/EngineErrors.h"
#include "engine/expr/I_Node.h"
#include "engine/interfaces/I_TableEx.h"
#include "engine/sql/aggregates/ENode_Func_AgrFactory.h"
#include "engine/sql/aggregates/ENode_Func_Count.h"
#include "engine/sql/aggregates/ENode_Func_MinMax.h"
#include "engine/sql/frontend/I_SqlNode.h"
#include "engine/sql/frontend/SqlEnvironment.h"
#include "tests/engine/sql/aggregates/AggregateTestKit.h"
#include "tests/support/FakeSqlDatabaseEx.h"
#include "tests/support/RecordingTextStream.h"

namespace qmx
{
namespace zsql
{
namespace
{

// Expected from Preprocess when an aggregate's argument holds another aggregate.
constexpr uint32_t kErrAggrWithAggrParam = 0x42509;

// MAX over its argument, evaluated through a child that throws for one record:
// a field read failing inside SetGroup.
class FailingRead : public ENode_Func
{
public:
    FailingRead(const smart_ptr<I_ENode>& child, uint32_t failOn) : ENode_Func(child), mFailOn(failOn)
    {
        InitInfo("FailingRead", 1, 1);
    }
    int64_t llong_val(uint32_t recId) override
    {
        // Throws before the child is read, so mIsNull still tells about the record read before
        // this one.
        if (recId == mFailOn)
            throw xFieldError(0x80500);
        const int64_t value = ChildAt(1)->llong_val(recId);
        // Asked only after the value is read: is_null() tells about the latest evaluation, so an
        // earlier call would answer for the previous record.
        mIsNull = ChildAt(1)->is_null();
        return value;
    }
    // Goes through llong_val, so the throw and the NULL mark work the same for both widths.
    int32_t long_val(uint32_t recId) override { return static_cast<int32_t>(llong_val(recId)); }

private:
    uint32_t mFailOn;
};

// A dump stream whose writing of one text fails.
class FailingStream : public test::RecordingTextStream
{
public:
    explicit FailingStream(const char16_t* failOn) : mFailOn(failOn) {}
    I_OStream& put(const UChar* text, int32_t count) override
    {
        // A null text is passed on, since a string cannot be built from it. The whole text must
        // match up to its terminator; count plays no part in the comparison.
        if (text && std::u16string(text) == mFailOn)
            throw xFieldError(0x80500);
        return RecordingTextStream::put(text, count);
    }
    using RecordingTextStream::put;

private:
    std::u16string mFailOn;
};

// The helpers return nodes that are not prepared yet, so that a test can watch Preprocess itself
// succeed or fail.
class AggregateBaseTest : public test::AggregateTest
{
protected:
    Agr Max(const Arg& arg) { return AsAgr(make_enodeAgr(kAgr_Max, arg, true)); }
    Agr Min(const Arg& arg) { return AsAgr(make_enodeAgr(kAgr_Min, arg, true)); }
    // A false all asks the factory for DISTINCT.
    Agr Count(const Arg& arg, bool all = true) { return AsAgr(make_enodeAgr(kAgr_Count, arg, all)); }
    Agr CountStar() { return AsAgr(make_enodeAgr(kAgr_CountStar, nullptr, true)); }
};

// The nested aggregate sits directly under the outer one, or one or two operators down, and must
// be found in each place.
TEST_F(AggregateBaseTest, AnAggregateInsideAnArgumentIsRefusedAtAnyDepth)
{
    const struct
    {
        const char* text;
        std::function<Agr()> make;
    } refused[] = {
        {"MAX(MIN(x))", [&] { return Max(Arg(Min(Col("x")).get())); }},
        {"COUNT(x + MAX(y))", [&] { return Count(Oper(kOper_Plus, Col("x"), Arg(Max(Col("y")).get()))); }},
        {"COUNT(x + SUM(y))",
         [&] { return Count(Oper(kOper_Plus, Col("x"), Arg(make_enodeAgr(kAgr_Sum, Col("y"), true)))); }},
        {"MIN(1 + (x * COUNT(*)))",
         [&] { return Min(Oper(kOper_Plus, Int(1), Oper(kOper_Mult, Col("x"), Arg(CountStar().get())))); }},
    };
    for (const auto& c : refused)
    {
        // Built outside the try block: building the tree must succeed, and only Preprocess may
        // refuse it.
        const Agr agr = c.make();
        try
        {
            agr->Preprocess(mEnvironment.get());
            ADD_FAILURE() << c.text << " was accepted";
        }
        catch (const xSyntaxOrAccessSQLError& e)
        {
            // The error carries its code and no detail text.
            EXPECT_EQ(kErrAggrWithAggrParam, e.get_ErrorCode()) << c.text;
            EXPECT_TRUE(e.get_Param(1).isEmpty()) << c.text;
        }
    }

    // Aggregates side by side in an expression are fine.
    const Arg sum = Oper(kOper_Plus, Arg(Max(Col("x")).get()), Arg(Min(Col("y")).get()));
    EXPECT_NO_THROW(sum->Preprocess(mEnvironment.get()));
    // The plus node is no aggregate itself, but it reports its children's aggregation.
    EXPECT_TRUE(sum->get_IsAggregative());
}

TEST_F(AggregateBaseTest, PreparationBindsTheArgumentsFieldAndTable)
{
    const Agr max = Max(Col("x"));
    max->Preprocess(mEnvironment.get());
    // Addresses are compared, and the bases of one object can lie at different addresses, so the
    // expected pointer is first converted to the interface that the getter returns.
    EXPECT_EQ(static_cast<I_Field*>(mX.get()), max->GetSingleField());
    EXPECT_EQ(mX.get(), max->get_FieldEx().get());
    EXPECT_EQ(static_cast<I_TableEx*>(mTable.get()), max->get_TableEx().get());

    // An expression over one field is not that field, so no field is bound. The table is still
    // known, because x is the only field read.
    const Agr twice = Max(Oper(kOper_Mult, Col("x"), Int(2)));
    twice->Preprocess(mEnvironment.get());
    EXPECT_EQ(nullptr, twice->GetSingleField());
    EXPECT_FALSE(twice->get_FieldEx());
    EXPECT_EQ(static_cast<I_TableEx*>(mTable.get()), twice->get_TableEx().get());

    // COUNT(*) has no argument to take a field or a table from.
    const Agr star = CountStar();
    star->Preprocess(mEnvironment.get());
    EXPECT_EQ(nullptr, star->GetSingleField());
    EXPECT_FALSE(star->get_TableEx());
}

TEST_F(AggregateBaseTest, TheResultIsCachedAndReplacedByEachGroup)
{
    const std::vector<uint32_t> nulls = AddX({std::nullopt, std::nullopt});
    const std::vector<uint32_t> values = AddX({5, 7});
    const std::vector<uint32_t> more = AddX({9});
    const Agr max = Prepared(make_enodeAgr(kAgr_Max, Col("x"), true));

    EXPECT_EQ(0, max->long_val(0));
    EXPECT_TRUE(max->is_null()) << "nothing computed yet reads as NULL";

    const smart_ptr<I_Value> first = OverGroup(*max, nulls);
    EXPECT_TRUE(max->is_null());
    // Each numeric read of a NULL result gives 0 and must not clear the NULL mark, which is why
    // is_null is asked again afterwards.
    EXPECT_EQ(0, max->long_val(0));
    EXPECT_EQ(0, max->llong_val(0));
    EXPECT_EQ(0.0, max->double_val(0));
    EXPECT_TRUE(max->is_null());

    const smart_ptr<I_Value> second = OverGroup(*max, values);
    EXPECT_NE(first.get(), second.get()) << "each calculation makes a new value";
    EXPECT_TRUE(first->get_IsNull()) << "an old result held by a caller is unchanged";
    EXPECT_EQ(7, max->long_val(0));
    EXPECT_FALSE(max->is_null());
    EXPECT_EQ(7, max->llong_val(123)) << "the record id is ignored";
    EXPECT_EQ(7.0, max->double_val(0));

    // A third group shows that the value held in second keeps its 7 while the node moves on to 9.
    OverGroup(*max, more);
    EXPECT_EQ(7, second->get_Long());
    EXPECT_EQ(9, max->long_val(0));
}

// A new result may replace the old one only when the whole group has been read.
TEST_F(AggregateBaseTest, AFailingReadLeavesThePreviousResult)
{
    const std::vector<uint32_t> ids = AddX({5, 7, 3});
    const Agr max = Prepared(make_enodeAgr(kAgr_Max, Arg(new FailingRead(Col("x"), ids[2])), true));
    // Leaves out the failing record, so this run succeeds with 7.
    OverGroup(*max, {ids[0], ids[1]});
    const smart_ptr<I_Value> before = max->get_Value();
    EXPECT_EQ(7, max->long_val(0));

    EXPECT_THROW(OverGroup(*max, ids), xFieldError);
    // The pointer is what matters: a partial result over 5 and 7 would also read 7, so the number
    // alone could not show that the old value is still in place.
    EXPECT_EQ(before.get(), max->get_Value().get());
    EXPECT_EQ(7, max->long_val(0));
    EXPECT_FALSE(max->is_null());
}

// Follows one rollup level from absent, through NULL, to the grand total.
TEST_F(AggregateBaseTest, RollupLevelsAreNullClonesMadeAtTheFirstAccumulation)
{
    const std::vector<uint32_t> ids = AddX({1, 2, 3, 4, 5, 6, 7, 8, 9});
    const Agr star = Prepared(make_enodeAgr(kAgr_CountStar, nullptr, true));
    star->SetSelection(Selection(ids));
    star->put_RollupLevels(1);
    EXPECT_FALSE(star->GetRollupValue(1)) << "no level before the first accumulation";

    star->SetGroup(1, 2);
    // Makes the level without adding the current group: it has the type of the current result but
    // stays NULL until AccumulateRollup runs.
    star->MakeRollupValues();
    ASSERT_TRUE(star->GetRollupValue(1));
    EXPECT_TRUE(star->GetRollupValue(1)->get_IsNull());
    EXPECT_EQ(star->get_Value()->get_Type(), star->GetRollupValue(1)->get_Type());
    EXPECT_FALSE(star->GetRollupValue(2)) << "only the levels given exist";

    // Groups of 2, 3 and 4 records: the grand total is 9.
    star->AccumulateRollup();
    star->SetGroup(3, 5);
    star->AccumulateRollup();
    star->SetGroup(6, 9);
    star->AccumulateRollup();
    EXPECT_EQ(9u, star->GetRollupValue(1)->get_ULong());
    EXPECT_FALSE(star->GetRollupValue(1)->get_IsNull());
}

TEST_F(AggregateBaseTest, ARollupLevelSetNullByTheBuilderStartsAgain)
{
    const std::vector<uint32_t> ids = AddX({1, 2, 3, 4, 5, 6, 7, 8, 9});
    const Agr star = Prepared(make_enodeAgr(kAgr_CountStar, nullptr, true));
    star->SetSelection(Selection(ids));
    star->put_RollupLevels(2);

    star->SetGroup(1, 2);
    // MakeRollupValues is not called here: AccumulateRollup makes the missing levels itself. Both
    // levels hold 2 now and 5 after the next group.
    star->AccumulateRollup();
    star->SetGroup(3, 5);
    star->AccumulateRollup();
    EXPECT_EQ(5u, star->GetRollupValue(1)->get_ULong());
    // Level 1 closes: the builder writes its row and sets it NULL.
    star->GetRollupValue(1)->put_IsNull(true);

    // This group has 4 records. Level 1 was set NULL and starts again with 4, while level 2 was
    // left at 5 and reaches 9.
    star->SetGroup(6, 9);
    star->AccumulateRollup();
    EXPECT_EQ(4u, star->GetRollupValue(1)->get_ULong());
    EXPECT_EQ(9u, star->GetRollupValue(2)->get_ULong());
}

// The two groups give 'b' and 'c'. Accumulating them must neither throw nor carry a string into
// the level, which exists but stays NULL.
TEST_F(AggregateBaseTest, RollupOfAStringResultStaysNull)
{
    const std::vector<uint32_t> ids = AddRows({{1, 1, 0, "b"}, {1, 2, 0, "a"}, {2, 3, 0, "c"}});
    const Agr max = Prepared(make_enodeAgr(kAgr_Max, Col("s"), true));
    max->SetSelection(Selection(ids));
    max->put_RollupLevels(1);
    max->SetGroup(1, 2);
    max->AccumulateRollup();
    max->SetGroup(3, 3);
    max->AccumulateRollup();
    ASSERT_TRUE(max->GetRollupValue(1));
    EXPECT_TRUE(max->GetRollupValue(1)->get_IsNull());
}

TEST_F(AggregateBaseTest, TheDumpShowsTheQuantifierOneLevelDeeper)
{
    const Agr distinct = Prepared(make_enodeAgr(kAgr_Count, Col("x"), false));
    const std::string dump = DumpOf(*distinct);
    // The node's own line must open the dump; the quantifier follows on a line indented by two
    // spaces.
    EXPECT_EQ(0u, dump.find("COUNT( fldName ) {join_index = ")) << dump;
    EXPECT_NE(std::string::npos, dump.find("}\n  Distinct\n")) << dump;

    const Agr all = Prepared(make_enodeAgr(kAgr_Count, Col("x"), true));
    EXPECT_NE(std::string::npos, DumpOf(*all).find("}\n  All\n"));

    // The quantifier is written while the stream is one level deeper, so a throw at that point
    // tests that the level is restored on the way out.
    smart_ptr<FailingStream> failing(new FailingStream(u"All"));
    EXPECT_THROW(all->DumpSelf(*failing), xFieldError);
    EXPECT_EQ(0, failing->get_Level()) << "the level is given back when writing throws";
}

TEST_F(AggregateBaseTest, TheThreeFacesReachOneObject)
{
    const Agr agr = CountStar();
    // The static_cast does not adjust an untyped address, so it is right only if QueryInterface
    // returns the address of exactly the base asked for. The checks below compare with conversions
    // that the compiler adjusts.
    auto* node = static_cast<I_Node*>(agr->QueryInterface(1));
    auto* expression = static_cast<I_ENode*>(agr->QueryInterface(552));
    auto* statement = static_cast<I_SqlNode*>(agr->QueryInterface(1954));
    ASSERT_TRUE(node && expression && statement);
    EXPECT_EQ(static_cast<I_Node*>(agr.get()), node);
    EXPECT_EQ(static_cast<I_ENode*>(agr.get()), expression);
    EXPECT_EQ(static_cast<I_SqlNode*>(agr.get()), statement);
    // This id must lead to the same I_Node address as id 1.
    EXPECT_EQ(node, agr->QueryInterface(1451));
    EXPECT_TRUE(agr->get_IsAggregative());
    EXPECT_FALSE(agr->is_const()) << "COUNT(*) has no child, yet its value is no constant";
}

TEST_F(AggregateBaseTest, TheStatementOperationsDoNothing)
{
    const std::vector<uint32_t> ids = AddX({1, 2, 3});
    const Agr count = Prepared(make_enodeAgr(kAgr_Count, Col("x"), true));
    OverGroup(*count, ids);
    const smart_ptr<I_Value> before = count->get_Value();

    smart_ptr<test::FakeSqlDatabaseEx> database(new test::FakeSqlDatabaseEx());
    SqlEnvironment environment(smart_ptr<I_SqlDatabaseEx>(database.get()), String(), nullptr);
    // Called through the I_SqlNode base. Both calls must keep the cached count, which is checked
    // by pointer and by value.
    I_SqlNode& statement = *count;
    EXPECT_NO_THROW(statement.PreprocessSql(environment));
    EXPECT_NO_THROW(statement.ExecuteSql(environment, nullptr));
    EXPECT_EQ(before.get(), count->get_Value().get());
    EXPECT_EQ(3, count->long_val(0));
}

// get_Kind alone must be enough for make_enodeAgr to choose the class again. The last entry comes
// from a separate factory function and must still meet this.
TEST_F(AggregateBaseTest, AnAggregateRebuiltFromItsKindIsOfTheSameClass)
{
    const Agr built[] = {CountStar(),
                         Count(Col("x")),
                         Count(Col("x"), false),
                         Max(Col("x")),
                         Min(Col("x")),
                         AsAgr(make_enodeAgr(kAgr_Sum, Col("x"), true)),
                         AsAgr(make_enodeAgr(kAgr_Avg, Col("x"), false)),
                         AsAgr(make_enodeAgr(kAgr_BitAnd, Col("x"), true)),
                         AsAgr(make_enodeAgr(kAgr_BitOr, Col("x"), true)),
                         AsAgr(make_enodeAgr(kAgr_BitXor, Col("x"), true)),
                         AsAgr(make_enodeAgr(kAgr_StdDev, Col("x"), true)),
                         AsAgr(make_enodeAgrStdDev_Pop(kAgr_StdDev, Col("x"), false))};
    for (const Agr& agr : built)
    {
        // Argument and quantifier differ from the original on purpose, as only class and kind are
        // compared. COUNT(*) is even given an argument here and must keep its class.
        const Agr rebuilt = AsAgr(make_enodeAgr(agr->get_Kind(), Col("y"), true));
        ASSERT_TRUE(rebuilt) << agr->get_NodeName();
        // typeid of a dereferenced polymorphic object gives its dynamic class, so the null check
        // has to come first.
        EXPECT_EQ(typeid(*agr), typeid(*rebuilt)) << agr->get_NodeName();
        EXPECT_EQ(agr->get_Kind(), rebuilt->get_Kind());
    }
}

} // namespace
} // namespace zsql
} // namespace qmx
