/*
 * Supplies the interface table that predicates share: a zero-terminated list holding I_Unknown
 * alone.
 */
#include "engine/index/predicates/Predicate_Field.h"

namespace qmx
{

const INTERFACE_ITEM* Predicate_Field::GetInterfaceTable() const
{
    static const INTERFACE_ITEM table[] = {{IID_I_Unknown, OffsetOf<I_Unknown>(this)}, {0, 0}};
    return table;
}

} // namespace qmx
