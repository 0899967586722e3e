/*
 * Carries out two ALTER TABLE actions on the constraints of mTable. Adding binds each constraint
 * to the table during preparation and leaves the creation to the constraint itself, while dropping
 * does its whole search at execution. Both raise the schema-changed flag as their last step, so an
 * exception on the way skips it.
 */
#include "engine/sql/Node_Alter_Constraints.h"

#include <vector>

#include "base/io/I_Stream.h"
#include "engine/expr/NodePrint.h"
#include "engine/index/xIndexError.h"
#include "engine/schema/I_Constraint.h"
#include "engine/sql/SqlEnvironment.h"
#include "engine/sql/Tbl_Constraint.h"
#include "engine/sql/print_array.h"

namespace qmx
{
namespace zsql
{

namespace
{
constexpr uint16_t kSchemaChanged = 1;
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
        // The table has to be set first, because PreprocessSql is passed only the environment.
        constraint.put_Table(mTable.get());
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
    I_Constrainable* constrainable = static_cast<I_Constrainable*>(mTable->QueryInterface(IID_I_Constrainable));
    // Matches are collected before the first drop, so the loop never walks a list by position
    // while it is being changed. The smart pointers keep each match alive until its turn.
    std::vector<smart_ptr<I_Constraint>> found;
    if (constrainable)
        for (uint16_t i = 1; i <= constrainable->get_ConstraintCount(); ++i)
        {
            const smart_ptr<I_Constraint> constraint = constrainable->get_Constraint(i);
            const EConstraintKind kind = constraint->get_Kind();
            // For a unique index named "ix" both the INDEX and the UNIQUE constraint match, giving
            // two entries; a constraint of another kind with that name is passed over.
            if ((kind == kConstraint_Index || kind == kConstraint_Unique) && constraint->get_Name() == mName)
                found.push_back(constraint);
        }
    // This also catches a table without I_Constrainable, so the pointer is not null in the drop
    // loop.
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

} // namespace zsql
} // namespace qmx
