/*
 * Locks and unlocks join rows by passing each RecID in a row to the joined table of its column.
 * Calls for one row position the storage with GoTo, while whole-table and set calls give LockRows
 * or UnlockRows a walker that moves the same cursor; Read then copies the row under the cursor
 * into a RecID array. LockRow takes the locks and notes them, and GiveBack undoes the noted ones
 * on a refusal. The TableByTable pair works by column instead, with one record set per table.
 * Until put_Storage supplies a join storage, lock calls take nothing and report no conflict.
 */
#include "engine/schema/tables/Table_Join.h"

#include "base/sets/ArraySet.h"
#include "base/sets/BitSet.h"
#include "base/sets/Set.h"
#include "base/sets/SetIterator.h"
#include "engine/diagnostics/EngineErrors.h"
#include "engine/expr/TableOrAlias.h"
#include "engine/index/sorting/I_TableSorter.h"
#include "engine/index/sorting/TableSorter.h"
#include "engine/schema/tables/Record_Join.h"
#include "engine/schema/tables/TableStorage_Join.h"

namespace qmx
{

namespace
{

constexpr uint32_t kErrFeatureNotSupported = 0xA000; // ERR_FEATURE_NOT_SUPPORTED

[[noreturn]] void RefuseDelete()
{
    throw xFeatureError(kErrFeatureNotSupported, "Delete record using join-table");
}

[[noreturn]] void RefuseUpdate()
{
    throw xFeatureError(kErrFeatureNotSupported, "Update record using join-table");
}

// Whether column `i` of `row` is handled: a record, and not the one the previous
// row holds in that column.
bool Handled(const uint32_t* row, const uint32_t* previous, uint32_t i)
{
    // Only the row directly before counts. Rows (5,7), (5,8), (6,8) handle 5 and 7, then 8, then
    // 6; but in (5,7), (6,7), (5,9) record 5 is handled twice, once per run. Locking and unlocking
    // share this test, so the same rows walked in the same order give matching calls.
    return row[i] != 0 && !(previous && previous[i] == row[i]);
}

} // namespace

// One lock that a joined table has granted. The column is kept because the RecID alone does not
// tell which table of the TableRow must release it.
struct Table_Join::TakenLock
{
    uint32_t column; // 0-based
    uint32_t recId;
};

Table_Join::Table_Join(I_DatabaseEx* database, const String& name, int32_t id, uint32_t storageKind)
    : Table(database, name, id, kTblResultTable, kStorage_RAM, storageKind)
{
}

Table_Join::~Table_Join()
{
    mJoinStorage = nullptr;
}

// ---- Records

void Table_Join::DeleteRecord(uint32_t)
{
    RefuseDelete();
}

void Table_Join::UpdateRecord(uint32_t)
{
    RefuseUpdate();
}

void Table_Join::DeleteAllRecords(smart_ptr<Set>)
{
    RefuseDelete();
}

void Table_Join::UpdateAllRecords(smart_ptr<Set>)
{
    RefuseUpdate();
}

smart_ptr<ArraySet> Table_Join::Sort(smart_ptr<Set>, smart_ptr<SortOrder> order)
{
    const smart_ptr<I_TableSorter> sorter(CreateJoinSorter(smart_ptr<I_Table>(this), order, false));
    sorter->Sort();
    return sorter->MakeResult();
}

void Table_Join::put_Storage(smart_ptr<I_TableStorage> storage)
{
    Table::put_Storage(storage);
    // The cast gives null for a storage of another kind. The lock methods test for that null, and
    // a Record_Join is handed it too, so neither goes on using an earlier join storage.
    mJoinStorage = smart_ptr<TableStorage_Join>(dynamic_cast<TableStorage_Join*>(storage.get()));
    if (Record_Join* record = dynamic_cast<Record_Join*>(get_Record()))
        record->put_JoinStorage(smart_ptr<I_TableStorage_Join>(mJoinStorage.get()));
}

// ---- Locks

Table_Join::TableRow Table_Join::JoinedTables() const
{
    TableRow tables;
    if (!mJoinStorage)
        return tables;
    const uint32_t count = mJoinStorage->get_ColumnCount();
    tables.reserve(count);
    for (uint32_t column = 1; column <= count; ++column)
    {
        const smart_ptr<TableOrAlias> entry = mJoinStorage->get_OriginalTable(column);
        // A column without a table still gets a null entry. Skipping it would shift the later
        // tables, and row[i] would then be locked in the wrong one.
        tables.push_back(entry ? entry->get_Table() : smart_ptr<I_TableEx>());
    }
    return tables;
}

std::unique_ptr<LockConflict> Table_Join::LockRow(const TableRow& tables, const uint32_t* row, uint8_t kind,
                                                  uint16_t owner, uint32_t count, const uint32_t* previous,
                                                  std::vector<TakenLock>& taken)
{
    // `taken` may already hold the locks of earlier rows, so this marks where the current row
    // begins. With three locks noted before and a refusal on the row's third column, only entries
    // 3 and 4 are given back here; the first three stay for the caller.
    const size_t before = taken.size();
    for (uint32_t i = 0; i < count && i < tables.size(); ++i)
    {
        if (!Handled(row, previous, i) || !tables[i])
            continue;
        if (std::unique_ptr<LockConflict> conflict = tables[i]->LockRecord(row[i], kind, owner))
        {
            GiveBack(tables, std::vector<TakenLock>(taken.begin() + static_cast<ptrdiff_t>(before), taken.end()),
                     owner);
            // The released entries must leave the list, or LockRows would unlock them a second
            // time when it gives back the rest.
            taken.resize(before);
            return conflict;
        }
        // Noted only after the table has granted the lock, and only for a non-null table; GiveBack
        // relies on both and uses the table without a test.
        taken.push_back({i, row[i]});
    }
    return nullptr;
}

void Table_Join::GiveBack(const TableRow& tables, const std::vector<TakenLock>& taken, uint16_t owner)
{
    for (auto lock = taken.rbegin(); lock != taken.rend(); ++lock)
        tables[lock->column]->UnlockRecord(lock->recId, owner);
}

std::unique_ptr<LockConflict> Table_Join::LockRecords(const uint32_t* row, uint8_t kind, uint16_t owner, uint32_t count,
                                                      const uint32_t* previous)
{
    // The list is dropped on return: after a refusal LockRow has already released what it noted,
    // and after success the locks are meant to stay.
    std::vector<TakenLock> taken;
    return LockRow(JoinedTables(), row, kind, owner, count, previous, taken);
}

bool Table_Join::UnlockRecords(const uint32_t* row, uint16_t owner, uint32_t count, const uint32_t* previous)
{
    const TableRow tables = JoinedTables();
    bool unlocked = false;
    for (uint32_t i = 0; i < count && i < tables.size(); ++i)
        if (Handled(row, previous, i) && tables[i])
            unlocked = tables[i]->UnlockRecord(row[i], owner);
    return unlocked;
}

template <class Walk> std::unique_ptr<LockConflict> Table_Join::LockRows(uint8_t kind, uint16_t owner, Walk next)
{
    // This test must come before the first call of `next`, because the walkers passed in use
    // mJoinStorage without checking it.
    if (!mJoinStorage)
        return nullptr;
    const TableRow tables = JoinedTables();
    const uint32_t count = mJoinStorage->get_ColumnCount();
    std::vector<uint32_t> row(count);
    std::vector<uint32_t> previous(count);
    bool hasPrevious = false;
    // Every lock of the call, so that a refusal gives back exactly what was taken.
    std::vector<TakenLock> taken;
    for (uint32_t r = next(true); r != 0; r = next(false))
    {
        // Read takes the row under the storage's cursor, not row `r`, so `next` must leave the
        // cursor on the row it names.
        mJoinStorage->Read(row.data());
        if (std::unique_ptr<LockConflict> conflict =
                LockRow(tables, row.data(), kind, owner, count, hasPrevious ? previous.data() : nullptr, taken))
        {
            // LockRow has already removed the refused row's own locks, so these are the ones of
            // the rows before. If rows (5,7), (5,8) are locked and (6,8) is refused at 6, the list
            // releases 8, 7 and 5 in that order.
            GiveBack(tables, taken, owner);
            return conflict;
        }
        // The row just read becomes the one to compare with, without a copy; the buffer that comes
        // back is filled again by the next Read.
        previous.swap(row);
        hasPrevious = true;
    }
    return nullptr;
}

template <class Walk> bool Table_Join::UnlockRows(uint16_t owner, Walk next)
{
    if (!mJoinStorage)
        return false;
    const uint32_t count = mJoinStorage->get_ColumnCount();
    std::vector<uint32_t> row(count);
    std::vector<uint32_t> previous(count);
    bool hasPrevious = false;
    bool unlocked = false;
    for (uint32_t r = next(true); r != 0; r = next(false))
    {
        mJoinStorage->Read(row.data());
        // Each row replaces the answer of the row before; the answers are not combined.
        unlocked = UnlockRecords(row.data(), owner, count, hasPrevious ? previous.data() : nullptr);
        previous.swap(row);
        hasPrevious = true;
    }
    return unlocked;
}

std::unique_ptr<LockConflict> Table_Join::LockAllRecords(uint8_t kind, uint16_t owner)
{
    return LockRows(kind, owner, [this](bool first) { return first ? mJoinStorage->First() : mJoinStorage->Next(); });
}

bool Table_Join::UnlockAllRecords(uint16_t owner)
{
    return UnlockRows(owner, [this](bool first) { return first ? mJoinStorage->First() : mJoinStorage->Next(); });
}

namespace
{

// The next member of the set that is a row of the storage (the storage then stands
// on it); 0 at the end.
uint32_t NextRow(SetIterator& members, I_TableStorage& storage, bool first)
{
    // A member for which GoTo answers 0 is passed over. With the set {2, 9} over five rows, the
    // first call stops at 2 and the second tries 9, runs out of members and gives 0. The
    // successful GoTo is also what places the cursor for Read.
    for (uint32_t id = first ? members.FirstItem() : members.NextItem(); id != 0; id = members.NextItem())
        if (storage.GoTo(id) != 0)
            return id;
    return 0;
}

} // namespace

std::unique_ptr<LockConflict> Table_Join::LockSet(const smart_ptr<Set>& records, uint8_t kind, uint16_t owner, bool)
{
    if (!records)
        return LockAllRecords(kind, owner);
    const smart_ptr<SetIterator> members = records->get_Iterator();
    return LockRows(kind, owner, [&](bool first) { return NextRow(*members, *mJoinStorage, first); });
}

bool Table_Join::UnlockSet(const smart_ptr<Set>& records, uint16_t owner, bool)
{
    if (!records)
        return UnlockAllRecords(owner);
    // UnlockRows makes the same test, but the last line of this method uses the storage directly.
    if (!mJoinStorage)
        return false;
    // The answer is the last member's: false when it is no row.
    const smart_ptr<SetIterator> members = records->get_Iterator();
    // A first pass only finds the last member. The second pass starts over, since NextRow calls
    // FirstItem on its first step.
    uint32_t last = 0;
    for (uint32_t id = members->FirstItem(); id != 0; id = members->NextItem())
        last = id;
    const bool unlocked = UnlockRows(owner, [&](bool first) { return NextRow(*members, *mJoinStorage, first); });
    // NextRow hides members that are no rows, so UnlockRows may answer for an earlier one. For {2,
    // 9} over five rows it answers for row 2, and the check of 9 turns that into false. An empty
    // set is already false before `last`, still 0, is looked up.
    return unlocked && mJoinStorage->get_RecordExists(last);
}

std::unique_ptr<LockConflict> Table_Join::LockRecord(uint32_t recId, uint8_t kind, uint16_t owner)
{
    // GoTo does two jobs here: it rejects a RecID that is no row and puts the cursor where Read
    // needs it.
    if (!mJoinStorage || mJoinStorage->GoTo(recId) == 0)
        return nullptr;
    std::vector<uint32_t> row(mJoinStorage->get_ColumnCount());
    mJoinStorage->Read(row.data());
    return LockRecords(row.data(), kind, owner, static_cast<uint32_t>(row.size()), nullptr);
}

bool Table_Join::UnlockRecord(uint32_t recId, uint16_t owner)
{
    if (!mJoinStorage || mJoinStorage->GoTo(recId) == 0)
        return false;
    std::vector<uint32_t> row(mJoinStorage->get_ColumnCount());
    mJoinStorage->Read(row.data());
    return UnlockRecords(row.data(), owner, static_cast<uint32_t>(row.size()), nullptr);
}

uint8_t Table_Join::get_LockType(uint32_t recId) const
{
    if (!mJoinStorage || !mJoinStorage->get_RecordExists(recId) || mJoinStorage->get_ColumnCount() == 0)
        return 0;
    const smart_ptr<TableOrAlias> entry = mJoinStorage->get_OriginalTable(1);
    const smart_ptr<I_TableEx> table = entry ? entry->get_Table() : smart_ptr<I_TableEx>();
    // GetRowColumn counts rows and columns from 0, while get_OriginalTable counts from 1: RecID 3
    // is read as row 2, column 0, and its table is number 1.
    return table ? table->get_LockType(mJoinStorage->GetRowColumn(recId - 1, 0)) : 0;
}

std::unique_ptr<LockConflict> Table_Join::LockSet_TableByTable(uint8_t kind, uint16_t owner, bool pointed)
{
    const uint32_t count = mJoinStorage ? mJoinStorage->get_OriginalTablesCount() : 0;
    for (uint32_t i = 1; i <= count && i <= mJoinStorage->get_ColumnCount(); ++i)
    {
        const smart_ptr<I_TableEx> table = mJoinStorage->get_OriginalTable(i)->get_Table();
        // Each record of the column once, without the missing side of an outer join.
        const smart_ptr<BitSet> records = mJoinStorage->ConvertSelection(i);
        if (!table || !records || records->get_IsEmpty())
            continue;
        if (std::unique_ptr<LockConflict> conflict =
                table->LockSet(smart_ptr<Set>(records.get()), kind, owner, pointed))
        {
            // Only the tables before the refusing one are undone: a refusal by table 3 unlocks 2
            // and then 1, a refusal by table 1 nothing. The refusing table's LockSet is relied on
            // to leave none of its own locks behind.
            UnlockSet_TableByTable(owner, pointed, i - 1);
            return conflict;
        }
    }
    return nullptr;
}

bool Table_Join::UnlockSet_TableByTable(uint16_t owner, bool pointed, uint32_t count)
{
    bool unlocked = true;
    // The counter is unsigned, so the loop ends on `i >= 1`; a count of 0 never enters it. Tables
    // without records in the join are passed over by the same tests as when locking.
    for (uint32_t i = count; mJoinStorage && i >= 1; --i)
    {
        const smart_ptr<I_TableEx> table = mJoinStorage->get_OriginalTable(i)->get_Table();
        const smart_ptr<BitSet> records = mJoinStorage->ConvertSelection(i);
        if (table && records && !records->get_IsEmpty())
            unlocked = table->UnlockSet(smart_ptr<Set>(records.get()), owner, pointed);
    }
    return unlocked;
}

} // namespace qmx
