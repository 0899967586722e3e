/*
 * Prepares and runs CREATE TABLE with written-out columns. Preparation rejects names that clash
 * and readies each column and constraint while no table exists yet. Execution then makes an empty
 * table and fills it inside BuildOrDrop, so an exception from a column or constraint leaves no
 * half-built table. The column and constraint nodes are shared with whoever built the lists, and
 * both passes write the table's name or pointer into them, so preparation has to come first.
 */
#include "engine/sql/schema/Node_TabledDef.h"

#include "base/io/I_Stream.h"
#include "base/object/I_Database.h"
#include "base/object/I_Table.h"
#include "engine/interfaces/I_DatabaseEx.h"
#include "engine/diagnostics/WarningLog.h"
#include "engine/interfaces/I_View.h"
#include "engine/expr/ENode_Field_Desc.h"
#include "engine/expr/NodePrint.h"
#include "engine/interfaces/I_TableEx.h"
#include "engine/sql/schema/Node_FieldDef.h"
#include "engine/sql/frontend/SqlEnvironment.h"
#include "engine/sql/schema/TableCreation.h"
#include "engine/sql/schema/Tbl_Constraint.h"
#include "engine/sql/frontend/print_array.h"
#include "engine/diagnostics/EngineErrors.h"
#include "engine/expr/FindTableEx.h"

namespace qmx
{
namespace zsql
{

namespace
{
constexpr uint32_t kErrAmbiguousIdentifier = 0x51508; // ERR_DATABASE_AMBIGUOUS_IDENTIFIER
constexpr uint32_t kErrFieldNameNotUnique = 0x80501;  // ERR_FIELD_NAME_NOT_UNIQUE

constexpr uint16_t kSchemaChanged = 1;

// Needs a table that is not null, because it is dereferenced at once.
I_TableEx* AsTableEx(const smart_ptr<I_Table>& table)
{
    return static_cast<I_TableEx*>(table->QueryInterface(IID_I_TableEx));
}

} // namespace

Node_TabledDef::Node_TabledDef(const std::string& name, ETmpLocation location, bool ram, bool system,
                               const smart_ptr<FieldDefList>& fields, const smart_ptr<TblConstraintList>& constraints,
                               EOnCommit onCommit, bool ifNotExists)
    : mName(toString(name)), mLocation(location), mRam(ram), mSystem(system), mFields(fields),
      mConstraints(constraints), mOnCommit(onCommit), mIfNotExists(ifNotExists)
{
}

Node_TabledDef::~Node_TabledDef() = default;

void Node_TabledDef::PreprocessSql(SqlEnvironment& environment)
{
    bool isView = false;
    {
        // Finding no view is the normal outcome here, so warnings are silenced for this lookup
        // alone and are back on before any column is prepared.
        const WarningsOff quiet;
        isView = environment.mDatabase && environment.mDatabase->get_View(mName) != nullptr;
    }
    if (isView)
        throw xDBError(kErrAmbiguousIdentifier, mName.c_str());

    const uint32_t count = mFields->get_Count();
    // Lists count from 1. With columns a, b, a the first pass prepares the first a, meets the
    // third name and throws, so b is never prepared.
    for (uint32_t i = 1; i <= count; ++i)
    {
        Node_FieldDef& field = *mFields->get_ItemAt(i);
        field.PreprocessSql(environment);
        for (uint32_t j = i + 1; j <= count; ++j)
            if (field.mName == mFields->get_ItemAt(j)->mName)
                throw xFieldError(kErrFieldNameNotUnique, field.mName.c_str());
    }
    for (uint32_t i = 1; i <= mConstraints->get_Count(); ++i)
    {
        Tbl_Constraint& constraint = *mConstraints->get_ItemAt(i);
        // The name has to be set before the constraint is prepared: with no table to look up yet,
        // it is how a foreign key recognises a reference to the table being created.
        constraint.put_TableName(mName);
        constraint.PreprocessSql(environment);
    }
    InvalidatePlanPool(environment);
}

void Node_TabledDef::ExecuteSql(SqlEnvironment& environment, smart_ptr<Node_Explain> explain)
{
    // Tested before anything is made, so an existing table is left as it is and the schema flag
    // stays unset.
    if (mIfNotExists && CreatedTableExists(environment, mName))
        return;
    const smart_ptr<I_Table> table =
        CreateStatementTable(environment, mName, CreatedTableKind(mLocation, mSystem), CreatedStorageType(mRam));
    BuildOrDrop(environment, table, [&] {
        // All columns come before the first constraint, because a foreign key looks up its column
        // by name in the new table, and a self-reference may name any column of it.
        for (uint32_t i = 1; i <= mFields->get_Count(); ++i)
        {
            Node_FieldDef& field = *mFields->get_ItemAt(i);
            field.mTable = table.get();
            field.ExecuteSql(environment, explain);
        }
        for (uint32_t i = 1; i <= mConstraints->get_Count(); ++i)
        {
            Tbl_Constraint& constraint = *mConstraints->get_ItemAt(i);
            // Replaces the bare name given in preparation with the real table, which the
            // constraint needs in order to attach itself.
            constraint.put_Table(AsTableEx(table));
            constraint.ExecuteSql(environment, explain);
        }
    });
    // Reached only after a complete build; an exception above skips it.
    environment.mQueryFlags |= kSchemaChanged;
}

void Node_TabledDef::Dump(I_OStream& stream)
{
    print(stream, "CREATE TABLE");
    stream.IndentRight();
    print(stream, mName);
    printIf(stream, mLocation, String("Location"));
    printIf(stream, mRam, String("OnRam"));
    print_array(stream, *mFields);
    print_array(stream, *mConstraints);
    printIf(stream, mOnCommit, String("Action"));
    printIf(stream, mIfNotExists, String("IfNotExists"));
    stream.IndentLeft();
}

} // namespace zsql
} // namespace qmx
