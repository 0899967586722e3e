// The selection storages of a result table: navigation and changes of the ArraySet
// storage over a list of original RecIDs, the BitSet storage's counts without
// navigation, the DISTINCT reduction and the files they hand out.
#include <gtest/gtest.h>

#include <cstdint>
#include <initializer_list>
#include <vector>

#include "base/io/I_File.h"
#include "base/sets/ArraySet.h"
#include "base/sets/BitSet.h"
#include "engine/schema/tables/TableFactories.h"
#include "engine/schema/tables/TableStorage_Indirect.h"
#include "engine/storage/volumes/FilesTableEmb.h"
#include "tests/engine/schema/tables/TableFixture.h"

namespace qmx
{
namespace
{

// The order of the ids is kept, unlike in BitsOf(), and the set is sized for exactly the ids
// given.
smart_ptr<ArraySet> ArrayOf(std::initializer_list<uint32_t> ids)
{
    smart_ptr<ArraySet> array(new ArraySet(static_cast<uint32_t>(ids.size())));
    for (uint32_t id : ids)
        array->Append(id);
    return array;
}

smart_ptr<BitSet> BitsOf(uint32_t maxValue, std::initializer_list<uint32_t> ids)
{
    smart_ptr<BitSet> bits(new BitSet(maxValue));
    for (uint32_t id : ids)
        bits->Append(id);
    return bits;
}

// Gives the selected original RecIDs in storage order. A storage without an array gives an empty
// vector too, so tests that must tell a missing array from an empty one ask
// GetSelectionAsArraySet() directly.
std::vector<uint32_t> Entries(const TableStorage_Indirect& storage)
{
    const smart_ptr<ArraySet> array = storage.GetSelectionAsArraySet();
    return array ? std::vector<uint32_t>(array->get_Begin(), array->get_End()) : std::vector<uint32_t>();
}

class SelectionStorageTest : public test::TableFixture
{
protected:
    void SetUp() override
    {
        TableFixture::SetUp();
        owner = MakeTable(u"T");
        storage = smart_ptr<TableStorage_ArraySet>(new TableStorage_ArraySet(owner.get()));
    }

