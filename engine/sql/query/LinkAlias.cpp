/*
 * Holds a counted reference to a link and two join column indexes, all fixed at construction, and
 * offers I_Unknown as its one interface.
 */
#include "engine/sql/query/LinkAlias.h"

#include "base/object/I_Link.h"

namespace qmx
{
namespace zsql
{

LinkAlias::LinkAlias(const smart_ptr<I_Link>& link, uint32_t leftIndex, uint32_t rightIndex)
    : mLink(link), mLeftIndex(leftIndex), mRightIndex(rightIndex)
{
}

LinkAlias::~LinkAlias() = default;

const INTERFACE_ITEM* LinkAlias::GetInterfaceTable() const
{
    static const INTERFACE_ITEM table[] = {{IID_I_Unknown, OffsetOf<I_Unknown>(this)}, {0, 0}};
    return table;
}

} // namespace zsql
} // namespace qmx
