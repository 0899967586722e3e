// The join entry and planner: the plan of several pairs (the smallest selection
// first for inner pairs, exchanged pairs, filter pairs, later passes, unconnected
// pairs refused), the columns put into the table order, the explain tree, and the
// join result table over a database: its fields cloned from the joined tables,
// tagged with their table's position and nullable where a row can miss a record.
#include "engine/search/joins/Join.h"

#include <functional>
#include <initializer_list>
#include <string>
#include <vector>

#include "base/io/I_Location.h"
#include "base/io/I_Property.h"
#include "base/sets/BitSet.h"
#include "base/text/DbFileNames.h"
#include "base/values/I_Value.h"
#include "base/values/ValueFactory.h"
#include "engine/database/Database_imp.h"
#include "engine/expr/Node_Explain.h"
#include "engine/schema/tables/Table.h"
#include "engine/schema/tables/TableStorage_Join_Array.h"
#include "engine/schema/tables/Table_Join.h"
#include "engine/search/joins/JoinPair.h"
#include "engine/search/joins/Join_Planer.h"
#include "tests/engine/schema/links/BinaryLinkTestKit.h"
#include "tests/engine/storage/VolumeTestKit.h"
#include "tests/support/MemorySchema.h"
#include "tests/support/PairsLink.h"

#include <gtest/gtest.h>

namespace qmx
{
namespace
{

using Rows = std::vector<std::vector<uint32_t>>;
using Ids = std::initializer_list<uint32_t>;
using Links = std::initializer_list<std::pair<uint32_t, uint32_t>>;

// Converts to narrow text, so that plan and explain texts compare with plain literals and print
// readably when a check fails.
std::string Narrow(const String& text)
{
    return text.getBufferA(nullptr);
}

// Copies the RecIDs out in storage order, with rows and columns counted from 0. The comparisons
// are exact, so the order of the rows is part of what the tests expect.
Rows RowsOf(const TableStorage_Join_Array& storage)
{
    Rows rows;
    for (uint32_t row = 0; row < storage.get_RecordCount(); ++row)
    {
        std::vector<uint32_t> ids;
        for (uint32_t column = 0; column < storage.get_ColumnCount(); ++column)
            ids.push_back(storage.GetRowColumn(row, column));
        rows.push_back(ids);
    }
    return rows;
}

// The parts of a join the tests name: each table's entry, selection and links.
class JoinWorld
{
public:
    // Makes a new entry on every call and also keeps it in the entries list. Tests take one entry
    // per table and use it in all pairs and table orders that name the table. The list holds a
    // reference of its own, so it has to be cleared before the tables can go.
    smart_ptr<TableOrAlias> Entry(I_TableEx& table)
    {
        entries.push_back(smart_ptr<TableOrAlias>(new TableOrAlias(smart_ptr<I_TableEx>(&table))));
        return entries.back();
    }

    static smart_ptr<Set> All(const I_Table& table) { return smart_ptr<Set>(table.SelectAllRecords().get()); }

    static smart_ptr<Set> Select(const I_Table& table, Ids ids)
    {
        smart_ptr<BitSet> set = table.SelectNoneRecords();
        for (uint32_t id : ids)
            set->Append(id);
        return smart_ptr<Set>(set.get());
    }

    // Pairs are (record of left, record of right). Both sides may be the same table, in which case
    // only the position in the pair tells the direction.
    static smart_ptr<I_Link> Link(const smart_ptr<I_DatabaseEx>& database, const UChar* name, I_Table& left,
                                  I_Table& right, Links pairs)
    {
        smart_ptr<test::PairsLink> link(
            new test::PairsLink(database, name, smart_ptr<I_Table>(&left), smart_ptr<I_Table>(&right)));
        for (const auto& pair : pairs)
            link->LinkRecords(pair.first, pair.second);
        return smart_ptr<I_Link>(link.get());
    }

    // A pair of two sides, each a table's entry with a selection of its records.
    static smart_ptr<JoinPair> Pair(const smart_ptr<TableOrAlias>& left, const smart_ptr<Set>& leftSelection,
                                    const smart_ptr<TableOrAlias>& right, const smart_ptr<Set>& rightSelection,
                                    const smart_ptr<I_Link>& link, EJoinType type = kJoin_Inner)
    {
        return smart_ptr<JoinPair>(new JoinPair(smart_ptr<JoinOperand>(new JoinOperand(left, leftSelection)),
                                                smart_ptr<JoinOperand>(new JoinOperand(right, rightSelection)), link,
                                                type));
    }

