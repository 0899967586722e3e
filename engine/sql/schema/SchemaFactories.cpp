/*
 * Builds the syntax nodes for schema statements from parts the caller has already parsed. An ALTER
 * TABLE is put together in two steps: the action factories make the nodes that go into an action
 * list, then make_alter_table wraps that list with the table name. CREATE INDEX and DROP INDEX
 * have no node of their own here, as they build a one-item action list and take the same path.
 * Nothing is run or looked up, and no state is kept between calls. New nodes go straight into a
 * smart_ptr, so no raw pointer reaches the caller.
 */
#include "engine/sql/schema/SchemaFactories.h"

#include "base/text/String.h"
#include "engine/expr/ENode_Field_Desc.h"
#include "engine/expr/IndexColumn_List.h"
#include "engine/sql/schema/Node_Alter_Columns.h"
#include "engine/sql/schema/Node_Alter_Constraints.h"
#include "engine/sql/schema/Node_DropTable.h"
#include "engine/sql/schema/Node_FieldDef.h"
#include "engine/sql/schema/Node_DatabaseDef.h"
#include "engine/sql/schema/Node_LinkDef.h"
#include "engine/sql/schema/Node_ViewDef.h"
#include "engine/sql/schema/Tbl_Constraint.h"
#include "engine/sql/schema/Tbl_ConstraintFactory.h"

