// Doubles for the sort map and sorter tests, standing in for the fields and tables
// that the sort maps read:
// - MemoryIndex: a non-unique index in memory over any value type, pairs kept in
//   value order and RecID order within a value; it tells an attached sort map of each
//   added pair and throws it out on false, as every index does. Only what the maps
//   use is offered; the rest are unexpected calls.
// - SortTable / SortTableStorage: physical and live record counts, temporary flag,
//   storage type, the embedded files the maps ask for (in a volume when one is given,
//   else in memory), and for a join table its rows.
// - SortField: stored values by RecID (null: NULL), an index made and rebuilt from
//   them, a storage-owning brother (itself unless told) and a join column; scripted
//   failures of its reads and of its index iterations.
// - FieldMaker and SortFixture: fields filled with numbers over such tables.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <vector>

#include <gtest/gtest.h>

#include "base/object/Enumerations.h"
#include "base/sets/BitSet.h"
#include "base/text/String.h"
#include "base/values/I_Value.h"
#include "base/values/ValueFactory.h"
#include "engine/interfaces/I_FieldSortable.h"
#include "engine/interfaces/I_FldStorage.h"
#include "engine/index/I_Index.h"
#include "engine/index/iterators/I_IndexIterator.h"
#include "engine/index/sorting/I_SM.h"
#include "engine/index/xIndexError.h"
#include "engine/storage/files/FileOfBits.h"
#include "engine/storage/volumes/FilesTableEmb.h"
#include "engine/storage/files/I_LogicalFile.h"
#include "engine/storage/volumes/I_Volume.h"
#include "engine/interfaces/I_TableStorage_Join.h"
#include "tests/engine/storage/StorageTestKit.h"
#include "tests/support/FakeTableEx.h"
#include "tests/support/FieldExStubs.h"
#include "tests/support/FldStorageStubs.h"
#include "tests/support/JoinStorageStubs.h"
#include "tests/support/TableStorageStubs.h"
#include "tests/support/TestServices.h"
#include "tests/support/UnexpectedCall.h"

namespace qmx
{
namespace test
{

// Declared ahead because the iterator keeps a pointer to it; the iterator methods that read the
// pairs are defined below the index, where its members are known.
class MemoryIndex;

// A cursor over the index's own pair array, not over a copy. Its state is one position, so a pair
// inserted or erased in front of that position during a walk shifts what the next call returns.
class MemoryIndexIterator : public I_IndexIterator
{
    QMX_IMPLEMENT_UNKNOWN

public:
    explicit MemoryIndexIterator(MemoryIndex* index) : mIndex(index) {}

    const INTERFACE_ITEM* GetInterfaceTable() const
    {
        static const INTERFACE_ITEM table[] = {{IID_I_IndexIterator, OffsetOf<I_IndexIterator>(this)}, {0, 0}};
        return table;
    }

    uint32_t FirstPair() override;
    uint32_t NextPair(bool* newValue) override;
    uint32_t get_RecID() const override;

    smart_ptr<I_IndexIterator> Clone() const override { UnexpectedCall("MemoryIndexIterator::Clone"); }
    smart_ptr<I_Value> get_BaseValue() const override { UnexpectedCall("MemoryIndexIterator::get_BaseValue"); }
    uint32_t get_DistinctValuesCount() const override { UnexpectedCall("MemoryIndexIterator::get_Distinct"); }
    smart_ptr<I_Index> get_Index() const override { UnexpectedCall("MemoryIndexIterator::get_Index"); }
    void get_Value(I_Value&) override { UnexpectedCall("MemoryIndexIterator::get_Value"); }
    uint32_t get_ValueCount() override { UnexpectedCall("MemoryIndexIterator::get_ValueCount"); }
    uint32_t PrevPair(bool*) override { UnexpectedCall("MemoryIndexIterator::PrevPair"); }
    uint32_t NextDistinctValue() override { UnexpectedCall("MemoryIndexIterator::NextDistinctValue"); }
    uint32_t FindForward(const I_Value&, bool*) override { UnexpectedCall("MemoryIndexIterator::FindForward"); }
    bool AttachToPage(uint32_t, bool) override { UnexpectedCall("MemoryIndexIterator::AttachToPage"); }
    bool Assign(const I_IndexIterator&) override { UnexpectedCall("MemoryIndexIterator::Assign"); }

private:
    // Not counted: the index must outlive its iterators.
    MemoryIndex* mIndex;
    // Ranges from 0 to the number of pairs; the value equal to that number means the walk has
    // ended.
    size_t mPosition = 0;
};

class MemoryIndex : public I_Index
{
    QMX_IMPLEMENT_UNKNOWN

public:
    // One stored entry. RecIDs start at 1, since the iterator returns 0 to say that no pair is
    // left.
    struct Pair
    {
        smart_ptr<I_Value> value;
        uint32_t recID;
    };

