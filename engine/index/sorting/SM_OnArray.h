// qmx::SM_OnArray: a rank map in memory, item count x item size bytes, made by
// Create (all keys 0) and freed by ThrowOut. SM_OnArray_T fixes the item width by
// its item type: 1, 2 or 4 bytes; record r is item r - 1.
#pragma once

#include <cstdint>
#include <memory>

#include "engine/index/sorting/SM_Imp.h"

namespace qmx
{

class SM_OnArray : public SM_Imp
{
public:
    bool get_Exists() const override { return mItems != nullptr; }
    bool get_IsOpen() const override { return mItems != nullptr; }
    bool get_IsReadOnly() const override { return false; }
    uint64_t get_Size() const override { return uint64_t(get_ItemCount()) * get_ItemSize(); }
    void Create() override;
    void Open() override {}
    void Close() override {}
    void Flush() override {}
    void ThrowOut() override { mItems.reset(); }

protected:
    SM_OnArray(I_FieldSortable* field, uint32_t itemSize) : SM_Imp(field, false, itemSize) {}

    // The items, for a RecID from 1 to the item count. Without items it throws
    // xInternalError ERR_INTERNAL_DATA_CORRUPTED, above the count
    // ERR_INTERNAL_INVALID_PARAMETER.
    uint8_t* ItemsFor(uint32_t recID, const char* where) const;

private:
    std::unique_ptr<uint8_t[]> mItems;
};

template <class T> class SM_OnArray_T : public SM_OnArray
{
public:
    explicit SM_OnArray_T(I_FieldSortable* field) : SM_OnArray(field, sizeof(T)) {}

    // RecID 0 gives 0.
    uint32_t Get(uint32_t recID) override;
    // RecID 0 is ignored. A key that does not fit T throws xInternalError
    // ERR_INTERNAL_DATA_CORRUPTED rather than store a wrong rank.
    void Set(uint32_t recID, uint32_t key) override;
};

extern template class SM_OnArray_T<uint8_t>;
extern template class SM_OnArray_T<uint16_t>;
extern template class SM_OnArray_T<uint32_t>;

} // namespace qmx
