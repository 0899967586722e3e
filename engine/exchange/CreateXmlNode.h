// The factories of the XML output nodes that the XML value functions of a query ask
// for. Queries produce no XML output: every factory gives no node, makes nothing and
// keeps none of its arguments, so the XML functions only add their values to the
// select list.
#pragma once

#include "base/object/smart_ptr.h"
#include "base/text/String.h"
#include "engine/interfaces/I_XNode.h"

namespace qmx
{

class I_ENode;
class I_FieldEx;
class I_TableEx;

// An element named `name` under `parent`, holding `value`: none.
smart_ptr<I_XNode> create_xml_element(const smart_ptr<I_XNode>& parent, const String& name,
                                      const smart_ptr<I_ENode>& value);
// An attribute named `name` of `parent`, holding `value`: none.
smart_ptr<I_XNode> create_xml_attribute(const smart_ptr<I_XNode>& parent, const String& name,
                                        const smart_ptr<I_ENode>& value);
// An element holding a field's value: none.
smart_ptr<I_XNode> create_xml_element_field(const smart_ptr<I_XNode>& parent, const String& name,
                                            const smart_ptr<I_FieldEx>& field);
// An element printed for each record of a table: none.
smart_ptr<I_XNode> create_xml_element_table(const smart_ptr<I_XNode>& parent, const String& name,
                                            const smart_ptr<I_TableEx>& table);
// An element printed for the rows of a joined table: none.
smart_ptr<I_XNode> create_xml_element_join(const smart_ptr<I_XNode>& parent, const String& name,
                                           const smart_ptr<I_TableEx>& table);

} // namespace qmx
