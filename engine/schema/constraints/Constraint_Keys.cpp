/*
 * Refuses record changes that would repeat a key value, and prepares fields and their storage when
 * a key joins or leaves its owner. One-field keys use TestNewValue on add and TestChangedValue on
 * update, which search the field itself; several-field keys use TestCombinedValues, which queries
 * the table. These tests read the pending values held in the field objects, so the new values must
 * be there before a check is called. FinishInitSelf merely adjusts storage flags, whereas
 * OnAddToOwner changes the fields and, for one-field keys, can fail on existing records. A refusal
 * is an exception; a normal return lets the change through.
 */
#include "engine/schema/constraints/Constraint_Keys.h"

#include "base/object/I_Field.h"
#include "base/sets/ArraySet.h"
#include "base/sets/BitSet.h"
#include "base/sets/SetIterator.h"
#include "base/values/I_Value.h"
#include "engine/diagnostics/EngineErrors.h"
#include "engine/expr/ENode_Field.h"
#include "engine/expr/NodeFactory.h"
#include "engine/expr/Node_Explain.h"
#include "engine/index/I_Index.h"
#include "engine/interfaces/I_FieldEx.h"
#include "engine/interfaces/I_FldStorage.h"
#include "engine/interfaces/I_TableEx.h"
#include "engine/interfaces/I_TableQuery.h"
#include "engine/schema/TableQueries.h"
#include "engine/schema/fields/FieldFlags.h"