namespace qmx
{
namespace zsql
{

// make_create_index and make_drop_index end here as well, so a change to how this node is built
// also changes what CREATE INDEX and DROP INDEX do.
smart_ptr<SqlNode> make_alter_table(const std::string& table, const smart_ptr<AlterActionList>& actions)
{
    return smart_ptr<SqlNode>(new Node_AlterTable(toString(table), actions));
}

smart_ptr<Node_AlterAction> make_alter_addconstraint(
    const smart_ptr<ArrayOfSmartPtrs<smart_ptr<Tbl_Constraint>>>& constraints)
{
    return smart_ptr<Node_AlterAction>(new Node_Alter_AddConstraints(constraints));
}

smart_ptr<Node_AlterAction> make_alter_dropindex(const std::string& name)
{
    return smart_ptr<Node_AlterAction>(new Node_Alter_DropIndex(toString(name)));
}

// The constraints travel in the same action as the columns because they may cover columns the
// table does not have yet. PreprocessSql_ForAlter of Tbl_Constraint is the preparation meant for
// that case.
smart_ptr<Node_AlterAction> make_alter_addcolumns(
    const smart_ptr<ArrayOfSmartPtrs<smart_ptr<Node_FieldDef>>>& definitions,
    const smart_ptr<ArrayOfSmartPtrs<smart_ptr<Tbl_Constraint>>>& constraints)
{
    return smart_ptr<Node_AlterAction>(new Node_Alter_AddColumns(definitions, constraints));
}

// Shares its node type with make_alter_modify. The old name is kept apart from the definition, so
// a rename can be expressed: changing a to b passes "a" along with a definition named b.
smart_ptr<Node_AlterAction> make_alter_change(const std::string& oldName, const smart_ptr<Node_FieldDef>& definition,
                                              const smart_ptr<ArrayOfSmartPtrs<smart_ptr<Tbl_Constraint>>>& constraints)
{
    return smart_ptr<Node_AlterAction>(new Node_Alter_Change_Modify(toString(oldName), definition, constraints));
}

smart_ptr<Node_AlterAction> make_alter_modify(const smart_ptr<Node_FieldDef>& definition,
                                              const smart_ptr<ArrayOfSmartPtrs<smart_ptr<Tbl_Constraint>>>& constraints)
{
    // MODIFY is a CHANGE whose old name equals the new one: for a definition named b the node gets
    // "b" and that definition. The definition is read here, so it must not be null, whereas
    // make_alter_change merely passes it on.
    return smart_ptr<Node_AlterAction>(new Node_Alter_Change_Modify(definition->mName, definition, constraints));
}

smart_ptr<Node_AlterAction> make_alter_setdefault(const smart_ptr<ENode_Field_Desc>& column,
                                                  const smart_ptr<ENode_Const>& value)
{
    return smart_ptr<Node_AlterAction>(new Node_Alter_SetDefault(column, value));
}

smart_ptr<Node_AlterAction> make_alter_dropdefault(const smart_ptr<ENode_Field_Desc>& column)
{
    return smart_ptr<Node_AlterAction>(new Node_Alter_DropDefault(column));
}

smart_ptr<Node_AlterAction> make_alter_dropcolumn(const smart_ptr<ENode_Field_Desc>& column, EDropBehavior behavior)
{
    return smart_ptr<Node_AlterAction>(new Node_Alter_DropColumn(column, behavior));
}

// Takes neither name nor column, so the action carries nothing to say which key is meant; that has
// to follow from the table it is applied to.
smart_ptr<Node_AlterAction> make_alter_dropprimary()
{
    return smart_ptr<Node_AlterAction>(new Node_Alter_DropPrimary());
}

smart_ptr<Node_AlterAction> make_alter_dropconstraint(const std::string& name)
{
    return smart_ptr<Node_AlterAction>(new Node_Alter_DropConstraint(toString(name)));
}

smart_ptr<Node_AlterAction> make_alter_rename(const std::string& name)
{
    return smart_ptr<Node_AlterAction>(new Node_Alter_Rename(toString(name)));
}

smart_ptr<SqlNode> make_drop_table(const std::string& name, EDropBehavior behavior, bool ifExists)
{
    return smart_ptr<SqlNode>(new Node_DropTable(toString(name), behavior, ifExists));
}

// The name is not read and the result is a null pointer, so a caller has to test it before using
// it as a statement.
smart_ptr<SqlNode> make_role_create(const std::string&)
{
    return nullptr;
}

smart_ptr<SqlNode> make_role_drop(const std::string&)
{
    return nullptr;
}

smart_ptr<SqlNode> make_create_index(bool unique, const std::string& index, const std::string& table,
                                     const smart_ptr<IndexColumn_List>& columns)
{
    // A table takes one constraint of a name: a unique index is its UNIQUE constraint
    // alone, which indexes the column as well.
    const smart_ptr<ConstraintList> constraints(new ConstraintList(1, true));
    // Field level matters here: the table checks of the unique and index constraints return at
    // once for any other level. The number of columns is not checked at this point;
    // Tbl_Constraint_Columns refuses a list that does not hold exactly one when it is prepared.
    if (unique)
        constraints->AddItem(make_tbl_constraint_unique(index, columns, kConstraintLevel_Field));
    else
        constraints->AddItem(make_tbl_constraint_index(index, columns, kConstraintLevel_Field));
    const smart_ptr<AlterActionList> actions(new AlterActionList(1, true));
    actions->AddItem(make_alter_addconstraint(constraints));
    // For a unique index ix on table t the result is an ALTER TABLE of t, holding one action,
    // holding one UNIQUE constraint named ix.
    return make_alter_table(table, actions);
}

// Mirrors make_create_index, but the action carries just the index name and does not say whether
// the index was made as unique.
smart_ptr<SqlNode> make_drop_index(const std::string& index, const std::string& table)
{
    const smart_ptr<AlterActionList> actions(new AlterActionList(1, true));
    actions->AddItem(make_alter_dropindex(index));
    return make_alter_table(table, actions);
}

smart_ptr<SqlNode> make_create_binary_link(const std::string& name, bool orReplace, bool ifNotExists,
                                           const std::string& firstTable, const std::string& secondTable,
                                           uint16_t firstKind, uint16_t secondKind, EOnDeletion onDelete,
                                           const std::string& owner)
{
    // The arguments are matched by position, and the two flags, the two kinds and several of the
    // names are neighbours of one type, so a swapped pair would still compile.
    return smart_ptr<SqlNode>(new Node_CreateBinaryLink(toString(name), orReplace, ifNotExists, toString(firstTable),
                                                        toString(secondTable), firstKind, secondKind, onDelete,
                                                        toString(owner)));
}

smart_ptr<SqlNode> make_drop_link(const std::string& name)
{
    return smart_ptr<SqlNode>(new Node_DropLink(toString(name)));
}

// The name goes to the node as it came, without the toString step that the table and link
// factories apply; the view factories do the same.
smart_ptr<SqlNode> make_database_create(const std::string& name, bool ifNotExists)
{
    return smart_ptr<SqlNode>(new Node_DatabaseCreateDef(name, ifNotExists));
}

smart_ptr<SqlNode> make_view_definition(const std::string& name, const smart_ptr<ColumnName_List>& columns,
                                        const smart_ptr<Node_QueryExpr>& query, bool orReplace)
{
    return smart_ptr<SqlNode>(new Node_ViewDef(name, columns, query, orReplace));
}

smart_ptr<SqlNode> make_view_drop(const smart_ptr<ViewName_List>& names, EDropBehavior behavior, bool ifExists)
{
    return smart_ptr<SqlNode>(new Node_ViewDrop(names, behavior, ifExists));
}

smart_ptr<SqlNode> make_database_drop(const std::string& name, bool ifExists)
{
    return smart_ptr<SqlNode>(new Node_DatabaseDropDef(name, ifExists));
}

} // namespace zsql
} // namespace qmx
