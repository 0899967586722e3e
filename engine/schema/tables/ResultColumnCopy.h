// qmx::ResultColumnCopy: the stored values of a result's columns over the RecIDs its
// records span, copied in file order, so that a walk of a result in another order than
// the RecIDs' (ORDER BY, above all ORDER BY the index of a column) takes each record's
// value from memory, announced ahead of use (Prefetch), instead of a slot of the column
// file per record wherever that slot lies.
//
// A copy covers the RecIDs lowest .. highest of the records it was made for and
// holds, for every column whose field copies slots (I_FieldEx::get_SlotSize), each
// RecID's slot bytes and NULL mark, read column by column in one pass over the file.
//
// The copy is the stored values only while nothing changed them: a record is read
// from it only when its RecID lies in the copy, the field list is the one the copy
// was made over and every copied column keeps the stamp it had
// (I_FieldEx::get_ColumnStamp). Anything else reads the live column.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "base/object/Array.h"
#include "base/object/smart_ptr.h"
#include "engine/interfaces/I_FieldEx.h"
#include "engine/interfaces/I_Record.h"

namespace qmx
{

class ResultColumnCopy
{
public:
    // The most bytes a copy holds (slots and NULL marks); a bigger result is read
    // from its columns.
    static constexpr uint64_t kMaxBytes = uint64_t(64) << 20;
    // The records must be at least one in kMinDensity of the RecIDs they span, so
    // that the pass over the columns costs little more than the records' slots.
    static constexpr uint32_t kMinDensity = 8;

    // A copy for the records `recIds` (`count` of them) over `fields`; null where no
    // field of the list copies slots, the RecIDs ascend (a walk in their order reads
    // the columns in file order already), a RecID is 0, the records are too sparse
    // (kMinDensity) or the copy would pass kMaxBytes. Throws std::bad_alloc when the
    // memory for it is not there.
    static std::unique_ptr<ResultColumnCopy> Make(const FieldExArray& fields, const uint32_t* recIds, uint32_t count);

    // Whether a field of the list copies slots: else Make gives no copy.
    static bool CopiesAny(const FieldExArray& fields);

    // Whether the record can be read from the copy: its RecID lies in the copy, the
    // list is as long as the one the copy was made over and has each copied field in
    // its place, and no copied column changed since.
    bool Holds(const FieldExArray& fields, uint32_t recId) const;
    // The record read into the fields, as I_Record::ReadRecord reads it: each field
    // takes its value (a copied one from the copy, any other from its column) and is
    // left clean. Only for a record the copy holds.
    void ReadRecord(const FieldExArray& fields, uint32_t recId) const;
    // Whether the field (the list's item at `index`, from 1) is read from the copy.
    bool Copies(uint32_t index) const;
    // Whether every field of the list the copy was made over is read from the copy.
    bool CopiesAll() const { return mColumns.size() == mFields.size(); }
    // The copied slots of the records are brought toward the processor's cache;
    // RecIDs outside the copy are passed over.
    void Prefetch(const uint32_t* recIds, uint32_t count) const;

private:
    struct FreeSlots
    {
        void operator()(char* slots) const;
    };
    // Throws std::bad_alloc when the memory is not there.
    static std::unique_ptr<char[], FreeSlots> AllocateSlots(size_t bytes);

    struct Column
    {
        uint32_t index = 0;               // the field's place in the list, from 1
        const I_FieldEx* field = nullptr; // held by mFields
        uint32_t slotSize = 0;
        uint64_t stamp = 0;
        std::unique_ptr<char[], FreeSlots> slots; // the slot of RecID r at (r - lowest) x slotSize
        std::unique_ptr<uint8_t[]> nulls;         // 1: NULL; none where no record is NULL
    };

    ResultColumnCopy(uint32_t lowest, uint32_t span) : mLowest(lowest), mSpan(span) {}
    // Every copied column read from its field, in file order.
    void Fill();

    uint32_t mLowest;
    uint32_t mSpan; // RecIDs mLowest .. mLowest + mSpan - 1
    // The list the copy was made over, item by item.
    std::vector<smart_ptr<I_FieldEx>> mFields;
    std::vector<Column> mColumns;
    // mColumnOf[i - 1]: the column of list item i, or -1.
    std::vector<int32_t> mColumnOf;
};

} // namespace qmx
