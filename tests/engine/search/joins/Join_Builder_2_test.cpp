/*
 * Runs Join_Builder_2 over small links and checks the row pairs it stores, their order, the tables
 * it lists and the explain entry it adds. The helpers make links that relate records through
 * listed pairs or equal keys, with or without iterators, which decides between sort merge and
 * nested loops. Join then wraps two entries and selections in a JoinPair, builds it and copies the
 * outcome into a Result. Expected rows are either written out by hand or worked out from the link
 * by LinkedPairs. In a row, 0 stands for a missing partner.
 */
#include "engine/search/joins/Join_Builder_2.h"

#include <algorithm>
#include <functional>
#include <initializer_list>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "base/sets/ArraySet.h"
#include "base/sets/BitSet.h"
#include "base/sets/SetIterator.h"
#include "engine/expr/ENode_Int.h"
#include "engine/expr/Node_Explain.h"
#include "engine/schema/tables/TableStorage_Join_Array.h"
#include "engine/search/joins/JoinPair.h"
#include "tests/engine/schema/links/BinaryLinkTestKit.h"
#include "tests/support/IteratedPairsLink.h"
#include "tests/support/TestString.h"

#include <gtest/gtest.h>

namespace qmx
{
namespace
{

using test::IteratedPairsLink;
using test::LinkRuleTable;
using Row = std::pair<uint32_t, uint32_t>;
using Rows = std::vector<Row>;
using Keys = std::map<uint32_t, uint32_t>;
using Ids = std::initializer_list<uint32_t>;

constexpr IteratedPairsLink::ESide kOne = IteratedPairsLink::kSideOne;
constexpr IteratedPairsLink::ESide kMany = IteratedPairsLink::kSideMany;

std::string Narrow(const String& text)
{
    return test::TestString::Narrow(std::u16string(text.begin(), text.begin() + text.length()));
}

// Takes the rows by value, so the caller's stored order is left alone.
Rows Sorted(Rows rows)
{
    std::sort(rows.begin(), rows.end());
    return rows;
}

// Turns rows into text such as "(1,1)(4,0)", so that a failed comparison prints both lists
// readably. No rows give an empty string.
std::string Text(const Rows& rows)
{
    std::string text;
    for (const Row& row : rows)
        text += "(" + std::to_string(row.first) + "," + std::to_string(row.second) + ")";
    return text;
}

// What a join reports back: its rows in stored order, its storage and the explain
// entries it added.
struct Result
{
    // The left record comes first and the right one second, whichever side drove the join.
    Rows rows;
    smart_ptr<TableStorage_Join_Array> storage;
    smart_ptr<Node_Explain> explain;

    // The child list may be null when the builder added nothing, which counts as zero entries.
    uint32_t EntryCount() const { return explain->mChildren ? explain->mChildren->get_Count() : 0; }
    // Reads the first entry, at position 1. The child list is not tested for null here, so this
    // may only be asked of a join that added an entry.
    std::string Action() const
    {
        const smart_ptr<Node_Explain> entry(explain->mChildren->get_ItemAt(1));
        return Narrow(entry->mAction);
    }
    uint32_t EntryRows() const { return smart_ptr<Node_Explain>(explain->mChildren->get_ItemAt(1))->mRows; }
};

// Adds link makers and a join runner to the base fixture, whose mLeft and mRight tables appear in
// explain texts as Persons and Phones, and whose mOther table serves for links of a table to
// itself.
class JoinBuilderTest : public test::BinaryLinkFixture
{
protected:
    // A selection of `table`; "null" when `ids` is null.
    static smart_ptr<Set> Select(const LinkRuleTable& table, Ids ids)
    {
        // Starts from an empty set, so an empty list gives an empty selection, not a null one.
        // Tests of a null selection pass nullptr themselves.
        smart_ptr<BitSet> set = table.SelectNoneRecords();
        for (uint32_t id : ids)
            set->Append(id);
        return smart_ptr<Set>(set.get());
    }
    static smart_ptr<Set> All(const LinkRuleTable& table) { return smart_ptr<Set>(table.SelectAllRecords().get()); }