    const INTERFACE_ITEM* GetInterfaceTable() const
    {
        static const INTERFACE_ITEM table[] = {
            {IID_I_Index, OffsetOf<I_Index>(this)}, {IID_I_Storage, OffsetOf<I_Storage>(this)}, {0, 0}};
        return table;
    }

    const std::vector<Pair>& get_Pairs() const { return mPairs; }
    // Counts requests, including those that ended in a scripted failure, because the counter is
    // raised before the throw.
    uint32_t get_IteratorsMade() const { return mIteratorsMade; }
    // How many of the next iterations throw xIndexError kErrIndexCorrupted.
    uint32_t* failingIterations = nullptr;

    bool get_Exists() const override { return true; }
    bool get_IsOpen() const override { return true; }
    bool get_IsReadOnly() const override { return false; }
    // Includes the NULL records, so it can be larger than the number of stored pairs.
    uint32_t get_RecordCount() const override { return mRecordCount; }
    // Counts the places where a value differs from the one before it. This works because equal
    // values lie side by side: 5, 5, 7 gives 2. NULLs are not stored and so add nothing.
    uint32_t get_DistinctValuesCount() const override
    {
        uint32_t distinct = 0;
        for (size_t i = 0; i < mPairs.size(); ++i)
            distinct += i == 0 || !Same(mPairs[i - 1], mPairs[i]) ? 1 : 0;
        return distinct;
    }
    smart_ptr<I_Unknown> get_Index2() const override { return mIndex2; }
    void put_Index2(const smart_ptr<I_Unknown>& index2) override
    {
        mIndex2 = index2;
        // A plain pointer to the sort map interface of the object that mIndex2 holds. Both are set
        // here and cleared together in ThrowOutIndex2; it is null when nothing is attached, and
        // AddPair then tells nobody.
        mIndex2SM = index2 ? static_cast<I_SM*>(index2->QueryInterface(IID_I_SM)) : nullptr;
    }

    // A NULL value is counted and not stored.
    void AddPair(const smart_ptr<const I_Value>& value, uint32_t recID) override
    {
        // Raised before the NULL test, so that a NULL record counts too; the sort map does not
        // hear of such a record.
        ++mRecordCount;
        if (!value || value->get_IsNull())
            return;
        Pair pair{value->Clone(true), recID};
        size_t place = 0;
        // Stops at the first pair that is not before the new one. With (5, 1) and (7, 2) stored,
        // adding (5, 3) stops at place 1, between them.
        while (place < mPairs.size() && Before(mPairs[place], pair))
            ++place;
        // Decided before the insertion, while place - 1 and place are still the future neighbours.
        // Both sides must be checked, because a smaller RecID lands in front of its equals: with
        // (5, 3) stored, adding (5, 1) gives place 0 with no left neighbour, and only the right
        // one shows that 5 is already known.
        const bool newValue =
            (place == 0 || !Same(mPairs[place - 1], pair)) && (place == mPairs.size() || !Same(mPairs[place], pair));
        mPairs.insert(mPairs.begin() + static_cast<std::ptrdiff_t>(place), pair);
        // The map is told after the insertion, so it sees the index with the new pair in it. When
        // it answers false it can no longer follow the index and is dropped; later additions then
        // go on without a map.
        if (mIndex2SM && !mIndex2SM->OnRecordAdd(recID, newValue, 0))
            ThrowOutIndex2(nullptr);
    }
    void DeletePair(const smart_ptr<const I_Value>& value, uint32_t recID) override
    {
        // Lowered even when no pair is found, as for a NULL record, which AddPair counted without
        // storing. Each call must match an earlier AddPair, or the unsigned count would wrap below
        // zero.
        --mRecordCount;
        if (!value || value->get_IsNull())
            return;
        for (size_t i = 0; i < mPairs.size(); ++i)
        {
            // The pair is found by RecID alone; the value passed in serves just to recognise a
            // NULL. One record is expected to have one pair, as the search ends at the first
            // match.
            if (mPairs[i].recID == recID)
            {
                mPairs.erase(mPairs.begin() + static_cast<std::ptrdiff_t>(i));
                return;
            }
        }
    }
    smart_ptr<I_IndexIterator> MakeNewIndexIterator() override
    {
        ++mIteratorsMade;
        // The counter belongs to whoever set the pointer and is lowered here, so a value of 2
        // makes two requests fail and the third succeed. As it lives outside the index, it keeps
        // its value when a field builds a new index.
        if (failingIterations && *failingIterations != 0)
        {
            --*failingIterations;
            throw xIndexError(kErrIndexCorrupted, "memory index");
        }
        return smart_ptr<I_IndexIterator>(new MemoryIndexIterator(this));
    }
    void ThrowOutIndex2(I_Field*) override
    {
        // A map that does not exist yet is left attached: nothing is closed, and both pointers
        // stay as they are.
        if (!mIndex2SM || !mIndex2SM->get_Exists())
            return;
        // An open map is closed first, then its storage is thrown out.
        if (mIndex2SM->get_IsOpen())
            mIndex2SM->Close();
        mIndex2SM->ThrowOut();
        // The plain pointer is cleared before the reference is released, so it does not point at
        // an object that may be gone.
        mIndex2SM = nullptr;
        mIndex2 = nullptr;
    }

