#include "engine/index/sorting/SM_Imp.h"

#include <cstring>

#include "base/errors/xException.h"
#include "base/object/I_Table.h"
#include "base/sets/ArraySet.h"
#include "engine/interfaces/I_FieldSortable.h"
#include "engine/interfaces/I_FldStorage.h"
#include "engine/index/I_Index.h"

namespace qmx
{

namespace
{

constexpr uint32_t kErrDataCorrupted = 0x99501;    // ERR_INTERNAL_DATA_CORRUPTED
constexpr uint32_t kErrInvalidParameter = 0x99513; // ERR_INTERNAL_INVALID_PARAMETER

} // namespace

SM_Imp::SM_Imp(I_FieldSortable* field, bool selfMaintained, uint32_t itemSize)
    : mField(field), mSelfMaintained(selfMaintained), mItemCount(0), mItemSize(itemSize)
{
    if (const smart_ptr<I_Table> table = field->get_Table())
        mItemCount = table->get_PhysicalRecordCount();
}

const INTERFACE_ITEM* SM_Imp::GetInterfaceTable() const
{
    static const INTERFACE_ITEM table[] = {{IID_I_SM, OffsetOf<I_SM>(this)}, {0, 0}};
    return table;
}

void SM_Imp::AttachToIndex()
{
    const smart_ptr<I_FldStorage> storage = mField->get_Storage();
    // The index lives as long as the storage, which a copy of the field in a result
    // shares with the field that owns it: only a map that reads through the owner
    // may stay with the index.
    if (!storage || storage->get_Field().get() != mField)
        return;
    if (const smart_ptr<I_Index> index = storage->get_IndexFile(true))
        index->put_Index2(smart_ptr<I_Unknown>(this));
}

smart_ptr<ArraySet> SM_Imp::GetReverse()
{
    smart_ptr<ArraySet> reverse(new ArraySet(mItemCount));
    if (mItemCount == 0)
        return reverse;
    uint32_t* entries = reverse->get_Begin();
    std::memset(entries, 0, size_t(mItemCount) * sizeof(uint32_t));
    for (uint32_t recID = 1; recID <= mItemCount; ++recID)
    {
        // Keys of a field-value map are values, not ranks: they name no entry.
        const uint32_t key = Get(recID);
        if (key != 0 && key <= mItemCount)
            entries[key - 1] = recID;
    }
    reverse->SetItemsCount(mItemCount);
    return reverse;
}

bool SM_Imp::OnRecordAdd(uint32_t recID, bool newValue, uint32_t previousRecID)
{
    if (mSelfMaintained)
        return true;
    if (newValue || previousRecID == 0 || recID == 0 || recID > mItemCount || previousRecID > mItemCount)
        return false;
    Set(recID, Get(previousRecID));
    return true;
}

void SM_Imp::CheckRecID(uint32_t recID, const char* where) const
{
    if (recID > mItemCount)
        throw xInternalError(kErrInvalidParameter, where);
}

void SM_Imp::ThrowBadMap(const char* where)
{
    throw xInternalError(kErrDataCorrupted, where);
}

} // namespace qmx