    // Keeps the pairs in the order given, which matters to the planner: it decides ties between
    // equally small selections and the sequence of outer joins.
    static smart_ptr<JoinPairArray> Pairs(std::initializer_list<smart_ptr<JoinPair>> pairs)
    {
        smart_ptr<JoinPairArray> array(new JoinPairArray(static_cast<uint32_t>(pairs.size()), false));
        for (const smart_ptr<JoinPair>& pair : pairs)
            array->AddItem(pair);
        return array;
    }

    // The order the tables' columns should have in the result. Tests pass a null array instead to
    // let the builder derive one from the pairs.
    static smart_ptr<JoinTableArray> Order(std::initializer_list<smart_ptr<TableOrAlias>> tables)
    {
        smart_ptr<JoinTableArray> array(new JoinTableArray(static_cast<uint32_t>(tables.size()), false));
        for (const smart_ptr<TableOrAlias>& table : tables)
            array->AddItem(table);
        return array;
    }

    std::vector<smart_ptr<TableOrAlias>> entries;
};

// ---- The plan and the storage, over the link test tables

class JoinPlanTest : public test::BinaryLinkFixture, public JoinWorld
{
protected:
    // The base runs first, since the entries and links below are made over its tables; Keys is
    // added as a fourth table so that a chain of three pairs can be planned.
    void SetUp() override
    {
        BinaryLinkFixture::SetUp();
        mKeys = AddTable(u"Keys", 4);
        t1 = Entry(*mLeft);
        t2 = Entry(*mRight);
        t3 = Entry(*mOther);
        t4 = Entry(*mKeys);
        // Person r owns phone r (1 .. 4); phone r is in car r, phone 3 also in car 2;
        // car r opens with key r; person 1 also drives car 4.
        l12 = Link(mDatabase, u"L12", *mLeft, *mRight, {{1, 1}, {2, 2}, {3, 3}, {4, 4}});
        // Phone 3 has two cars, so joining over L23 turns one row into two. The plan and filter
        // tests rely on that.
        l23 = Link(mDatabase, u"L23", *mRight, *mOther, {{1, 1}, {2, 2}, {3, 3}, {3, 2}, {4, 4}});
        l34 = Link(mDatabase, u"L34", *mOther, *mKeys, {{1, 1}, {2, 2}, {3, 3}, {4, 4}});
        // L13 closes the circle between persons and cars. It has no pair for person 4 and none for
        // person 3 with car 2, which gives the filter test rows to drop.
        l13 = Link(mDatabase, u"L13", *mLeft, *mOther, {{1, 1}, {1, 4}, {2, 2}, {3, 3}});
    }

    // The builder after Build, with its explain entry.
    smart_ptr<Join_Builder> Built(const smart_ptr<JoinPairArray>& pairs, const smart_ptr<JoinTableArray>& order)
    {
        // Replaced on every call, so that the children are the steps of the latest build only.
        explain = new Node_Explain();
        smart_ptr<Join_Builder> builder(new Join_Builder(pairs, order));
        builder->Build(explain);
        return builder;
    }

    // The pairs in the order they were planned, one text each. These are the pairs' own texts,
    // without the "(Nested Loops)" that a step's explain entry adds. The array counts from 1, the
    // returned vector from 0.
    static std::vector<std::string> PlanTexts(const Join_Builder& builder)
    {
        std::vector<std::string> texts;
        const smart_ptr<JoinPairArray>& plan = builder.get_Planer()->get_Plan();
        for (uint32_t i = 1; i <= plan->get_Count(); ++i)
            texts.push_back(Narrow(plan->get_ItemAt(i)->BuildExplainString()));
        return texts;
    }