    uint64_t get_Size() const override { UnexpectedCall("MemoryIndex::get_Size"); }
    void Create() override { UnexpectedCall("MemoryIndex::Create"); }
    void Open() override { UnexpectedCall("MemoryIndex::Open"); }
    void Close() override { UnexpectedCall("MemoryIndex::Close"); }
    void Flush() override { UnexpectedCall("MemoryIndex::Flush"); }
    void ThrowOut() override { UnexpectedCall("MemoryIndex::ThrowOut"); }
    const String& get_Name() const override { UnexpectedCall("MemoryIndex::get_Name"); }
    void put_Name(const UChar*) override { UnexpectedCall("MemoryIndex::put_Name"); }
    void put_Name(const String&) override { UnexpectedCall("MemoryIndex::put_Name"); }
    bool get_IsUnique() const override { UnexpectedCall("MemoryIndex::get_IsUnique"); }
    bool get_IsEmpty() const override { UnexpectedCall("MemoryIndex::get_IsEmpty"); }
    bool get_IsGood() const override { UnexpectedCall("MemoryIndex::get_IsGood"); }
    uint32_t get_CatalogPageCount() const override { UnexpectedCall("MemoryIndex::get_CatalogPageCount"); }
    uint32_t get_DataPageCount() override { UnexpectedCall("MemoryIndex::get_DataPageCount"); }
    smart_ptr<I_Value> get_BaseValue() const override { UnexpectedCall("MemoryIndex::get_BaseValue"); }
    bool get_IsStandalone() const override { UnexpectedCall("MemoryIndex::get_IsStandalone"); }
    void put_IsStandalone(bool) override { UnexpectedCall("MemoryIndex::put_IsStandalone"); }
    bool AddPair_on_locked(const smart_ptr<const I_Value>&, uint32_t) override
    {
        UnexpectedCall("MemoryIndex::AddPair_on_locked");
    }
    bool DeletePair_on_locked(const smart_ptr<const I_Value>&, uint32_t) override
    {
        UnexpectedCall("MemoryIndex::DeletePair_on_locked");
    }
    void Compact() override { UnexpectedCall("MemoryIndex::Compact"); }
    bool Diagnose(const smart_ptr<I_OStream>&, EVerboseLevel) override { UnexpectedCall("MemoryIndex::Diagnose"); }
    void DumpTo(const smart_ptr<I_OStream>&) override { UnexpectedCall("MemoryIndex::DumpTo"); }
    bool ValueExists(const smart_ptr<const I_Value>&, uint32_t*) override
    {
        UnexpectedCall("MemoryIndex::ValueExists");
    }
    smart_ptr<BitSet> FindAsBitSet(const smart_ptr<const I_Value>&, uint32_t) override
    {
        UnexpectedCall("MemoryIndex::FindAsBitSet");
    }
    smart_ptr<ArraySet> FindAsArraySet(const smart_ptr<const I_Value>&, uint32_t) override
    {
        UnexpectedCall("MemoryIndex::FindAsArraySet");
    }
    smart_ptr<BitSet> FindAsBitSet(const smart_ptr<const Range>&, uint32_t) override
    {
        UnexpectedCall("MemoryIndex::FindAsBitSet");
    }
    smart_ptr<ArraySet> FindAsArraySet(const smart_ptr<const Range>&, uint32_t) override
    {
        UnexpectedCall("MemoryIndex::FindAsArraySet");
    }
    smart_ptr<BitSet> FindAsBitSet(const smart_ptr<const ArrayOfValues>&, uint32_t) override
    {
        UnexpectedCall("MemoryIndex::FindAsBitSet");
    }
    smart_ptr<BitSet> FindAsBitSet(const smart_ptr<const RangeList>&, uint32_t) override
    {
        UnexpectedCall("MemoryIndex::FindAsBitSet");
    }
    smart_ptr<BitSet> FindAsBitSet(const smart_ptr<const ArrayOfValues>&, const smart_ptr<const RangeList>&,
                                   uint32_t) override
    {
        UnexpectedCall("MemoryIndex::FindAsBitSet");
    }
    smart_ptr<ArraySet> FindFirstN(uint32_t, EOffset) override { UnexpectedCall("MemoryIndex::FindFirstN"); }
    smart_ptr<BitSet> FindStartsWith(const smart_ptr<const I_Value>&, uint32_t) override
    {
        UnexpectedCall("MemoryIndex::FindStartsWith");
    }
    smart_ptr<ArraySet> FindStartsWithAsArraySet(const smart_ptr<const I_Value>&) override
    {
        UnexpectedCall("MemoryIndex::FindStartsWithAsArraySet");
    }
    smart_ptr<BitSet> FindEndsWith(const smart_ptr<const I_Value>&, uint32_t) override
    {
        UnexpectedCall("MemoryIndex::FindEndsWith");
    }
    smart_ptr<BitSet> FindContains(const smart_ptr<const I_Value>&, uint32_t) override
    {
        UnexpectedCall("MemoryIndex::FindContains");
    }
    smart_ptr<BitSet> FindLike(const Predicate_Field&, uint32_t) override { UnexpectedCall("MemoryIndex::FindLike"); }
    smart_ptr<BitSet> FindRegEx(const Predicate_Field&, uint32_t) override { UnexpectedCall("MemoryIndex::FindRegEx"); }
    String SplitToWords(const String&) override { UnexpectedCall("MemoryIndex::SplitToWords"); }
    void OpenIndex2(I_Field*) override { UnexpectedCall("MemoryIndex::OpenIndex2"); }
    Index_Statistics* get_Statistics() override { UnexpectedCall("MemoryIndex::get_Statistics"); }

private:
    // Compares the values and leaves the RecIDs out, so two records with one value are the same
    // here. Both values must be present, which holds because AddPair stores no NULL.
    static bool Same(const Pair& a, const Pair& b) { return a.value->Compare(*b.value, kCompareBinary) == 0; }
    // The sort order of mPairs: by value, then by RecID. It is strict, so a pair is not before
    // itself; (5, 1) comes before (5, 3), and both before (7, 2).
    static bool Before(const Pair& a, const Pair& b)
    {
        const int32_t order = a.value->Compare(*b.value, kCompareBinary);
        return order < 0 || (order == 0 && a.recID < b.recID);
    }

