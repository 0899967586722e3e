/*
 * Removes a table together with the constraints in other tables that depend on its links.
 * Preparation does the refusing and collecting: it looks the table up, rejects the drop if
 * something still consumes the table or RESTRICT forbids it, and gathers dependent constraints in
 * mDependentConstraints. Execution looks the table up again by name, drops the gathered
 * constraints, then the table, and flags the schema change. The constraint list is the only result
 * of preparation that execution uses.
 */
#include "engine/sql/schema/Node_DropTable.h"

#include "base/io/I_Stream.h"
#include "base/object/Enumerations.h"
#include "base/object/I_Database.h"
#include "base/object/I_Link.h"
#include "engine/diagnostics/EngineErrors.h"
#include "engine/diagnostics/WarningLog.h"
#include "engine/expr/FindTableEx.h"
#include "engine/expr/NodePrint.h"
#include "engine/interfaces/I_Constraint.h"
#include "engine/interfaces/I_DatabaseEx.h"
#include "engine/interfaces/I_FieldEx.h"
#include "engine/interfaces/I_Goods.h"
#include "engine/sql/frontend/SqlEnvironment.h"
#include "engine/sql/schema/Tbl_Constraint.h"

namespace qmx
{
namespace zsql
{

namespace
{
constexpr uint32_t kErrTableNotFound = 0x70503;     // ERR_TABLE_NOT_FOUND
constexpr uint32_t kErrRestrictViolation = 0x23001; // ERR_CONSTRAINT_RESTRICT_VIOLATION
constexpr uint32_t kErrTableInUse = 0x70508;        // ERR_TABLE_IN_USE
constexpr uint16_t kSchemaChanged = 1;

smart_ptr<I_TableEx> FindTable(const SqlEnvironment& environment, const String& name)
{
    // A missing table is an expected answer here, which the callers turn into an error or ignore
    // under IF EXISTS, so warnings are off during the lookup.
    const WarningsOff quiet;
    return FindTableEx(environment.mDatabase->get_Tables(), name);
}

I_Constrainable* ConstrainableOf(I_Unknown& object)
{
    return static_cast<I_Constrainable*>(object.QueryInterface(IID_I_Constrainable));
}
} // namespace

Node_DropTable::Node_DropTable(const String& name, EDropBehavior behavior, bool ifExists)
    : mName(name), mDropBehavior(behavior), mIfExists(ifExists)
{
}

Node_DropTable::~Node_DropTable() = default;

void Node_DropTable::PreprocessSql(SqlEnvironment& environment)
{
    const smart_ptr<I_TableEx> table = FindTable(environment, mName);
    if (!table)
    {
        if (mIfExists)
            return;
        throw xTableError(kErrTableNotFound, mName.c_str());
    }
    // The database refuses to drop a table that a view or routine depends on; found
    // here, before the foreign keys of other tables would be dropped for nothing.
    const I_Goods* goods = static_cast<const I_Goods*>(table->QueryInterface(IID_I_Goods));
    // A table that does not offer I_Goods skips this test. Only the first consumer is named in the
    // error, however many there are.
    if (goods && goods->get_ConsumerCount() > 0)
        throw xTableError(kErrTableInUse, table->get_Name().c_str(), goods->get_Consumer(1)->DescribeSelf().c_str());
    for (uint16_t i = 1; i <= table->get_LinkCount(); ++i)
    {
        const smart_ptr<I_Link> link = table->get_Link(i);
        const smart_ptr<I_Table> owner = link ? link->get_Owner() : nullptr;
        // Links are passed over when they have no owner or another table owns them. Ownership is
        // compared by table ID, not by object.
        if (!owner || owner->get_ID() != table->get_ID())
            continue;
        // This stands before the test of the link's kind, so under RESTRICT an owned link of
        // another kind refuses the drop too, even if no constraint depends on it.
        if (mDropBehavior == kDrop_Restrict)
            throw xConstraintError(kErrRestrictViolation);
        if (link->get_Kind() != kLinkKind_OnValues)
            continue;
        const smart_ptr<I_Table> second = link->get_Table(2);
        I_Constrainable* constrainable = second ? ConstrainableOf(*second) : nullptr;
        if (!constrainable)
            continue;
        for (uint16_t c = 1; c <= constrainable->get_ConstraintCount(); ++c)
        {
            // The search goes on after a match, because several constraints of the second table
            // may depend on the same link and each has to be collected.
            const smart_ptr<I_Constraint> constraint = constrainable->get_Constraint(c);
            if (!constraint || !constraint->get_DependOnLink(link))
                continue;
            if (!mDependentConstraints)
                mDependentConstraints = smart_ptr<ArrayOfSmartPtrs<smart_ptr<I_Constraint>>>(
                    new ArrayOfSmartPtrs<smart_ptr<I_Constraint>>(10, true));
            mDependentConstraints->AddItem(constraint);
        }
    }
    // Reached only when the table was found and no check threw, so a refused drop leaves the pool
    // as it was.
    InvalidatePlanPool(environment);
}

void Node_DropTable::ExecuteSql(SqlEnvironment& environment, smart_ptr<Node_Explain>)
{
    const smart_ptr<I_TableEx> table = FindTable(environment, mName);
    if (!table)
    {
        // This return comes before the collected constraints are touched, so nothing is dropped
        // and the schema flag stays unset.
        if (mIfExists)
            return;
        // Gone since preparation (an earlier statement of a routine body dropped it).
        throw xTableError(kErrTableNotFound, mName.c_str());
    }
    if (mDependentConstraints)
        for (uint32_t i = 1; i <= mDependentConstraints->get_Count(); ++i)
        {
            const smart_ptr<I_Constraint> constraint = mDependentConstraints->get_ItemAt(i);
            // The constraint has to be dropped through the table that holds it, which is reached
            // from its first field. If the field, its table or the interface is not there, this
            // constraint is skipped and the rest go on.
            const smart_ptr<I_FieldEx> field = constraint->get_Field(1);
            const smart_ptr<I_TableEx> owner = field ? field->get_TableEx() : nullptr;
            I_Constrainable* constrainable = owner ? ConstrainableOf(*owner) : nullptr;
            if (constrainable)
                constrainable->DropConstraint(constraint);
        }
    I_Database& database = *static_cast<I_Database*>(environment.mDatabase->QueryInterface(IID_I_Database));
    database.DropTable(smart_ptr<I_Table>(table.get()));
    environment.mQueryFlags |= kSchemaChanged;
}

void Node_DropTable::Dump(I_OStream& stream)
{
    print(stream, "DropTable");
    stream.IndentRight();
    print(stream, mName);
    print(stream, static_cast<int>(mDropBehavior), "DropBehavior");
    printIf(stream, mIfExists ? 1 : 0, "IfExists");
    stream.IndentLeft();
}

} // namespace zsql
} // namespace qmx
