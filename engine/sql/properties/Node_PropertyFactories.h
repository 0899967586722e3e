// The factories of the tree walk for SET PROPERTY, GET PROPERTY and SHOW PROPERTIES,
// one per owner kind. Like the other statement factories they check nothing and look
// nothing up: the node finds its target when it is prepared. Names come as the parser's 8-bit
// (UTF-8) text; a database name serves only the node's printed form.
#pragma once

#include <string>

#include "base/object/smart_ptr.h"

namespace qmx
{

class ENode_Field_Desc;
class I_ENode;

namespace zsql
{

class Node_GetProperty;
class Node_ShowProperty;
class Node_SetProperty;

// The unresolved field expression of a column reference; null for any other node.
smart_ptr<ENode_Field_Desc> FieldDescOf(const smart_ptr<I_ENode>& column);

smart_ptr<Node_SetProperty> make_set_property_for_global();
smart_ptr<Node_SetProperty> make_set_property_for_table(const std::string& table);
smart_ptr<Node_SetProperty> make_set_property_for_link(const std::string& link);
smart_ptr<Node_SetProperty> make_set_property_for_database(const std::string& database);
smart_ptr<Node_SetProperty> make_set_property_for_field(const smart_ptr<ENode_Field_Desc>& column);
smart_ptr<Node_SetProperty> make_set_property_for_server();
smart_ptr<Node_SetProperty> make_set_property_for_connection();

smart_ptr<Node_GetProperty> make_get_property_for_global();
smart_ptr<Node_GetProperty> make_get_property_for_table(const std::string& table);
smart_ptr<Node_GetProperty> make_get_property_for_link(const std::string& link);
smart_ptr<Node_GetProperty> make_get_property_for_database(const std::string& database);
smart_ptr<Node_GetProperty> make_get_property_for_field(const smart_ptr<ENode_Field_Desc>& column);
smart_ptr<Node_GetProperty> make_get_property_for_server();
smart_ptr<Node_GetProperty> make_get_property_for_connection();

smart_ptr<Node_ShowProperty> make_show_property_for_global();
smart_ptr<Node_ShowProperty> make_show_property_for_table(const std::string& table);
smart_ptr<Node_ShowProperty> make_show_property_for_link(const std::string& link);
smart_ptr<Node_ShowProperty> make_show_property_for_database(const std::string& database);
smart_ptr<Node_ShowProperty> make_show_property_for_field(const smart_ptr<ENode_Field_Desc>& column);
smart_ptr<Node_ShowProperty> make_show_property_for_server();
smart_ptr<Node_ShowProperty> make_show_property_for_connection();

} // namespace zsql
} // namespace qmx
