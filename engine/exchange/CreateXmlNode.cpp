/*
 * Answers each request for an XML node with null and leaves the arguments unread, so callers must
 * accept a null result. The parameter types must keep matching the header, since a changed one
 * would define a separate overload and leave the declared function undefined.
 */
#include "engine/exchange/CreateXmlNode.h"

#include "engine/expr/I_ENode.h"
#include "engine/interfaces/I_FieldEx.h"
#include "engine/interfaces/I_TableEx.h"

namespace qmx
{

smart_ptr<I_XNode> create_xml_element(const smart_ptr<I_XNode>&, const String&, const smart_ptr<I_ENode>&)
{
    return nullptr;
}

smart_ptr<I_XNode> create_xml_attribute(const smart_ptr<I_XNode>&, const String&, const smart_ptr<I_ENode>&)
{
    return nullptr;
}

smart_ptr<I_XNode> create_xml_element_field(const smart_ptr<I_XNode>&, const String&, const smart_ptr<I_FieldEx>&)
{
    return nullptr;
}

smart_ptr<I_XNode> create_xml_element_table(const smart_ptr<I_XNode>&, const String&, const smart_ptr<I_TableEx>&)
{
    return nullptr;
}

smart_ptr<I_XNode> create_xml_element_join(const smart_ptr<I_XNode>&, const String&, const smart_ptr<I_TableEx>&)
{
    return nullptr;
}

} // namespace qmx