    // The iterator reads mPairs and uses Same directly.
    friend class MemoryIndexIterator;

    // Sorted by Before after each change; the distinct count and the iterator's new-value flag
    // depend on it.
    std::vector<Pair> mPairs;
    uint32_t mRecordCount = 0;
    uint32_t mIteratorsMade = 0;
    smart_ptr<I_Unknown> mIndex2;
    I_SM* mIndex2SM = nullptr;
};

// Also serves as a rewind. On an empty index it returns 0.
inline uint32_t MemoryIndexIterator::FirstPair()
{
    mPosition = 0;
    return get_RecID();
}

// With (5, 1), (5, 3), (7, 2) stored, FirstPair returns 1, and the following calls return 3 with
// newValue false, 2 with newValue true, then 0 with newValue false.
inline uint32_t MemoryIndexIterator::NextPair(bool* newValue)
{
    // The position stops at the end, so further calls keep returning 0 instead of running past the
    // array.
    if (mPosition < mIndex->mPairs.size())
        ++mPosition;
    // A position inside the array after the step means that the step was made, so mPosition - 1 is
    // a valid place. The flag may be null when the caller does not need it.
    if (newValue)
        *newValue = mPosition < mIndex->mPairs.size() &&
                    !MemoryIndex::Same(mIndex->mPairs[mPosition - 1], mIndex->mPairs[mPosition]);
    return get_RecID();
}

inline uint32_t MemoryIndexIterator::get_RecID() const
{
    return mPosition < mIndex->mPairs.size() ? mIndex->mPairs[mPosition].recID : 0;
}

// Its answers come from public members that a test fills in before it makes the sort map.
class SortTableStorage : public JoinStorageStubs
{
    QMX_IMPLEMENT_UNKNOWN

public:
    // Answers I_TableStorage_Join only when it holds join rows.
    const INTERFACE_ITEM* GetInterfaceTable() const
    {
        static const INTERFACE_ITEM plain[] = {{IID_I_TableStorage, OffsetOf<I_TableStorage>(this)}, {0, 0}};
        static const INTERFACE_ITEM join[] = {{IID_I_TableStorage, OffsetOf<I_TableStorage>(this)},
                                              {IID_I_TableStorage_Join, OffsetOf<I_TableStorage_Join>(this)},
                                              {0, 0}};
        // Chosen anew on each call, so the rows must be in place before a sort map asks for the
        // join interface.
        return rows.empty() ? plain : join;
    }

