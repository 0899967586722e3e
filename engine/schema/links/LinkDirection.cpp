/*
 * Tells how a link joins two tables by comparing table objects, not names or IDs.
 */
#include "engine/schema/links/LinkDirection.h"

#include "base/object/I_Link.h"
#include "base/object/I_Table.h"

namespace qmx
{

int32_t DetectLinkDirection_(const smart_ptr<const I_Link>& link, const smart_ptr<const I_Table>& first,
                             const smart_ptr<const I_Table>& second)
{
    const smart_ptr<I_Table> left = link->get_Table(1);
    const smart_ptr<I_Table> right = link->get_Table(2);
    // In a link of a table to itself only `second` decides between 4 and 5; `first` is not looked
    // at.
    if (left.get() == right.get())
        return second.get() == left.get() ? 4 : 5;
    if (first.get() == left.get() && second.get() == right.get())
        return 1;
    if (second.get() == left.get() && first.get() == right.get())
        return 2;
    return 5;
}

} // namespace qmx
