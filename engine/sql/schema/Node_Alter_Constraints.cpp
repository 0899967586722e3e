/*
 * Carries out the ALTER TABLE actions that add constraints, drop an index, the primary key or a
 * named constraint, and rename the table. Adding is delegated to the constraint nodes, which are
 * given the table, prepared and later executed in order. The drops go through the table's
 * I_Constrainable interface and search its constraints at execution, so they see what earlier
 * actions of the statement left. Each action sets the schema-changed flag last, so one that throws
 * does not set it itself.
 */
#include "engine/sql/schema/Node_Alter_Constraints.h"

#include <vector>

#include "base/io/I_Stream.h"
#include "engine/expr/NodePrint.h"
#include "engine/index/xIndexError.h"
#include "engine/interfaces/I_Constraint.h"
#include "engine/sql/frontend/SqlEnvironment.h"
#include "engine/sql/schema/Tbl_Constraint.h"
#include "engine/sql/frontend/print_array.h"
#include "engine/diagnostics/EngineErrors.h"
#include "engine/expr/SchemaNames.h"
#include "engine/interfaces/I_DatabaseEx.h"

namespace qmx
{
namespace zsql
{

namespace
{
constexpr uint16_t kSchemaChanged = 1;

// The result can be null. DROP INDEX then ends as index not found, and dropping the primary key
// does nothing to the table.
I_Constrainable* ConstrainableOf(const I_TableEx& table)
{
    return static_cast<I_Constrainable*>(table.QueryInterface(IID_I_Constrainable));
}
} // namespace

Node_Alter_AddConstraints::Node_Alter_AddConstraints(
    const smart_ptr<ArrayOfSmartPtrs<smart_ptr<Tbl_Constraint>>>& constraints)
    : mConstraints(constraints)
{
}

Node_Alter_AddConstraints::~Node_Alter_AddConstraints() = default;

void Node_Alter_AddConstraints::PreprocessSql(SqlEnvironment& environment)
{
    for (uint32_t i = 1; i <= mConstraints->get_Count(); ++i)
    {
        Tbl_Constraint& constraint = *mConstraints->get_ItemAt(i);
        constraint.put_Table(mTable.get());
        // The full check, not PreprocessSql_ForAlter as for constraints written with columns: this
        // action makes no columns that would have to be waited for.
        constraint.PreprocessSql(environment);
    }
}

void Node_Alter_AddConstraints::ExecuteSql(SqlEnvironment& environment, smart_ptr<Node_Explain> explain)
{
    for (uint32_t i = 1; i <= mConstraints->get_Count(); ++i)
        mConstraints->get_ItemAt(i)->ExecuteSql(environment, explain);
    environment.mQueryFlags |= kSchemaChanged;
}

void Node_Alter_AddConstraints::Dump(I_OStream& stream)
{
    print(stream, "AddConstraints");
    stream.IndentRight();
    print_array(stream, *mConstraints);
    stream.IndentLeft();
}

Node_Alter_DropIndex::Node_Alter_DropIndex(const String& name) : mName(name) {}

Node_Alter_DropIndex::~Node_Alter_DropIndex() = default;

void Node_Alter_DropIndex::ExecuteSql(SqlEnvironment& environment, smart_ptr<Node_Explain>)
{
    I_Constrainable* constrainable = ConstrainableOf(*mTable);
    // Matches are collected first and dropped afterwards, because a drop changes the count and can
    // shift positions. With matches at 2 and 3, dropping 2 inside the loop could move the other to
    // 2, and the step to 3 would miss it.
    std::vector<smart_ptr<I_Constraint>> found;
    if (constrainable)
        for (uint16_t i = 1; i <= constrainable->get_ConstraintCount(); ++i)
        {
            const smart_ptr<I_Constraint> constraint = constrainable->get_Constraint(i);
            const EConstraintKind kind = constraint->get_Kind();
            // An index may be a plain one or belong to a unique constraint, so both kinds match. A
            // constraint of another kind with this name is passed over.
            if ((kind == kConstraint_Index || kind == kConstraint_Unique) && constraint->get_Name() == mName)
                found.push_back(constraint);
        }
    // Thrown before the first drop, so a wrong name leaves the constraints untouched.
    if (found.empty())
        throw xIndexError(kErrIndexNotFound, mName.c_str());
    for (const smart_ptr<I_Constraint>& constraint : found)
        constrainable->DropConstraint(constraint);
    environment.mQueryFlags |= kSchemaChanged;
}

void Node_Alter_DropIndex::Dump(I_OStream& stream)
{
    print(stream, "Drop Index");
    stream.IndentRight();
    print(stream, mName);
    stream.IndentLeft();
}

Node_Alter_DropPrimary::~Node_Alter_DropPrimary() = default;

void Node_Alter_DropPrimary::SemanticCheck(SqlEnvironment&) {}

void Node_Alter_DropPrimary::ExecuteSql(SqlEnvironment& environment, smart_ptr<Node_Explain>)
{
    if (I_Constrainable* constrainable = ConstrainableOf(*mTable))
        for (uint16_t i = constrainable->get_ConstraintCount(); i >= 1; --i)
        {
            const smart_ptr<I_Constraint> constraint = constrainable->get_Constraint(i);
            if (constraint && constraint->get_Kind() == kConstraint_PrimaryKey)
                constrainable->DropConstraint(constraint);
        }
    environment.mQueryFlags |= kSchemaChanged;
}

void Node_Alter_DropPrimary::Dump(I_OStream& stream)
{
    print(stream, "drop primary key");
}

Node_Alter_DropConstraint::Node_Alter_DropConstraint(const String& name) : mName(name) {}

Node_Alter_DropConstraint::~Node_Alter_DropConstraint() = default;

void Node_Alter_DropConstraint::ExecuteSql(SqlEnvironment& environment, smart_ptr<Node_Explain>)
{
    // The search by name is left to the table; unlike DROP INDEX, nothing here looks at the
    // constraint's kind.
    ConstrainableOf(*mTable)->DropConstraint(mName);
    environment.mQueryFlags |= kSchemaChanged;
}

void Node_Alter_DropConstraint::Dump(I_OStream& stream)
{
    print(stream, "Drop Constraint");
    stream.IndentRight();
    print(stream, mName);
    stream.IndentLeft();
}

Node_Alter_Rename::Node_Alter_Rename(const String& name) : mName(name) {}

Node_Alter_Rename::~Node_Alter_Rename() = default;

void Node_Alter_Rename::PreprocessSql(SqlEnvironment& environment)
{
    // Done in preparation, so a name already taken stops the statement before any of its actions
    // has run.
    CheckTableNameIsUnique(smart_ptr<I_DatabaseEx>(environment.mDatabase), mName);
}

void Node_Alter_Rename::ExecuteSql(SqlEnvironment& environment, smart_ptr<Node_Explain>)
{
    // Later actions of the same statement are unaffected by the new name, since they hold the
    // table object and do not look it up again.
    mTable->put_Name(mName);
    environment.mQueryFlags |= kSchemaChanged;
}

void Node_Alter_Rename::Dump(I_OStream& stream)
{
    print(stream, "Rename");
    stream.IndentRight();
    print(stream, mName);
    stream.IndentLeft();
}

} // namespace zsql
} // namespace qmx
