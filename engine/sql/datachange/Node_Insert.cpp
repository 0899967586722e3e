/*
 * Runs INSERT with default values, one VALUES row or the result of a query. Node_Insert resolves
 * the target, hands the table to its action and lets the action prepare and execute itself. A
 * VALUES row is prepared into an InsertRow and written straight to the record buffer, while
 * another query runs through a cursor and is copied row by row. Column binding, width checks and
 * the BLOB flag depend on that table, so it must be set before the action is prepared. Views
 * bypass the action and run their trigger.
 */
#include "engine/sql/datachange/Node_Insert.h"

#include <vector>

#include "base/io/I_Stream.h"
#include "base/object/I_Field.h"
#include "base/object/I_TypedFields.h"
#include "base/values/I_Value.h"
#include "engine/diagnostics/EngineErrors.h"
#include "engine/expr/NodePrint.h"
#include "engine/interfaces/I_FieldEx.h"
#include "engine/sql/frontend/SqlEnvironment.h"
#include "engine/sql/frontend/print_array.h"
#include "engine/sql/frontend/xDataSQLError.h"
#include "engine/sql/query/Node_QueryValues.h"

namespace qmx
{
namespace zsql
{

namespace
{
constexpr uint32_t kErrTooFewValues = 0x21501;      // ERR_TOO_FEW_VALUES
constexpr uint32_t kErrTooMuchValues = 0x21502;     // ERR_TOO_MUCH_VALUES
constexpr uint32_t kErrConvertNotAllowed = 0x22501; // ERR_CONVERT_NOT_ALLOWED

// More values than targets, or fewer.
void CheckWidth(uint32_t values, uint32_t targets)
{
    // Three values for two targets give the too-much error, one value for two gives the too-few
    // error, and equal counts pass.
    if (values > targets)
        throw xCardinalitySQLError(kErrTooMuchValues);
    if (values < targets)
        throw xCardinalitySQLError(kErrTooFewValues);
}

// Null columns mean that all fields of the table are targets. This must agree with TargetField,
// because callers loop from 1 to this count and ask it for each field.
uint32_t TargetCount(const I_TableEx& table, const smart_ptr<FieldExArray>& columns)
{
    return columns ? columns->get_Count() : table.get_FieldCount();
}

// Target i: the field bound to listed column i, else the table's field i.
smart_ptr<I_Field> TargetField(const I_TableEx& table, const smart_ptr<FieldExArray>& columns, uint32_t i)
{
    if (columns)
        return smart_ptr<I_Field>(columns->get_ItemAt(i).get());
    return table.get_Field(static_cast<uint16_t>(i));
}

void RunStatementTrigger(const I_TableEx& table, ETriggerActionTime time)
{
    // A table without a matching trigger is passed over silently.
    if (const smart_ptr<I_Trigger> trigger = table.get_Trigger(kTriggerEvent_Insert, time, false))
        trigger->Execute(0);
}

// The source column copied whole into the target, its NULL state and its bytes; a
// NULL for a target that is not nullable is refused (RefuseNull). A NULL BLOB writes
// nothing, so that the target keeps the NULL of its blank record, as in INSERT ...
// VALUES; only data, empty or not, makes a BLOB value not NULL.
void CopyColumn(const I_Field& source, I_Field& target)
{
    // The target's type picks the path. A BLOB-like target needs a source with the BLOB interface
    // as well, so a source without it is refused, not converted.
    if (IsBlobLike(target.get_Type()))
    {
        const I_FldBlob* from = static_cast<const I_FldBlob*>(source.QueryInterface(IID_I_FldBlob));
        I_FldBlob* to = static_cast<I_FldBlob*>(target.QueryInterface(IID_I_FldBlob));
        if (!from || !to)
            throw xDataSQLError(kErrConvertNotAllowed);
        const bool isNull = source.get_IsNull();
        RefuseNull(target, isNull);
        if (isNull)
            return;
        const uint32_t size = from->get_DataSize();
        std::vector<char> buffer(size);
        if (size > 0)
            from->ReadData(buffer.data(), size);
        // Also called for size 0, so an empty BLOB is written as data and does not stay NULL.
        to->WriteData(buffer.data(), size);
        return;
    }
    // Without a value object nothing is written, and the target keeps what SetBlank left in it.
    if (const smart_ptr<I_Value> value = source.get_Value())
    {
        RefuseNull(target, value->get_IsNull());
        target.put_Value(value);
    }
}

} // namespace

Node_Insert::Node_Insert(const String& name, const smart_ptr<Node_Insert_Action>& source)
    : mTarget(name), mSource(source)
{
}

void Node_Insert::PreprocessSql(SqlEnvironment& environment)
{
    mTarget.Resolve(environment);
    if (mTarget.get_IsView() || !mSource)
        return;
    // The action reads its table during preparation, for instance to count the fields, so the
    // table is assigned first.
    mSource->mTable = mTarget.mTable;
    mSource->PreprocessSql(environment);
    // Called for its side effect: in Node_Insert_Source it stores the flag that execution uses. It
    // follows the preparation because it looks at the columns bound there.
    mSource->get_IsAnyBLOB();
}

void Node_Insert::ExecuteSql(SqlEnvironment& environment, smart_ptr<Node_Explain> explain)
{
    mTarget.CheckStillThere(environment);
    if (mTarget.get_IsView())
        mTarget.RunInsteadOfTrigger(kTriggerEvent_Insert);
    else if (mSource)
        mSource->ExecuteSql(environment, explain);
}

void Node_Insert::Dump(I_OStream& stream)
{
    print(stream, "Insert_Into_Table");
    stream.IndentRight();
    print(stream, mTarget.mName);
    if (mSource)
        mSource->Dump(stream);
    else
        print(stream, "NUL");
    stream.IndentLeft();
}

void Node_Insert_Default::ExecuteSql(SqlEnvironment& environment, smart_ptr<Node_Explain>)
{
    // The empty list says that no field receives a value. The check comes before the record buffer
    // is touched, so a refusal leaves it as it was.
    RefuseUnfilled(*mTable, {});
    mTable->SetBlank(kAccessKeepPrevious);
    // A result of 0 is not counted as an added record.
    if (mTable->AddRecord() != 0)
        environment.mAffectedRecords += 1;
}

void Node_Insert_Default::Dump(I_OStream& stream)
{
    print(stream, "Default");
}

Node_Insert_Source::Node_Insert_Source(const smart_ptr<Node_QueryExpr>& query) : mQuery(query) {}

Node_Insert_Source::Node_Insert_Source(const smart_ptr<ColumnArray>& columns, const smart_ptr<Node_QueryExpr>& query)
    : mQuery(query), mColumns(columns)
{
}

void Node_Insert_Source::PreprocessSql(SqlEnvironment& environment)
{
    // Without a column list, a VALUES row must supply one entry for each field of the table.
    PrepareQuery(environment, mTable->get_FieldCount());
}

void Node_Insert_Source::PrepareQuery(SqlEnvironment& environment, uint32_t targetCount)
{
    // Dropped first, because ExecuteSql chooses its path by this pointer: a leftover row would be
    // inserted instead of running the query.
    mInsertRow.reset();
    Node_QueryValues* values = dynamic_cast<Node_QueryValues*>(mQuery.get());
    if (!values)
    {
        if (mQuery)
            mQuery->PreprocessSql(environment);
        return;
    }
    // The one row is evaluated straight into the record buffer, never run as a
    // query: its values are prepared here, once.
    const uint32_t rows = values->mRows ? values->mRows->get_Count() : 0;
    if (rows == 0)
        throw xCardinalitySQLError(kErrTooFewValues);
    if (rows > 1)
        throw xCardinalitySQLError(kErrTooMuchValues);
    // Row and value positions start at 1. A null row entry is replaced by a new ValueRow, so that
    // the width check and the loop have an object to work on.
    const smart_ptr<ValueRow> row =
        values->mRows->get_ItemAt(1) ? values->mRows->get_ItemAt(1) : smart_ptr<ValueRow>(new ValueRow(1, true));
    CheckWidth(row->get_Count(), targetCount);
    for (uint32_t i = 1; i <= row->get_Count(); ++i)
    {
        // A null entry has nothing to prepare but keeps its position, so the later values still
        // line up with their targets.
        const smart_ptr<I_ENode> value = row->get_ItemAt(i);
        if (!value)
            continue;
        if (const smart_ptr<I_ENode> replacement = value->Preprocess(&environment))
        {
            // Replaces the entry in place. For i = 2, item 2 is removed and the new node goes in
            // after item 1, which makes it item 2 again; for i = 1 it goes in after position 0, at
            // the front. The count is unchanged after each pass, so the loop bound holds.
            row->RemoveItemAt(i);
            row->InsertAfterAt(replacement, i - 1);
        }
    }
    // Built last, so that it receives the row with its prepared values. The column fields are null
    // when no column list was bound.
    mInsertRow.reset(new InsertRow(row, mColumnFields));
}

void Node_Insert_Source::ExecuteSql(SqlEnvironment& environment, smart_ptr<Node_Explain>)
{
    // A prepared VALUES row takes the direct path; otherwise the query is run. Either way the
    // number is added to the affected count, not assigned.
    const uint32_t added = mInsertRow ? insertRecordAlgorithm(environment, mTable, *mInsertRow, mIsAnyBLOB)
                                      : insertRecordAlgorithm(environment, mTable, mColumnFields, mQuery, mIsAnyBLOB);
    environment.mAffectedRecords += added;
}

void Node_Insert_Source::Dump(I_OStream& stream)
{
    print(stream, "Query");
    stream.IndentRight();
    print(stream, smart_ptr<I_Node>(mQuery.get()));
    stream.IndentLeft();
}

bool Node_Insert_Source::get_IsAnyBLOB()
{
    // Worked out from scratch on each call, stopping at the first BLOB-like target. One is enough,
    // since the flag applies to the whole record buffer.
    mIsAnyBLOB = false;
    const uint32_t count = TargetCount(*mTable, mColumnFields);
    for (uint32_t i = 1; i <= count && !mIsAnyBLOB; ++i)
    {
        const smart_ptr<I_Field> field = TargetField(*mTable, mColumnFields, i);
        mIsAnyBLOB = field && IsBlobLike(field->get_Type());
    }
    return mIsAnyBLOB;
}

Node_Insert_Columns_Source::Node_Insert_Columns_Source(const smart_ptr<ColumnArray>& columns,
                                                       const smart_ptr<Node_QueryExpr>& query)
    : Node_Insert_Source(columns, query)
{
}

void Node_Insert_Columns_Source::PreprocessSql(SqlEnvironment& environment)
{
    // A VALUES row is checked against the bound columns, so they are bound first.
    const bool isValues = dynamic_cast<Node_QueryValues*>(mQuery.get()) != nullptr;
    // A query that is not a VALUES row is prepared before the columns are bound; its width is
    // checked once its cursor is open.
    if (mQuery && !isValues)
        mQuery->PreprocessSql(environment);
    // No column list gives null, which the helpers read as all fields of the table in order.
    mColumnFields = mColumns ? Preprocess_ArrayOfFieldDesc(mColumns, smart_ptr<I_Table>(mTable.get()), true) : nullptr;
    if (isValues)
        PrepareQuery(environment, TargetCount(*mTable, mColumnFields));
}

void Node_Insert_Columns_Source::Dump(I_OStream& stream)
{
    print(stream, "Columns_Query");
    stream.IndentRight();
    if (mColumns)
        print_array(stream, *mColumns);
    print(stream, smart_ptr<I_Node>(mQuery.get()));
    stream.IndentLeft();
}

uint32_t insertRecordAlgorithm(SqlEnvironment&, const smart_ptr<I_TableEx>& table, InsertRow& row, bool isAnyBLOB)
{
    // A refused row leaves by exception, so reaching the return means that one record was added.
    row.Insert(*table, isAnyBLOB);
    return 1;
}

uint32_t insertRecordAlgorithm(SqlEnvironment& environment, const smart_ptr<I_TableEx>& table,
                               const smart_ptr<FieldExArray>& columns, const smart_ptr<Node_QueryExpr>& query,
                               bool isAnyBLOB)
{
    query->ExecuteSql(environment, nullptr);
    const smart_ptr<I_Cursor> cursor = query->get_Cursor();
    // An empty result ends here, before the triggers, the width check and the NOT NULL check.
    if (!cursor || cursor->get_RecordCount() == 0)
        return 0;
    RunStatementTrigger(*table, kTriggerTime_Before);
    const uint32_t count = TargetCount(*table, columns);
    CheckWidth(cursor->get_FieldCount(), count);
    std::vector<const I_Field*> filled;
    for (uint32_t i = 1; i <= count; ++i)
        filled.push_back(TargetField(*table, columns, i).get());
    // Which fields are filled is the same for every row, so blank fields are checked once, before
    // the first record is added. NULLs in the filled ones are caught per row in CopyColumn.
    RefuseUnfilled(*table, filled);
    const I_Field* identity = IdentityOf(filled);

    uint32_t added = 0;
    for (bool row = cursor->FirstRecord(); row; row = cursor->NextRecord())
    {
        // Each row starts from a blank buffer; otherwise a column that CopyColumn leaves
        // unwritten, such as a NULL BLOB, would keep the previous row's data.
        table->SetBlank(isAnyBLOB ? kAccessKeepPrevious : kAccessPlain);
        // Columns pair by position, not by name: with targets (b, a) and a query giving (x, y), x
        // goes to b and y to a.
        for (uint32_t i = 1; i <= count; ++i)
            CopyColumn(*cursor->get_Field(static_cast<uint16_t>(i)), *TargetField(*table, columns, i));
        // The statement triggers run outside the loop, so this call must not run them again: three
        // rows give three records but one Before and one After run. GivenRecID comes after the
        // copy because the identity value belongs to the current row.
        table->AddRecord_WithOut_OnEachStatement_Triggers_ex(GivenRecID(identity));
        ++added;
    }
    RunStatementTrigger(*table, kTriggerTime_After);
    return added;
}

Node_Insert* make_insert(const std::string& name, const smart_ptr<Node_Insert_Action>& action)
{
    return new Node_Insert(String(name.c_str(), static_cast<int32_t>(name.size()), "UTF-8"), action);
}

Node_Insert_Action* make_insert_default()
{
    return new Node_Insert_Default();
}

Node_Insert_Action* make_insert_source(const smart_ptr<Node_QueryExpr>& query)
{
    return new Node_Insert_Source(query);
}

Node_Insert_Action* make_insert_columns_source(const smart_ptr<ColumnArray>& columns,
                                               const smart_ptr<Node_QueryExpr>& query)
{
    return new Node_Insert_Columns_Source(columns, query);
}

} // namespace zsql
} // namespace qmx