    smart_ptr<test::LinkRuleTable> mKeys;
    smart_ptr<TableOrAlias> t1, t2, t3, t4;
    smart_ptr<I_Link> l12, l23, l34, l13;
    smart_ptr<Node_Explain> explain;
};

TEST_F(JoinPlanTest, InnerPairsStartWithTheSmallestSelectionAndRowsFollowTheTableOrder)
{
    // The selections hold 5 and 4 records here and 4 and 2 in the next pair. The two cars are the
    // smallest side, so the second pair is planned first; Phones is then joined already, and this
    // pair is exchanged to bring in Persons.
    const smart_ptr<JoinPair> p12 = Pair(t1, Select(*mLeft, {1, 2, 3, 4, 5}), t2, Select(*mRight, {1, 2, 3, 4}), l12);
    const smart_ptr<JoinPair> p23 = Pair(t2, Select(*mRight, {1, 2, 3, 4}), t3, Select(*mOther, {2, 3}), l23);
    const smart_ptr<JoinPairArray> pairs = Pairs({p12, p23});
    const smart_ptr<Join_Builder> builder = Built(pairs, Order({t1, t2, t3}));

    EXPECT_EQ(
        (std::vector<std::string>{"[Phones] INNER JOIN [Cars] ON [L23]", "[Phones] INNER JOIN [Persons] ON [L12]"}),
        PlanTexts(*builder));
    EXPECT_EQ(p12.get(), pairs->get_ItemAt(1).get()) << "the caller's array is not reordered";
    // The flag is set on the caller's own pair, so planning leaves a trace in the pairs it was
    // given.
    EXPECT_TRUE(p12->get_Placed());
    EXPECT_FALSE(p23->get_Placed()) << "the pair planned first keeps its flag";
    // After the exchange the left side of the planned pair is the right side of p12: the operand
    // objects are the same, only their places differ.
    EXPECT_EQ(builder->get_Planer()->get_Plan()->get_ItemAt(2)->get_Left().get(), p12->get_Right().get())
        << "planned pairs share the caller's operands";

    const smart_ptr<TableStorage_Join_Array>& storage = builder->get_Storage();
    // Selected cars 2 and 3 lead to phone 2 with car 2 and phone 3 with cars 2 and 3. Phone r
    // belongs to person r, which gives three rows. Persons was joined last, yet its column comes
    // first, as the table order asks.
    EXPECT_EQ((Rows{{2, 2, 2}, {3, 3, 2}, {3, 3, 3}}), RowsOf(*storage));
    // The positions follow the columns after the reordering, counted from 1, and not the sequence
    // of the steps.
    EXPECT_EQ(1u, storage->FindIndex(t1));
    EXPECT_EQ(3u, storage->FindIndex(t3));
    // One explain entry per step, in the order the steps ran.
    ASSERT_EQ(2u, explain->mChildren->get_Count());
    EXPECT_EQ("[Phones] INNER JOIN [Persons] ON [L12](Nested Loops)",
              Narrow(smart_ptr<Node_Explain>(explain->mChildren->get_ItemAt(2))->mAction));
}

TEST_F(JoinPlanTest, TheFirstPairIsTheEarliestWithAStrictlySmallestSide)
{
    const struct
    {
        const char* what;
        // T2 is selected twice, s2 for the first pair and s2b for the second, so the sides of the
        // two pairs can be sized independently. In the second case T2 has 2 records in one pair
        // and 3 in the other.
        Ids s1, s2, s2b, s3;
        // The left table of the pair planned first, which tells the two pairs apart: [Persons] for
        // the first, [Phones] for the second.
        const char* first;
    } cases[] = {
        {"equal smallest counts: the earlier pair", {1, 2}, {1, 2, 3}, {1, 2, 3}, {1, 2}, "[Persons]"},
        {"a smaller right side", {1, 2, 3}, {1, 2}, {1, 2, 3}, {1, 2, 3}, "[Persons]"},
        {"the second pair", {1, 2, 3}, {1, 2, 3}, {1, 2, 3}, {1}, "[Phones]"},
    };
    for (const auto& c : cases)
    {
        // Counts for the three cases are 2, 3, 3, 2, then 3, 2, 3, 3, then 3, 3, 3, 1. The tie of
        // 2 goes to the first pair, the lone 2 is in the first pair as well, and only the 1 moves
        // the second pair to the front.
        const smart_ptr<Join_Builder> builder =
            Built(Pairs({Pair(t1, Select(*mLeft, c.s1), t2, Select(*mRight, c.s2), l12),
                         Pair(t2, Select(*mRight, c.s2b), t3, Select(*mOther, c.s3), l23)}),
                  Order({t1, t2, t3}));
        // A result of 0 means the text starts with the wanted table; finding it further right is
        // not enough, because Phones is in both pairs.
        EXPECT_EQ(0u, PlanTexts(*builder)[0].find(c.first)) << c.what << ": " << PlanTexts(*builder)[0];
    }
}

TEST_F(JoinPlanTest, APairOverTwoJoinedTablesBecomesAFilter)
{
    // The first two pairs bring in all three tables. The third then has no new table to add and
    // can only test whether the person and the car of a row are linked.
    const smart_ptr<Join_Builder> builder =
        Built(Pairs({Pair(t1, All(*mLeft), t2, All(*mRight), l12), Pair(t2, All(*mRight), t3, All(*mOther), l23),
                     Pair(t1, All(*mLeft), t3, All(*mOther), l13)}),
              Order({t1, t2, t3}));
    EXPECT_EQ((std::vector<std::string>{"[Persons] INNER JOIN [Phones] ON [L12]", "[Phones] INNER JOIN [Cars] ON [L23]",
                                        "[Persons] FILTER JOIN [Cars] ON [L13]"}),
              PlanTexts(*builder));
    // Person 3 owns phone 3, which is in cars 3 and 2; person 3 drives only car 3.
    EXPECT_EQ((Rows{{1, 1, 1}, {2, 2, 2}, {3, 3, 3}}), RowsOf(*builder->get_Storage()));
    // A filter step adds no column, so three pairs still give three columns. It removes (3, 3, 2)
    // and (4, 4, 4), and the extra link from person 1 to car 4 adds nothing.
    EXPECT_EQ(3u, builder->get_Storage()->get_ColumnCount());
}

TEST_F(JoinPlanTest, OuterPairsKeepTheirOrderAndLaterPassesPlaceWaitingPairs)
{
    // An outer pair: the first pair stays first though the third table is smaller.
    const smart_ptr<Join_Builder> outer = Built(Pairs({Pair(t1, All(*mLeft), t2, All(*mRight), l12, kJoin_LeftOuter),
                                                       Pair(t2, All(*mRight), t3, Select(*mOther, {1}), l23)}),
                                                Order({t1, t2, t3}));
    // The selection of one car would go first among inner pairs. With an outer pair in the list
    // the sequence affects the result, so the given one stands.
    EXPECT_EQ(0u, PlanTexts(*outer)[0].find("[Persons] LEFT OUTER JOIN [Phones]"));
    EXPECT_FALSE(outer->get_Planer()->OnlyInnerJoin());

    // (T3, T4) waits for (T2, T3) to bring T3.
    const smart_ptr<Join_Builder> passes =
        Built(Pairs({Pair(t1, All(*mLeft), t2, All(*mRight), l12, kJoin_LeftOuter),
                     Pair(t3, All(*mOther), t4, All(*mKeys), l34), Pair(t2, All(*mRight), t3, All(*mOther), l23)}),
              Order({t1, t2, t3, t4}));
    // The first pass places (T1, T2), finds neither side of (T3, T4) joined, and places (T2, T3).
    // A further pass can then place the waiting pair, which ends up last in the plan.
    EXPECT_EQ((std::vector<std::string>{"[Persons] LEFT OUTER JOIN [Phones] ON [L12]",
                                        "[Phones] INNER JOIN [Cars] ON [L23]", "[Cars] INNER JOIN [Keys] ON [L34]"}),
              PlanTexts(*passes));

    // A right outer pair whose new table is its left one is exchanged into a left outer one.
    const smart_ptr<Join_Builder> exchanged =
        Built(Pairs({Pair(t2, All(*mRight), t3, All(*mOther), l23),
                     Pair(t1, All(*mLeft), t2, All(*mRight), l12, kJoin_RightOuter)}),
              Order({t1, t2, t3}));
    // The right outer pair (T1, T2) preserves the phones. Once they stand on the left, the type
    // has to become left outer to preserve the same table; exchanging the sides alone would
    // preserve the persons.
    EXPECT_EQ("[Phones] LEFT OUTER JOIN [Persons] ON [L12]", PlanTexts(*exchanged)[1]);
}

TEST_F(JoinPlanTest, AnExchangedPairOverALinkOfATableToItselfFollowsTheLinkBack)
{
    // Car 1 leads cars 2 and 3, car 4 leads car 1; person 1 drives car 2, person 2 car 1.
    const smart_ptr<I_Link> leads = Link(mDatabase, u"Leads", *mOther, *mOther, {{1, 2}, {1, 3}, {4, 1}});
    // Drives brings in the cars under the alias a, so a is the side of Leads that is already
    // joined when the second pair is planned.
    const smart_ptr<I_Link> drives = Link(mDatabase, u"Drives", *mLeft, *mOther, {{1, 2}, {2, 1}});
    // One table under two entries, told apart by alias. They are made directly because Entry takes
    // no alias, and the plan text shows the alias in place of the table's name.
    const smart_ptr<TableOrAlias> driven(new TableOrAlias(smart_ptr<I_TableEx>(mOther.get()), String(u"a")));
    const smart_ptr<TableOrAlias> leader(new TableOrAlias(smart_ptr<I_TableEx>(mOther.get()), String(u"b")));
    // (b, a): b leads a; a is joined first, so the planner exchanges the pair.
    const smart_ptr<Join_Builder> builder = Built(Pairs({Pair(t1, All(*mLeft), driven, All(*mOther), drives),
                                                         Pair(leader, All(*mOther), driven, All(*mOther), leads)}),
                                                  Order({t1, driven, leader}));
    EXPECT_EQ("[a] INNER JOIN [b] ON [Leads]", PlanTexts(*builder)[1]);
    // Both sides of the link are the same table, so the tables cannot show which way to follow it;
    // the exchanged mark carries that.
    EXPECT_TRUE(builder->get_Planer()->get_Plan()->get_ItemAt(2)->get_Exchanged());
    // Person 1 drives car 2, which car 1 leads; person 2 drives car 1, which car 4 leads.
    // Following the link forward would instead give cars 2 and 3 for person 2 and nothing for
    // person 1.
    EXPECT_EQ((Rows{{1, 2, 1}, {2, 1, 4}}), RowsOf(*builder->get_Storage()));
}

TEST_F(JoinPlanTest, TheTableOrderDecidesTheColumns)
{
    // Makes new pairs for each build, because planning sets the placed flag on the pairs it is
    // given.
    const auto pairs = [&]
    {
        return Pairs(
            {Pair(t1, Select(*mLeft, {1, 2}), t2, All(*mRight), l12), Pair(t2, All(*mRight), t3, All(*mOther), l23)});
    };
    // Without a table order the builder makes its own, which get_Tables returns; T2 is in both
    // pairs and still counts once.
    const smart_ptr<Join_Builder> derived = Built(pairs(), nullptr);
    EXPECT_EQ((Rows{{1, 1, 1}, {2, 2, 2}}), RowsOf(*derived->get_Storage()));
    EXPECT_EQ(3u, derived->get_Tables()->get_Count());

    const smart_ptr<Join_Builder> given = Built(pairs(), Order({t3, t1, t2}));
    // Every row holds equal ids, so this check would pass for any column order. The build with
    // person 3 below is the one that shows the columns moved.
    EXPECT_EQ((Rows{{1, 1, 1}, {2, 2, 2}}), RowsOf(*given->get_Storage()));
    const smart_ptr<Join_Builder> permuted = Built(
        Pairs({Pair(t1, Select(*mLeft, {3}), t2, All(*mRight), l12), Pair(t2, All(*mRight), t3, All(*mOther), l23)}),
        Order({t3, t1, t2}));
    // Person 3 has phone 3, which is in cars 3 and 2. With cars in front the rows read (car,
    // person, phone), so the two cars show up in the first column.
    EXPECT_EQ((Rows{{3, 3, 3}, {2, 3, 3}}), RowsOf(*permuted->get_Storage()));
    // The table entries have to move together with the columns; otherwise a lookup by entry would
    // read another table's ids.
    EXPECT_EQ(t3.get(), permuted->get_Storage()->get_OriginalTable(1).get());
    EXPECT_EQ(1u, permuted->get_Storage()->FindIndex(t3));
}

TEST_F(JoinPlanTest, UnconnectedPairsAndABadTableOrderAreRefused)
{
    const struct
    {
        const char* what;
        // Kept as a callable so that the failure is raised inside FailureOf below and not while
        // the table of cases is being set up.
        std::function<void()> join;
    } cases[] = {
        {"pairs without a common table",
         [&]
         {
             // No table order is given here, so the refusal can only come from the pairs
             // themselves.
             Built(Pairs({Pair(t1, All(*mLeft), t2, All(*mRight), l12), Pair(t3, All(*mOther), t4, All(*mKeys), l34)}),
                   nullptr);
         }},
        {"a table missing from the order",
         [&]
         {
             Built(Pairs({Pair(t1, All(*mLeft), t2, All(*mRight), l12), Pair(t2, All(*mRight), t3, All(*mOther), l23)}),
                   Order({t1, t2}));
         }},
        {"a table twice",
         [&] {
             // The order has two entries for two joined tables, so a check of the count alone
             // would accept it.
             Built(Pairs({Pair(t1, All(*mLeft), t2, All(*mRight), l12)}), Order({t1, t1}));
         }},
        {"a table not joined",
         [&] {
             // Again the count fits: T3 stands where T2 is needed.
             Built(Pairs({Pair(t1, All(*mLeft), t2, All(*mRight), l12)}), Order({t1, t3}));
         }},
    };
    for (const auto& c : cases)
    {
        // Runs the build and hands back the failure it raised. The four cases share one code and
        // area, so these checks tell that a build was refused but not for which reason.
        const test::Failure failure = test::FailureOf(c.join);
        EXPECT_EQ(0x99513u, failure.code) << c.what;
        EXPECT_EQ("internal", failure.area) << c.what;
    }
}

TEST_F(JoinPlanTest, WithoutPairsOrAnEngineDatabaseThereIsNoResultTable)
{
    const smart_ptr<Node_Explain> root(new Node_Explain());
    // An empty pair array gives a null table and no failure. The explain tree still gets its
    // "Joins" entry, with 0 rows shown and no step below it.
    EXPECT_FALSE(Join(Pairs({}), nullptr, nullptr, root));
    ASSERT_EQ(1u, root->mChildren->get_Count());
    const smart_ptr<Node_Explain> joins(root->mChildren->get_ItemAt(1));
    EXPECT_EQ("Joins", Narrow(joins->mAction));
    EXPECT_EQ(0u, joins->mRows);
    EXPECT_TRUE(joins->mRowsShown);
    EXPECT_FALSE(joins->mChildren);

    // The link test tables belong to no database of the engine: the rows are built
    // (one step entry) but no table is made.
    const smart_ptr<Node_Explain> second(new Node_Explain());
    // This form of Join takes a single pair in place of an array. The result is null, so the
    // explain tree is the only sign that the step ran.
    EXPECT_FALSE(Join(Pair(t1, All(*mLeft), t2, All(*mRight), l12), nullptr, nullptr, second));
    EXPECT_EQ(1u, smart_ptr<Node_Explain>(second->mChildren->get_ItemAt(1))->mChildren->get_Count());
    // The explain root is optional as well.
    EXPECT_FALSE(Join(Pair(t1, All(*mLeft), t2, All(*mRight), l12), nullptr, nullptr, nullptr));
}

// ---- The result table, over a database

class JoinResultTest : public test::VolumeFixture, public JoinWorld
{
protected:
    // Opens a disk database and fills three small tables. The location is set before Create, the
    // tables need the created database, and the entries and links need the tables, so the sequence
    // matters.
    void SetUp() override
    {
        VolumeFixture::SetUp();
        internal::RegisterStandardValues();
        SetDefaultExtentions();
        test::MemorySchema::ForgetAll();
        mDatabase = new Database(kStorage_Disk);
        mSchema = new test::MemorySchema(mDatabase.get());
        mDatabase->FinishConstruction();
        mDatabase->put_Location(smart_ptr<I_Location>(CreateDiskLocation(PathOf("join").c_str())));
        mDatabase->Create();
        // T1(a), T2(b, c), T3(d): record r holds r, 10·r (and 100·r), 1000·r.
        t1 = MakeTable("T1", {"a"}, 1);
        t2 = MakeTable("T2", {"b", "c"}, 10);
        t3 = MakeTable("T3", {"d"}, 1000);
        e1 = Entry(*t1);
        e2 = Entry(*t2);
        e3 = Entry(*t3);
        // T1 record 3 has two T2 records, and T2 record 1 has two T1 records, so a join of all
        // records gives four rows.
        l12 = Link(smart_ptr<I_DatabaseEx>(static_cast<I_DatabaseEx*>(mDatabase.get())), u"L12", *t1, *t2,
                   {{1, 1}, {2, 2}, {3, 1}, {3, 3}});
        // T2 record 3 has no partner, which gives a left outer join its NULL row; T3 record 1 is
        // never reached.
        l23 = Link(smart_ptr<I_DatabaseEx>(static_cast<I_DatabaseEx*>(mDatabase.get())), u"L23", *t2, *t3,
                   {{1, 3}, {2, 2}});
    }