    // Declared before storage, which is built on its raw pointer, so that it is released after
    // storage.
    smart_ptr<Table> owner;
    smart_ptr<TableStorage_ArraySet> storage;
};

// Positions count from 1, while First(), Next(), Prev(), Last() and GoTo() answer the original
// RecID found there, with 0 for no entry. A failing move keeps the position: after the last entry
// it stays 3, and Prev() then gives the entry at 2.
TEST_F(SelectionStorageTest, TheArraySetStorageWalksItsEntriesInOrder)
{
    EXPECT_EQ(storage->First(), 0u);
    EXPECT_EQ(storage->Next(), 0u);
    EXPECT_TRUE(storage->get_Exists());

    storage->SetSelection(ArrayOf({7, 3, 9}));
    // get_Exists() is true before a selection is set and false afterwards; TableStorage_BitSet
    // answers the other way round.
    EXPECT_FALSE(storage->get_Exists());
    EXPECT_EQ(storage->get_RecordCount(), 3u);
    EXPECT_EQ(storage->First(), 7u);
    EXPECT_EQ(storage->Next(), 3u);
    EXPECT_EQ(storage->Next(), 9u);
    EXPECT_EQ(storage->Next(), 0u);
    EXPECT_EQ(storage->GetPosition(), 3u);
    EXPECT_EQ(storage->Prev(), 3u);
    EXPECT_EQ(storage->GoTo(4), 0u);
    EXPECT_EQ(storage->GetPosition(), 2u);
    EXPECT_EQ(storage->GoTo(3), 9u);
    EXPECT_EQ(storage->Last(), 9u);
    storage->First();
    EXPECT_EQ(storage->Prev(), 0u);
    EXPECT_EQ(storage->GetPosition(), 1u);

    // A value test, not a position test.
    EXPECT_TRUE(storage->get_RecordExists(9));
    EXPECT_FALSE(storage->get_RecordExists(2));
    EXPECT_EQ(storage->GetOriginalRecID(0), 0u);
    EXPECT_EQ(storage->GetOriginalRecID(2), 3u);

    // Copies of the RecIDs of a run of positions stop at the last entry and write
    // nothing more.
    struct Copy
    {
        uint32_t position;
        uint32_t count;
        std::vector<uint32_t> copied;
    };
    // From position 2 with a count of 5 only 3 and 9 are there to copy, so the answer is 2. A
    // start at 0 or at 4, past the end, copies nothing.
    const Copy copies[] = {{1, 3, {7, 3, 9}}, {2, 5, {3, 9}}, {3, 1, {9}}, {4, 2, {}}, {0, 2, {}}, {1, 0, {}}};
    for (const Copy& copy : copies)
    {
        SCOPED_TRACE(testing::Message() << copy.count << " from " << copy.position);
        // The six slots exceed the largest count asked for, and the 0xEE filling shows up any slot
        // written beyond the copied ones.
        std::vector<uint32_t> to(6, 0xEE);
        ASSERT_EQ(storage->CopyOriginalRecIDs(copy.position, copy.count, to.data()), copy.copied.size());
        std::vector<uint32_t> expected = copy.copied;
        expected.resize(6, 0xEE);
        EXPECT_EQ(to, expected);
    }
    EXPECT_EQ(storage->GetPosition(), 1u);
}

// Deleting the last of 3 entries makes position 2 current, the new last one; deleting position 1
// or 2 keeps the number, because the following entry moves up into it.
TEST_F(SelectionStorageTest, DeletingAPositionAnswersThePositionThatIsCurrentNext)
{
    const struct
    {
        uint32_t current;
        uint32_t deleted;
        std::vector<uint32_t> left;
        uint32_t answer;
    } cases[] = {{3, 3, {7, 3}, 2}, {1, 1, {3, 9}, 1}, {2, 2, {7, 9}, 2}};
    for (const auto& c : cases)
    {
        storage->SetSelection(ArrayOf({7, 3, 9}));
        storage->GoTo(c.current);
        EXPECT_EQ(storage->OnDeleteRecord(c.deleted), c.answer) << c.deleted;
        EXPECT_EQ(Entries(*storage), c.left) << c.deleted;
    }

    // Continues from the last case above, which left {7, 9}. A new entry goes to the end and
    // becomes the current one.
    storage->OnAddRecord(5);
    EXPECT_EQ(Entries(*storage), (std::vector<uint32_t>{7, 9, 5}));
    EXPECT_EQ(storage->GetPosition(), 3u);
}

TEST_F(SelectionStorageTest, ReductionsKeepARangeOrTheDistinctPositions)
{
    storage->SetSelection(ArrayOf({7, 3, 9, 4}));
    // Both bounds are positions and both are included: 2 to 3 of {7, 3, 9, 4} leaves {3, 9}. A
    // range starting at 0 leaves nothing, though the empty array itself remains.
    storage->ReduceSelection(2, 3);
    EXPECT_EQ(Entries(*storage), (std::vector<uint32_t>{3, 9}));
    storage->ReduceSelection(0, 5);
    EXPECT_EQ(storage->get_RecordCount(), 0u);
    EXPECT_TRUE(storage->GetSelectionAsArraySet());

    storage->SetSelection(ArrayOf({7, 3, 9, 4}));
    // The bits are positions, not RecIDs: 1, 3 and 4 keep 7, 9 and 4. An empty set of bits differs
    // from the empty range above, since the array itself is dropped.
    storage->RemoveNotDistinctRecords(BitsOf(4, {1, 3, 4}));
    EXPECT_EQ(Entries(*storage), (std::vector<uint32_t>{7, 9, 4}));
    storage->RemoveNotDistinctRecords(BitsOf(3, {1, 2, 3}));
    EXPECT_EQ(Entries(*storage), (std::vector<uint32_t>{7, 9, 4}));
    storage->RemoveNotDistinctRecords(BitsOf(3, {}));
    EXPECT_FALSE(storage->GetSelectionAsArraySet());
    EXPECT_EQ(storage->get_RecordCount(), 0u);
    EXPECT_EQ(storage->First(), 0u);

    // The free function leaves the given rows alone unless nothing is kept.
    const smart_ptr<ArraySet> rows = ArrayOf({5, 6, 7});
    const smart_ptr<ArraySet> kept = Remove_FromArraySet_NotDistinctRecords(rows, BitsOf(3, {2}));
    EXPECT_EQ(std::vector<uint32_t>(kept->get_Begin(), kept->get_End()), std::vector<uint32_t>{6});
    EXPECT_EQ(rows->get_Count(), 3u);
    // Keeping all positions or none gives back the very set passed in. With none kept it has been
    // emptied, so that call must come last, after the checks that need the rows.
    EXPECT_EQ(Remove_FromArraySet_NotDistinctRecords(rows, BitsOf(3, {1, 2, 3})).get(), rows.get());
    EXPECT_EQ(Remove_FromArraySet_NotDistinctRecords(rows, BitsOf(3, {})).get(), rows.get());
    EXPECT_EQ(rows->get_Count(), 0u);
}

TEST_F(SelectionStorageTest, ABitSetSelectionBecomesAnAscendingArray)
{
    storage->SetSelection(BitsOf(10, {8, 2, 5}));
    EXPECT_EQ(Entries(*storage), (std::vector<uint32_t>{2, 5, 8}));
    EXPECT_TRUE(storage->GetSelectionAsArraySet()->get_IsSorted());
    EXPECT_EQ(storage->GetPosition(), 1u);

    storage->SetSelection(smart_ptr<BitSet>());
    EXPECT_EQ(storage->get_RecordCount(), 0u);

    // All records as a BitSet, sized to the owner's physical record count.
    test::TableFixture::AddRecords(*owner, *AddLong(*owner, u"f"), {1, 2, 3, 4});
    // The owner has 4 records, so RecID 9 is an entry of the selection but is left out of the set
    // of all records: 2 of 3 remain.
    storage->SetSelection(ArrayOf({4, 2, 9}));
    const smart_ptr<BitSet> all = storage->SelectAllRecords();
    ASSERT_TRUE(all);
    EXPECT_EQ(all->get_Count(), 2u);
    EXPECT_TRUE(all->Include(4));
    EXPECT_TRUE(all->Include(2));
}

// A BitSet selection is held as it is until entries are asked for: what it answers
// before and after must be what the array would answer, and the set SelectAllRecords
// hands out must not be the one held.
TEST_F(SelectionStorageTest, ABitSetSelectionAnswersAsItsArrayWouldBeforeAndAfter)
{
    test::TableFixture::AddRecords(*owner, *AddLong(*owner, u"f"), {1, 2, 3, 4});
    EXPECT_EQ(storage->SetSelection(BitsOf(4, {4, 2})), 2u);
    EXPECT_FALSE(storage->get_Exists());
    EXPECT_EQ(storage->get_RecordCount(), 2u);
    EXPECT_EQ(storage->GetPosition(), 1u);
    EXPECT_TRUE(storage->get_RecordExists(4));
    EXPECT_FALSE(storage->get_RecordExists(3));
    const smart_ptr<BitSet> all = storage->SelectAllRecords();
    ASSERT_TRUE(all);
    // Changes only the set handed out. If it were the one held, the counts below would be 3.
    all->Append(3);
    EXPECT_EQ(storage->get_RecordCount(), 2u);
    EXPECT_EQ(storage->SelectAllRecords()->get_Count(), 2u);
    EXPECT_EQ(storage->Next(), 4u);
    EXPECT_EQ(storage->GetPosition(), 2u);
    EXPECT_EQ(Entries(*storage), (std::vector<uint32_t>{2, 4}));

    // Bits of another size than the owner's: RecIDs past its records are entries,
    // but no members of SelectAllRecords.
    storage->SetSelection(BitsOf(10, {9, 3}));
    EXPECT_EQ(storage->SelectAllRecords()->get_Count(), 1u);
    EXPECT_EQ(storage->get_RecordCount(), 2u);
    // An added RecID goes to the end without regard to its value, so the order that came from the
    // bits is no longer ascending.
    storage->OnAddRecord(4);
    EXPECT_EQ(Entries(*storage), (std::vector<uint32_t>{3, 9, 4}));
    EXPECT_EQ(storage->GetPosition(), 3u);

    // An empty set: no record, no position.
    EXPECT_EQ(storage->SetSelection(BitsOf(4, {})), 0u);
    EXPECT_EQ(storage->GetPosition(), 0u);
    EXPECT_EQ(storage->Next(), 0u);
    EXPECT_EQ(storage->Last(), 0u);
}

// First() and GoTo() answer 0 even with a selection in place, and nothing is copied, but counts
// and membership tests work.
TEST_F(SelectionStorageTest, TheBitSetStorageCountsButDoesNotNavigate)
{
    const smart_ptr<TableStorage_BitSet> bits(new TableStorage_BitSet(owner.get()));
    EXPECT_FALSE(bits->get_Exists());
    EXPECT_EQ(bits->get_RecordCount(), 0u);
    EXPECT_FALSE(bits->SelectAllRecords());

    EXPECT_EQ(bits->SetSelection(BitsOf(10, {2, 5, 8})), 0u);
    EXPECT_TRUE(bits->get_Exists());
    EXPECT_EQ(bits->get_RecordCount(), 3u);
    EXPECT_EQ(bits->First(), 0u);
    EXPECT_EQ(bits->GoTo(1), 0u);
    uint32_t to = 0xEE;
    EXPECT_EQ(bits->CopyOriginalRecIDs(1, 1, &to), 0u);
    EXPECT_EQ(to, 0xEEu);
    EXPECT_TRUE(bits->get_RecordExists(5));
    EXPECT_FALSE(bits->get_RecordExists(1));
    // 99 lies above the set's maximum of 10 and is simply no member; adding 12 below also goes
    // past that maximum, and it is kept.
    EXPECT_FALSE(bits->get_RecordExists(99));

    bits->OnAddRecord(12);
    EXPECT_TRUE(bits->get_RecordExists(12));
    EXPECT_EQ(bits->OnDeleteRecord(2), 2u);
    // Here 6 acts as a limit on the RecIDs and not as a number of records. The set holds 5, 8 and
    // 12 after the delete, and only 5 is within the limit.
    bits->put_RecordCount(6);
    EXPECT_EQ(bits->get_RecordCount(), 1u);
    EXPECT_TRUE(bits->SelectAllRecords()->Include(5));
}

TEST_F(SelectionStorageTest, OnlyIndexFilesAreHandedOutAndInMemory)
{
    EXPECT_FALSE(storage->MakeNewFile(kEmbFile_Table, 1, kStorage_Default, false, false));
    EXPECT_TRUE(storage->MakeNewFile(kEmbFile_Index, 1, kStorage_Default, false, false));
    EXPECT_TRUE(storage->MakeNewFile(kEmbFile_Index2, 1, kStorage_Default, false, false));
    EXPECT_EQ(storage->get_TableKind(), kTblResultTable);
    EXPECT_EQ(storage->get_Table().get(), static_cast<I_TableEx*>(owner.get()));

    const smart_ptr<I_TableEx> ex(owner.get());
    // For a result table the last argument picks the storage: 3 gives the BitSet one and 4 the
    // ArraySet one.
    EXPECT_TRUE(dynamic_cast<TableStorage_BitSet*>(CreateTableStorage(ex, kTblResultTable, kStorage_RAM, 3).get()));
    EXPECT_TRUE(dynamic_cast<TableStorage_ArraySet*>(CreateTableStorage(ex, kTblResultTable, kStorage_RAM, 4).get()));
}

} // namespace
} // namespace qmx
