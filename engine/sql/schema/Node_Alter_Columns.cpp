/*
 * Carries out the column actions of ALTER TABLE in two phases. Preparation finds the column by
 * name and refuses what can be refused before anything is changed; execution changes the table.
 * Because all actions of a statement are prepared before the first one runs, a field found in
 * preparation may be stale later, so execution looks it up again by name and overwrites mField.
 * Constraints written with a column are executed after the fields, which they may refer to.
 * Actions that add, convert or drop columns also report the record count; those on defaults set
 * only the schema-changed flag.
 */
#include "engine/sql/schema/Node_Alter_Columns.h"

#include "base/io/I_Stream.h"
#include "base/io/I_Property.h"
#include "base/object/I_Field.h"
#include "base/values/I_Value.h"
#include "base/text/String.h"
#include "engine/diagnostics/WarningLog.h"
#include "engine/expr/ENode_Const.h"
#include "engine/expr/ENode_DateTimeLiteral.h"
#include "engine/expr/ENode_Field_Desc.h"
#include "engine/expr/NodePrint.h"
#include "engine/interfaces/I_FieldEx.h"
#include "engine/sql/schema/Node_FieldDef.h"
#include "engine/sql/frontend/SqlEnvironment.h"
#include "engine/sql/schema/Tbl_Constraint.h"
#include "engine/sql/frontend/print_array.h"
#include "engine/expr/AssignToValue.h"
#include "engine/diagnostics/EngineErrors.h"
#include "engine/expr/SchemaNames.h"