    // Lets go of whatever refers to the tables before closing the database: the links first, then
    // the entries, both in the list and in the members, then the tables themselves.
    void TearDown() override
    {
        l12 = l23 = nullptr;
        entries.clear();
        e1 = e2 = e3 = nullptr;
        t1 = t2 = t3 = nullptr;
        mDatabase->Close();
        mDatabase = nullptr;
        test::MemorySchema::ForgetAll();
        VolumeFixture::TearDown();
    }

    // Makes a table with three records. The first column holds r times scale and later columns ten
    // times that: for T2 with scale 10, record 2 gets b = 20 and c = 200. A value read back
    // therefore tells its table, column and record.
    smart_ptr<I_TableEx> MakeTable(const char* name, std::initializer_list<const char*> columns, int32_t scale)
    {
        const smart_ptr<I_TableEx> table = mDatabase->CreateTableEx(String(name), kTblPermanent, kStorage_Default, 1);
        std::vector<smart_ptr<I_Field>> fields;
        for (const char* column : columns)
            fields.push_back(table->CreateField(String(column), 8, 0, nullptr));
        for (int32_t r = 1; r <= 3; ++r)
        {
            // Each record is put together in the completion values and stored by AddRecord.
            // Blanking them first keeps values of the previous record out of the next one.
            table->SetBlank(kValueAccess_Completion);
            for (size_t i = 0; i < fields.size(); ++i)
                fields[i]->get_Value(kValueAccess_Completion)->put_Long(r * scale * (i == 0 ? 1 : 10));
            table->AddRecord();
        }
        return table;
    }