    static smart_ptr<TableOrAlias> Entry(const smart_ptr<LinkRuleTable>& table, bool condition = false,
                                         const UChar* alias = u"")
    {
        smart_ptr<TableOrAlias> entry(new TableOrAlias(smart_ptr<I_TableEx>(table.get()), String(alias)));
        // A constant serves as the condition, because the tests look at whether an entry has one
        // and not at what it computes.
        if (condition)
            entry->put_TableCondition(smart_ptr<I_ENode>(new ENode_Int(1)));
        return entry;
    }

    // Runs one join from start to end. The entries are passed in so that a test can keep them and
    // inspect their conditions and identity afterwards.
    static Result Join(const smart_ptr<I_Link>& link, EJoinType type, const smart_ptr<TableOrAlias>& leftEntry,
                       const smart_ptr<Set>& left, const smart_ptr<TableOrAlias>& rightEntry,
                       const smart_ptr<Set>& right)
    {
        const smart_ptr<JoinPair> pair(new JoinPair(smart_ptr<JoinOperand>(new JoinOperand(leftEntry, left)),
                                                    smart_ptr<JoinOperand>(new JoinOperand(rightEntry, right)), link,
                                                    type));
        Result result;
        // Starts without children, so each entry found later was added by this build.
        result.explain = new Node_Explain();
        const smart_ptr<Join_Builder_2> builder(new Join_Builder_2(pair));
        builder->Build(result.explain);
        // Fetched after Build, when the rows are in place.
        result.storage = builder->get_Storage();
        // Rows and columns count from 0 here, unlike the original tables, which are numbered from
        // 1. Column 0 is the left record and column 1 the right.
        for (uint32_t row = 0; row < result.storage->get_RecordCount(); ++row)
            result.rows.emplace_back(result.storage->GetRowColumn(row, 0), result.storage->GetRowColumn(row, 1));
        return result;
    }

    // Shorthand for the fixture's two tables, with fresh entries that have neither alias nor table
    // condition.
    Result Join(const smart_ptr<I_Link>& link, EJoinType type, const smart_ptr<Set>& left,
                const smart_ptr<Set>& right) const
    {
        return Join(link, type, Entry(mLeft), left, Entry(mRight), right);
    }

    // Every (l, r) with l in `left`, r in `right` and r among the records FindLinked
    // relates to l, in ascending order.
    static Rows LinkedPairs(const I_Link& link, const smart_ptr<LinkRuleTable>& leftTable,
                            const smart_ptr<LinkRuleTable>& rightTable, const smart_ptr<Set>& left,
                            const smart_ptr<Set>& right)
    {
        Rows rows;
        const smart_ptr<SetIterator> walk = left->get_Iterator();
        // The iterator returns 0 at its end, which works as a stop mark because record numbers
        // start at 1.
        for (uint32_t l = walk->FirstItem(); l != 0; l = walk->NextItem())
        {
            // Asks the link itself and not the builder, so the expected rows do not depend on the
            // code under test.
            const smart_ptr<ArraySet> linked = link.FindLinked(l, smart_ptr<const I_Table>(leftTable.get()),
                                                               smart_ptr<const I_Table>(rightTable.get()), kToChild);
            // A record without partners may come back as a null set; an inner join has no row for
            // it.
            if (!linked)
                continue;
            const smart_ptr<SetIterator> partners = linked->get_Iterator();
            for (uint32_t r = partners->FirstItem(); r != 0; r = partners->NextItem())
                if (right->Include(r))
                    rows.emplace_back(l, r);
        }
        // Sorted because the builder's order depends on the side that drives; the joined rows are
        // sorted in the same way before comparing.
        return Sorted(rows);
    }

    // Null table arguments stand for mLeft and mRight. The link offers no iterators until a caller
    // adds them, so used as it is it leads to nested loops.
    smart_ptr<IteratedPairsLink> NewPairsLink(std::vector<Row> pairs, LinkRuleTable* left = nullptr,
                                              LinkRuleTable* right = nullptr) const
    {
        smart_ptr<IteratedPairsLink> link(new IteratedPairsLink(mDatabase, u"Owns",
                                                                smart_ptr<I_Table>(left ? left : mLeft.get()),
                                                                smart_ptr<I_Table>(right ? right : mRight.get())));
        for (const Row& pair : pairs)
            link->LinkRecords(pair.first, pair.second);
        return link;
    }

