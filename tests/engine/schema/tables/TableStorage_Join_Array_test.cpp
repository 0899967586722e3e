#include "engine/schema/tables/TableStorage_Join_Array.h"

#include <vector>

#include "base/sets/BitSet.h"
#include "engine/sql/grammar/TableOrAlias.h"
#include "tests/support/FakeTableEx.h"
#include "tests/support/TestServices.h"

#include <gtest/gtest.h>

namespace qmx
{
namespace
{

using Rows = std::vector<std::vector<uint32_t>>;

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
    storage->Read(row);
    EXPECT_EQ(0u, row[0]);
    EXPECT_EQ(30u, row[1]);
    EXPECT_EQ(2u, storage->Prev());
    EXPECT_EQ(3u, storage->Last());
    EXPECT_EQ(0u, storage->GoTo(4));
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

} // namespace
} // namespace qmx
