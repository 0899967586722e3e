#include "engine/expr/Node.h"

#include <cstring>
#include <memory>

#include "base/text/String.h"
#include "base/text/TextRoutines.h"
#include "engine/expr/NodePrint.h"

namespace qmx
{

namespace
{

// Texts shorter than this are widened on the stack.
constexpr size_t kInlineUnits = 256;

} // namespace

const INTERFACE_ITEM* Node::GetInterfaceTable() const
{
    static const INTERFACE_ITEM table[] = {{IID_I_Node, OffsetOf<I_Node>(this)}, {0, 0}};
    return table;
}

void Node::Dump(I_OStream& stream)
{
    print(stream, "Dummy Node (ops?)");
}

void Node::Add(const String&) {}

void Node::Add(const char* name)
{
    const size_t length = name ? std::strlen(name) : 0;
    UChar inlineUnits[kInlineUnits];
    std::unique_ptr<UChar[]> heapUnits;
    UChar* units = inlineUnits;
    if (length >= kInlineUnits)
    {
        heapUnits.reset(new UChar[length + 1]);
        units = heapUnits.get();
    }
    units[0] = 0;
    if (length > 0)
        pzu_a2u(name, units, static_cast<int32_t>(length), true);
    Add(String(units, static_cast<int32_t>(length)));
}

} // namespace qmx