    smart_ptr<I_Link> OneToOne(std::vector<Row> pairs, LinkRuleTable* left = nullptr, LinkRuleTable* right = nullptr)
    {
        const smart_ptr<Binary_Link_11> link = NewLink(kOnDelete_SetNull, kStorage_Default, false, left, right);
        // The link is created before records are linked through it.
        link->Create();
        for (const Row& pair : pairs)
            link->LinkRecords(pair.first, pair.second);
        return smart_ptr<I_Link>(link.get());
    }

    // Relates the same records as NewPairsLink would, but also offers iterators; the two sides say
    // whether each is the one or the many side.
    smart_ptr<I_Link> Binary(std::vector<Row> pairs, IteratedPairsLink::ESide left, IteratedPairsLink::ESide right)
    {
        const smart_ptr<IteratedPairsLink> link = NewPairsLink(std::move(pairs));
        link->OfferBinaryIterators(left, right);
        return smart_ptr<I_Link>(link.get());
    }

    // Each map goes from record number to key, and records with equal keys belong together. The
    // flags tell whether a side's keys are free of repeats.
    smart_ptr<I_Link> OnValues(const Keys& left, bool leftUnique, const Keys& right, bool rightUnique)
    {
        const smart_ptr<IteratedPairsLink> link = NewPairsLink({});
        link->OfferValueIterators(left, leftUnique, right, rightUnique);
        return smart_ptr<I_Link>(link.get());
    }

