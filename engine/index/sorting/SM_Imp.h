// qmx::SM_Imp: the common part of the sort maps of a field. A map holds one unsigned
// key per record id 1..item count, whose order is the order of the records' values:
// - rank maps (SM_OnArray, SM_OnFile): 0 for a record the field's index does not
//   hold (a NULL value among them), else the 1-based dense rank of the record's
//   value among the index's distinct values;
// - field-value maps (SM_OnFieldFile): the value itself as a key (see MapSet.h).
// The item count is the physical record count of the field's table when the map was
// made; it is the map's validity stamp (qmx::Get_SM).
//
// A map never keeps its field alive: the field owns its storage, which holds the
// index, which holds the map.
#pragma once

#include <cstdint>

#include "engine/index/sorting/I_SM.h"

namespace qmx
{

class I_FieldEx;
using I_FieldSortable = I_FieldEx;

class SM_Imp : public I_SM
{
    QMX_IMPLEMENT_UNKNOWN

public:
    // Rows: I_SM (1981).
    const INTERFACE_ITEM* GetInterfaceTable() const;

    uint32_t get_ItemCount() const override { return mItemCount; }
    bool get_IsOrphan() const override { return false; }
    uint32_t get_ItemSize() const override { return mItemSize; }
    bool get_HaveOwnStorage() const override { return true; }
    smart_ptr<ArraySet> GetReverse() override;
    // True for a self-maintained map. Otherwise false when the pair began a new
    // distinct value, when there is no previous record, or when `recID` lies beyond
    // the map; else the record takes the key of the previous record and true.
    bool OnRecordAdd(uint32_t recID, bool newValue, uint32_t previousRecID) override;

    // Attaches this map to the field's index (put_Index2), when the field has one
    // and owns its storage: a copy of a field, which shares the storage and so the
    // index, may go before them. The factories call it once the map is fully made,
    // so that the index never holds a map whose construction failed.
    void AttachToIndex();

protected:
    // The item count is the physical record count of the field's table (0 without a
    // table).
    SM_Imp(I_FieldSortable* field, bool selfMaintained, uint32_t itemSize);

    I_FieldSortable* get_Field() const { return mField; }
    void put_ItemCount(uint32_t count) { mItemCount = count; }

    // Throws xInternalError ERR_INTERNAL_INVALID_PARAMETER (with `where`) for a RecID
    // above the item count.
    void CheckRecID(uint32_t recID, const char* where) const;
    // Throws xInternalError ERR_INTERNAL_DATA_CORRUPTED (with `where`): the map's
    // storage is missing, or a key does not fit the item width.
    [[noreturn]] static void ThrowBadMap(const char* where);

private:
    I_FieldSortable* mField;
    bool mSelfMaintained;
    uint32_t mItemCount;
    uint32_t mItemSize;
};

} // namespace qmx
