/*
 * Carries out an UPDATE in two stages. Preparation resolves the target, puts the table in scope,
 * binds the SET columns and then readies the condition and the values, noting on the way whether a
 * column is BLOB-like or a value is not constant. Execution turns the condition into a set of
 * record ids and uses those two notes to choose between one bulk write and a loop over the
 * records. A null set stands for the whole table in both algorithms, so a condition that matches
 * nothing is settled before either is called.
 */
#include "engine/sql/datachange/Node_Update.h"

#include "base/io/I_Stream.h"
#include "base/object/I_Field.h"
#include "base/sets/SetIterator.h"
#include "base/values/I_Value.h"
#include "engine/diagnostics/EngineErrors.h"
#include "engine/expr/NodePrint.h"
#include "engine/expr/TableOrAlias.h"
#include "engine/interfaces/I_Constraint.h"
#include "engine/interfaces/I_FieldEx.h"
#include "engine/search/Query.h"
#include "engine/sql/frontend/SqlEnvironment.h"

namespace qmx
{
namespace zsql
{

namespace
{
constexpr uint32_t kErrFieldIsCalculated = 0x80504; // ERR_FIELD_IS_CALCULATED
constexpr uint32_t kErrTooFewValues = 0x21501;      // ERR_TOO_FEW_VALUES
constexpr uint32_t kErrTooMuchValues = 0x21502;     // ERR_TOO_MUCH_VALUES
// The per-record path reads only the fields in action above this many records.
constexpr uint32_t kFieldsInActionThreshold = 36;

void RunStatementTrigger(const I_TableEx& table, ETriggerActionTime time)
{
    // A table without such a trigger is no error: the lookup gives null and nothing runs.
    if (const smart_ptr<I_Trigger> trigger = table.get_Trigger(kTriggerEvent_Update, time, false))
        trigger->Execute(0);
}

void AddOnce(FieldExArray& fields, const smart_ptr<I_FieldEx>& field)
{
    // FindIndex answers 0 for an absent item, as positions start at 1, so a field that is both a
    // SET column and part of a constraint enters the list once.
    if (field && fields.FindIndex(field) == 0)
        fields.AddItem(field);
}

void PrintChild(I_OStream& stream, I_ENode* node)
{
    // The cast of a null node gives null as well, so a missing WHERE and a node that is no I_Node
    // both come out as NUL.
    I_Node* printable = dynamic_cast<I_Node*>(node);
    if (printable)
        printable->Dump(stream);
    else
        print(stream, "NUL");
}

} // namespace

Node_Update::Node_Update(const String& name, const smart_ptr<ColumnArray>& columns, const smart_ptr<ValueRow>& values,
                         const smart_ptr<I_ENode>& where)
    : mTarget(name), mColumns(columns), mValues(values), mWhere(where)
{
}

void Node_Update::PreprocessSql(SqlEnvironment& environment)
{
    mTarget.Resolve(environment);
    if (mTarget.get_IsView())
        return;
    // The table has to be in scope before the condition and the values are prepared against the
    // environment. The fields are bound before the values because UpdatedValues_Preprocess
    // compares the number of values with the number of bound fields.
    environment.mTables->AddItem(smart_ptr<TableOrAlias>(new TableOrAlias(mTarget.mTable, String())));
    UpdatedFields_Preprocess();
    if (mWhere)
        if (const smart_ptr<I_ENode> replacement = mWhere->Preprocess(&environment))
            mWhere = replacement;
    UpdatedValues_Preprocess(environment);
}

void Node_Update::UpdatedFields_Preprocess()
{
    // Reset so that preparing the node again judges the newly bound fields alone.
    mIsAnyBLOB = false;
    mColumnFields = Preprocess_ArrayOfFieldDesc(mColumns, smart_ptr<I_Table>(mTarget.mTable.get()), true);
    for (uint32_t i = 1; mColumnFields && i <= mColumnFields->get_Count(); ++i)
    {
        const smart_ptr<I_FieldEx>& field = mColumnFields->get_ItemAt(i);
        if (field->get_IsMethod())
            throw xFieldError(kErrFieldIsCalculated, field->get_Name().c_str());
        if (!mIsAnyBLOB)
            mIsAnyBLOB = IsBlobLike(field->get_Type());
    }
}

void Node_Update::UpdatedValues_Preprocess(SqlEnvironment& environment)
{
    // Every SET column has its value; a list that is not paired would leave a
    // column without one.
    const uint32_t columns = mColumnFields ? mColumnFields->get_Count() : 0;
    const uint32_t values = mValues ? mValues->get_Count() : 0;
    if (values > columns)
        throw xCardinalitySQLError(kErrTooMuchValues);
    if (values < columns)
        throw xCardinalitySQLError(kErrTooFewValues);
    for (uint32_t i = 1; mValues && i <= mValues->get_Count(); ++i)
    {
        const smart_ptr<I_ENode> value = mValues->get_ItemAt(i);
        if (!value)
            continue;
        const smart_ptr<I_ENode> replacement = value->Preprocess(&environment);
        if (!value->is_const())
            mHasNonConstValue = true;
        if (replacement)
        {
            // Taking item i out and inserting after i - 1 puts the replacement at the same
            // position, which keeps value i paired with column i; for i = 1 it goes after position
            // 0, the front.
            mValues->RemoveItemAt(i);
            mValues->InsertAfterAt(replacement, i - 1);
        }
    }
}

bool Node_Update::Is_FieldsInAction_Usable(const smart_ptr<BitSet>& selection) const
{
    // Without a selection the whole table is to be updated, so its record count decides. The
    // comparison is strict: 36 records are still read whole, 37 go through the field list.
    const uint32_t count = selection ? selection->get_Count() : mTarget.mTable->get_RecordCount();
    return count > kFieldsInActionThreshold;
}

void Node_Update::BuildFieldsInAction()
{
    // A fresh list replaces the former one, so nothing collected in an earlier execution carries
    // over. Value i can be fetched for column i below because preparation refused lists of
    // different lengths.
    mFieldsInAction = new FieldExArray(10, true);
    for (uint32_t i = 1; mColumnFields && i <= mColumnFields->get_Count(); ++i)
    {
        AddOnce(*mFieldsInAction, mColumnFields->get_ItemAt(i));
        if (const smart_ptr<I_ENode> value = mValues->get_ItemAt(i))
            value->AddParticipatedFields(mFieldsInAction);
    }
    const I_Constrainable* constraints =
        static_cast<const I_Constrainable*>(mTarget.mTable->QueryInterface(IID_I_Constrainable));
    for (uint16_t c = 1; constraints && c <= constraints->get_ConstraintCount(); ++c)
    {
        const smart_ptr<I_Constraint> constraint = constraints->get_Constraint(c);
        if (!constraint || constraint->get_Kind() == kConstraint_Index)
            continue;
        // These fields join the list even when the statement does not name them, so that they are
        // loaded with the record whose constraints they belong to.
        for (uint16_t f = 1; f <= constraint->get_FieldCount(); ++f)
            AddOnce(*mFieldsInAction, constraint->get_Field(f));
    }
}

void Node_Update::ExecuteSql(SqlEnvironment& environment, smart_ptr<Node_Explain> explain)
{
    mTarget.CheckStillThere(environment);
    if (mTarget.get_IsView())
    {
        mTarget.RunInsteadOfTrigger(kTriggerEvent_Update);
        return;
    }
    const smart_ptr<I_TableEx>& table = mTarget.mTable;
    smart_ptr<BitSet> selection;
    if (mWhere)
    {
        const smart_ptr<Query> query(new Query(table, mWhere, false));
        selection = query->Execute(explain);
    }
    // A search on a field that matches nothing gives no set, a scan an empty one; the
    // bulk path leaves the statement triggers to the table, which runs both. Whichever
    // way it went, an UPDATE that changes no record runs its BEFORE statement trigger
    // once and no AFTER one.
    const bool nothing = mWhere ? !selection || selection->get_IsEmpty() : table->get_RecordCount() == 0;
    // Without a condition a null selection means all records; with one it means no match. The two
    // must be told apart here, since both algorithms read null as the whole table: UPDATE t SET a
    // = 1 WHERE b = 5 with no match would otherwise change every record.
    if (nothing)
    {
        RunStatementTrigger(*table, kTriggerTime_Before);
        environment.mAffectedRecords = 0;
        return;
    }
    // A single BLOB-like column or non-constant value sends the whole statement down the
    // per-record path: SET a = 1, b = a + 1 takes it because of b, although a alone could be
    // written in bulk.
    if (mIsAnyBLOB || mHasNonConstValue)
    {
        // When this is false the member stays as it is: null if no large run came before, else the
        // list of that run, which the call below then uses for a small selection too.
        if (Is_FieldsInAction_Usable(selection))
            BuildFieldsInAction();
        environment.mAffectedRecords =
            UpdateRecordsAlgorithm(table, mFieldsInAction, mColumnFields, mValues, selection);
    }
    else
        environment.mAffectedRecords = UpdateRecordsAlgorithm_Bulk(table, mColumnFields, mValues, selection);
}

void Node_Update::Dump(I_OStream& stream)
{
    print(stream, "Update");
    stream.IndentRight();
    print(stream, mTarget.mName);
    const uint32_t pairs = mColumns ? mColumns->get_Count() : 0;
    for (uint32_t i = 1; i <= pairs; ++i)
    {
        print(stream, "=");
        stream.IndentRight();
        PrintChild(stream, mColumns->get_ItemAt(i).get());
        // A dump does not depend on preparation, so the value list may still be shorter than the
        // column list; such a pair shows NUL for its value.
        PrintChild(stream, mValues && i <= mValues->get_Count() ? mValues->get_ItemAt(i).get() : nullptr);
        stream.IndentLeft();
    }
    PrintChild(stream, mWhere.get());
    stream.IndentLeft();
}

uint32_t UpdateRecordsAlgorithm_Bulk(const smart_ptr<I_TableEx>& table, const smart_ptr<FieldExArray>& columns,
                                     const smart_ptr<ValueRow>& values, const smart_ptr<BitSet>& selection)
{
    // The table writes the fields marked dirty, so marks left from earlier work are cleared first;
    // otherwise a column outside the SET list could be written into the selected records.
    for (uint16_t f = 1; f <= table->get_FieldCount(); ++f)
        table->get_Field(f)->put_IsDirty(false);
    for (uint32_t i = 1; columns && i <= columns->get_Count(); ++i)
    {
        const smart_ptr<I_FieldEx>& field = columns->get_ItemAt(i);
        const smart_ptr<I_ENode> value = values->get_ItemAt(i);
        // The value goes straight into the field's live value, once for the statement, which is
        // why this path serves constants alone.
        AssignToColumn(*field, field->get_Value(), value);
        RefuseNull(*field, !value || value->is_null());
        field->put_IsDirty(true);
    }
    table->UpdateAllRecords(smart_ptr<Set>(selection.get()));
    return selection ? selection->get_Count() : table->get_RecordCount();
}

uint32_t UpdateRecordsAlgorithm(const smart_ptr<I_TableEx>& table, const smart_ptr<FieldExArray>& fieldsInAction,
                                const smart_ptr<FieldExArray>& columns, const smart_ptr<ValueRow>& values,
                                const smart_ptr<BitSet>& selection)
{
    // Runs before the first record is positioned. The bulk path has no such call because
    // UpdateAllRecords runs the statement triggers itself.
    RunStatementTrigger(*table, kTriggerTime_Before);
    uint32_t count = 0;
    if (selection)
    {
        const smart_ptr<SetIterator> it = selection->get_Iterator();
        for (bool more = it->First(); more; more = it->Next())
        {
            // The record must be current before its values are evaluated, since expressions such
            // as a + 1 read the table's fields.
            if (fieldsInAction)
                table->put_RecID_ex(**it, fieldsInAction);
            else
                table->put_RecID(**it);
            UpdateCurrentRecordAlgorithm(table, columns, values);
            ++count;
        }
    }
    else
    {
        for (bool more = fieldsInAction ? table->FirstRecord_ex(fieldsInAction) : table->FirstRecord(); more;
             more = fieldsInAction ? table->NextRecord_ex(fieldsInAction) : table->NextRecord())
        {
            UpdateCurrentRecordAlgorithm(table, columns, values);
            ++count;
        }
    }
    if (count > 0)
        RunStatementTrigger(*table, kTriggerTime_After);
    return count;
}

void UpdateCurrentRecordAlgorithm(const smart_ptr<I_TableEx>& table, const smart_ptr<FieldExArray>& columns,
                                  const smart_ptr<ValueRow>& values)
{
    for (uint32_t i = 1; columns && i <= columns->get_Count(); ++i)
    {
        const smart_ptr<I_FieldEx>& field = columns->get_ItemAt(i);
        const smart_ptr<I_ENode> value = values->get_ItemAt(i);
        if (IsBlobLike(field->get_Type()))
        {
            // A missing value node and a value that WriteBlobData does not write are both treated
            // as NULL: the column's nullability is checked first, and then the field is set to
            // null.
            if (!value || !WriteBlobData(*field, *value))
            {
                RefuseNull(*field, true);
                field->put_IsNull(true, kAccessKeepPrevious);
            }
            continue;
        }
        // The new value is built in a copy, so the field keeps its present value while the
        // expression is evaluated and until the null check has passed; SET a = a + 1 on a record
        // with a = 4 reads 4 and then stores 5.
        const smart_ptr<I_Value> next = field->get_Value()->Clone(false);
        AssignToColumn(*field, next, value);
        RefuseNull(*field, !value || value->is_null());
        field->put_Value(smart_ptr<const I_Value>(next.get()));
    }
    // The statement-level triggers are left out here because UpdateRecordsAlgorithm runs them once
    // around the whole loop.
    table->UpdateRecord_WithOut_OnEachStatement_Triggers_ex(0);
}

Node_Update* make_update(const std::string& name, const smart_ptr<ColumnArray>& columns,
                         const smart_ptr<ValueRow>& values, const smart_ptr<I_ENode>& where)
{
    // The length is passed along, so the name is taken by its byte count and not up to a
    // terminating zero.
    return new Node_Update(String(name.c_str(), static_cast<int32_t>(name.size()), "UTF-8"), columns, values, where);
}

} // namespace zsql
} // namespace qmx
