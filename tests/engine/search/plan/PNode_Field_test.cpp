/*
 * Tests the plan nodes that search one field. Executing such a node makes a single search call on
 * the field and, when given an explain node, adds an entry with the field, the action and the row
 * count; the record-number list nodes work their answer out from the list instead. The fixture's
 * fields record their calls, so a test runs a node and then compares the answer, the last call,
 * the explain entry and the number of clock readings. Refused searches and the indexed flag are
 * covered as well.
 */
#include "engine/search/plan/PNode_Field.h"

#include <cstdint>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "base/sets/Range.h"
#include "engine/diagnostics/EngineErrors.h"
#include "engine/expr/Node_Explain.h"
#include "tests/engine/expr/ExprTestKit.h"
#include "tests/engine/search/PlanTestKit.h"

namespace qmx
{
namespace
{

using test::DumpOf;
using test::Ids;
using test::IdsOf;
using test::Narrow;
using test::SearchTestField;
using test::SetOf;
using ValueArray = PNode_Field::ValueArray;
using RangeArray = PNode_Field::RangeArray;

class FieldNodeTest : public test::PlanTest
{
protected:
    void SetUp() override
    {
        PlanTest::SetUp();
        // n: 42, 7, 42, NULL, 1; s: "apple", "grape", NULL, "pineapple", "Ärger".
        mN = LongField("n", true, {42, 7, 42, -1, 1});
        // Record numbers follow list positions from 1, so 42 stands in records 1 and 3 and the -1
        // gives the NULL of record 4. The byte escape before rger ends by itself because r is no
        // hexadecimal digit; a following letter from a to f would be read as part of it.
        mS = StringField("s", true, {"apple", "grape", "", "pineapple", "\xC3\x84rger"});
    }

    // The type is a parameter because the lists for n hold Long numbers and those for record
    // numbers ULong; an empty list gives an empty array, not null.
    static smart_ptr<ValueArray> Numbers(uint32_t type, const std::vector<int32_t>& numbers)
    {
        smart_ptr<ValueArray> values(new ValueArray(2, true));
        for (const int32_t number : numbers)
            values->AddItem(Number(type, number));
        return values;
    }
    // The null second bound leaves the range open upwards: From(1, true) is [1, +inf), while
    // From(40, false) leaves out 40 itself.
    static smart_ptr<Range> From(int32_t low, bool included)
    {
        return smart_ptr<Range>(new Range(included, Number(kTypeLong, low), nullptr, false));
    }
    smart_ptr<RangeArray> Ranges(const std::vector<smart_ptr<Range>>& ranges) const
    {
        smart_ptr<RangeArray> array(new RangeArray(2, true));
        for (const auto& range : ranges)
            array->AddItem(range);
        return array;
    }
    // EXPECT is used since the ASSERT macros return without a value and do not compile in a
    // function that returns one; after a wrong count the first child is still fetched.
    Node_Explain& Entry() const
    {
        EXPECT_EQ(1u, ChildCount(*mExplain));
        return ChildOf(*mExplain, 1);
    }