    bool get_Exists() const override { UnexpectedCall("SortTableStorage::get_Exists"); }
    uint32_t get_PhysicalRecordCount() const override { UnexpectedCall("SortTableStorage::get_PhysicalRecordCount"); }
    bool get_IsReadOnly() const override { return false; }
    EStorageType get_StorageType() const override { return storageType; }
    // The name: kind, number 1 (the table), the field's number as qualifier.
    smart_ptr<I_File> MakeNewFile(EEmbeddedFileKind kind, uint16_t number, EStorageType, bool, bool) override
    {
        // The table number takes bits 0-31, the kind bits 32-47 and the field number bits 48-63:
        // kind 3 with field 2 gives 0x0002000300000001. The operands are widened to 64 bits before
        // the shift, since shifting a narrower integer that far is undefined.
        const uint64_t name = 1 | uint64_t(uint16_t(kind)) << 32 | uint64_t(number) << 48;
        // Notes each request, repeated ones included, whether the file then comes from the volume
        // or from memory.
        madeFiles.push_back(name);
        if (volume)
            return volume->MakeEmbeddedFile(name);
        // One name leads to one file for the life of the storage, so a second sort map made for
        // the same field finds what the first one wrote.
        smart_ptr<RecordingFile>& file = mRamFiles[name];
        if (!file)
            file = new RecordingFile;
        return smart_ptr<I_File>(file.get());
    }
    uint32_t get_ColumnCount() const override { UnexpectedCall("SortTableStorage::get_ColumnCount"); }
    void Read(uint32_t*) const override { UnexpectedCall("SortTableStorage::Read"); }
    uint32_t GetRowColumn(uint32_t row, uint32_t column) const override
    {
        // Logged before the lookup, so a call with a bad row or column is in the list too. The
        // list is mutable because this method is const.
        rowColumnCalls.push_back({row, column});
        // Row and column both count from 0; at() throws std::out_of_range when either is outside
        // the rows.
        return rows.at(row).at(column);
    }

    EStorageType storageType = kStorage_RAM;
    smart_ptr<I_Volume> volume;
    std::vector<uint64_t> madeFiles;
    // Row r (0-based) holds the record id of each joined table.
    std::vector<std::vector<uint32_t>> rows;
    mutable std::vector<std::pair<uint32_t, uint32_t>> rowColumnCalls;

private:
    // Keeps the files made without a volume, keyed by the packed name.
    std::map<uint64_t, smart_ptr<RecordingFile>> mRamFiles;
};

// Record counts and deletions live here and are shared by the fields over the table: a record
// deleted through one field is gone for the others.
class SortTable : public FakeTableEx
{
public:
    SortTable() : FakeTableEx(u"Sorted"), mStorage(new SortTableStorage) {}

    SortTableStorage& Storage() { return *mStorage; }

