/*
 * Supplies what iterators of different set kinds share: the destructor and the interface table.
 */
#include "base/sets/SetIterator.h"

namespace qmx
{

SetIterator::~SetIterator() = default;

const INTERFACE_ITEM* SetIterator::GetInterfaceTable() const
{
    static const INTERFACE_ITEM table[] = {{IID_I_ForeignPlugin, OffsetOf<I_ForeignPlugin>(this)}, {0, 0}};
    return table;
}

} // namespace qmx