    smart_ptr<SearchTestField> mN;
    smart_ptr<SearchTestField> mS;
};

TEST_F(FieldNodeTest, ValueNodeCallsFindValueOnceAndWritesItsEntry)
{
    const struct
    {
        const char* label;
        int32_t value;
        Ids selection; // none when empty
        bool answersNull;
        Ids expected;
    } cases[] = {
        {"42 within {1, 2, 3}", 42, {1, 2, 3}, false, {1, 3}},
        {"42 over the whole table", 42, {}, false, {1, 3}},
        {"99 matches nothing", 99, {}, true, {}},
    };
    for (const auto& item : cases)
    {
        mExplain = new Node_Explain();
        // The field lives through all cases and its call list keeps growing, so each case counts
        // from here.
        const auto before = mN->get_Calls().size();
        const smart_ptr<BitSet> selection = item.selection.empty() ? nullptr : SetOf(5, item.selection);
        const smart_ptr<PNode> node(new PNode_Field_Value(mPlan, smart_ptr<I_FieldEx>(mN.get()),
                                                          Number(kTypeLong, item.value)));
        const smart_ptr<BitSet> answer = node->Execute(selection, mExplain);
        EXPECT_EQ(item.answersNull, !answer) << item.label;
        EXPECT_EQ(item.expected, IdsOf(answer)) << item.label;

        ASSERT_EQ(before + 1, mN->get_Calls().size()) << item.label;
        const test::SearchCall& call = mN->get_Calls().back();
        EXPECT_EQ("FindValue", Narrow(call.search)) << item.label;
        EXPECT_EQ(std::to_string(item.value), Narrow(call.arguments)) << item.label;
        // Comparing pointers shows that the field gets the caller's own set, not a copy and not
        // null with the cut made afterwards.
        EXPECT_EQ(selection.get(), call.selection) << item.label << ": the selection is passed as it is";
        EXPECT_EQ(0, call.preference) << item.label;
        if (selection)
        {
            EXPECT_EQ(item.selection, IdsOf(selection)) << item.label << ": the selection is left as it was";
        }

        Node_Explain& entry = Entry();
        EXPECT_EQ("Field", Narrow(entry.mKind)) << item.label;
        EXPECT_EQ("n", Narrow(entry.mObject)) << item.label;
        EXPECT_EQ("FindValue(" + std::to_string(item.value) + ")", Narrow(entry.mAction)) << item.label;
        EXPECT_TRUE(entry.mUsesIndexShown && entry.mUsesIndex) << item.label;
        EXPECT_TRUE(entry.mRowsShown) << item.label;
        EXPECT_EQ(item.expected.size(), entry.mRows) << item.label;
        EXPECT_NE(std::string::npos, DumpOf(entry).find("FOR Field [n]  DO FindValue(")) << item.label;
        EXPECT_NE(std::string::npos, DumpOf(entry).find(" USES INDEX = TRUE : ")) << item.label;
    }
}

TEST_F(FieldNodeTest, EachNodeCallsItsSearchAndNamesItInItsEntry)
{
    const smart_ptr<I_FieldEx> n(mN.get());
    const smart_ptr<I_FieldEx> s(mS.get());
    // This field holds no values at all, yet the RecID cases find records: the node works on
    // record numbers and needs no stored column.
    const smart_ptr<I_FieldEx> recId(LongField("RecID", true, {}).get());
    const struct
    {
        const char* label;
        smart_ptr<PNode> node;
        smart_ptr<SearchTestField> field; // the field searched; null when none is
        const char* search;
        const char* action;
        // States whether the entry mentions an index at all, which depends on the kind of search
        // and not on the field: the fields here are all indexed, but null tests, text searches and
        // RecID lists leave the mention out.
        bool showsIndex;
        // Read off the fixture's values. Not 42 gives {2, 5}, because the NULL in record 4 matches
        // neither 42 nor its negation. The value 1 finds record 5 and the range above 40 finds 1
        // and 3, together {1, 3, 5}. The pattern ^.rg finds record 5 only if the dot takes the
        // whole two-byte letter.
        Ids expected;
    } cases[] = {
        {"range", new PNode_Field_Range(mPlan, n, From(1, true)), mN, "FindRange", "FindRange [1, +inf)", true,
         {1, 2, 3, 5}},
        {"not value", new PNode_Field_NotValue(mPlan, n, Number(kTypeLong, 42)), mN, "FindNotValue", "FindNotValue",
         true, {2, 5}},
        {"values", new PNode_Field_AV(mPlan, n, Numbers(kTypeLong, {7, 1})), mN, "FindValues", "FindValues", true, {2, 5}},
        {"ranges", new PNode_Field_AR(mPlan, n, Ranges({From(40, false)})), mN, "FindRanges", "FindRanges", true,
         {1, 3}},
        {"values and ranges", new PNode_Field_AVR(mPlan, n, Numbers(kTypeLong, {1}), Ranges({From(40, false)})), mN,
         "FindValuesAndRanges", "FindValuesAndRanges", true, {1, 3, 5}},
        {"is null", new PNode_Field_IsNull(mPlan, n, false), mN, "FindNulls", "FindNulls", false, {4}},
        {"is not null", new PNode_Field_IsNull(mPlan, n, true), mN, "FindNotNulls", "FindNotNulls", false,
         {1, 2, 3, 5}},
        {"RecID in", new PNode_RecIDField_In(mPlan, recId, Numbers(kTypeULong, {3}), false), nullptr, nullptr, "RecID IN (...)",
         false, {3}},
        {"RecID not in", new PNode_RecIDField_In(mPlan, recId, Numbers(kTypeULong, {3}), true), nullptr, nullptr,
         "RecID IN (...)", false, {1, 2, 4, 5}},
        {"like", new PNode_Field_Like(mPlan, s, Text("%ap%"), u'\\'), mS, "FindLike", "FindLike", false, {1, 2, 4}},
        {"regex", new PNode_Field_RegEx(mPlan, s, Text("^.rg")), mS, "FindRegEx", "FindRegEx", false, {5}},
        {"left", new PNode_Field_Left(mPlan, s, Text("ap")), mS, "FindStartsWith", "FindStartsWith", false, {1}},
        {"right", new PNode_Field_Right(mPlan, s, Text("apple")), mS, "FindEndsWith", "FindEndsWith", false, {1, 4}},
        {"contains", new PNode_Field_Contains(mPlan, s, Text("rg")), mS, "FindContains", "FindContains", false, {5}},
    };
    for (const auto& item : cases)
    {
        mExplain = new Node_Explain();
        sClockReads = 0;
        const size_t before = item.field ? item.field->get_Calls().size() : 0;
        const smart_ptr<BitSet> answer = item.node->Execute(nullptr, mExplain);
        EXPECT_EQ(item.expected, IdsOf(answer)) << item.label;
        if (item.field)
        {
            ASSERT_EQ(before + 1, item.field->get_Calls().size()) << item.label << ": exactly one search";
            EXPECT_EQ(item.search, Narrow(item.field->get_Calls().back().search)) << item.label;
            EXPECT_EQ(0, item.field->get_Calls().back().preference) << item.label;
        }

        Node_Explain& entry = Entry();
        EXPECT_EQ("Field", Narrow(entry.mKind)) << item.label;
        EXPECT_EQ(item.action, Narrow(entry.mAction)) << item.label;
        EXPECT_EQ(item.showsIndex, entry.mUsesIndexShown) << item.label;
        EXPECT_EQ(item.showsIndex, DumpOf(entry).find(" USES INDEX = ") != std::string::npos) << item.label;
        EXPECT_EQ(item.expected.size(), entry.mRows) << item.label;
        EXPECT_EQ(2u, sClockReads) << item.label << ": start and end";
        EXPECT_TRUE(item.node->CanDoIndexedSearch()) << item.label << ": the field is indexed";

        // Without an explain node: no entry and no clock reading.
        sClockReads = 0;
        EXPECT_EQ(item.expected, IdsOf(item.node->Execute(nullptr, nullptr))) << item.label;
        EXPECT_EQ(0u, sClockReads) << item.label;
    }
}

TEST_F(FieldNodeTest, NodesCountAsIndexedExactlyWhenTheFieldIs)
{
    const smart_ptr<I_FieldEx> plain(LongField("p", false, {1}).get());
    const smart_ptr<I_FieldEx> indexed(mN.get());
    for (const bool isIndexed : {false, true})
    {
        // A node's indexed flag follows its field and not its search: the Like node counts as
        // indexed on an indexed field, although its entry names no index.
        const smart_ptr<I_FieldEx>& field = isIndexed ? indexed : plain;
        const smart_ptr<PNode_Field> isNull(new PNode_Field_IsNull(mPlan, field, false));
        const smart_ptr<PNode_Field> like(new PNode_Field_Like(mPlan, field, Text("a%"), 0));
        EXPECT_EQ(isIndexed, isNull->CanDoIndexedSearch());
        EXPECT_EQ(isIndexed, like->CanDoIndexedSearch());
        EXPECT_EQ(field.get(), like->get_FieldEx().get());
    }
    // The dump is only the class name, so a value without a number and an empty list will do as
    // arguments.
    EXPECT_EQ("PNode_Field_Value\n", DumpOf(*smart_ptr<PNode>(new PNode_Field_Value(mPlan, indexed, Value(kTypeLong)))));
    EXPECT_EQ("PNode_RecIDField_In\n",
              DumpOf(*smart_ptr<PNode>(new PNode_RecIDField_In(mPlan, indexed, Numbers(kTypeULong, {}), true))));
}

TEST_F(FieldNodeTest, StringSearchOnANumericFieldFailsBeforeAnySearch)
{
    const smart_ptr<I_FieldEx> n(mN.get());
    const smart_ptr<PNode> nodes[] = {new PNode_Field_Left(mPlan, n, Text("4")),
                                      new PNode_Field_Right(mPlan, n, Text("2")),
                                      new PNode_Field_Contains(mPlan, n, Text("4"))};
    for (const auto& node : nodes)
    {
        mExplain = new Node_Explain();
        sClockReads = 0;
        try
        {
            node->Execute(nullptr, mExplain);
            // ADD_FAILURE does not leave the test, so the remaining nodes are still checked.
            ADD_FAILURE() << "no exception";
        }
        catch (const xFieldError& error)
        {
            EXPECT_EQ(0x8050Au, error.get_ErrorCode());
            EXPECT_EQ("n", Narrow(error.get_Param(1)));
            EXPECT_EQ("Long", Narrow(error.get_Param(2)));
            EXPECT_TRUE(error.get_Param(3).isEmpty());
        }
        EXPECT_TRUE(mN->get_Calls().empty());
        // The node adds its entry and reads the start time before it refuses the field's type, so
        // a refused search leaves an entry that names the field but has no action and no row
        // count.
        Node_Explain& entry = Entry();
        EXPECT_EQ("Field", Narrow(entry.mKind));
        EXPECT_EQ("n", Narrow(entry.mObject));
        EXPECT_TRUE(entry.mAction.isEmpty());
        EXPECT_FALSE(entry.mRowsShown);
        EXPECT_EQ(1u, sClockReads) << "the start time only";
    }
}

TEST_F(FieldNodeTest, RecIdInListsRecordsOfTheTableWithinTheSelection)
{
    const smart_ptr<I_FieldEx> recId(LongField("RecID", false, {}).get());
    const struct
    {
        const char* label;
        // 0 and 999 lie outside records 1..5 and are passed over, and a repeated number counts
        // once: IN (0, 2, 2, 999) gives {2}, and NOT IN (0, 5, 5, 999) takes only 5 from the whole
        // table. The negated form stays within the selection: NOT IN (2) within {1, 2, 3} gives
        // {1, 3}, without 4 and 5.
        std::vector<int32_t> list;
        bool negated;
        Ids selection; // none when empty
        Ids expected;
    } cases[] = {
        {"IN (0, 2, 2, 999)", {0, 2, 2, 999}, false, {}, {2}},
        {"IN ()", {}, false, {}, {}},
        {"IN (1, 4) within {4, 5}", {1, 4}, false, {4, 5}, {4}},
        {"NOT IN (2) within {1, 2, 3}", {2}, true, {1, 2, 3}, {1, 3}},
        {"NOT IN ()", {}, true, {}, {1, 2, 3, 4, 5}},
        {"NOT IN (0, 5, 5, 999)", {0, 5, 5, 999}, true, {}, {1, 2, 3, 4}},
    };
    for (const auto& item : cases)
    {
        const smart_ptr<BitSet> selection = item.selection.empty() ? nullptr : SetOf(5, item.selection);
        const smart_ptr<PNode> node(new PNode_RecIDField_In(mPlan, recId, Numbers(kTypeULong, item.list), item.negated));
        const smart_ptr<BitSet> answer = node->Execute(selection, nullptr);
        // IN () gives an empty set here, where a value search without matches gives null.
        ASSERT_TRUE(answer) << item.label << ": a set, never null";
        EXPECT_EQ(item.expected, IdsOf(answer)) << item.label;
        // The answer is a set of its own, so changing it leaves the caller's selection alone.
        EXPECT_NE(selection.get(), answer.get()) << item.label;
        if (selection)
        {
            EXPECT_EQ(item.selection, IdsOf(selection)) << item.label;
        }
    }
}

} // namespace
} // namespace qmx
