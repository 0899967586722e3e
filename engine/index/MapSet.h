// qmx::MapSet: an array of (key, id) pairs, each two unsigned 32-bit words, key
// first. The sorters order records by the keys of their sort maps in it, and the
// bulk build of numeric indexes hands the sorted pairs of a field to its index
// (Index_Imp::LoadMapSet).
//
// Keys of field values: for the unsigned types (Byte, Unsigned Short, Unsigned
// Medium, Unsigned Long, Unsigned Long Long and Time) the value itself; for every
// other type the value as a signed 32-bit number plus kSignedKeyBias, so that the
// unsigned order of the keys is the order of the values, negative ones included.
#pragma once

#include <cstdint>
#include <memory>

#include "base/object/I_Unknown.h"

namespace qmx
{

class I_Value;

constexpr uint32_t kSignedKeyBias = 0x80000000;

// Type codes 3, 5, 7, 9, 11 and 17.
bool IsUnsignedKeyType(uint32_t type);

// Puts the value that `key` stands for into `value` (of the type the key was made
// from).
void PutKeyIntoValue(uint32_t key, I_Value& value);

class MapSet : public I_Unknown
{
    QMX_IMPLEMENT_UNKNOWN

public:
    struct Item
    {
        uint32_t key;
        uint32_t id;
    };

    // `count` pairs of zeros; never resized.
    explicit MapSet(uint32_t count);
    ~MapSet() override;

    const INTERFACE_ITEM* GetInterfaceTable() const;

    uint32_t get_Count() const { return mCount; }
    // Null when the count is 0.
    Item* get_Items() const { return mItems.get(); }

private:
    std::unique_ptr<Item[]> mItems;
    uint32_t mCount;
};

} // namespace qmx