    // The fields a caller wants in the result. Their sequence here does not decide the sequence of
    // the clones, as the test of the wanted fields shows.
    static smart_ptr<JoinFieldArray> FieldsOf(std::initializer_list<smart_ptr<I_Field>> fields)
    {
        smart_ptr<JoinFieldArray> array(new JoinFieldArray(static_cast<uint32_t>(fields.size()), false));
        for (const smart_ptr<I_Field>& field : fields)
            array->AddItem(field);
        return array;
    }

    // The cast names the same interface as the identifier asked for; the two have to be changed
    // together.
    static smart_ptr<I_FieldEx> FieldEx(const smart_ptr<I_Field>& field)
    {
        return smart_ptr<I_FieldEx>(static_cast<I_FieldEx*>(field->QueryInterface(IID_I_FieldEx)));
    }

    // "name:column" for each field of the result, "?" when its value can be NULL.
    static std::vector<std::string> Tags(const I_Table& result)
    {
        // The number is the position of the field's table in the table order, counted from 1. So
        // "c:2?" is column c of the second table, and it can be NULL.
        std::vector<std::string> tags;
        for (uint16_t i = 1; i <= result.get_FieldCount(); ++i)
        {
            const smart_ptr<I_FieldEx> field = FieldEx(result.get_Field(i));
            tags.push_back(Narrow(field->get_Name()) + ":" + std::to_string(field->get_JoinColumnIndex()) +
                           (field->get_Value()->get_IsNullable() ? "?" : ""));
        }
        return tags;
    }

