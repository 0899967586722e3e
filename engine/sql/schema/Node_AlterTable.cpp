/*
 * Runs an ALTER TABLE as a list of actions on one table object that is looked up once. Preparation
 * goes through all actions before any executes, so each is checked against the table as it stood
 * before the statement, not as an earlier action will leave it. Execution then applies them one by
 * one.
 */
#include "engine/sql/schema/Node_AlterTable.h"

#include "base/io/I_Stream.h"
#include "base/object/I_Database.h"
#include "engine/diagnostics/EngineErrors.h"
#include "engine/diagnostics/WarningLog.h"
#include "engine/expr/FindTableEx.h"
#include "engine/expr/NodePrint.h"
#include "engine/interfaces/I_DatabaseEx.h"
#include "engine/sql/frontend/SqlEnvironment.h"
#include "engine/sql/frontend/print_array.h"
#include "engine/sql/schema/Tbl_Constraint.h"

namespace qmx
{
namespace zsql
{

namespace
{
constexpr uint32_t kErrTableNotFound = 0x70503; // ERR_TABLE_NOT_FOUND
constexpr uint16_t kSchemaChanged = 1;
} // namespace

Node_AlterTable::Node_AlterTable(const String& name, const smart_ptr<AlterActionList>& actions)
    : mName(name), mActions(actions)
{
}

Node_AlterTable::~Node_AlterTable() = default;

void Node_AlterTable::PreprocessSql(SqlEnvironment& environment)
{
    smart_ptr<I_TableEx> table;
    {
        // Warnings are off for the lookup alone, since a miss is thrown as an error just below;
        // the actions prepare with warnings as before.
        const WarningsOff quiet;
        table = FindTableEx(environment.mDatabase->get_Tables(), mName);
    }
    if (!table)
        throw xTableError(kErrTableNotFound, mName.c_str());
    for (uint32_t i = 1; i <= mActions->get_Count(); ++i)
    {
        Node_AlterAction& action = *mActions->get_ItemAt(i);
        // Must come before the action's PreprocessSql, which uses mTable without testing it.
        action.mTable = table;
        action.PreprocessSql(environment);
    }
    // Reached only when no action threw, so a refused statement leaves the pool as it was.
    InvalidatePlanPool(environment);
}

void Node_AlterTable::ExecuteSql(SqlEnvironment& environment, smart_ptr<Node_Explain> explain)
{
    I_Database& database = *static_cast<I_Database*>(environment.mDatabase->QueryInterface(IID_I_Database));
    for (uint32_t i = 1; i <= mActions->get_Count(); ++i)
    {
        mActions->get_ItemAt(i)->ExecuteSql(environment, explain);
        database.Flush();
    }
    environment.mQueryFlags |= kSchemaChanged;
}

void Node_AlterTable::Dump(I_OStream& stream)
{
    print(stream, "Alter_Table");
    stream.IndentRight();
    print(stream, mName);
    print_array(stream, *mActions);
    stream.IndentLeft();
}

} // namespace zsql
} // namespace qmx
