/*
 * Tests the storage of a join result, in which each row holds one RecID per joined table. Rows are
 * put in by AddPair() or Write(), read back at a cursor that counts from 1, and then cut down,
 * reordered or replaced through the selection calls. The case lists build a fresh storage per case
 * and compare all rows afterwards, together with the cursor where it matters. Further tests cover
 * the list of joined tables, which a widened storage shares with its source, and turning a column
 * of RecIDs into a set of its table.
 */
#include "engine/schema/tables/TableStorage_Join_Array.h"

#include <initializer_list>
#include <vector>

#include "base/sets/ArraySet.h"
#include "base/sets/BitSet.h"
#include "engine/expr/TableOrAlias.h"
#include "tests/engine/schema/tables/TableFixture.h"
#include "tests/support/FakeTableEx.h"
#include "tests/support/TestServices.h"

#include <gtest/gtest.h>

namespace qmx
{
namespace
{

using Rows = std::vector<std::vector<uint32_t>>;

// Reads every cell by GetRowColumn(), which counts rows and columns from 0, unlike the cursor,
// GetColumn() and Update(), which count from 1. The cursor is not used, so a test can call this
// and still check where the cursor stands.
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

smart_ptr<TableStorage_Join_Array> ThreeRows()
{
    smart_ptr<TableStorage_Join_Array> storage(new TableStorage_Join_Array(nullptr, 2));
    storage->AddPair(1, 10);
    storage->AddPair(2, 0);
    storage->AddPair(0, 30);
    return storage;
}

// An empty storage answers true to get_Exists(), 0 to First() and null to SelectAllRecords(); once
// rows are added, get_Exists() is false.
TEST(TableStorageJoinArrayTest, RowsKeepTheirOrderAndAreReadAtTheCursor)
{
    const smart_ptr<TableStorage_Join_Array> storage(new TableStorage_Join_Array(nullptr, 2));
    EXPECT_TRUE(storage->get_Exists());
    EXPECT_EQ(0u, storage->First());
    EXPECT_FALSE(storage->SelectAllRecords());

    storage->AddPair(1, 10);
    storage->AddPair(2, 0);
    storage->AddPair(0, 30);
    EXPECT_FALSE(storage->get_Exists());
    EXPECT_EQ(3u, storage->get_RecordCount());
    EXPECT_EQ(3u, storage->get_PhysicalRecordCount());
    EXPECT_EQ((Rows{{1, 10}, {2, 0}, {0, 30}}), RowsOf(*storage));
    EXPECT_EQ(kTblResultTable, storage->get_TableKind());

    uint32_t row[2] = {99, 99};
    EXPECT_EQ(1u, storage->First());
    storage->Read(row);
    EXPECT_EQ(1u, row[0]);
    EXPECT_EQ(10u, row[1]);
    EXPECT_EQ(2u, storage->Next());
    EXPECT_EQ(3u, storage->Next());
    EXPECT_EQ(0u, storage->Next());
    // The refused Next() kept the cursor on row 3, so the read gives that row.
    storage->Read(row);
    EXPECT_EQ(0u, row[0]);
    EXPECT_EQ(30u, row[1]);
    EXPECT_EQ(2u, storage->Prev());
    EXPECT_EQ(3u, storage->Last());
    EXPECT_EQ(0u, storage->GoTo(4));
    // A refused GoTo() does not keep row 3 current, or Prev() would give 2 here. Last() below sets
    // the cursor again.
    EXPECT_EQ(0u, storage->Prev());
    EXPECT_TRUE(storage->get_RecordExists(3));
    EXPECT_FALSE(storage->get_RecordExists(0));
    EXPECT_FALSE(storage->get_RecordExists(4));
    EXPECT_EQ(3u, storage->SelectAllRecords()->get_Count());
    EXPECT_TRUE(storage->SelectAllRecords()->Include(3));

    // A reduction keeps the current row number, past the rows left: nothing is read.
    EXPECT_EQ(3u, storage->Last());
    storage->ReduceSelection(1, 1);
    row[0] = row[1] = 99;
    storage->Read(row);
    EXPECT_EQ(99u, row[0]);
    EXPECT_EQ(0u, storage->Next());
}

TEST(TableStorageJoinArrayTest, OriginalTablesAreFoundByIdentity)
{
    test::InstallTestServices();
    const smart_ptr<I_TableEx> table(new test::FakeTableEx(u"T1"));
    const smart_ptr<TableOrAlias> first(new TableOrAlias(table, String(u"x")));
    const smart_ptr<TableOrAlias> second(new TableOrAlias(table, String(u"y")));
    // Same table and same alias as first, but another object: a comparison by name would find it
    // at 1 instead of giving 0.
    const smart_ptr<TableOrAlias> absent(new TableOrAlias(table, String(u"x")));

    const smart_ptr<TableStorage_Join_Array> storage(new TableStorage_Join_Array(nullptr, 2));
    storage->AppendOriginalTable(first);
    storage->AppendOriginalTable(second);
    EXPECT_EQ(2u, storage->get_OriginalTablesCount());
    EXPECT_EQ(first.get(), storage->get_OriginalTable(1).get());
    EXPECT_EQ(1u, storage->FindIndex(first));
    EXPECT_EQ(2u, storage->FindIndex(second));
    EXPECT_EQ(0u, storage->FindIndex(absent));
}

TEST(TableStorageJoinArrayTest, RowListsShrinkAsTold)
{
    struct Case
    {
        const char* what;
        void (*reduce)(TableStorage_Join_Array&);
        Rows rows;
    };
    // Row numbers count from 1 and ranges include both ends: 3 to 9 stops at the last row, while a
    // start of 0 keeps nothing. OnDeleteRecord() answers the row to go on with, so deleting row 2
    // of 3 gives 2, and deleting row 3 gives 2 as well, the new last row. Row 0 does not exist, so
    // deleting it answers 0 and leaves the rows as they are.
    const Case cases[] = {
        {"range of rows", [](TableStorage_Join_Array& s) { s.ReduceSelection(2, 3); }, {{2, 0}, {0, 30}}},
        {"range past the end", [](TableStorage_Join_Array& s) { s.ReduceSelection(3, 9); }, {{0, 30}}},
        {"range from 0", [](TableStorage_Join_Array& s) { s.ReduceSelection(0, 3); }, {}},
        {"kept rows",
         [](TableStorage_Join_Array& s)
         {
             smart_ptr<BitSet> keep(new BitSet(3));
             keep->Append(1);
             keep->Append(3);
             s.RemoveNotDistinctRecords(keep);
         },
         {{1, 10}, {0, 30}}},
        {"no kept row", [](TableStorage_Join_Array& s) { s.RemoveNotDistinctRecords(nullptr); }, {}},
        {"first rows", [](TableStorage_Join_Array& s) { s.put_RecordCount(1); }, {{1, 10}}},
        {"middle row deleted",
         [](TableStorage_Join_Array& s) { EXPECT_EQ(2u, s.OnDeleteRecord(2)); },
         {{1, 10}, {0, 30}}},
        {"last row deleted", [](TableStorage_Join_Array& s) { EXPECT_EQ(2u, s.OnDeleteRecord(3)); }, {{1, 10}, {2, 0}}},
        {"row 0 deleted",
         [](TableStorage_Join_Array& s) { EXPECT_EQ(0u, s.OnDeleteRecord(0)); },
         {{1, 10}, {2, 0}, {0, 30}}},
    };
    for (const Case& c : cases)
    {
        const smart_ptr<TableStorage_Join_Array> storage = ThreeRows();
        c.reduce(*storage);
        EXPECT_EQ(c.rows, RowsOf(*storage)) << c.what;
    }
}

// Order and repetitions are kept, which the cases rely on: {2, 1} swaps two rows and {2, 2}
// doubles one.
smart_ptr<ArraySet> ArrayOf(std::initializer_list<uint32_t> ids)
{
    smart_ptr<ArraySet> set(new ArraySet(static_cast<uint32_t>(ids.size())));
    for (const uint32_t id : ids)
        set->Append(id);
    return set;
}

// A three-table storage holding (1, 5, 0) and (2, 6, 7).
smart_ptr<TableStorage_Join_Array> ThreeColumns()
{
    smart_ptr<TableStorage_Join_Array> storage(new TableStorage_Join_Array(nullptr, 3));
    const uint32_t first[] = {1, 5, 0};
    const uint32_t second[] = {2, 6, 7};
    // Write() appends one row and is given a bare pointer, so the array must hold as many RecIDs
    // as the storage has columns, 3 here.
    storage->Write(first);
    storage->Write(second);
    return storage;
}

std::vector<uint32_t> Ids(const smart_ptr<ArraySet>& set)
{
    return set ? std::vector<uint32_t>(set->get_Begin(), set->get_End()) : std::vector<uint32_t>{};
}

TEST(TableStorageJoinArrayTest, RowsOfSeveralColumnsAreWrittenReadAndUpdated)
{
    const smart_ptr<TableStorage_Join_Array> storage = ThreeColumns();
    EXPECT_EQ(2u, storage->get_RecordCount());
    EXPECT_EQ(7u, storage->GetRowColumn(1, 2));
    EXPECT_EQ((std::vector<uint32_t>{0, 7}), Ids(storage->GetColumn(3)));
    EXPECT_EQ((std::vector<uint32_t>{5, 6}), Ids(storage->GetColumn(2)));
    EXPECT_EQ(2u, storage->Last());
    uint32_t row[3] = {};
    storage->Read(row);
    EXPECT_EQ((std::vector<uint32_t>{2, 6, 7}), std::vector<uint32_t>(row, row + 3));
    EXPECT_FALSE(storage->get_RecordExists(3));
    // The size covers the space set aside, not the 6 RecIDs in use: 128 times 4 is 512 bytes,
    // where the rows need only 24.
    EXPECT_EQ(128u * 4u, storage->get_Size()) << "room for 128 RecIDs of 4 bytes";

    const uint32_t changed[] = {9, 8, 0};
    storage->Update(1, changed);
    storage->Update(3, changed); // past the rows: nothing
    EXPECT_EQ((Rows{{9, 8, 0}, {2, 6, 7}}), RowsOf(*storage));
    // The result follows the order of the list: row 2 gives 7 and row 1 gives 0 in column 3. Row 5
    // does not exist and adds nothing.
    EXPECT_EQ((std::vector<uint32_t>{7, 0}), Ids(storage->ConvertSelection(ArrayOf({2, 1, 5}), 3)));
}

TEST(TableStorageJoinArrayTest, RowListsReorderAndSelectRows)
{
    struct Case
    {
        const char* what;
        void (*change)(TableStorage_Join_Array&);
        Rows rows;
        // Row number the cursor should hold afterwards. A number past the remaining rows, or 0,
        // means that Read() must write nothing.
        uint32_t current;
    };
    const Case cases[] = {
        {"list [2, 1] swaps the rows",
         [](TableStorage_Join_Array& s) {
             // The cursor keeps its number and not its row: it stood on (2, 6, 7) as row 2 and now
             // reads (1, 5, 0).
             s.ReduceSelection(ArrayOf({2, 1}));
         },
         {{2, 6, 7}, {1, 5, 0}},
         2},
        {"an empty list keeps no row", [](TableStorage_Join_Array& s) { s.ReduceSelection(ArrayOf({})); }, {}, 0},
        {"a list past the rows takes what is there",
         [](TableStorage_Join_Array& s) {
             // Row 4 does not exist and is skipped, which leaves one row. The cursor still says 2,
             // so nothing is read.
             s.ReduceSelection(ArrayOf({4, 2}));
         },
         {{2, 6, 7}},
         2},
        {"installed list",
         [](TableStorage_Join_Array& s) {
             s.SetSelection(ArrayOf({2, 2}));
         },
         {{2, 6, 7}, {2, 6, 7}},
         1},
        {"installed set of row 2",
         [](TableStorage_Join_Array& s)
         {
             smart_ptr<BitSet> rows(new BitSet(2));
             rows->Append(2);
             s.SetSelection(rows);
         },
         {{2, 6, 7}},
         1},
        {"installed null set", [](TableStorage_Join_Array& s) { s.SetSelection(smart_ptr<BitSet>()); }, {}, 0},
        {"delete of the last row",
         [](TableStorage_Join_Array& s) { EXPECT_EQ(1u, s.OnDeleteRecord(2)); },
         {{1, 5, 0}},
         2},
        {"delete of row 1 of two",
         [](TableStorage_Join_Array& s) { EXPECT_EQ(1u, s.OnDeleteRecord(1)); },
         {{2, 6, 7}},
         2},
        {"put_RecordCount 1", [](TableStorage_Join_Array& s) { s.put_RecordCount(1); }, {{1, 5, 0}}, 2},
    };
    for (const Case& c : cases)
    {
        const smart_ptr<TableStorage_Join_Array> storage = ThreeColumns();
        // Starts from row 2, so that a change that moves the cursor to row 1 can be told from one
        // that leaves it alone.
        storage->Last();
        c.change(*storage);
        EXPECT_EQ(c.rows, RowsOf(*storage)) << c.what;
        // Only SetSelection moves the cursor: to the first row kept.
        uint32_t row[3] = {99, 99, 99};
        storage->Read(row);
        if (c.current != 0 && c.current <= storage->get_RecordCount())
            EXPECT_EQ(c.rows[c.current - 1][0], row[0]) << c.what;
        else
            EXPECT_EQ(99u, row[0]) << c.what << ": nothing past the rows is read";
    }
    const smart_ptr<TableStorage_Join_Array> emptied = ThreeColumns();
    emptied->ReduceSelection(ArrayOf({}));
    EXPECT_EQ(0u, emptied->First());
}

TEST(TableStorageJoinArrayTest, TheWideningStorageSharesTheListOfTables)
{
    test::InstallTestServices();
    const smart_ptr<I_TableEx> table(new test::FakeTableEx(u"T1"));
    const smart_ptr<TableStorage_Join_Array> narrow(new TableStorage_Join_Array(nullptr, 2));
    narrow->AppendOriginalTable(smart_ptr<TableOrAlias>(new TableOrAlias(table, String(u"a"))));
    narrow->AppendOriginalTable(smart_ptr<TableOrAlias>(new TableOrAlias(table, String(u"b"))));
    narrow->AddPair(1, 2);

    // Despite its form this is no plain copy: the new storage has one column more than narrow, no
    // rows, and the same list of tables, not a duplicate.
    const smart_ptr<TableStorage_Join_Array> wide(new TableStorage_Join_Array(*narrow));
    EXPECT_EQ(3u, wide->get_ColumnCount());
    EXPECT_EQ(0u, wide->get_RecordCount());
    EXPECT_EQ(narrow->get_OriginalTables().get(), wide->get_OriginalTables().get());
    const smart_ptr<TableOrAlias> third(new TableOrAlias(table, String(u"c")));
    // Because the list is shared, a table appended through wide is found through narrow too, which
    // then knows 3 tables for its 2 columns.
    wide->AppendOriginalTable(third);
    EXPECT_EQ(3u, narrow->get_OriginalTablesCount());
    EXPECT_EQ(3u, narrow->FindIndex(third));
    EXPECT_FALSE(wide->get_OriginalTable(4));
    EXPECT_FALSE(wide->get_OriginalTable(0));
}

class JoinStorageOverTablesTest : public test::TableFixture
{
};

TEST_F(JoinStorageOverTablesTest, ConvertSelectionGivesTheColumnsRecordsAsASetOfItsTable)
{
    const smart_ptr<Table> first = MakeTable(u"A");
    const smart_ptr<Table> second = MakeTable(u"B");
    for (const smart_ptr<Table>& table : {first, second})
    {
        const smart_ptr<I_FieldEx> field = AddLong(*table, u"v");
        // Seven records per table cover the largest RecID stored in the two columns converted
        // below, which is 6.
        AddRecords(*table, *field, {1, 2, 3, 4, 5, 6, 7});
    }
    const smart_ptr<TableStorage_Join_Array> storage = ThreeColumns();
    storage->AppendOriginalTable(smart_ptr<TableOrAlias>(new TableOrAlias(smart_ptr<I_TableEx>(first.get()))));
    storage->AppendOriginalTable(smart_ptr<TableOrAlias>(new TableOrAlias(smart_ptr<I_TableEx>(second.get()))));

    const smart_ptr<BitSet> column1 = storage->ConvertSelection(1);
    ASSERT_TRUE(column1);
    EXPECT_EQ(2u, column1->get_Count());
    EXPECT_TRUE(column1->Include(1));
    EXPECT_TRUE(column1->Include(2));
    // The set is sized like the table's own sets, not by the largest RecID found in the column.
    EXPECT_EQ(first->SelectNoneRecords()->get_MaxValue(), column1->get_MaxValue());
    const smart_ptr<BitSet> column2 = storage->ConvertSelection(2);
    EXPECT_EQ(2u, column2->get_Count());
    EXPECT_TRUE(column2->Include(6));
    // Column 3 names no table; column 0 none either.
    EXPECT_FALSE(storage->ConvertSelection(3));
    EXPECT_FALSE(storage->ConvertSelection(0));
}

} // namespace
} // namespace qmx
