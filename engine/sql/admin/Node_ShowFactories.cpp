/*
 * Builds the nodes of the SHOW statements for the parser. Each factory converts its std::string
 * names to String, constructs one node and returns it as a Node_QueryExpr, so the caller needs
 * none of the concrete classes. No database, table or field is looked up here; an unknown name
 * therefore fails later, when the node is prepared.
 */
#include "engine/sql/admin/Node_ShowFactories.h"

#include "base/object/I_Field.h"
#include "base/values/I_Value.h"
#include "engine/interfaces/I_DatabaseEx.h"
#include "engine/expr/ENode_Field.h"
#include "engine/expr/ENode_Field_Desc.h"
#include "engine/sql/admin/Node_Show_Databases.h"
#include "engine/sql/admin/Node_Show_Idents.h"
#include "engine/sql/admin/Node_Show_Procedures.h"
#include "engine/sql/admin/Node_Show_Statistics.h"
#include "engine/interfaces/I_TableEx.h"
#include "engine/interfaces/I_View.h"
#include "engine/sql/admin/Node_Show_Tables.h"

namespace qmx
{
namespace zsql
{

namespace
{

// Takes the new node into a smart pointer of the base type at once, so that no factory handles a
// raw pointer beyond the call.
smart_ptr<Node_QueryExpr> Made(Node_QueryExpr* node)
{
    return smart_ptr<Node_QueryExpr>(node);
}

} // namespace

smart_ptr<Node_QueryExpr> make_show_databases()
{
    return Made(new Node_Show_Databases());
}

smart_ptr<Node_QueryExpr> make_show_users()
{
    return Made(new Node_Show_Users());
}

smart_ptr<Node_QueryExpr> make_show_tables(const std::string& databaseName)
{
    return Made(new Node_Show_Tables(toString(databaseName)));
}

smart_ptr<Node_QueryExpr> make_show_columns(const std::string& tableName, const std::string& databaseName)
{
    return Made(new Node_Show_Columns(toString(tableName), toString(databaseName)));
}

smart_ptr<Node_QueryExpr> make_show_links(const std::string& tableName, const std::string& databaseName)
{
    return Made(new Node_Show_Links(toString(tableName), toString(databaseName)));
}

smart_ptr<Node_QueryExpr> make_show_idents(const std::string& databaseName)
{
    return Made(new Node_Show_Idents(toString(databaseName)));
}

smart_ptr<Node_QueryExpr> make_show_keywords(uint32_t tokenCount, const char* const* names)
{
    // The node reads names[i] for indexes below tokenCount, so the count must not exceed the
    // entries of the table.
    return Made(new Node_Show_Keywords(tokenCount, names));
}

smart_ptr<Node_QueryExpr> make_show_procedures(const std::string& databaseName)
{
    return Made(new Node_Show_Procedures(toString(databaseName)));
}

smart_ptr<Node_QueryExpr> make_show_triggers(const std::string& objectName, const std::string& databaseName)
{
    return Made(new Node_Show_Triggers(toString(objectName), toString(databaseName)));
}

smart_ptr<Node_QueryExpr> make_show_status(uint32_t kind, const std::string& name)
{
    // The number is cast without a range check; the caller must pass a valid EZObjectType value.
    return Made(new Node_Show_Statistics(static_cast<EZObjectType>(kind), toString(name)));
}

smart_ptr<Node_QueryExpr> make_show_status_field(uint32_t kind, const smart_ptr<ENode_Field>& field)
{
    // The object is given here as a field node instead of a name, which selects the other
    // constructor of the same class.
    return Made(new Node_Show_Statistics(static_cast<EZObjectType>(kind), field));
}

} // namespace zsql
} // namespace qmx
