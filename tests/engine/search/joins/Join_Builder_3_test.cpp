// The multi-table step of a join: input rows widened by the new table's RecID for
// each join type, the filter pair that keeps only linked rows, the NULL-extended
// rows the right table's condition calls for, and the step's explain entry.
#include "engine/search/joins/Join_Builder_3.h"

#include <initializer_list>
#include <string>
#include <vector>

#include "base/sets/BitSet.h"
#include "engine/expr/ENode_Int.h"
#include "engine/expr/Node_Explain.h"
#include "engine/schema/tables/TableStorage_Join_Array.h"
#include "engine/search/joins/JoinPair.h"
#include "tests/engine/schema/links/BinaryLinkTestKit.h"
#include "tests/support/PairsLink.h"
#include "tests/support/TestString.h"

#include <gtest/gtest.h>

namespace qmx
{
namespace
{

using test::LinkRuleTable;
using Rows = std::vector<std::vector<uint32_t>>;
using Ids = std::initializer_list<uint32_t>;

// Renders rows so that a failed comparison prints both lists in readable form: {{1,1,5},{3,2,7}}
// becomes "(1,1,5)(3,2,7)", and a list without rows becomes the empty text.
std::string Text(const Rows& rows)
{
    std::string text;
    for (const std::vector<uint32_t>& row : rows)
    {
        text += "(";
        for (size_t i = 0; i < row.size(); ++i)
            text += (i ? "," : "") + std::to_string(row[i]);
        text += ")";
    }
    return text;
}

// Reads the storage back as plain rows. Rows and columns count from 0 here, while
// get_OriginalTable and FindIndex count from 1, so the new table of a widened row is column 2 but
// table 3.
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

// Persons, phones and cars come from the base fixture as mLeft, mRight and mOther. The tests
// extend (Persons, Phones) rows by the cars, or filter those rows.
class JoinBuilder3Test : public test::BinaryLinkFixture
{
protected:
    void SetUp() override
    {
        BinaryLinkFixture::SetUp();
        persons = Entry(mLeft);
        phones = Entry(mRight);
    }

    // Every call makes a new entry, even for the same table. The tests compare entries by pointer,
    // so a test must keep the entry it passes to a step. The condition is just the constant 1: the
    // cases vary whether an entry has one, not what it says.
    static smart_ptr<TableOrAlias> Entry(const smart_ptr<LinkRuleTable>& table, bool condition = false)
    {
        smart_ptr<TableOrAlias> entry(new TableOrAlias(smart_ptr<I_TableEx>(table.get())));
        if (condition)
            entry->put_TableCondition(smart_ptr<I_ENode>(new ENode_Int(1)));
        return entry;
    }

    static smart_ptr<Set> Select(const LinkRuleTable& table, Ids ids)
    {
        smart_ptr<BitSet> set = table.SelectNoneRecords();
        for (uint32_t id : ids)
            set->Append(id);
        return smart_ptr<Set>(set.get());
    }

    // The (Persons, Phones) rows the steps before built.
    smart_ptr<TableStorage_Join_Array> Input(const Rows& rows) const
    {
        // Two columns, so each row given must hold exactly two ids: Write gets only a pointer to
        // the row's first id and no length.
        smart_ptr<TableStorage_Join_Array> input(new TableStorage_Join_Array(nullptr, 2));
        for (const std::vector<uint32_t>& row : rows)
            input->Write(row.data());
        // The tables are appended in column order, persons first, so that the entry list and the
        // ids of a row agree.
        input->AppendOriginalTable(persons);
        input->AppendOriginalTable(phones);
        return input;
    }

    // Each pair is (record of left, record of right). A record may stand in several pairs, as
    // phone 1 does with cars 5 and 6.
    smart_ptr<I_Link> Link(LinkRuleTable& left, LinkRuleTable& right,
                           std::initializer_list<std::pair<uint32_t, uint32_t>> pairs) const
    {
        smart_ptr<test::PairsLink> link(
            new test::PairsLink(mDatabase, u"Has", smart_ptr<I_Table>(&left), smart_ptr<I_Table>(&right)));
        for (const auto& pair : pairs)
            link->LinkRecords(pair.first, pair.second);
        return smart_ptr<I_Link>(link.get());
    }