    int32_t get_ID() const override { return id; }
    bool get_IsTemporary() const override { return temporary; }
    uint32_t get_PhysicalRecordCount() const override { return physicalCount; }
    // Deleting a record twice lowers this once, because the map holds each RecID a single time. It
    // relies on the deleted RecIDs lying between 1 and physicalCount.
    uint32_t get_RecordCount() const override { return physicalCount - static_cast<uint32_t>(deleted.size()); }
    smart_ptr<I_Field> get_Field(uint16_t position) const override
    {
        // Positions count from 1, so position 1 is fields[0]; 0 or a position past the last field
        // gives null.
        return position >= 1 && position <= fields.size() ? smart_ptr<I_Field>(fields[position - 1]) : nullptr;
    }
    smart_ptr<BitSet> SelectAllRecords() const override
    {
        smart_ptr<BitSet> all(new BitSet(physicalCount));
        // Goes through RecIDs from 1 up to and including the physical count: with a count of 4 and
        // record 2 deleted, the set holds 1, 3 and 4. The loop variable hides the table's own id
        // member.
        for (uint32_t id = 1; id <= physicalCount; ++id)
        {
            if (!deleted.count(id))
                all->Append(id);
        }
        return all;
    }
    smart_ptr<I_TableStorage> get_Storage() const override { return smart_ptr<I_TableStorage>(mStorage.get()); }

    // A table of the database; 0 would make it a result table.
    int32_t id = 1;
    // Raised by SortField::AddRecord and not lowered by a deletion, so RecIDs are not used again.
    uint32_t physicalCount = 0;
    bool temporary = false;
    // The key alone matters: an entry marks its record deleted even if the bool is false.
    std::map<uint32_t, bool> deleted;
    // Not counted references; the FieldMaker that added a field keeps it alive.
    std::vector<I_Field*> fields;

private:
    smart_ptr<SortTableStorage> mStorage;
};

class SortField;

// A thin view of its field: it holds no data and reads the owner's index at the time of the call.
class SortFieldStorage : public FldStorageStubs
{
    QMX_IMPLEMENT_UNKNOWN

public:
    explicit SortFieldStorage(SortField* owner, uint16_t number) : mOwner(owner), mNumber(number) {}

    const INTERFACE_ITEM* GetInterfaceTable() const
    {
        static const INTERFACE_ITEM table[] = {{IID_I_FldStorage, OffsetOf<I_FldStorage>(this)}, {0, 0}};
        return table;
    }

    bool get_Exists() const override { return true; }
    bool get_IsOpen() const override { return true; }
    bool get_IsReadOnly() const override { return false; }
    smart_ptr<I_FieldEx> get_Field() const override;
    uint16_t get_Index() const override { return mNumber; }
    smart_ptr<I_Index> get_IndexFile(bool) const override;

private:
    // A plain pointer, because the field holds this storage and counted references both ways would
    // keep the two alive forever.
    SortField* mOwner;
    uint16_t mNumber;
};

// Holds the values itself and takes counts and deletions from its table. Index calls go to a
// MemoryIndex it builds, or to an index put in by the test. The counters below are public, so a
// test can script failures and then check how often the field was read or reindexed.
class SortField : public FieldExStubs<I_FieldSortable>
{
    QMX_IMPLEMENT_UNKNOWN

public:
    // `value` gives the field's class; the table is not held.
    SortField(SortTable* table, I_Value* value, uint16_t number = 1)
        : mTable(table), mValue(value), mStorage(new SortFieldStorage(this, number))
    {
    }

    const INTERFACE_ITEM* GetInterfaceTable() const
    {
        static const INTERFACE_ITEM table[] = {
            {IID_I_Field, OffsetOf<I_Field>(this)}, {IID_I_FieldEx, OffsetOf<I_FieldEx>(this)}, {0, 0}};
        return table;
    }

    // A field of a join table: `owner` keeps the storage, `column` is the joined table.
    void MakeJoinField(SortField* owner, uint16_t column)
    {
        // From here on the storage and the brother are the owner's, while the values, the index
        // and the table remain this field's own.
        mOwner = owner;
        mJoinColumn = column;
    }

    // Appends a record with the value (null: NULL) to the field and to its table;
    // an index hears of it.
    uint32_t AddRecord(const smart_ptr<I_Value>& value)
    {
        // Stored first: the RecID is the new size, so the first record gets 1, and StoredOrNull
        // below must already find the value.
        mValues.push_back(value);
        const uint32_t recID = static_cast<uint32_t>(mValues.size());
        // Fields share the table's count, so it just rises to the longest one: fields with 3 and 5
        // values leave it at 5.
        if (mTable->physicalCount < recID)
            mTable->physicalCount = recID;
        if (mIndex)
            mIndex->AddPair(StoredOrNull(recID), recID);
        return recID;
    }
    void DeleteRecord(uint32_t recID)
    {
        // The index must hear of it before the record is marked. Afterwards StoredOrNull would
        // return null, and DeletePair would take the record for a NULL and leave its pair in
        // place.
        if (mIndex)
            mIndex->DeletePair(StoredOrNull(recID), recID);
        mTable->deleted[recID] = true;
    }

