// The factories through which the tree walk builds the schema statements that are no
// CREATE TABLE: ALTER TABLE with its actions, DROP TABLE, indexes (as ALTER TABLE
// statements), views, binary links, databases and roles.
// Names arrive as the statement's UTF-8 text. None checks anything against the
// database: the statements do when they are prepared and run.
#pragma once

#include <cstdint>
#include <string>

#include "base/object/Enumerations.h"
#include "base/object/smart_ptr.h"
#include "engine/sql/frontend/SqlNode.h"
#include "engine/sql/schema/DropBehavior.h"
#include "engine/sql/schema/Node_AlterTable.h"

namespace qmx
{

class ColumnName_List;
class ENode_Const;
class ENode_Field_Desc;
class IndexColumn_List;
class ViewName_List;

namespace zsql
{

class Node_FieldDef;
class Node_QueryExpr;
class Tbl_Constraint;

// ALTER TABLE on the named table with the actions in the order written.
smart_ptr<SqlNode> make_alter_table(const std::string& table, const smart_ptr<AlterActionList>& actions);
smart_ptr<Node_AlterAction> make_alter_addconstraint(
    const smart_ptr<ArrayOfSmartPtrs<smart_ptr<Tbl_Constraint>>>& constraints);
smart_ptr<Node_AlterAction> make_alter_dropindex(const std::string& name);
smart_ptr<Node_AlterAction> make_alter_addcolumns(
    const smart_ptr<ArrayOfSmartPtrs<smart_ptr<Node_FieldDef>>>& definitions,
    const smart_ptr<ArrayOfSmartPtrs<smart_ptr<Tbl_Constraint>>>& constraints);
smart_ptr<Node_AlterAction> make_alter_change(const std::string& oldName, const smart_ptr<Node_FieldDef>& definition,
                                              const smart_ptr<ArrayOfSmartPtrs<smart_ptr<Tbl_Constraint>>>& constraints);
// The column to change is the one the definition names.
smart_ptr<Node_AlterAction> make_alter_modify(const smart_ptr<Node_FieldDef>& definition,
                                              const smart_ptr<ArrayOfSmartPtrs<smart_ptr<Tbl_Constraint>>>& constraints);
smart_ptr<Node_AlterAction> make_alter_setdefault(const smart_ptr<ENode_Field_Desc>& column,
                                                  const smart_ptr<ENode_Const>& value);
smart_ptr<Node_AlterAction> make_alter_dropdefault(const smart_ptr<ENode_Field_Desc>& column);
smart_ptr<Node_AlterAction> make_alter_dropcolumn(const smart_ptr<ENode_Field_Desc>& column, EDropBehavior behavior);
smart_ptr<Node_AlterAction> make_alter_dropprimary();
smart_ptr<Node_AlterAction> make_alter_dropconstraint(const std::string& name);
smart_ptr<Node_AlterAction> make_alter_rename(const std::string& name);

smart_ptr<SqlNode> make_drop_table(const std::string& name, EDropBehavior behavior, bool ifExists);

// Roles have no effect: both give no statement node.
smart_ptr<SqlNode> make_role_create(const std::string& name);
smart_ptr<SqlNode> make_role_drop(const std::string& name);

// ALTER TABLE table with one action adding a constraint named by the index over the
// columns, at level 0: UNIQUE for a unique index, else INDEX.
smart_ptr<SqlNode> make_create_index(bool unique, const std::string& index, const std::string& table,
                                     const smart_ptr<IndexColumn_List>& columns);
// ALTER TABLE table with one DROP INDEX action.
smart_ptr<SqlNode> make_drop_index(const std::string& index, const std::string& table);

// The four names become String from UTF-8; the kinds and the rule pass unchanged.
smart_ptr<SqlNode> make_create_binary_link(const std::string& name, bool orReplace, bool ifNotExists,
                                           const std::string& firstTable, const std::string& secondTable,
                                           uint16_t firstKind, uint16_t secondKind, EOnDeletion onDelete,
                                           const std::string& owner);
smart_ptr<SqlNode> make_drop_link(const std::string& name);

// CREATE VIEW (`columns` null when none are written) and DROP VIEW.
smart_ptr<SqlNode> make_view_definition(const std::string& name, const smart_ptr<ColumnName_List>& columns,
                                        const smart_ptr<Node_QueryExpr>& query, bool orReplace);
smart_ptr<SqlNode> make_view_drop(const smart_ptr<ViewName_List>& names, EDropBehavior behavior, bool ifExists);

smart_ptr<SqlNode> make_database_create(const std::string& name, bool ifNotExists);
smart_ptr<SqlNode> make_database_drop(const std::string& name, bool ifExists);

} // namespace zsql
} // namespace qmx
