#include "engine/index/pages/Index_Page_Tables.h"

#include <cstddef>
#include <utility>
#include <vector>

namespace qmx
{

namespace
{

// Room beyond its entries that a kept vector may hold: what a page object's inserts
// leave (Index_String_Page grows its tables by a few entries at a time), not what a
// vector's doubling leaves.
template <class T> void GiveBackRoom(std::vector<T>& items)
{
    if (items.capacity() - items.size() > items.size() / 8 + 8)
        items.shrink_to_fit();
}

} // namespace

Index_Page_Tables::Version Index_Page_Tables::VersionOf(uint32_t physical) const
{
    Version version;
    version.generation = mGeneration;
    version.content = physical < mSlots.size() ? mSlots[physical].content : 0;
    return version;
}

bool Index_Page_Tables::Take(uint32_t physical, Table& table)
{
    if (physical >= mSlots.size() || !mSlots[physical].known)
        return false;
    Slot& slot = mSlots[physical];
    table = std::move(slot.table);
    slot.table = Table();
    slot.known = false;
    return true;
}

void Index_Page_Tables::Keep(uint32_t physical, const Version& version, Table& table)
{
    if (physical == 0 || !(version == VersionOf(physical)))
        return;
    if (physical >= mSlots.size())
        mSlots.resize(size_t(physical) + 1);
    GiveBackRoom(table.offsets);
    GiveBackRoom(table.keys);
    GiveBackRoom(table.keyStates);
    Slot& slot = mSlots[physical];
    slot.table = std::move(table);
    table = Table();
    slot.known = true;
}

void Index_Page_Tables::OnPageChanged(uint32_t physical)
{
    if (physical >= mSlots.size())
        mSlots.resize(size_t(physical) + 1);
    Slot& slot = mSlots[physical];
    ++slot.content;
    slot.table = Table();
    slot.known = false;
}

void Index_Page_Tables::Drop()
{
    mSlots.clear();
    ++mGeneration;
}

} // namespace qmx