namespace qmx
{
namespace zsql
{

namespace
{
constexpr uint32_t kErrFieldNotFound = 0x8050B;       // ERR_FIELD_NOT_FOUND
constexpr uint32_t kErrNotNullNoDefault = 0x23511;    // ERR_CONSTRAINT_NOT_NULL_AND_NO_DEFAULT_VALUE_VIOLATION
constexpr uint32_t kErrDefaultNotFound = 0x23506;     // ERR_CONSTRAINT_DEFAULT_NOT_FOUND
constexpr uint16_t kSchemaChanged = 1;

String ColumnName(const ENode_Field_Desc& column)
{
    return toString(column.get_FieldName());
}

// Gives null for an unknown name; the warning is suppressed because the callers test the result
// and throw an error with the name themselves.
smart_ptr<I_FieldEx> FindField(const I_TableEx& table, const String& name)
{
    const WarningsOff quiet;
    return table.get_FieldEx(name);
}

// The field of the name as the table has it now, when an action executes: an earlier
// action of the statement may have converted it into a new field object or removed
// it since preparation, and a field object left behind must not be written to.
smart_ptr<I_FieldEx> CurrentField(const I_TableEx& table, const String& name)
{
    const smart_ptr<I_FieldEx> field = FindField(table, name);
    if (!field)
        throw xFieldError(kErrFieldNotFound, name.c_str());
    return field;
}

// The constraints that come with columns get the table and the checks that need no
// field yet: the field may be one this very action makes.
void PrepareConstraintsForAlter(AlterConstraints& constraints, I_TableEx* table, SqlEnvironment& environment)
{
    for (uint32_t i = 1; i <= constraints.get_Count(); ++i)
    {
        Tbl_Constraint& constraint = *constraints.get_ItemAt(i);
        constraint.put_Table(table);
        constraint.PreprocessSql_ForAlter(environment);
    }
}

// Call it only once the fields are made or converted: preparation skipped the checks that need
// them.
void ExecuteAll(AlterConstraints& constraints, SqlEnvironment& environment, const smart_ptr<Node_Explain>& explain)
{
    for (uint32_t i = 1; i <= constraints.get_Count(); ++i)
        constraints.get_ItemAt(i)->ExecuteSql(environment, explain);
}

void MarkColumnsChanged(SqlEnvironment& environment, const I_TableEx& table)
{
    environment.mAffectedRecords = table.get_RecordCount();
    environment.mQueryFlags |= kSchemaChanged;
}
} // namespace

Node_Alter_AddColumns::Node_Alter_AddColumns(const smart_ptr<AlterFieldDefs>& definitions,
                                             const smart_ptr<AlterConstraints>& constraints)
    : mDefinitions(definitions), mConstraints(constraints)
{
}

Node_Alter_AddColumns::~Node_Alter_AddColumns() = default;

void Node_Alter_AddColumns::PreprocessSql(SqlEnvironment& environment)
{
    for (uint32_t i = 1; i <= mDefinitions->get_Count(); ++i)
    {
        Node_FieldDef& definition = *mDefinitions->get_ItemAt(i);
        // Looks at the table as it is before the statement, so a column that an earlier action of
        // the same statement is going to drop still occupies its name here.
        CheckFieldNameIsUnique(smart_ptr<I_Table>(mTable.get()), definition.mName);
        definition.PreprocessSql(environment);
        // Records already there would have nothing to put in the new column. With 3 records, NOT
        // NULL without DEFAULT throws; with 0 records the same definition passes. The count is the
        // one at preparation.
        if (mTable->get_RecordCount() != 0 && definition.mNotNull && !definition.mDefaultValue)
            throw xConstraintError(kErrNotNullNoDefault, definition.mName.c_str(), mTable->get_Name().c_str());
    }
    PrepareConstraintsForAlter(*mConstraints, mTable.get(), environment);
}

void Node_Alter_AddColumns::ExecuteSql(SqlEnvironment& environment, smart_ptr<Node_Explain> explain)
{
    for (uint32_t i = 1; i <= mDefinitions->get_Count(); ++i)
    {
        Node_FieldDef& definition = *mDefinitions->get_ItemAt(i);
        // The definition gets its table only now, so its own PreprocessSql above ran without this
        // action having set one.
        definition.mTable = mTable.get();
        definition.ExecuteSql(environment, explain);
    }
    // All fields come first, so a constraint over two columns of the same ADD finds both.
    ExecuteAll(*mConstraints, environment, explain);
    MarkColumnsChanged(environment, *mTable);
}

void Node_Alter_AddColumns::Dump(I_OStream& stream)
{
    print(stream, "AddColumn");
    stream.IndentRight();
    print_array(stream, *mDefinitions);
    print_array(stream, *mConstraints);
    stream.IndentLeft();
}

Node_Alter_Change_Modify::Node_Alter_Change_Modify(const String& oldName, const smart_ptr<Node_FieldDef>& definition,
                                                   const smart_ptr<AlterConstraints>& constraints)
    : mOldName(oldName), mDefinition(definition), mConstraints(constraints)
{
}

Node_Alter_Change_Modify::~Node_Alter_Change_Modify() = default;

void Node_Alter_Change_Modify::PreprocessSql(SqlEnvironment& environment)
{
    if (!mOldName.isEmpty())
        SemanticCheck_change(environment);
    else
        SemanticCheck_modify(environment);
    mDefinition->PreprocessSql(environment);
    PrepareConstraintsForAlter(*mConstraints, mTable.get(), environment);
}

void Node_Alter_Change_Modify::SemanticCheck_change(SqlEnvironment&)
{
    {
        const WarningsOff quiet;
        mField = mTable->get_Field(mOldName);
    }
    if (!mField)
        throw xFieldError(kErrFieldNotFound, mOldName.c_str());
    // A definition that keeps the name, as in CHANGE a a, must skip this check, because the column
    // itself already holds the name.
    if (mDefinition->mName != mOldName)
        CheckFieldNameIsUnique(smart_ptr<I_Table>(mTable.get()), mDefinition->mName);
    for (uint32_t i = 1; i <= mConstraints->get_Count(); ++i)
        mConstraints->get_ItemAt(i)->put_Table(mTable.get());
}

void Node_Alter_Change_Modify::SemanticCheck_modify(SqlEnvironment&) {}

void Node_Alter_Change_Modify::ExecuteSql(SqlEnvironment& environment, smart_ptr<Node_Explain> explain)
{
    // The field found in preparation serves as the switch here: it is set only by
    // SemanticCheck_change, so a non-null mField means that there is an old name to look up again.
    if (mField)
        Execute_change(environment, explain);
    else
        Execute_modify(environment, explain);
    MarkColumnsChanged(environment, *mTable);
}

void Node_Alter_Change_Modify::Execute_change(SqlEnvironment& environment, smart_ptr<Node_Explain> explain)
{
    // The lookup goes by the old name, so if an earlier action of the statement renamed the
    // column, this throws field not found even though preparation passed. The field kept from
    // preparation is replaced, as it may have been converted since.
    mField = smart_ptr<I_Field>(CurrentField(*mTable, mOldName).get());
    // The rename precedes the conversion, so ConvertField receives a field that already has its
    // final name.
    mField->put_Name(mDefinition->mName);
    Execute_modify(environment, explain);
}

void Node_Alter_Change_Modify::Execute_modify(SqlEnvironment& environment, smart_ptr<Node_Explain> explain)
{
    if (mField)
    {
        // The table makes a new field object for the new type, which knows no
        // default: the column's default is carried over through its text.
        const smart_ptr<I_Value> oldDefault = mField->get_DefaultValue();
        const smart_ptr<I_Field> converted =
            mTable->ConvertField(mField, mDefinition->mTypeCode, mDefinition->GetFlags(), mDefinition->GetProperties());
        // Four conditions guard the copy: there was a default, the conversion gave a field, that
        // field is a new object, and it has no default yet. A field returned unchanged still holds
        // its own default, and a default already on the new field is not overwritten.
        if (oldDefault && converted && converted.get() != mField.get() && !converted->get_DefaultValue())
        {
            // Cloning the new field's own value gives one of the new type, which then takes the
            // old default as text. An integer default 5 on a column converted to a text type is
            // read as "5" and stored as the text "5".
            const smart_ptr<I_Value> value = converted->get_Value()->Clone(false);
            // A default that is NULL is carried over as NULL and not through its text, which would
            // turn it into an ordinary string value.
            if (oldDefault->get_IsNull())
                value->put_IsNull(true);
            else
                value->put_String(oldDefault->get_String(-1));
            converted->put_DefaultValue(value);
        }
    }
    ExecuteAll(*mConstraints, environment, explain);
}

void Node_Alter_Change_Modify::Dump(I_OStream& stream)
{
    print(stream, "Alter_Change_Or_Modify");
    stream.IndentRight();
    print(stream, mOldName);
    print(stream, smart_ptr<I_Node>(mDefinition.get()));
    print_array(stream, *mConstraints);
    stream.IndentLeft();
}

Node_Alter_SetDefault::Node_Alter_SetDefault(const smart_ptr<ENode_Field_Desc>& column,
                                             const smart_ptr<ENode_Const>& value)
    : mColumn(column), mValue(value)
{
}

Node_Alter_SetDefault::~Node_Alter_SetDefault() = default;

void Node_Alter_SetDefault::PreprocessSql(SqlEnvironment&)
{
    const String name = ColumnName(*mColumn);
    // Serves only to refuse an unknown column before any action runs; ExecuteSql does not rely on
    // this pointer.
    mField = FindField(*mTable, name);
    if (!mField)
        throw xFieldError(kErrFieldNotFound, name.c_str());
}

void Node_Alter_SetDefault::ExecuteSql(SqlEnvironment& environment, smart_ptr<Node_Explain>)
{
    mField = CurrentField(*mTable, ColumnName(*mColumn));
    smart_ptr<I_Value> value = mField->get_DefaultValue();
    // A column without a default has no value to fill, so a clone of the field's value supplies
    // one of the column's type for the assignment to convert into.
    if (!value)
        value = mField->get_Value()->Clone(true);
    // Has to come before the assignment, which reads the constant.
    PrepareDateTimeLiteral(*mValue, &environment);
    AssignToValue(value, smart_ptr<I_ENode>(mValue.get()), 0);
    // Put back even when the value came from the field's existing default, so that the field
    // learns of the change through its setter.
    mField->put_DefaultValue(value);
    environment.mQueryFlags |= kSchemaChanged;
}

void Node_Alter_SetDefault::Dump(I_OStream& stream)
{
    print(stream, "SetDefault");
    stream.IndentRight();
    print(stream, smart_ptr<I_Node>(mColumn.get()));
    print(stream, smart_ptr<I_Node>(mValue.get()));
    stream.IndentLeft();
}

Node_Alter_DropDefault::Node_Alter_DropDefault(const smart_ptr<ENode_Field_Desc>& column) : mColumn(column) {}

Node_Alter_DropDefault::~Node_Alter_DropDefault() = default;

void Node_Alter_DropDefault::PreprocessSql(SqlEnvironment&)
{
    const String name = ColumnName(*mColumn);
    mField = FindField(*mTable, name);
    if (!mField)
        throw xFieldError(kErrFieldNotFound, name.c_str());
    // Tests the default as it is before the statement. SET DEFAULT followed by DROP DEFAULT in one
    // statement is therefore refused for a column that had none, since the SET has not run yet.
    if (!mField->get_DefaultValue())
        throw xConstraintError(kErrDefaultNotFound);
}

void Node_Alter_DropDefault::ExecuteSql(SqlEnvironment& environment, smart_ptr<Node_Explain>)
{
    mField = CurrentField(*mTable, ColumnName(*mColumn));
    // A null pointer means no default at all, unlike a value whose IsNull is set, which is a
    // default of NULL.
    mField->put_DefaultValue(smart_ptr<const I_Value>());
    environment.mQueryFlags |= kSchemaChanged;
}

void Node_Alter_DropDefault::Dump(I_OStream& stream)
{
    print(stream, "DropDefault");
    stream.IndentRight();
    print(stream, smart_ptr<I_Node>(mColumn.get()));
    stream.IndentLeft();
}

Node_Alter_DropColumn::Node_Alter_DropColumn(const smart_ptr<ENode_Field_Desc>& column, EDropBehavior behavior)
    : mColumn(column), mDropBehavior(behavior)
{
}

Node_Alter_DropColumn::~Node_Alter_DropColumn() = default;

void Node_Alter_DropColumn::PreprocessSql(SqlEnvironment&)
{
    const String name = ColumnName(*mColumn);
    mField = FindField(*mTable, name);
    if (!mField)
        throw xFieldError(kErrFieldNotFound, name.c_str());
}

void Node_Alter_DropColumn::ExecuteSql(SqlEnvironment& environment, smart_ptr<Node_Explain>)
{
    // Two DROP actions for the same column both pass preparation; the second throws here, after
    // the first has already removed the field.
    mField = CurrentField(*mTable, ColumnName(*mColumn));
    mTable->DropField(smart_ptr<I_Field>(mField.get()));
    MarkColumnsChanged(environment, *mTable);
}

void Node_Alter_DropColumn::Dump(I_OStream& stream)
{
    print(stream, "DropColumn");
    stream.IndentRight();
    print(stream, smart_ptr<I_Node>(mColumn.get()));
    // Printed as its number: 0 for cascade, 1 for restrict.
    print(stream, static_cast<int>(mDropBehavior), "Cascade or Restrict");
    stream.IndentLeft();
}

} // namespace zsql
} // namespace qmx
