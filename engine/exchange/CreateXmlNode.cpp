#include "engine/exchange/CreateXmlNode.h"

#include "engine/expr/I_ENode.h"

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

} // namespace qmx