    const smart_ptr<I_Index>& get_Index() const { return mIndex; }
    // The index as the memory double, or null.
    MemoryIndex* Memory() const { return dynamic_cast<MemoryIndex*>(mIndex.get()); }
    // Replaces the field's index (null: none), leaving the old one as it is.
    void put_Index(const smart_ptr<I_Index>& index) { mIndex = index; }
    // A fresh index built from the values, without a sort map: the index as the next
    // session of the database finds it.
    void ReopenIndex() { BuildIndex(); }
    // False: put_Indexed(true) makes no index.
    bool indexable = true;
    // Counts Reindex calls alone; ReopenIndex and put_Indexed build an index without raising it.
    uint32_t reindexCount = 0;
    // Includes the reads that a scripted failure ended.
    uint32_t readCount = 0;
    // How many of the next reads throw; each one that throws lowers it by one.
    uint32_t failingReads = 0;
    // Every index built by this field gets the address of this counter, so the failures left over
    // carry on after a rebuild.
    uint32_t failingIterations = 0;

    // I_FieldSortable.
    smart_ptr<I_TableEx> get_TableEx() const override { return smart_ptr<I_TableEx>(mTable); }
    // For a join field this is the owner's storage, whose get_Field and get_IndexFile lead to the
    // owner and its index, not to this field.
    smart_ptr<I_FldStorage> get_Storage() const override { return mOwner->mStorage; }
    smart_ptr<I_FieldEx> get_Brother() const override { return smart_ptr<I_FieldEx>(mOwner); }
    uint32_t get_JoinColumnIndex() const override { return mJoinColumn; }
    // A stored field, never a calculated one.
    bool get_IsMethod() const override { return false; }

    // I_FieldEx.
    void ReadValue(uint32_t) override { UnexpectedCall("SortField::ReadValue"); }
    void ReadValue(uint32_t recID, const smart_ptr<I_Value>& value) const override
    {
        // The method is const in the interface and the counters are plain members, hence the cast.
        ++const_cast<SortField*>(this)->readCount;
        if (failingReads != 0)
        {
            --const_cast<SortField*>(this)->failingReads;
            throw xIndexError(kErrIndexCorrupted, "read");
        }
        // A deleted record and a RecID outside the stored values read as NULL, without an error.
        const smart_ptr<I_Value> stored = StoredOrNull(recID);
        if (stored)
            value->Assign(*stored);
        else
            value->put_IsNull(true);
    }
    smart_ptr<I_Value> LoadOldValue(uint32_t) override { UnexpectedCall("SortField::LoadOldValue"); }

    // I_Field: what the double offers.
    smart_ptr<I_Table> get_Table() const override { return smart_ptr<I_Table>(mTable); }
    smart_ptr<I_Value> get_Value() const override { return mValue; }
    bool get_Indexed() const override { return mIndex != nullptr; }
    // Makes and builds the index when there is none.
    void put_Indexed(bool indexed) override
    {
        // Asking for an index that is already there changes nothing. With indexable false no error
        // is raised either, so the caller learns the outcome from get_Indexed.
        if (indexed && !mIndex && indexable)
            BuildIndex();
        else if (!indexed)
            mIndex = nullptr;
    }
    // A new index from the stored values; the old one throws out its sort map.
    void Reindex() override
    {
        ++reindexCount;
        // Done before the rebuild, which replaces mIndex with an index that has no map attached.
        // ReopenIndex leaves this step out, so the old map's files are not thrown out.
        if (mIndex)
            mIndex->ThrowOutIndex2(nullptr);
        BuildIndex();
    }

    uint32_t get_Type() const override { return mValue->get_Type(); }

private:
    friend class SortFieldStorage;

    // The one place that turns a RecID into a value. Null stands for three cases: a stored NULL, a
    // deleted record and a RecID out of range, 0 included.
    smart_ptr<I_Value> StoredOrNull(uint32_t recID) const
    {
        return recID >= 1 && recID <= mValues.size() && !mTable->deleted.count(recID) ? mValues[recID - 1] : nullptr;
    }
    void BuildIndex()
    {
        const smart_ptr<MemoryIndex> index(new MemoryIndex);
        // The index keeps a pointer into this field, so it must not be iterated after the field is
        // gone.
        index->failingIterations = &failingIterations;
        for (uint32_t recID = 1; recID <= mValues.size(); ++recID)
        {
            // Deleted records are left out altogether, while a stored NULL is passed on to be
            // counted. Values 10, NULL, 20 with record 3 deleted give a record count of 2 and a
            // single pair.
            if (!mTable->deleted.count(recID))
                index->AddPair(StoredOrNull(recID), recID);
        }
        // Assigned once the index is full, so the field does not show a half-built one.
        mIndex = smart_ptr<I_Index>(index.get());
    }

