/*
 * Holds a map's keys in one heap block; Get and Set reach it through ItemsFor, which throws until
 * Create has run and for ids past the item count.
 */
#include "engine/index/sorting/SM_OnArray.h"

#include <cstring>
#include <limits>

namespace qmx
{

void SM_OnArray::Create()
{
    const size_t bytes = size_t(get_ItemCount()) * get_ItemSize();
    // The trailing parentheses zero the block, so records that never get a rank read as 0.
    mItems.reset(new uint8_t[bytes == 0 ? 1 : bytes]());
}

uint8_t* SM_OnArray::ItemsFor(uint32_t recID, const char* where) const
{
    if (!mItems)
        ThrowBadMap(where);
    CheckRecID(recID, where);
    return mItems.get();
}

template <class T> uint32_t SM_OnArray_T<T>::Get(uint32_t recID)
{
    if (recID == 0)
        return 0;
    T item;
    std::memcpy(&item, ItemsFor(recID, "SM_OnArray::Get") + size_t(recID - 1) * sizeof(T), sizeof(T));
    return item;
}

template <class T> void SM_OnArray_T<T>::Set(uint32_t recID, uint32_t key)
{
    if (recID == 0)
        return;
    uint8_t* items = ItemsFor(recID, "SM_OnArray::Set");
    // Checked before the cast, which would turn rank 300 into 44 in a 1-byte map.
    if (key > std::numeric_limits<T>::max())
        ThrowBadMap("SM_OnArray::Set");
    const T item = static_cast<T>(key);
    std::memcpy(items + size_t(recID - 1) * sizeof(T), &item, sizeof(T));
}

template class SM_OnArray_T<uint8_t>;
template class SM_OnArray_T<uint16_t>;
template class SM_OnArray_T<uint32_t>;

} // namespace qmx
