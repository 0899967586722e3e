/*
 * Supplies the default behaviour of tree nodes. Both byte-text forms of Add decode their input and
 * end in the virtual Add(String), so a derived class overrides that one to receive names from all
 * three.
 */
#include "engine/expr/Node.h"

#include "base/text/String.h"
#include "base/text/TextRoutines.h"
#include "engine/expr/NodePrint.h"

namespace qmx
{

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
    Add(name ? String(name, -1, GetConverter_UTF8()) : String());
}

void Node::Add(const std::string& name)
{
    Add(String(name.c_str(), static_cast<int32_t>(name.size()), GetConverter_UTF8()));
}

} // namespace qmx
