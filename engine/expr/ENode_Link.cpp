/*
 * Keeps the link as a plain pointer with its constness removed and wraps it in a smart_ptr again
 * for each get_Link call.
 */
#include "engine/expr/ENode_Link.h"

#include "base/object/I_Link.h"

namespace qmx
{

ENode_Link::ENode_Link(const smart_ptr<const I_Link>& link) : mLink(const_cast<I_Link*>(link.get()))
{
    InitInfo("LINK", 1, 2);
}

ENode_Link::~ENode_Link() = default;

smart_ptr<I_Link> ENode_Link::get_Link() const
{
    return smart_ptr<I_Link>(mLink);
}

} // namespace qmx
