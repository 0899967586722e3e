/*
 * Sets a bookmark's page and position from its type: kAfterLast takes the largest numbers the two
 * fields can hold, every other type takes zeros.
 */
#include "engine/index/iterators/BookMark.h"

namespace qmx
{

BookMark::BookMark(EType type)
    : mType(type), mPage(type == kAfterLast ? kLastPage : 0), mPosition(type == kAfterLast ? kLastPosition : 0)
{
}

BookMark::BookMark(uint32_t page, uint16_t position) : mType(kAtPosition), mPage(page), mPosition(position) {}

const INTERFACE_ITEM* BookMark::GetInterfaceTable() const
{
    static const INTERFACE_ITEM table[] = {{IID_I_Unknown, OffsetOf<I_Unknown>(this)}, {0, 0}};
    return table;
}

} // namespace qmx
