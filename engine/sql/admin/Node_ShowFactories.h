// The node factories of the SHOW statements, which the tree parser calls with the
// names as written (empty for a name left out); nothing is resolved before the node
// is prepared.
#pragma once

#include <cstdint>
#include <string>

#include "base/object/smart_ptr.h"

namespace qmx
{

class ENode_Field;

namespace zsql
{

class Node_QueryExpr;

smart_ptr<Node_QueryExpr> make_show_databases();
smart_ptr<Node_QueryExpr> make_show_users();
smart_ptr<Node_QueryExpr> make_show_tables(const std::string& databaseName);
smart_ptr<Node_QueryExpr> make_show_columns(const std::string& tableName, const std::string& databaseName);
smart_ptr<Node_QueryExpr> make_show_links(const std::string& tableName, const std::string& databaseName);
smart_ptr<Node_QueryExpr> make_show_idents(const std::string& databaseName);
// `names` is a token-name table that lives as long as the process.
smart_ptr<Node_QueryExpr> make_show_keywords(uint32_t tokenCount, const char* const* names);
smart_ptr<Node_QueryExpr> make_show_procedures(const std::string& databaseName);
smart_ptr<Node_QueryExpr> make_show_triggers(const std::string& objectName, const std::string& databaseName);
// The kind is an EZObjectType value.
smart_ptr<Node_QueryExpr> make_show_status(uint32_t kind, const std::string& name);
smart_ptr<Node_QueryExpr> make_show_status_field(uint32_t kind, const smart_ptr<ENode_Field>& field);

} // namespace zsql
} // namespace qmx