    // A value link whose fields have no index and are not RecID fields: it relates
    // the same records but offers no iterator.
    smart_ptr<I_Link> OnValuesWithoutIndex(const Keys& left, const Keys& right)
    {
        const smart_ptr<IteratedPairsLink> link = NewPairsLink({});
        link->put_Kind(kLinkKind_OnValues);
        // Compares every left key with every right one. With the maps of the first test, person 1
        // has key 10 and so does phone 5, which gives the pair (1,5).
        for (const auto& [l, key] : left)
            for (const auto& [r, pointer] : right)
                if (key == pointer)
                    link->LinkRecords(l, r);
        return smart_ptr<I_Link>(link.get());
    }
};

// Runs each kind of link against each pair of selections. The link and the sets are made anew for
// every combination.
TEST_F(JoinBuilderTest, InnerRowsAreTheLinkedPairsInsideBothSelections)
{
    // The keys and pointers leave gaps on both sides: key 30 has no pointer and pointer 50 has no
    // key, while 20 and 60 are each pointed at twice. The two unique cases use the same maps with
    // the sides exchanged.
    const Keys uniqueKeys = {{1, 10}, {2, 20}, {3, 30}, {4, 40}, {6, 60}};
    const Keys pointers = {{1, 20}, {2, 20}, {3, 40}, {4, 50}, {5, 10}, {7, 60}, {8, 60}};
    // Key 10 joins two records with two and key 30 two with three, so full selections give 4 + 6 =
    // 10 rows; keys 20 and 40 find no partner.
    const Keys repeatedLeft = {{1, 10}, {2, 10}, {3, 20}, {4, 30}, {5, 30}};
    const Keys repeatedRight = {{1, 10}, {2, 10}, {3, 30}, {4, 30}, {5, 30}, {6, 40}};
    struct Case
    {
        const char* link;
        std::function<smart_ptr<I_Link>()> make;
        // The ending of the explain text names the method used, so each case also pins which path
        // the builder took.
        const char* suffix;
    };
    const std::vector<Case> links = {
        {"1:1 binary",
         [&] {
             return OneToOne({{1, 3}, {2, 1}, {3, 2}, {5, 5}, {7, 10}});
         },
         "(Sort Merge)"},
        {"1:M binary",
         [&] {
             return Binary({{1, 1}, {1, 2}, {2, 3}, {4, 4}, {4, 5}, {4, 6}}, kOne, kMany);
         },
         "(Sort Merge)"},
        {"M:1 binary",
         [&] {
             return Binary({{1, 1}, {2, 1}, {3, 2}, {5, 2}, {6, 4}, {9, 4}}, kMany, kOne);
         },
         "(Sort Merge)"},
        {"M:M binary",
         [&] {
             return Binary({{1, 1}, {1, 2}, {2, 1}, {3, 3}, {4, 3}, {4, 9}, {8, 2}}, kMany, kMany);
         },
         "(Sort Merge)"},
        {"value link, unique key", [&] { return OnValues(uniqueKeys, true, pointers, false); }, "(Sort Merge)"},
        {"value link, unique pointers", [&] { return OnValues(pointers, false, uniqueKeys, true); }, "(Sort Merge)"},
        {"value link, repeated keys", [&] { return OnValues(repeatedLeft, false, repeatedRight, false); },
         "(Sort Merge)"},
        {"value link without index", [&] { return OnValuesWithoutIndex(uniqueKeys, pointers); }, "(Nested Loops)"},
    };
    struct Selections
    {
        const char* what;
        std::function<smart_ptr<Set>()> left;
        std::function<smart_ptr<Set>()> right;
    };
    // The narrowed sets hold 5 and 6 records, the last ones 7 and 3, so once the left side is
    // smaller and once the right. For the 1:1 link the first gives (1,3)(2,1)(3,2) and the second
    // (1,3)(2,1), since phone 2 is not selected there.
    const std::vector<Selections> selections = {
        {"full", [&] { return All(*mLeft); }, [&] { return All(*mRight); }},
        {"narrowed",
         [&] {
             return Select(*mLeft, {1, 2, 3, 4, 6});
         },
         [&] {
             return Select(*mRight, {1, 2, 3, 5, 7, 10});
         }},
        {"narrowed, right smaller",
         [&] {
             return Select(*mLeft, {1, 2, 3, 4, 5, 8, 9});
         },
         [&] {
             return Select(*mRight, {1, 3, 4});
         }},
    };
    for (const Case& c : links)
        for (const Selections& s : selections)
        {
            const smart_ptr<I_Link> link = c.make();
            const smart_ptr<Set> left = s.left();
            const smart_ptr<Set> right = s.right();
            const Rows expected = LinkedPairs(*link, mLeft, mRight, left, right);
            const Result result = Join(link, kJoin_Inner, left, right);
            EXPECT_EQ(Text(expected), Text(Sorted(result.rows))) << c.link << ", " << s.what;
            // An assertion that stops the test, because the next check reads the first explain
            // entry.
            ASSERT_EQ(1u, result.EntryCount()) << c.link << ", " << s.what;
            EXPECT_EQ(std::string("[Persons] INNER JOIN [Phones] ON [Owns]") + c.suffix, result.Action())
                << c.link << ", " << s.what;
            EXPECT_EQ(expected.size(), result.EntryRows()) << c.link << ", " << s.what;
        }
}

// The link crosses over, person 1 with phone 2 and person 2 with phone 1, so the stored order
// shows which side was walked. Driven from the left it is (1,2)(2,1); driven from the right it is
// (2,1)(1,2), still with the person first.
TEST_F(JoinBuilderTest, PrepareDrivesFromTheSmallerSelectionAndKeepsThePairsColumnOrder)
{
    // Nested loops: the rows come in the order of the driving side's records.
    const smart_ptr<I_Link> link(NewPairsLink({{1, 2}, {2, 1}, {3, 3}}).get());
    struct Case
    {
        const char* what;
        Ids left;
        Ids right;
        EJoinType type;
        Rows rows;
    };
    // In the left outer case person 3, whose only phone is not selected, is listed just like
    // person 4, who has none; both follow the matched rows. In the right outer case phone 5 has no
    // person and gives (0,5).
    const Case cases[] = {
        {"equal counts: the left side drives", {1, 2, 3}, {1, 2, 3}, kJoin_Inner, {{1, 2}, {2, 1}, {3, 3}}},
        {"right smaller: the right side drives", {1, 2, 3}, {1, 2}, kJoin_Inner, {{2, 1}, {1, 2}}},
        // Left outer runs as right outer from the exchanged side.
        {"right smaller, left outer", {1, 2, 3, 4}, {1, 2}, kJoin_LeftOuter, {{2, 1}, {1, 2}, {3, 0}, {4, 0}}},
        {"right smaller, right outer", {1, 2, 3, 4}, {1, 5}, kJoin_RightOuter, {{2, 1}, {0, 5}}},
    };
    for (const Case& c : cases)
    {
        // Kept so that the storage's tables can be compared by address: they must be these
        // entries, in the pair's order, even when the builder exchanged the sides.
        const smart_ptr<TableOrAlias> leftEntry = Entry(mLeft);
        const smart_ptr<TableOrAlias> rightEntry = Entry(mRight);
        const Result result =
            Join(link, c.type, leftEntry, Select(*mLeft, c.left), rightEntry, Select(*mRight, c.right));
        // Compared unsorted, since the order is what this test is about.
        EXPECT_EQ(Text(c.rows), Text(result.rows)) << c.what;
        ASSERT_EQ(2u, result.storage->get_OriginalTablesCount()) << c.what;
        EXPECT_EQ(leftEntry.get(), result.storage->get_OriginalTable(1).get()) << c.what;
        EXPECT_EQ(rightEntry.get(), result.storage->get_OriginalTable(2).get()) << c.what;
        EXPECT_EQ(2u, result.storage->get_ColumnCount()) << c.what;
    }
}

TEST_F(JoinBuilderTest, InnerJoinOfANullSelectionAddsNoRowAndNoExplainEntry)
{
    // The link does relate records, so the empty results below come from the null selections
    // alone.
    const smart_ptr<I_Link> link = OneToOne({{1, 1}, {2, 2}});
    const std::pair<smart_ptr<Set>, smart_ptr<Set>> cases[] = {
        {nullptr, All(*mRight)}, {All(*mLeft), nullptr}, {nullptr, nullptr}};
    for (const auto& [left, right] : cases)
    {
        const Result result = Join(link, kJoin_Inner, left, right);
        EXPECT_TRUE(result.rows.empty());
        EXPECT_EQ(0u, result.EntryCount());
        // Both tables are listed even though no row was added.
        EXPECT_EQ(2u, result.storage->get_OriginalTablesCount());
    }
}

// Person 3 separates the rules. Phone 9 is linked but not selected, so with left {1,3} and right
// {1,2,3,4} person 3 gets no row; once the right entry has a table condition, the same join adds
// (3,0). A null right selection gives each selected person a row with 0, and a null selection on
// the preserved side of a left or right join gives none.
TEST_F(JoinBuilderTest, OuterJoinsAddTheRowsTheTableConditionsCallFor)
{
    // Person 1 has phones 1 and 2, person 2 phone 3, person 3 phone 9; 4 and on none.
    const smart_ptr<I_Link> link(NewPairsLink({{1, 1}, {1, 2}, {2, 3}, {3, 9}}).get());
    struct Case
    {
        const char* what;
        EJoinType type;
        // Kept apart from the list because an empty list means an empty selection, and both states
        // are covered.
        bool leftIsNull;
        Ids left;
        bool leftCondition;
        bool rightIsNull;
        Ids right;
        bool rightCondition;
        // In stored order: the rows found from the left records come first, then the right records
        // that were not reached, as in (1,1)(2,3)(4,0)(0,5)(0,7).
        Rows rows;
    };
    // A table condition on a preserved side narrows it like a selection: its records
    // outside the selection give no row, also when it selected none.
    const Case cases[] = {
        {"left: a record without partner",
         kJoin_LeftOuter,
         false,
         {1, 2, 4},
         false,
         false,
         {1, 2, 3, 4, 5, 6},
         false,
         {{1, 1}, {1, 2}, {2, 3}, {4, 0}}},
        {"left: partners all outside the right selection",
         kJoin_LeftOuter,
         false,
         {1, 3},
         false,
         false,
         {1, 2, 3, 4},
         false,
         {{1, 1}, {1, 2}}},
        {"left: the same with a right table condition",
         kJoin_LeftOuter,
         false,
         {1, 3},
         false,
         false,
         {1, 2, 3, 4},
         true,
         {{1, 1}, {1, 2}, {3, 0}}},
        {"left: null right selection", kJoin_LeftOuter, false, {2, 5}, false, true, {}, false, {{2, 0}, {5, 0}}},
        {"left: null right selection, left table condition",
         kJoin_LeftOuter,
         false,
         {2, 5},
         true,
         true,
         {},
         false,
         {{2, 0}, {5, 0}}},
        {"left: partners of a left table condition's records",
         kJoin_LeftOuter,
         false,
         {2, 4},
         true,
         false,
         {1, 2, 3},
         false,
         {{2, 3}, {4, 0}}},
        {"left: empty left selection", kJoin_LeftOuter, false, {}, true, false, {1}, true, {}},
        {"left: null left selection", kJoin_LeftOuter, true, {}, true, false, {1}, true, {}},
        {"right: unreached right records after the matched rows",
         kJoin_RightOuter,
         false,
         {1, 2},
         false,
         false,
         {1, 2, 3, 5, 7},
         false,
         {{1, 1}, {1, 2}, {2, 3}, {0, 5}, {0, 7}}},
        {"right: with a right table condition",
         kJoin_RightOuter,
         false,
         {2, 4},
         false,
         false,
         {3, 5, 6},
         true,
         {{2, 3}, {0, 5}, {0, 6}}},
        {"right: null left selection", kJoin_RightOuter, true, {}, false, false, {1, 5}, false, {{0, 1}, {0, 5}}},
        {"right: null right selection", kJoin_RightOuter, false, {1}, false, true, {}, true, {}},
        {"full: both rules",
         kJoin_FullOuter,
         false,
         {1, 2, 4},
         false,
         false,
         {1, 3, 5, 7},
         false,
         {{1, 1}, {2, 3}, {4, 0}, {0, 5}, {0, 7}}},
        {"full: partners outside, right table condition",
         kJoin_FullOuter,
         false,
         {3},
         false,
         false,
         {1, 2},
         true,
         {{3, 0}, {0, 1}, {0, 2}}},
        {"full: null left selection", kJoin_FullOuter, true, {}, false, false, {1, 4}, false, {{0, 1}, {0, 4}}},
        {"full: null right selection, left table condition",
         kJoin_FullOuter,
         false,
         {2, 5},
         true,
         true,
         {},
         false,
         {{2, 0}, {5, 0}}},
        {"full: both null", kJoin_FullOuter, true, {}, true, true, {}, true, {}},
    };
    for (const Case& c : cases)
    {
        // Held outside the join so that the entries can be asked for their conditions once it has
        // run.
        const smart_ptr<TableOrAlias> leftEntry = Entry(mLeft, c.leftCondition);
        const smart_ptr<TableOrAlias> rightEntry = Entry(mRight, c.rightCondition);
        const Result result = Join(link, c.type, leftEntry, c.leftIsNull ? nullptr : Select(*mLeft, c.left), rightEntry,
                                   c.rightIsNull ? nullptr : Select(*mRight, c.right));
        EXPECT_EQ(Text(c.rows), Text(result.rows)) << c.what;
        // The outer joins use the table conditions up.
        EXPECT_FALSE(leftEntry->get_TableCondition()) << c.what;
        EXPECT_FALSE(rightEntry->get_TableCondition()) << c.what;
        // One entry is added even when the join gives no rows, unlike an inner join of a null
        // selection.
        ASSERT_EQ(1u, result.EntryCount()) << c.what;
        EXPECT_EQ(c.rows.size(), result.EntryRows()) << c.what;
    }
}

TEST_F(JoinBuilderTest, OuterExplainEntryHasNoSuffixAndInnerJoinsKeepTheTableConditions)
{
    const smart_ptr<I_Link> link(NewPairsLink({{1, 1}, {2, 3}}).get());
    const smart_ptr<TableOrAlias> leftEntry = Entry(mLeft, true, u"p");
    const smart_ptr<TableOrAlias> rightEntry = Entry(mRight, true);
    // Has to run before the full join on the same entries, because the outer join takes their
    // conditions away and the two checks below would then fail.
    const Result inner = Join(link, kJoin_Inner, leftEntry, All(*mLeft), rightEntry, All(*mRight));
    EXPECT_EQ("(1,1)(2,3)", Text(inner.rows));
    EXPECT_TRUE(leftEntry->get_TableCondition());
    EXPECT_TRUE(rightEntry->get_TableCondition());

    const Result full = Join(link, kJoin_FullOuter, leftEntry, Select(*mLeft, {1}), rightEntry, All(*mRight));
    // The alias p stands in for Persons, while the right entry has no alias and shows its table
    // name. No method in brackets follows the link name.
    EXPECT_EQ("[p] FULL OUTER JOIN [Phones] ON [Owns]", full.Action());
}

TEST_F(JoinBuilderTest, FilterAndUnknownTypesAddNoRowButListBothTables)
{
    const smart_ptr<I_Link> link = OneToOne({{1, 1}, {2, 2}});
    // Plain numbers cast to the type, so that values beyond the named ones can be tried. An inner
    // join over the same link and selections would give (1,1)(2,2).
    for (int32_t type : {4, 5, 9})
    {
        const smart_ptr<TableOrAlias> leftEntry = Entry(mLeft, true);
        const smart_ptr<TableOrAlias> rightEntry = Entry(mRight);
        const Result result =
            Join(link, static_cast<EJoinType>(type), leftEntry, All(*mLeft), rightEntry, All(*mRight));
        EXPECT_TRUE(result.rows.empty()) << type;
        EXPECT_EQ(0u, result.EntryCount()) << type;
        ASSERT_EQ(2u, result.storage->get_OriginalTablesCount()) << type;
        EXPECT_EQ(leftEntry.get(), result.storage->get_OriginalTable(1).get()) << type;
        EXPECT_EQ(rightEntry.get(), result.storage->get_OriginalTable(2).get()) << type;
        // As with an inner join, the condition stays on the entry when no outer join ran.
        EXPECT_TRUE(leftEntry->get_TableCondition()) << type;
    }
}

// Counts iterator steps, because the rows alone would be the same if the merge ran on to the end
// of both sides.
TEST_F(JoinBuilderTest, UniqueSortMergeStopsAtTheLastSelectedKey)
{
    // 1:M: the left side offers every person as its own key, the right side
    // (person, phone) pairs.
    const smart_ptr<IteratedPairsLink> link =
        NewPairsLink({{1, 1}, {1, 2}, {2, 3}, {3, 4}, {5, 5}, {7, 6}, {9, 7}, {10, 8}});
    link->OfferBinaryIterators(kOne, kMany);
    struct Case
    {
        Ids left;
        const char* rows;
        // Steps over both iterators together. Reaching person 10 means passing every pair and
        // costs 18; for {1} and {1,3} the merge stops soon after the last selected key, and
        // reading on would raise the 5 and the 9.
        uint32_t moves;
    };
    // Selected person 1: the first pair of each side, the two pairs of key 1 and
    // one step to the next distinct person; nothing of persons 2 to 10.
    const Case cases[] = {{{1}, "(1,1)(1,2)", 5u}, {{1, 3}, "(1,1)(1,2)(3,4)", 9u}, {{10}, "(10,8)", 18u}};
    for (const Case& c : cases)
    {
        // All cases share one link, so the counter must be cleared before each join.
        link->ResetMoves();
        const Result result = Join(smart_ptr<I_Link>(link.get()), kJoin_Inner, Select(*mLeft, c.left), All(*mRight));
        EXPECT_EQ(c.rows, Text(result.rows));
        EXPECT_EQ(c.moves, link->get_Moves()) << c.rows;
    }
}

// When several left records share a key, each must meet the whole run of right records with that
// key, so the merge has to go back to the start of the run for each of them.
TEST_F(JoinBuilderTest, SortMergeOfRepeatedKeysGivesEveryCombination)
{
    struct Case
    {
        const char* what;
        Keys left;
        Keys right;
        Ids leftSelection;
        const char* rows;
    };
    // In the first case key 10 gives 2 x 2 rows and key 20 gives 1 x 2, six in all. In the third,
    // person 2 shares key 20 but is not selected; skipping that record must not lose the run, and
    // person 3 still meets phones 2 and 3. In the last, key 30 lies past the final right key 20,
    // so persons 2 and 3 give nothing.
    const Case cases[] = {
        {"repeated keys on both sides",
         {{1, 10}, {2, 10}, {3, 20}},
         {{1, 10}, {2, 10}, {3, 20}, {4, 20}},
         {1, 2, 3},
         "(1,1)(1,2)(2,1)(2,2)(3,3)(3,4)"},
        // The right pairs run out inside the last key: each later left pair of that
        // key still meets them all.
        {"right index ends inside the last key",
         {{1, 20}, {2, 20}, {3, 20}},
         {{1, 10}, {2, 20}, {3, 20}},
         {1, 2, 3},
         "(1,2)(1,3)(2,2)(2,3)(3,2)(3,3)"},
        {"an unselected left pair between two of one key",
         {{1, 20}, {2, 20}, {3, 20}},
         {{1, 10}, {2, 20}, {3, 20}},
         {1, 3},
         "(1,2)(1,3)(3,2)(3,3)"},
        {"left keys past the last right key",
         {{1, 10}, {2, 30}, {3, 30}},
         {{1, 10}, {2, 10}, {3, 20}},
         {1, 2, 3},
         "(1,1)(1,2)"},
    };
    for (const Case& c : cases)
    {
        // Both sides are declared as having repeated keys, also where a side's own keys happen to
        // differ.
        const smart_ptr<I_Link> link = OnValues(c.left, false, c.right, false);
        const Result result = Join(link, kJoin_Inner, Select(*mLeft, c.leftSelection), All(*mRight));
        // Compared in stored order: by key, then by left record, then by right record.
        EXPECT_EQ(c.rows, Text(result.rows)) << c.what;
        EXPECT_EQ(std::string("[Persons] INNER JOIN [Phones] ON [Owns](Sort Merge)"), result.Action()) << c.what;
    }
}

// With one table on both sides, the table no longer tells in which direction to follow the link,
// so an exchange of sides must keep track of it. Read the wrong way round, phone-like partner 1 of
// the listed pairs would yield (2,1)(3,1) in place of (4,1).
TEST_F(JoinBuilderTest, ExchangedSidesOfALinkOfATableToItselfFollowTheLinkForwards)
{
    // Staff 1 manages 2 and 3, staff 4 manages 1. As pair (a, b): a manages b.
    const std::vector<Row> manages = {{1, 2}, {1, 3}, {4, 1}};
    struct Case
    {
        const char* what;
        std::function<smart_ptr<I_Link>()> make;
        const char* suffix;
    };
    // The first two cases relate the same records with and without iterators; the 1:1 case needs
    // its own pairs, as record 1 may have just one partner there.
    const std::vector<Case> cases = {
        {"nested loops", [&] { return smart_ptr<I_Link>(NewPairsLink(manages, mOther.get(), mOther.get()).get()); },
         "(Nested Loops)"},
        {"M:M sort merge",
         [&]
         {
             const smart_ptr<IteratedPairsLink> link = NewPairsLink(manages, mOther.get(), mOther.get());
             link->OfferBinaryIterators(kMany, kMany);
             return smart_ptr<I_Link>(link.get());
         },
         "(Sort Merge)"},
        {"1:1 sort merge",
         [&] {
             return OneToOne({{1, 2}, {4, 1}, {5, 3}}, mOther.get(), mOther.get());
         },
         "(Sort Merge)"},
    };
    for (const Case& c : cases)
    {
        const smart_ptr<I_Link> link = c.make();
        const smart_ptr<Set> managers = All(*mOther);
        // Two records against the whole table make the right side the smaller one, which is what
        // brings about the exchange. The expected rows are (1,2)(4,1) in each case; record 3 is
        // left out as it is not selected.
        const smart_ptr<Set> managed = Select(*mOther, {1, 2});
        // Both entries name the same table, so the aliases a and b are what tells the sides apart
        // in the explain text.
        const Result result =
            Join(link, kJoin_Inner, Entry(mOther, false, u"a"), managers, Entry(mOther, false, u"b"), managed);
        EXPECT_EQ(Text(LinkedPairs(*link, mOther, mOther, managers, managed)), Text(Sorted(result.rows))) << c.what;
        // The text keeps the order of the pair, a before b, although the join is driven from b.
        EXPECT_EQ(std::string("[a] INNER JOIN [b] ON [Owns]") + c.suffix, result.Action()) << c.what;
    }
}

} // namespace
} // namespace qmx
