// The ALTER TABLE actions on columns: ADD [COLUMN], CHANGE and MODIFY (one class),
// ALTER COLUMN SET DEFAULT and DROP DEFAULT, DROP [COLUMN]. Column definitions are
// Node_FieldDef nodes; the constraints written with them come as table constraints.
// The column of SET DEFAULT, DROP DEFAULT and DROP COLUMN is a reference by name that
// the action looks up in its table itself.
#pragma once

#include "base/object/Array.h"
#include "base/object/smart_ptr.h"
#include "base/text/String.h"
#include "engine/sql/schema/DropBehavior.h"
#include "engine/sql/schema/Node_AlterAction.h"

namespace qmx
{

class ENode_Const;
class ENode_Field_Desc;
class I_Field;
class I_FieldEx;

namespace zsql
{

class Node_FieldDef;
class Tbl_Constraint;

using AlterFieldDefs = ArrayOfSmartPtrs<smart_ptr<Node_FieldDef>>;
using AlterConstraints = ArrayOfSmartPtrs<smart_ptr<Tbl_Constraint>>;

class Node_Alter_AddColumns : public Node_AlterAction
{
public:
    Node_Alter_AddColumns(const smart_ptr<AlterFieldDefs>& definitions,
                          const smart_ptr<AlterConstraints>& constraints);
    ~Node_Alter_AddColumns() override;

    // Each definition: its name free in the table (xFieldError
    // ERR_FIELD_NAME_NOT_UNIQUE 0x80501), its own checks, and NOT NULL without DEFAULT
    // refused on a table with records (xConstraintError 0x23511, column and table
    // name). The constraints get the table and the checks that need no field yet.
    void PreprocessSql(SqlEnvironment& environment) override;
    // The fields, then the constraints; the record count as the affected count and
    // the schema-changed query flag.
    void ExecuteSql(SqlEnvironment& environment, smart_ptr<Node_Explain> explain) override;
    // "AddColumn", then each definition and each constraint.
    void Dump(I_OStream& stream) override;

    const smart_ptr<AlterFieldDefs> mDefinitions;
    const smart_ptr<AlterConstraints> mConstraints;
};

// CHANGE old definition and MODIFY definition: the column of the old name (for
// MODIFY the definition's own) takes the definition's name and is converted to its
// type, flags and properties, records kept. The column keeps its default.
class Node_Alter_Change_Modify : public Node_AlterAction
{
public:
    Node_Alter_Change_Modify(const String& oldName, const smart_ptr<Node_FieldDef>& definition,
                             const smart_ptr<AlterConstraints>& constraints);
    ~Node_Alter_Change_Modify() override;

    // The old column must exist (xFieldError ERR_FIELD_NOT_FOUND 0x8050B) and a new
    // name be free (0x80501); then the definition's and the constraints' checks.
    void PreprocessSql(SqlEnvironment& environment) override;
    // The rename and conversion, then the constraints; the record count as the
    // affected count and the schema-changed query flag.
    void ExecuteSql(SqlEnvironment& environment, smart_ptr<Node_Explain> explain) override;
    // "Alter_Change_Or_Modify", then the old name, the definition and each constraint.
    void Dump(I_OStream& stream) override;

    void SemanticCheck_change(SqlEnvironment& environment);
    void SemanticCheck_modify(SqlEnvironment& environment);
    void Execute_change(SqlEnvironment& environment, smart_ptr<Node_Explain> explain);
    void Execute_modify(SqlEnvironment& environment, smart_ptr<Node_Explain> explain);

    const String mOldName;
    const smart_ptr<Node_FieldDef> mDefinition;
    const smart_ptr<AlterConstraints> mConstraints;
    // Found by preparation.
    smart_ptr<I_Field> mField;
};

// SET DEFAULT: the constant, converted to the column's type, becomes its default.
class Node_Alter_SetDefault : public Node_AlterAction
{
public:
    Node_Alter_SetDefault(const smart_ptr<ENode_Field_Desc>& column, const smart_ptr<ENode_Const>& value);
    ~Node_Alter_SetDefault() override;

    // No such column: xZSQLException ERR_FIELD_NOT_FOUND (0x8050B) with its name.
    void PreprocessSql(SqlEnvironment& environment) override;
    void ExecuteSql(SqlEnvironment& environment, smart_ptr<Node_Explain> explain) override;
    // "SetDefault", then the column and the value.
    void Dump(I_OStream& stream) override;

    const smart_ptr<ENode_Field_Desc> mColumn;
    const smart_ptr<ENode_Const> mValue;
    smart_ptr<I_FieldEx> mField;
};

class Node_Alter_DropDefault : public Node_AlterAction
{
public:
    explicit Node_Alter_DropDefault(const smart_ptr<ENode_Field_Desc>& column);
    ~Node_Alter_DropDefault() override;

    // No such column: xZSQLException 0x8050B; a column without a default:
    // xConstraintError ERR_CONSTRAINT_DEFAULT_NOT_FOUND (0x23506).
    void PreprocessSql(SqlEnvironment& environment) override;
    void ExecuteSql(SqlEnvironment& environment, smart_ptr<Node_Explain> explain) override;
    // "DropDefault", then the column.
    void Dump(I_OStream& stream) override;

    const smart_ptr<ENode_Field_Desc> mColumn;
    smart_ptr<I_FieldEx> mField;
};

// The behaviour is kept and shown only: the table removes the field with what
// depends on it either way.
class Node_Alter_DropColumn : public Node_AlterAction
{
public:
    Node_Alter_DropColumn(const smart_ptr<ENode_Field_Desc>& column, EDropBehavior behavior);
    ~Node_Alter_DropColumn() override;

    // No such column: xFieldError ERR_FIELD_NOT_FOUND (0x8050B) with its name.
    void PreprocessSql(SqlEnvironment& environment) override;
    // The field removed; the record count as the affected count and the
    // schema-changed query flag.
    void ExecuteSql(SqlEnvironment& environment, smart_ptr<Node_Explain> explain) override;
    // "DropColumn", then the column and "Cascade or Restrict = " the behaviour.
    void Dump(I_OStream& stream) override;

    const smart_ptr<ENode_Field_Desc> mColumn;
    const EDropBehavior mDropBehavior;
    smart_ptr<I_FieldEx> mField;
};

} // namespace zsql
} // namespace qmx
