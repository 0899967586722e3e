/*
 * Keeps derived page tables in slots indexed by physical page and hands them over by swapping
 * vectors. The caller notes VersionOf when it derives a table and passes it to Keep, which accepts
 * the table only if neither OnPageChanged nor Drop has moved the version on since.
 */
#include "engine/index/pages/Index_Page_Tables.h"

#include <cstddef>
#include <utility>
#include <vector>

namespace qmx
{

namespace
{

template <class T> void GiveBackRoom(std::vector<T>& items)
{
    // With 100 entries the spare room allowed is 100 / 8 + 8 = 20, so a capacity of 121 is given
    // back and one of 120 stays.
    if (items.capacity() - items.size() > Index_Page_Tables::RoomFor(items.size()))
        items.shrink_to_fit();
}

// Lets the table's vectors go; a slot whose page keeps no table holds none.
void Release(Index_Page_Tables::Table& table)
{
    if (table.offsets.capacity() != 0 || table.keys.capacity() != 0 || table.keyStates.capacity() != 0)
        table = Index_Page_Tables::Table();
}

} // namespace

void Index_Page_Tables::Table::swap(Table& other)
{
    offsets.swap(other.offsets);
    keys.swap(other.keys);
    keyStates.swap(other.keyStates);
    std::swap(keyStamp, other.keyStamp);
}

Index_Page_Tables::Version Index_Page_Tables::VersionOf(uint32_t physical) const
{
    Version version;
    version.generation = mGeneration;
    // A page without a slot counts as content 0, the value a new slot starts with, so growing
    // mSlots in Keep does not change its version.
    version.content = physical < mSlots.size() ? mSlots[physical].content : 0;
    return version;
}

bool Index_Page_Tables::Take(uint32_t physical, Table& table)
{
    if (physical >= mSlots.size() || !mSlots[physical].known)
        return false;
    Slot& slot = mSlots[physical];
    table.swap(slot.table);
    Release(slot.table);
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
    Release(slot.table);
    slot.table.swap(table);
    slot.known = true;
}

void Index_Page_Tables::OnPageChanged(uint32_t physical)
{
    // The slot is made even if no table was kept: without the advance from 0 to 1, a table derived
    // before this write would still pass Keep.
    if (physical >= mSlots.size())
        mSlots.resize(size_t(physical) + 1);
    Slot& slot = mSlots[physical];
    ++slot.content;
    Release(slot.table);
    slot.known = false;
}

void Index_Page_Tables::Drop()
{
    mSlots.clear();
    // Clearing the slots sets content versions back to 0; the new generation keeps older versions
    // from matching them.
    ++mGeneration;
}

} // namespace qmx
