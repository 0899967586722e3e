/*
 * Runs a query and stores its result as a new table. The query leaves its result in the
 * environment's cursor; the table behind that cursor is the source whose fields are cloned and
 * whose records are then copied one by one. The query runs before the table is created, so a
 * failing query leaves nothing to drop. Cloning and copying both happen inside BuildOrDrop, and
 * CopyModes holds the special modes of the two tables during the copy.
 */
#include "engine/sql/schema/Node_TabledDef_FromSelect.h"

#include "base/errors/ZsqlInterfaces.h"
#include "base/io/I_Stream.h"
#include "base/object/I_Table.h"
#include "engine/diagnostics/EngineErrors.h"
#include "engine/expr/ENode_Field_Desc.h"
#include "engine/expr/NodePrint.h"
#include "engine/interfaces/I_TableEx.h"
#include "engine/sql/frontend/SqlEnvironment.h"
#include "engine/sql/schema/TableCreation.h"
#include "engine/startup/CloneTable.h"

namespace qmx
{
namespace zsql
{

namespace
{

constexpr uint16_t kSchemaChanged = 1;
constexpr uint32_t kErrInternal = 0x99000; // ERR_INTERNAL_ERROR
constexpr EValueAccess kAccessBlank = static_cast<EValueAccess>(2);

// A null table gives a null result, so the caller's single test of the source covers both a
// missing cursor and a cursor without a table.
smart_ptr<I_TableEx> AsTableEx(const smart_ptr<I_Table>& table)
{
    if (!table)
        return smart_ptr<I_TableEx>();
    return smart_ptr<I_TableEx>(static_cast<I_TableEx*>(table->QueryInterface(IID_I_TableEx)));
}

// The target's index upkeep is off and the source is read by force for as long as
// the copy lasts, however it ends.
class CopyModes
{
public:
    // Holds plain references, so both tables must outlive this object.
    CopyModes(I_TableEx& source, I_TableEx& target) : mSource(source), mTarget(target)
    {
        mTarget.put_IndexChanges(false);
        mSource.put_ForceRead(true);
    }
    ~CopyModes()
    {
        // Undoes the constructor in reverse order and sets fixed values instead of remembered
        // ones: forced reading ends off and index upkeep ends on, whatever they were before.
        mSource.put_ForceRead(false);
        mTarget.put_IndexChanges(true);
    }
    // A copy would switch the modes back when it was destroyed, while the original was still in
    // use.
    CopyModes(const CopyModes&) = delete;
    CopyModes& operator=(const CopyModes&) = delete;

private:
    I_TableEx& mSource;
    I_TableEx& mTarget;
};

// The target must already have its fields, because the field array is prepared from both tables.
void CopyRecords(const smart_ptr<I_TableEx>& source, const smart_ptr<I_TableEx>& target)
{
    // The count is taken once and sets the number of rounds. With 3 records the loop adds 3 and
    // steps the source 3 times; with 0 it adds none.
    const uint32_t count = source->get_RecordCount();
    const CopyModes modes(*source, *target);
    const smart_ptr<FieldExArray> fields = PrepareTargetFieldsArray_(source, target);
    source->FirstRecord();
    for (uint32_t i = 0; i < count; ++i)
    {
        // Each round starts from a blank record, so nothing carries over from the one before; the
        // values are filled in before AddRecord.
        target->SetBlank(kAccessBlank);
        Clone_Current_Record_(source, *fields);
        target->AddRecord();
        source->NextRecord();
    }
}

} // namespace

Node_TabledDef_FromSelect::Node_TabledDef_FromSelect(const std::string& name, ETmpLocation location, bool ram,
                                                     bool ifNotExists, const smart_ptr<SqlNode>& query)
    : mName(toString(name)), mLocation(location), mRam(ram), mIfNotExists(ifNotExists), mQuery(query)
{
}

Node_TabledDef_FromSelect::~Node_TabledDef_FromSelect() = default;

void Node_TabledDef_FromSelect::PreprocessSql(SqlEnvironment& environment)
{
    // Prepared even when IF NOT EXISTS will later skip the statement, since the table is looked
    // for only at execution.
    mQuery->PreprocessSql(environment);
}

void Node_TabledDef_FromSelect::ExecuteSql(SqlEnvironment& environment, smart_ptr<Node_Explain>)
{
    if (mIfNotExists && CreatedTableExists(environment, mName))
        return;
    mQuery->ExecuteSql(environment, smart_ptr<Node_Explain>());
    smart_ptr<I_TableEx> source;
    if (environment.mCursor)
        source = AsTableEx(environment.mCursor->get_Table());
    // Thrown while there is still no table, so no clean-up is needed.
    if (!source)
        throw xInternalError(kErrInternal, "Node_TabledDef_FromSelect::ExecuteSql()");

    const smart_ptr<I_Table> table =
        CreateStatementTable(environment, mName, CreatedTableKind(mLocation, false), CreatedStorageType(mRam));
    BuildOrDrop(environment, table, [&] {
        // Fields first, then records: CopyRecords can only match source fields to target fields
        // that exist.
        const smart_ptr<I_TableEx> target = AsTableEx(table);
        // The result's computed columns name the query's tables: the new table
        // keeps their values.
        CloneFields(source, target, ECalculatedFields::kStore);
        CopyRecords(source, target);
    });
    environment.mQueryFlags |= kSchemaChanged;
}

void Node_TabledDef_FromSelect::Dump(I_OStream& stream)
{
    print(stream, "CREATE TABLE FROM select-statement");
    stream.IndentRight();
    print(stream, mName);
    printIf(stream, mLocation, String("Location"));
    printIf(stream, mRam, String("OnRam"));
    printIf(stream, mIfNotExists, String("IfNotExists"));
    mQuery->Dump(stream);
    stream.IndentLeft();
}

} // namespace zsql
} // namespace qmx
