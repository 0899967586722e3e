// qmx::print_array over arrays of tree nodes (column lists of statements, actions,
// definitions): each element's own dump in array order, nothing between them; a null
// element, or one that is no printable node, writes nothing.
#pragma once

#include "base/object/Array.h"
#include "base/object/smart_ptr.h"
#include "engine/expr/I_Node.h"
#include "engine/expr/NodePrint.h"

namespace qmx
{

template <class P> void print_array(I_OStream& stream, ArrayOfSmartPtrs<P>& items)
{
    for (uint32_t i = 1; i <= items.get_Count(); ++i)
        print(stream, smart_ptr<I_Node>(dynamic_cast<I_Node*>(items.get_ItemAt(i).get())));
}

} // namespace qmx
