/*
 * Finds registered objects by a hash of their lower-cased names, in an array kept sorted by that
 * hash. GetHashOf lowers the name and feeds its bytes to SuperFastHash; BSearch then gives the
 * first position of that hash, which Add uses as the insertion point and Find and Remove as the
 * start of a run of equal hashes. Look-ups rely on the sort order, so items must enter through
 * Add.
 */
#include "engine/schema/HashMap.h"

#include <cstring>

#include "base/text/String.h"

namespace qmx
{

namespace
{

uint32_t Get16Bits(const char* data)
{
    uint16_t half;
    std::memcpy(&half, data, sizeof half);
    return half;
}

// A tail byte counts as a signed char, sign-extended to 32 bits.
uint32_t SignedByte(char byte)
{
    return static_cast<uint32_t>(static_cast<int32_t>(static_cast<signed char>(byte)));
}

int32_t LengthOf(const UChar* text)
{
    int32_t length = 0;
    while (text[length] != 0)
        ++length;
    return length;
}

} // namespace

uint32_t SuperFastHash(const char* data, int32_t length)
{
    if (length <= 0 || data == nullptr)
        return 0;
    uint32_t hash = static_cast<uint32_t>(length);
    // A name arrives here as two bytes per unit, so its tail is 0 or 2 bytes: three units make 6
    // bytes, one block of 4 and a rest of 2.
    const int32_t rest = length & 3;
    for (int32_t blocks = length >> 2; blocks > 0; --blocks)
    {
        hash += Get16Bits(data);
        const uint32_t mixed = (Get16Bits(data + 2) << 11) ^ hash;
        hash = (hash << 16) ^ mixed;
        data += 4;
        hash += hash >> 11;
    }
    switch (rest)
    {
    case 3:
        hash += Get16Bits(data);
        hash ^= hash << 16;
        hash ^= SignedByte(data[2]) << 18;
        hash += hash >> 11;
        break;
    case 2:
        hash += Get16Bits(data);
        hash ^= hash << 11;
        hash += hash >> 17;
        break;
    case 1:
        hash += SignedByte(*data);
        hash ^= hash << 10;
        hash += hash >> 1;
        break;
    default:
        break;
    }
    hash ^= hash << 3;
    hash += hash >> 5;
    hash ^= hash << 2;
    hash += hash >> 15;
    hash ^= hash << 10;
    return hash;
}

HashMap::HashMap() : ArrayOfSimples<hash_item>(10, false)
{
}

uint32_t HashMap::GetHashOf(const String& name)
{
    return GetHashOf(name.c_str(), name.length());
}

uint32_t HashMap::GetHashOf(const UChar* name, int32_t length)
{
    if (name == nullptr)
        return 0;
    if (length == -1)
        length = LengthOf(name);
    if (length <= 0)
        return 0;
    static String* lowered = new String();
    lowered->setTo(name, length);
    lowered->toLower();
    return SuperFastHash(reinterpret_cast<const char*>(lowered->c_str()), 2 * lowered->length());
}

bool HashMap::BSearch(uint32_t hash, uint32_t& position) const
{
    const uint32_t count = get_Count();
    if (count == 0)
    {
        position = 0;
        return false;
    }
    // Narrows down to the first hash not below the one sought. With hashes 10, 20, 20, 30 and 20
    // sought, mid 2 sets hi to 2, mid 1 sets lo to 2, and the position is 2. With 40 sought, lo
    // climbs to 4, 30 is still smaller, and the position becomes 5.
    uint32_t lo = 1;
    uint32_t hi = count;
    while (lo < hi)
    {
        const uint32_t mid = (lo + hi) / 2;
        if (get_ItemAt(mid).hash < hash)
            lo = mid + 1;
        else
            hi = mid;
    }
    position = (get_ItemAt(hi).hash < hash) ? count + 1 : hi;
    return position <= count && get_ItemAt(position).hash == hash;
}

const hash_item* HashMap::Add(const String& name, void* object, bool counted)
{
    hash_item item;
    item.name = &name;
    item.chars = name.c_str();
    item.hash = GetHashOf(name);
    item.object = object;
    item.counted = counted;
    uint32_t position = 0;
    BSearch(item.hash, position);
    // An empty map answers 0, which would wrap around in the subtraction below; with 1 the item
    // goes in after position 0, at the front.
    if (position == 0)
        position = 1;
    InsertAfterAt(item, position - 1);
    if (counted)
        ++mChanges;
    return &get_ItemAt(position);
}

void* HashMap::Find(const String& name) const
{
    return Find(name.c_str(), name.length());
}

void* HashMap::Find(const UChar* name, int32_t length) const
{
    if (get_Count() == 0 || name == nullptr)
        return nullptr;
    if (length == -1)
        length = LengthOf(name);
    const uint32_t hash = GetHashOf(name, length);
    uint32_t position = 0;
    if (!BSearch(hash, position))
        return nullptr;
    // Different names can share a hash, so the run is walked until a name matches; the comparison
    // reads the object's name through the stored pointer.
    for (; position <= get_Count() && get_ItemAt(position).hash == hash; ++position)
    {
        const hash_item& item = get_ItemAt(position);
        if (item.name->caseCompare(name, length, 0) == 0)
            return item.object;
    }
    return nullptr;
}

bool HashMap::Remove(const String& name, void* object)
{
    const uint32_t hash = GetHashOf(name);
    uint32_t position = 0;
    if (!BSearch(hash, position))
        return false;
    for (; position <= get_Count() && get_ItemAt(position).hash == hash; ++position)
    {
        if (get_ItemAt(position).object == object)
        {
            // The flag must be read while the item is still at this position.
            if (get_ItemAt(position).counted)
                ++mChanges;
            RemoveItemAt(position);
            return true;
        }
    }
    return false;
}

bool HashMap::Change(const String& oldName, const String& newName, void* object)
{
    // Without an old entry nothing is added; oldName must still hash as it did at Add for the
    // entry to be found.
    if (!Remove(oldName, object))
        return false;
    Add(newName, object);
    return true;
}

void HashMap::Clear()
{
    while (get_Count() > 0)
        RemoveItemAt(get_Count());
    // Raised even when the map was already empty or held only uncounted entries.
    ++mChanges;
}

} // namespace qmx