    // Runs one step and returns its builder for the storage. The left operand has no selection,
    // since its records come from the input rows; the right selection may be null.
    smart_ptr<Join_Builder_3> Build(const smart_ptr<TableStorage_Join_Array>& input,
                                    const smart_ptr<TableOrAlias>& left, const smart_ptr<TableOrAlias>& right,
                                    const smart_ptr<Set>& rightSelection, const smart_ptr<I_Link>& link, EJoinType type)
    {
        const smart_ptr<JoinPair> pair(new JoinPair(smart_ptr<JoinOperand>(new JoinOperand(left, nullptr)),
                                                    smart_ptr<JoinOperand>(new JoinOperand(right, rightSelection)),
                                                    link, type));
        // A new root for each run: the tests expect exactly one child entry, and entries of an
        // earlier run would add to it.
        explain = new Node_Explain();
        const smart_ptr<Join_Builder_3> builder(new Join_Builder_3(input, pair));
        builder->Build(explain);
        return builder;
    }

    smart_ptr<TableOrAlias> persons;
    smart_ptr<TableOrAlias> phones;
    smart_ptr<Node_Explain> explain;
};

TEST_F(JoinBuilder3Test, EachTypeWidensTheInputRowsByTheNewTable)
{
    // Phone 1 is in cars 5 and 6, phone 2 in car 7, phone 3 in car 9; phone 4 in none.
    const smart_ptr<I_Link> link = Link(*mRight, *mOther, {{1, 5}, {1, 6}, {2, 7}, {3, 9}});
    // The five rows meet the selected cars 5, 7 and 8 in different ways: phone 1 has car 5
    // selected but not 6, row 2 has no phone, phone 2 has a selected car, phone 3 only an
    // unselected one, and phone 4 no car at all.
    const Rows input = {{1, 1}, {2, 0}, {3, 2}, {4, 3}, {5, 4}};
    struct Case
    {
        const char* what;
        EJoinType type;
        // Passes a null right selection in place of cars 5, 7 and 8.
        bool nullSelection;
        bool condition;
        Rows rows;
    };
    // Id 0 stands for a missing record. In the full step with a condition, (4, 3) stays as (4, 3,
    // 0) although car 9 is not selected, and car 8, which no row reaches, adds (0, 0, 8) at the
    // end.
    const Case cases[] = {
        // Row (2, 0) has no phone: an inner or right step drops it.
        {"inner", kJoin_Inner, false, false, {{1, 1, 5}, {3, 2, 7}}},
        {"inner, null selection", kJoin_Inner, true, false, {}},
        // Car 9 of phone 3 is not selected: without a condition the row goes.
        {"left", kJoin_LeftOuter, false, false, {{1, 1, 5}, {2, 0, 0}, {3, 2, 7}, {5, 4, 0}}},
        {"left, right condition",
         kJoin_LeftOuter,
         false,
         true,
         {{1, 1, 5}, {2, 0, 0}, {3, 2, 7}, {4, 3, 0}, {5, 4, 0}}},
        {"left, null selection", kJoin_LeftOuter, true, false, {{1, 1, 0}, {2, 0, 0}, {3, 2, 0}, {4, 3, 0}, {5, 4, 0}}},
        {"right", kJoin_RightOuter, false, false, {{1, 1, 5}, {3, 2, 7}, {0, 0, 8}}},
        // A condition on the preserved cars narrows them like a selection: the cars
        // outside it give no row, also when it selected none.
        {"right, right condition", kJoin_RightOuter, false, true, {{1, 1, 5}, {3, 2, 7}, {0, 0, 8}}},
        {"right, null selection", kJoin_RightOuter, true, true, {}},
        {"full", kJoin_FullOuter, false, false, {{1, 1, 5}, {2, 0, 0}, {3, 2, 7}, {5, 4, 0}, {0, 0, 8}}},
        {"full, right condition",
         kJoin_FullOuter,
         false,
         true,
         {{1, 1, 5}, {2, 0, 0}, {3, 2, 7}, {4, 3, 0}, {5, 4, 0}, {0, 0, 8}}},
        {"full, null selection", kJoin_FullOuter, true, false, {{1, 1, 0}, {2, 0, 0}, {3, 2, 0}, {4, 3, 0}, {5, 4, 0}}},
    };
    for (const Case& c : cases)
    {
        // Built anew for each case, because the check further down compares it with the rows it
        // was made from.
        const smart_ptr<TableStorage_Join_Array> rows = Input(input);
        const smart_ptr<TableOrAlias> cars = Entry(mOther, c.condition);
        const smart_ptr<Join_Builder_3> builder =
            Build(rows, phones, cars, c.nullSelection ? nullptr : Select(*mOther, {5, 7, 8}), link, c.type);
        const smart_ptr<TableStorage_Join_Array>& output = builder->get_Storage();
        EXPECT_EQ(Text(c.rows), Text(RowsOf(*output))) << c.what;
        EXPECT_EQ(3u, output->get_ColumnCount()) << c.what;
        // Stops the test on a wrong count, since the next check reads the third entry of the list.
        ASSERT_EQ(3u, output->get_OriginalTablesCount()) << c.what;
        EXPECT_EQ(cars.get(), output->get_OriginalTable(3).get()) << c.what;
        EXPECT_EQ(3u, output->FindIndex(cars)) << c.what;
        // The input and the table condition are left as they were.
        EXPECT_EQ(Text(input), Text(RowsOf(*rows))) << c.what;
        EXPECT_EQ(c.condition, static_cast<bool>(cars->get_TableCondition())) << c.what;
        // One entry, whose ROWS are the rows read.
        ASSERT_TRUE(explain->mChildren) << c.what;
        ASSERT_EQ(1u, explain->mChildren->get_Count()) << c.what;
        const smart_ptr<Node_Explain> entry(explain->mChildren->get_ItemAt(1));
        // The entry counts the five input rows, not the output: the inner case with a null
        // selection gives no rows and still shows 5.
        EXPECT_EQ(5u, entry->mRows) << c.what;
        EXPECT_TRUE(entry->mRowsShown) << c.what;
    }
}

TEST_F(JoinBuilder3Test, TheExplainTextNamesThePairAndTheNestedLoopsOfAnInnerStep)
{
    const smart_ptr<I_Link> link = Link(*mRight, *mOther, {{1, 5}});
    for (const EJoinType type : {kJoin_Inner, kJoin_LeftOuter})
    {
        // The builder itself is dropped; the fixture's explain member keeps the entry that the
        // step added.
        Build(Input({{1, 1}}), phones, Entry(mOther), Select(*mOther, {5}), link, type);
        const smart_ptr<Node_Explain> entry(explain->mChildren->get_ItemAt(1));
        const std::u16string action(entry->mAction.begin(), entry->mAction.begin() + entry->mAction.length());
        EXPECT_EQ(type == kJoin_Inner ? u"[Phones] INNER JOIN [Cars] ON [Has](Nested Loops)"
                                      : u"[Phones] LEFT OUTER JOIN [Cars] ON [Has]",
                  action);
    }
    // Without an explain entry nothing is recorded; without an input nothing is built.
    const smart_ptr<JoinPair> pair(new JoinPair(smart_ptr<JoinOperand>(new JoinOperand(phones, nullptr)),
                                                smart_ptr<JoinOperand>(new JoinOperand(Entry(mOther), nullptr)), link,
                                                kJoin_Inner));
    // Both absences are tried in one call: the input and the explain entry are null, and Build
    // must return with no storage made.
    const smart_ptr<Join_Builder_3> none(new Join_Builder_3(nullptr, pair));
    none->Build(nullptr);
    EXPECT_FALSE(none->get_Storage());
}

TEST_F(JoinBuilder3Test, AFilterKeepsTheRowsWhoseTwoRecordsAreLinked)
{
    // Person 1 owns phones 1 and 2, person 2 phone 3.
    const smart_ptr<I_Link> link = Link(*mLeft, *mRight, {{1, 1}, {1, 2}, {2, 3}});
    // Phone 3 belongs to person 2, so (1, 3) goes; (2, 0) and (0, 1) each lack a record, and
    // person 3 owns nothing.
    const smart_ptr<TableStorage_Join_Array> input = Input({{1, 1}, {1, 3}, {1, 2}, {2, 3}, {2, 0}, {0, 1}, {3, 1}});
    // Both tables of the pair are already in the input, so the step only drops rows: the output
    // keeps two columns and two table entries, and kept rows stay in input order.
    const smart_ptr<Join_Builder_3> builder = Build(input, persons, phones, nullptr, link, kJoin_Filter);
    const smart_ptr<TableStorage_Join_Array>& output = builder->get_Storage();
    EXPECT_EQ("(1,1)(1,2)(2,3)", Text(RowsOf(*output)));
    EXPECT_EQ(2u, output->get_ColumnCount());
    ASSERT_EQ(2u, output->get_OriginalTablesCount());
    EXPECT_EQ(phones.get(), output->get_OriginalTable(2).get());
    // With a shared list, a table appended to the output would turn up in the input's list too.
    EXPECT_NE(input->get_OriginalTables().get(), output->get_OriginalTables().get()) << "a copy of the list";
    // Seven rows were read, though only three were kept.
    EXPECT_EQ(7u, smart_ptr<Node_Explain>(explain->mChildren->get_ItemAt(1))->mRows);
}

} // namespace
} // namespace qmx
