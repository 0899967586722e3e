/*
 * Creates the statement nodes for the three property statements, one small function for each
 * pairing of statement and owner kind. Every call allocates a new node of the concrete class and
 * returns it as a pointer to the statement's base class, so the tree walk needs no concrete type.
 * Table, link and database names are converted to the engine's String on the way; columns go
 * through unchanged.
 */
#include "engine/sql/properties/Node_PropertyFactories.h"

#include "engine/expr/ENode_Field_Desc.h"
#include "engine/sql/properties/Node_Property_Database.h"
#include "engine/sql/properties/Node_Property_Field.h"
#include "engine/sql/properties/Node_Property_Global.h"
#include "engine/sql/properties/Node_Property_Link.h"
#include "engine/sql/properties/Node_Property_Server.h"
#include "engine/sql/properties/Node_Property_Table.h"

namespace qmx
{
namespace zsql
{

namespace
{

// Callers name Made and Base, and the argument types are deduced. Made has to derive from Base and
// have a constructor for exactly these arguments; a mismatch shows up as a compile error at the
// factory that caused it.
template <class Made, class Base, class... Args> smart_ptr<Base> Make(Args&&... args)
{
    return smart_ptr<Base>(new Made(std::forward<Args>(args)...));
}

} // namespace

smart_ptr<ENode_Field_Desc> FieldDescOf(const smart_ptr<I_ENode>& column)
{
    // The result points to the same node as the argument, not to a copy, so a change made through
    // one is seen through the other. A null column gives null as well.
    return smart_ptr<ENode_Field_Desc>(dynamic_cast<ENode_Field_Desc*>(column.get()));
}

smart_ptr<Node_SetProperty> make_set_property_for_global()
{
    return Make<Node_SetProperty_Global, Node_SetProperty>();
}

smart_ptr<Node_SetProperty> make_set_property_for_table(const std::string& table)
{
    // The text is converted before the node is constructed, so the node holds a String of its own
    // and does not depend on the parser's buffer.
    return Make<Node_SetProperty_Table, Node_SetProperty>(toString(table));
}

smart_ptr<Node_SetProperty> make_set_property_for_link(const std::string& link)
{
    return Make<Node_SetProperty_Link, Node_SetProperty>(toString(link));
}

smart_ptr<Node_SetProperty> make_set_property_for_database(const std::string& database)
{
    return Make<Node_SetProperty_Database, Node_SetProperty>(toString(database));
}

smart_ptr<Node_SetProperty> make_set_property_for_field(const smart_ptr<ENode_Field_Desc>& column)
{
    // A null column is passed on as it is. FieldDescOf can return one, so the caller has to test
    // for it if the node must not receive it.
    return Make<Node_SetProperty_Field, Node_SetProperty>(column);
}

smart_ptr<Node_SetProperty> make_set_property_for_server()
{
    return Make<Node_SetProperty_Server, Node_SetProperty>();
}

smart_ptr<Node_SetProperty> make_set_property_for_connection()
{
    // No header is named after the connection nodes, so their declarations have to arrive through
    // one of the property headers included above.
    return Make<Node_SetProperty_Connection, Node_SetProperty>();
}

smart_ptr<Node_GetProperty> make_get_property_for_global()
{
    // The GET factories take the same arguments as the SET ones; only the base class differs. The
    // names asked for are not a factory argument and are set on the node afterwards with
    // SetPropNames.
    return Make<Node_GetProperty_Global, Node_GetProperty>();
}

smart_ptr<Node_GetProperty> make_get_property_for_table(const std::string& table)
{
    return Make<Node_GetProperty_Table, Node_GetProperty>(toString(table));
}

smart_ptr<Node_GetProperty> make_get_property_for_link(const std::string& link)
{
    return Make<Node_GetProperty_Link, Node_GetProperty>(toString(link));
}

smart_ptr<Node_GetProperty> make_get_property_for_database(const std::string& database)
{
    return Make<Node_GetProperty_Database, Node_GetProperty>(toString(database));
}

smart_ptr<Node_GetProperty> make_get_property_for_field(const smart_ptr<ENode_Field_Desc>& column)
{
    return Make<Node_GetProperty_Field, Node_GetProperty>(column);
}

smart_ptr<Node_GetProperty> make_get_property_for_server()
{
    return Make<Node_GetProperty_Server, Node_GetProperty>();
}

smart_ptr<Node_GetProperty> make_get_property_for_connection()
{
    return Make<Node_GetProperty_Connection, Node_GetProperty>();
}

smart_ptr<Node_ShowProperty> make_show_property_for_global()
{
    // SHOW takes no property names, so the owner is all that these nodes are given.
    return Make<Node_ShowProperty_Global, Node_ShowProperty>();
}

smart_ptr<Node_ShowProperty> make_show_property_for_table(const std::string& table)
{
    return Make<Node_ShowProperty_Table, Node_ShowProperty>(toString(table));
}

smart_ptr<Node_ShowProperty> make_show_property_for_link(const std::string& link)
{
    return Make<Node_ShowProperty_Link, Node_ShowProperty>(toString(link));
}

smart_ptr<Node_ShowProperty> make_show_property_for_database(const std::string& database)
{
    return Make<Node_ShowProperty_Database, Node_ShowProperty>(toString(database));
}

smart_ptr<Node_ShowProperty> make_show_property_for_field(const smart_ptr<ENode_Field_Desc>& column)
{
    return Make<Node_ShowProperty_Field, Node_ShowProperty>(column);
}

smart_ptr<Node_ShowProperty> make_show_property_for_server()
{
    return Make<Node_ShowProperty_Server, Node_ShowProperty>();
}

smart_ptr<Node_ShowProperty> make_show_property_for_connection()
{
    return Make<Node_ShowProperty_Connection, Node_ShowProperty>();
}

} // namespace zsql
} // namespace qmx