    // Not held: the table must outlive the field.
    SortTable* mTable;
    smart_ptr<I_Value> mValue;
    smart_ptr<SortFieldStorage> mStorage;
    // The field itself until MakeJoinField changes it, so get_Storage and get_Brother need no null
    // test.
    SortField* mOwner = this;
    uint16_t mJoinColumn = 0;
    // Record r is at r - 1; a null entry is a stored NULL. Entries stay in place after a deletion,
    // which is noted in the table.
    std::vector<smart_ptr<I_Value>> mValues;
    smart_ptr<I_Index> mIndex;
};

// A new nullable value of a numeric type code (2-10, 13).
inline I_Value* NewNumber(uint32_t type)
{
    switch (type)
    {
    case 2:
        return CreateValueBoolean(true);
    case 3:
        return CreateValueByte(true);
    case 4:
        return CreateValueShort(true);
    case 5:
        return CreateValueUShort(true);
    case 6:
        return CreateValueMedium(true);
    case 7:
        return CreateValueUMedium(true);
    case 8:
        return CreateValueLong(true);
    case 9:
        return CreateValueULong(true);
    case 10:
        return CreateValueLLong(true);
    // Code 13 ends up here, and so does any code not listed above: a wrong code gives a Double,
    // not an error.
    default:
        return CreateValueDouble(true);
    }
}

inline smart_ptr<I_Value> Number(uint32_t type, double number)
{
    smart_ptr<I_Value> value(NewNumber(type));
    // One setter serves all the types, so a test should pass numbers that the chosen type can
    // hold.
    value->put_Double(number);
    return value;
}

// Numbers of the records of a field; an absent one is NULL.
using Numbers = std::vector<std::optional<double>>;

// Makes fields over tables and keeps them for as long as it lives; each field is
// numbered by its position in its table.
class FieldMaker
{
public:
    smart_ptr<SortField> Add(SortTable& table, uint32_t type, const Numbers& numbers, bool indexed)
    {
        // The number is taken before the field joins the list, so it equals the position by which
        // get_Field finds it: the first field of a table gets 1.
        smart_ptr<SortField> field(
            new SortField(&table, NewNumber(type), static_cast<uint16_t>(table.fields.size() + 1)));
        table.fields.push_back(field.get());
        for (const std::optional<double>& number : numbers)
            field->AddRecord(number ? Number(type, *number) : nullptr);
        // Switched on after the records are in, so the index is built in one pass over the stored
        // values. Records added later reach it one by one through AddRecord.
        if (indexed)
            field->put_Indexed(true);
        // This reference keeps the field alive, as the table holds a plain pointer.
        mFields.push_back(field);
        return field;
    }

private:
    std::vector<smart_ptr<SortField>> mFields;
};

// A member placed before the tables of a fixture: a table names itself with a
// String, which needs the test services.
struct ServicesFirst
{
    ServicesFirst() { InstallTestServices(); }
};

// A table in memory and fields over it.
class SortFixture : public ::testing::Test
{
protected:
    smart_ptr<SortField> AddField(uint32_t type, const Numbers& numbers, bool indexed = true)
    {
        return maker.Add(*table, type, numbers, indexed);
    }

    // Members are built in the order of declaration, so the services are installed before the
    // table makes its name.
    ServicesFirst services;
    smart_ptr<SortTable> table{new SortTable};
    // Declared after the table and so destroyed before it: the maker lets go of its fields while
    // the table they point to still exists.
    FieldMaker maker;
};

inline smart_ptr<I_FieldSortable> Sortable(const smart_ptr<SortField>& field)
{
    return smart_ptr<I_FieldSortable>(field.get());
}

// Defined down here because converting mOwner needs the full definition of SortField.
inline smart_ptr<I_FieldEx> SortFieldStorage::get_Field() const
{
    return smart_ptr<I_FieldEx>(mOwner);
}

// Returns the index the field has at this moment, so a rebuilt one is seen at once; null when the
// field is not indexed. The flag is ignored.
inline smart_ptr<I_Index> SortFieldStorage::get_IndexFile(bool) const
{
    return mOwner->mIndex;
}

} // namespace test
} // namespace qmx
