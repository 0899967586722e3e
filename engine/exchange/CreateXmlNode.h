// The factories of the XML output nodes that the XML value functions of a query ask
// for. Queries produce no XML output: both give no node and read nothing, so the
// XML functions only add their values to the select list.
#pragma once

#include "base/object/smart_ptr.h"
#include "base/text/String.h"
#include "engine/interfaces/I_XNode.h"

namespace qmx
{

class I_ENode;

// An element named `name` under `parent`, holding `value`: none.
smart_ptr<I_XNode> create_xml_element(const smart_ptr<I_XNode>& parent, const String& name,
                                      const smart_ptr<I_ENode>& value);
// An attribute named `name` of `parent`, holding `value`: none.
smart_ptr<I_XNode> create_xml_attribute(const smart_ptr<I_XNode>& parent, const String& name,
                                        const smart_ptr<I_ENode>& value);

} // namespace qmx