    smart_ptr<test::MemorySchema> mSchema;
    smart_ptr<Database> mDatabase;
    smart_ptr<I_TableEx> t1, t2, t3;
    smart_ptr<TableOrAlias> e1, e2, e3;
    smart_ptr<I_Link> l12, l23;
};

TEST_F(JoinResultTest, AOnePairJoinGivesAJoinTableWithNullableClonesOfEveryField)
{
    const smart_ptr<Node_Explain> root(new Node_Explain());
    // Null for the wanted fields means all of them, RecID and OID of each table included. Only T2
    // records 1 and 2 are selected, which makes T2 the smaller side.
    const smart_ptr<I_Table> result =
        Join(Pair(e1, All(*t1), e2, JoinWorld::Select(*t2, {1, 2}), l12), nullptr, nullptr, root);
    ASSERT_TRUE(result);
    EXPECT_TRUE(dynamic_cast<Table_Join*>(result.get()));
    EXPECT_LT(result->get_ID(), 0);
    EXPECT_TRUE(result->get_IsTemporary());
    // Of the four linked pairs, (3, 3) falls away because T2 record 3 is not selected.
    EXPECT_EQ(3u, result->get_RecordCount());
    // With a single pair the clones are nullable even though the join is an inner one. A plan of
    // several inner pairs leaves the nullability as it was in the source fields.
    EXPECT_EQ((std::vector<std::string>{"RecID:1?", "OID:1?", "a:1?", "RecID:2?", "OID:2?", "b:2?", "c:2?"}),
              Tags(*result));

    std::vector<std::string> rows;
    // Moving the result's cursor changes the values seen through its fields, so a and b are read
    // again for each row. T2 record 1 comes first with T1 records 1 and 3, then T2 record 2 with
    // T1 record 2.
    for (bool more = result->FirstRecord(); more; more = result->NextRecord())
        rows.push_back(std::to_string(result->get_Field(String(u"a"))->get_Value()->get_Long()) + "-" +
                       std::to_string(result->get_Field(String(u"b"))->get_Value()->get_Long()));
    // T2 drives (fewer selected records); the columns stay T1, T2.
    EXPECT_EQ((std::vector<std::string>{"1-10", "3-10", "2-20"}), rows);

    const smart_ptr<Node_Explain> joins(root->mChildren->get_ItemAt(1));
    EXPECT_EQ("Joins", Narrow(joins->mAction));
    EXPECT_EQ(3u, joins->mRows);
    ASSERT_EQ(1u, joins->mChildren->get_Count());
    EXPECT_EQ("[T1] INNER JOIN [T2] ON [L12](Nested Loops)",
              Narrow(smart_ptr<Node_Explain>(joins->mChildren->get_ItemAt(1))->mAction));
}

TEST_F(JoinResultTest, ATableWithoutFieldsIsANewTableEachTime)
{
    const smart_ptr<Join_Builder> builder(new Join_Builder(Pairs({Pair(e1, All(*t1), e2, All(*t2), l12)}), nullptr));
    builder->Build(nullptr);
    // Both tables come from the same builder. This one is given the storage, so it has all four
    // linked rows; the one without fields stays empty.
    const smart_ptr<I_Table> withFields = builder->CreateTableFromJoinResult(nullptr);
    const smart_ptr<I_Table> bare = builder->CreateTableFromJoinResultNoFields();
    ASSERT_TRUE(bare);
    EXPECT_NE(withFields.get(), bare.get());
    EXPECT_EQ(0u, bare->get_FieldCount());
    EXPECT_EQ(0u, bare->get_RecordCount()) << "no storage was handed to it";
    EXPECT_EQ(4u, withFields->get_RecordCount());
}

TEST_F(JoinResultTest, TheWantedFieldsAreClonedInTheTableOrder)
{
    const smart_ptr<I_Field> b = t2->get_Field(String(u"b"));
    const smart_ptr<I_Field> c = t2->get_Field(String(u"c"));
    const smart_ptr<I_Field> a = t1->get_Field(String(u"a"));
    const smart_ptr<I_Field> d = t3->get_Field(String(u"d"));
    // The type of the second pair is the parameter: the same three tables are joined once with
    // inner pairs only and once with an outer pair.
    const auto pairs = [&](EJoinType second) {
        return Pairs({Pair(e1, All(*t1), e2, All(*t2), l12), Pair(e2, All(*t2), e3, All(*t3), l23, second)});
    };
    const struct
    {
        const char* what;
        // Delays each join to the loop below, where a failed check can name its case.
        std::function<smart_ptr<I_Table>()> join;
        std::vector<std::string> tags;
    } cases[] = {
        {"one field of the second table",
         [&] { return Join(Pair(e1, All(*t1), e2, All(*t2), l12), FieldsOf({c}), nullptr, nullptr); },
         {"c:2?"}},
        {"two fields of the second table only",
         [&] {
             // c is asked for before b, yet the clones come out as b, c: within a table the fields
             // keep the table's own sequence.
             return Join(Pair(e1, All(*t1), e2, All(*t2), l12), FieldsOf({c, b}), nullptr, nullptr);
         },
         {"b:2?", "c:2?"}},
        // Inner pairs only: the clones keep their fields' nullability.
        {"three tables in the order T3, T1, T2",
         [&] {
             // T3 leads the table order, so d comes first and gets position 1, although it is the
             // last field asked for.
             return Join(pairs(kJoin_Inner), FieldsOf({a, b, d}), Order({e3, e1, e2}), nullptr);
         },
         {"d:1", "a:2", "b:3"}},
        {"three tables with an outer pair",
         [&] {
             // One outer pair makes all clones nullable, also that of a, whose table is on the
             // preserved side.
             return Join(pairs(kJoin_LeftOuter), FieldsOf({a, d}), Order({e1, e2, e3}), nullptr);
         },
         {"a:1?", "d:3?"}},
    };
    for (const auto& c : cases)
    {
        const smart_ptr<I_Table> result = c.join();
        ASSERT_TRUE(result) << c.what;
        EXPECT_EQ(c.tags, Tags(*result)) << c.what;
    }

    // The rows read their values through the clones, NULL where a row has no record.
    const smart_ptr<I_Table> outer = Join(pairs(kJoin_LeftOuter), FieldsOf({a, d}), Order({e1, e2, e3}), nullptr);
    // T1 record 3 reaches T2 records 1 and 3. The first leads to T3 record 3, giving 3-3000; the
    // second has no T3 record, so the row stays with a NULL d.
    std::vector<std::string> rows;
    for (bool more = outer->FirstRecord(); more; more = outer->NextRecord())
    {
        // The value is tested for NULL before its number is read, so that a missing record shows
        // as NULL and not as some number.
        const smart_ptr<I_Value> value = outer->get_Field(String(u"d"))->get_Value();
        rows.push_back(std::to_string(outer->get_Field(String(u"a"))->get_Value()->get_Long()) + "-" +
                       (value->get_IsNull() ? std::string("NULL") : std::to_string(value->get_Long())));
    }
    // T2's record 3 is in no T3 record.
    EXPECT_EQ((std::vector<std::string>{"1-3000", "2-2000", "3-3000", "3-NULL"}), rows);
}

} // namespace
} // namespace qmx