namespace qmx
{

namespace
{

constexpr uint32_t kErrPrimaryKeyViolation = 0x23508; // ERR_CONSTRAINT_PRIMARY_KEY_VIOLATION
constexpr uint32_t kErrUniqueViolation = 0x23503;     // ERR_CONSTRAINT_UNIQUE_VIOLATION
constexpr uint32_t kErrFieldWrongType = 0x8050A;      // ERR_FIELD_WRONG_TYPE
constexpr ESearch kSearchDefault = static_cast<ESearch>(0);
constexpr uint32_t kNoLimit = 0xFFFFFFFF;
constexpr uint32_t kConditionsCapacity = 10;

I_TableEx& TableOfField(const I_FieldEx& field)
{
    // The table owns the field: it outlives the counted pointer that answers it.
    return *field.get_TableEx();
}

[[noreturn]] void Refuse(bool primary, const I_TableEx& table, const String& name)
{
    throw xConstraintError(primary ? kErrPrimaryKeyViolation : kErrUniqueViolation, table.get_Name().c_str(),
                           name.c_str());
}

// The refusal of a unique key whose value is held twice: its third text is the
// value, or what stands for it when no single value is at fault.
[[noreturn]] void RefuseUnique(const I_TableEx& table, const String& name, const String& value)
{
    throw xConstraintError(kErrUniqueViolation, table.get_Name().c_str(), name.c_str(), value.c_str());
}

// What a unique key's refusal names when the records already hold a value twice.
String HeldTwice()
{
    return String("held by more than one record");
}

// The values of a combined key's fields in the current record, joined by ", ".
String CombinedValues(const FieldExArray& fields)
{
    String values;
    for (uint32_t i = 1; i <= fields.get_Count(); ++i)
    {
        if (i > 1)
            values += ", ";
        const smart_ptr<I_FieldEx>& field = fields.get_ItemAt(i);
        values += field->get_IsNull() ? String("NULL") : field->get_Value()->get_String(-1);
    }
    return values;
}

// The refusal of a value another record holds: its third text is that value, so the
// caller learns which row was refused.
[[noreturn]] void RefuseTaken(bool primary, const I_FieldEx& field, const I_TableEx& table, const String& name)
{
    const String value = field.get_Value()->get_String(-1);
    throw xConstraintError(primary ? kErrPrimaryKeyViolation : kErrUniqueViolation, table.get_Name().c_str(),
                           name.c_str(), value.c_str());
}

// The value test of a one-field key on add.
void TestNewValue(bool primary, I_FieldEx& field, const I_TableEx& table, const String& name)
{
    if (field.get_Identity())
        return;
    // Record number 0 means the record being built, not a stored one. The value has to be computed
    // here because the NULL test and the search below read it.
    if (field.get_IsMethod())
        field.ReadValue(0);
    if (field.get_IsNull())
    {
        if (primary)
            Refuse(primary, table, name);
        return;
    }
    // No record set narrows the search and no count is asked for. The new record has no number to
    // exclude, so any hit is a refusal.
    if (field.ValueExists(field.get_Value(), smart_ptr<BitSet>(), nullptr, kSearchDefault))
        RefuseTaken(primary, field, table, name);
}

// The change test of a one-field key on update: false when the record keeps its
// value (the referring links need not be asked).
bool TestChangedValue(bool primary, I_FieldEx& field, uint32_t recId, const I_TableEx& table, const String& name)
{
    if (field.get_IsNull())
        return true;
    const smart_ptr<ArraySet> holders =
        field.FindValueAsArraySet(field.get_Value(), smart_ptr<const BitSet>(), kNoLimit, kSearchDefault);
    if (!holders || holders->get_Count() == 0)
        return true;
    // Uniqueness leaves at most one holder, so comparing the first is enough. If record 4 holds A,
    // writing A to record 4 gives false, while writing A to record 7 finds 4 and is refused.
    if (*holders->get_Begin() == recId)
        return false;
    RefuseTaken(primary, field, table, name);
}

bool HasIndex(const I_FieldEx& field)
{
    const smart_ptr<I_FldStorage> storage = field.get_Storage();
    return storage && storage->get_IndexFile(false);
}

// A key that could not take effect leaves no index of its own making behind; an index
// the field had before stays.
void DropIndexAfterFailure(I_FieldEx& field, bool hadIndex, bool clearUnique)
{
    const smart_ptr<I_FldStorage> storage = field.get_Storage();
    if (!storage)
        return;
    // An index that is present now but was absent before the attempt was built by the attempt, so
    // it goes; one noted in hadIndex is left alone.
    if (!hadIndex && storage->get_IndexFile(false))
        storage->DropIndexed();
    if (clearUnique)
        storage->ClearFlags(kFldUnique);
}

void SetKeyFlags(I_FieldEx& field, bool primary)
{
    const smart_ptr<I_FldStorage> storage = field.get_Storage();
    if (!storage)
        return;
    storage->put_Flags(kFldIndexed | kFldUnique);
    if (primary)
        storage->ClearFlags(kFldNullable);
}

// Builds "field = value" from the value the field holds at this moment, not at query time. The
// constant comes first, so a value with no constant form throws before a column node is made.
smart_ptr<I_ENode> EqualsCurrentValue(const smart_ptr<I_FieldEx>& field)
{
    const smart_ptr<I_ENode> constant(make_enode_const(smart_ptr<const I_Value>(field->get_Value())));
    if (!constant)
        throw xFieldError(kErrFieldWrongType, field->get_Name().c_str(), field->get_TypeString("en_US").c_str());
    const smart_ptr<I_ENode> column(ENode_Field::Factory(smart_ptr<ENode_Field>(), field, kTriggerRef_None).get());
    return MakeEqualPredicate(column, constant);
}

// Turns the fields' pending values into one query and looks at who answers it. With a holding 3
// and b holding 7 the condition is "a = 3 AND b = 7". If record 5 answers, an add (recId 0) is
// refused because 5 differs from 0, while an update of record 5 has merely found itself and
// passes. A key without fields passes with no query.
void TestCombinedValues(bool primary, const FieldExArray& fields, uint32_t recId, I_TableEx& table,
                        const String& keyName)
{
    const smart_ptr<ENode_Func::ArgArray> conditions(new ENode_Func::ArgArray(kConditionsCapacity, true));
    for (uint32_t i = 1; i <= fields.get_Count(); ++i)
    {
        const smart_ptr<I_FieldEx>& field = fields.get_ItemAt(i);
        if (primary && field->get_IsNull())
            Refuse(primary, table, keyName);
        conditions->AddItem(EqualsCurrentValue(field));
    }
    if (conditions->get_Count() == 0)
        return;
    const smart_ptr<I_ENode> condition =
        conditions->get_Count() == 1 ? conditions->get_ItemAt(1) : MakeAndPredicate(conditions);
    const smart_ptr<I_TableQuery> query = MakeTableQuery(smart_ptr<I_TableEx>(&table), condition);
    const smart_ptr<BitSet> holders = query->Execute(smart_ptr<Node_Explain>());
    if (holders && holders->get_Count() != 0 && holders->FindNth_1_Bit(1) != recId)
    {
        if (primary)
            Refuse(primary, table, keyName);
        RefuseUnique(table, keyName, CombinedValues(fields));
    }
}

} // namespace

// ---- One-field primary key ----

Constraint_PrimaryKey_1::Constraint_PrimaryKey_1(const String& name, EConstraintLevel level, I_FieldEx* field,
                                                 bool temporary)
    : Constraint_Imp_1(name, level, field, temporary)
{
}

void Constraint_PrimaryKey_1::Check_OnAddRecord()
{
    TestNewValue(true, *get_OwnField(), get_KeyTable(), get_Name());
}

// The links are asked after the key's own test, and not at all when the record keeps its value,
// since nothing they refer to changes.
void Constraint_PrimaryKey_1::Check_OnUpdateRecord(uint32_t recId)
{
    if (TestChangedValue(true, *get_OwnField(), recId, get_KeyTable(), get_Name()))
        Check_OnUpdateForeignKeys(recId);
}

// The whole set would receive the same pending value, so two records already make a duplicate; a
// set of one or none passes here.
void Constraint_PrimaryKey_1::Check_OnUpdateAllRecords(const BitSet& records)
{
    if (records.get_Count() >= 2)
        Refuse(true, get_KeyTable(), get_Name());
}

// Scans the existing records before touching the field, so a key refused by the scan leaves
// nullability and index as they were. Without a record set nothing is checked or changed; an empty
// set goes straight to NOT NULL and the unique index.
void Constraint_PrimaryKey_1::OnAddToOwner()
{
    I_FieldEx& field = *get_OwnField();
    const smart_ptr<BitSet> records = get_KeyTable().SelectAllRecords();
    if (!records)
        return;
    bool refused = false;
    const bool hadIndex = HasIndex(field);
    try
    {
        // Values are read into a clone so that the scan does not overwrite the value the field
        // holds.
        const smart_ptr<I_Value> scratch = field.get_Value()->Clone(false);
        const smart_ptr<BitSet> later(new BitSet(*records));
        const smart_ptr<SetIterator> ids = records->get_Iterator();
        for (uint32_t id = ids->FirstItem(); id != 0 && !refused; id = ids->NextItem())
        {
            field.ReadValue(id, scratch);
            // Only the records after this one are searched: any of them holding the
            // value is a duplicate.
            later->Remove(id);
            // Searching forward meets each pair once: with values 5, 7, 5 in records 1, 2, 3, the
            // value of record 1 is looked up in {2, 3}, record 3 holds it, and the scan stops. A
            // NULL stops it too, before any search.
            uint32_t count = 0;
            refused =
                scratch->get_IsNull() ||
                (field.ValueExists(smart_ptr<const I_Value>(scratch), later, &count, kSearchDefault) && count != 0);
        }
        if (!refused)
        {
            field.put_Nullable(false);
            field.get_Storage()->MakeUnique();
        }
    }
    catch (...)
    {
        DropIndexAfterFailure(field, hadIndex, false);
        RefuseUnique(get_KeyTable(), get_Name(), HeldTwice());
    }
    // Thrown outside the try block; inside it, the catch-all would turn this primary key violation
    // into a unique violation.
    if (refused)
        Refuse(true, get_KeyTable(), get_Name());
}

// Check_OnDrop throws while a link still refers to the key, so it has to run before the uniqueness
// is given up.
void Constraint_PrimaryKey_1::OnDropFromOwner()
{
    Check_OnDrop(get_Name());
    get_OwnField()->put_StorageUnique(false);
}

void Constraint_PrimaryKey_1::FinishInitSelf()
{
    if (!get_OwnField()->get_Identity())
        SetKeyFlags(*get_OwnField(), true);
}

I_TableEx& Constraint_PrimaryKey_1::get_KeyTable() const
{
    return TableOfField(*get_OwnField());
}

// ---- One-field unique key ----

Constraint_Unique::Constraint_Unique(const String& name, EConstraintLevel level, I_FieldEx* field, bool temporary)
    : Constraint_Imp_1(name, level, field, temporary)
{
}

void Constraint_Unique::Check_OnAddRecord()
{
    TestNewValue(false, *get_OwnField(), get_KeyTable(), get_Name());
}

void Constraint_Unique::Check_OnUpdateRecord(uint32_t recId)
{
    I_FieldEx& field = *get_OwnField();
    if (field.get_IsMethod())
        field.ReadValue(0);
    if (TestChangedValue(false, field, recId, get_KeyTable(), get_Name()))
        Check_OnUpdateForeignKeys(recId);
}

// NULL may repeat in a unique key, and a calculated value can differ from record to record, so the
// one value held now proves nothing about the set.
void Constraint_Unique::Check_OnUpdateAllRecords(const BitSet& records)
{
    const I_FieldEx& field = *get_OwnField();
    if (records.get_Count() >= 2 && !field.get_IsMethod() && !field.get_IsNull())
        RefuseUnique(get_KeyTable(), get_Name(), field.get_Value()->get_String(-1));
}

// No scan comes first, unlike the primary key: making the storage unique is what meets a repeated
// value. hadIndex has to be read before that call, which may build an index.
void Constraint_Unique::OnAddToOwner()
{
    const bool hadIndex = HasIndex(*get_OwnField());
    try
    {
        get_OwnField()->put_StorageUnique(true);
    }
    catch (...)
    {
        DropIndexAfterFailure(*get_OwnField(), hadIndex, true);
        RefuseUnique(get_KeyTable(), get_Name(), HeldTwice());
    }
}

void Constraint_Unique::OnDropFromOwner()
{
    Check_OnDrop(get_Name());
    get_OwnField()->put_StorageUnique(false);
}

void Constraint_Unique::FinishInitSelf()
{
    if (!get_OwnField()->get_Identity())
        SetKeyFlags(*get_OwnField(), false);
}

I_TableEx& Constraint_Unique::get_KeyTable() const
{
    return TableOfField(*get_OwnField());
}

// ---- Several-field keys ----

Constraint_PrimaryKey_N::Constraint_PrimaryKey_N(const String& name, EConstraintLevel level,
                                                 const smart_ptr<FieldArray>& fields, bool temporary)
    : Constraint_Imp_N(name, level, fields, temporary)
{
}

void Constraint_PrimaryKey_N::Check_OnAddRecord()
{
    CheckPrimaryKeyExists(get_OwnFields(), 0, get_KeyTable(), get_Name());
}

// Unlike the one-field key, the links are asked even when the combination is unchanged, because
// CheckPrimaryKeyExists does not report that case.
void Constraint_PrimaryKey_N::Check_OnUpdateRecord(uint32_t recId)
{
    CheckPrimaryKeyExists(get_OwnFields(), recId, get_KeyTable(), get_Name());
    Check_OnUpdateForeignKeys(recId);
}

void Constraint_PrimaryKey_N::OnAddToOwner()
{
    for (uint32_t i = 1; i <= get_OwnFields().get_Count(); ++i)
        get_OwnFields().get_ItemAt(i)->put_Nullable(false);
}

void Constraint_PrimaryKey_N::FinishInitSelf()
{
    for (uint32_t i = 1; i <= get_OwnFields().get_Count(); ++i)
        if (const smart_ptr<I_FldStorage> storage = get_OwnFields().get_ItemAt(i)->get_Storage())
            storage->ClearFlags(kFldNullable);
}

// The first field speaks for the whole key, so a key needs at least one field and its fields must
// share a table.
I_TableEx& Constraint_PrimaryKey_N::get_KeyTable() const
{
    return TableOfField(*get_OwnFields().get_ItemAt(1));
}

Constraint_Unique_N::Constraint_Unique_N(const String& name, EConstraintLevel level,
                                         const smart_ptr<FieldArray>& fields, bool temporary)
    : Constraint_Imp_N(name, level, fields, temporary)
{
}

void Constraint_Unique_N::Check_OnAddRecord()
{
    CheckRecordExists(get_OwnFields(), 0, get_KeyTable(), get_Name());
}

void Constraint_Unique_N::Check_OnUpdateRecord(uint32_t recId)
{
    CheckRecordExists(get_OwnFields(), recId, get_KeyTable(), get_Name());
}

I_TableEx& Constraint_Unique_N::get_KeyTable() const
{
    return TableOfField(*get_OwnFields().get_ItemAt(1));
}

// Differs from CheckRecordExists in the flag alone: true refuses NULL and throws the primary key
// violation, false throws the unique one.
void CheckPrimaryKeyExists(const FieldExArray& fields, uint32_t recId, I_TableEx& table, const String& keyName)
{
    TestCombinedValues(true, fields, recId, table, keyName);
}

void CheckRecordExists(const FieldExArray& fields, uint32_t recId, I_TableEx& table, const String& keyName)
{
    TestCombinedValues(false, fields, recId, table, keyName);
}

} // namespace qmx
