/*
 * Carries a field from creation through reading and writing single records to index upkeep and
 * searches. Two objects hold most of the state: mValue is the current record's value, mStorage has
 * the files, flags and method and is shared between a field and its clones. Records are read and
 * written through a storage master, which is marked due when the value or storage is replaced and
 * built later. Changes pass through MarkForChange, which can save the previous value that undo,
 * the difference check and index deletion rely on. Search ranges are cast to the field's type
 * before use.
 */
#include "engine/schema/fields/Field_Imp.h"

#include <cmath>
#include <limits>

#include "base/errors/xException.h"
#include "base/io/I_Property.h"
#include "base/io/NamedProperties.h"
#include "base/object/I_IndexStyle.h"
#include "base/object/I_Database.h"
#include "base/object/I_Table.h"
#include "base/sets/ArraySet.h"
#include "base/sets/BitSet.h"
#include "base/sets/Range.h"
#include "base/values/I_Value.h"
#include "base/values/ValueFactory.h"
#include "base/text/I_Localizable.h"
#include "base/values/Value_string.h"
#include "engine/index/I_Index.h"
#include "engine/interfaces/I_Record.h"
#include "engine/interfaces/I_TableEx.h"
#include "engine/interfaces/I_TableStorage.h"
#include "engine/schema/fields/FieldFlags.h"
#include "engine/expr/ENode_TypeField.h"
#include "engine/expr/I_ENode.h"
#include "engine/schema/fields/I_Method.h"
#include "engine/schema/fields/Method_SQL.h"
#include "engine/schema/fields/Convert_Data.h"
#include "engine/diagnostics/EngineErrors.h"
#include "engine/schema/fields/MakeNewField.h"

namespace qmx
{

namespace
{

constexpr uint32_t kErrInternalError = 0x99000;      // ERR_INTERNAL_ERROR
constexpr uint32_t kErrFieldCantBeCreated = 0x80508; // ERR_FIELD_CANT_BE_CREATED
constexpr uint32_t kErrFieldNotFound = 0x8050B;      // ERR_FIELD_NOT_FOUND

// Access 2 keeps the value from before the change as the previous value; every other
// access is plain.
constexpr EValueAccess kAccessPlain = static_cast<EValueAccess>(1);
constexpr EValueAccess kAccessKeepPrevious = static_cast<EValueAccess>(2);

// The built-in pseudo-fields of every table are methods of these types.
constexpr uint32_t kTypeULong = 9;
constexpr uint32_t kTypeLLong = 10;
constexpr uint32_t kTypeRecID = 28;
constexpr uint32_t kTypeOID = 29;
constexpr uint32_t kTypeObjectPtr = 30;

// An operation whose body comes with a later part of the field layer.
[[noreturn]] void NotYet(const char* operation)
{
    throw xInternalError(kErrInternalError, operation);
}

I_SchemaStorable* AsSchemaStorable(const I_Unknown* object)
{
    return object ? static_cast<I_SchemaStorable*>(object->QueryInterface(IID_I_SchemaStorable)) : nullptr;
}

I_TableEx* AsTableEx(const I_Unknown* table)
{
    return table ? static_cast<I_TableEx*>(table->QueryInterface(IID_I_TableEx)) : nullptr;
}

// Names as UTF-16 literals: a field made for each statement (a values cursor's
// column) would otherwise convert every name from the default encoding.
// An empty container (most fields are made with one) is answered without a name.
bool HasProperty(const smart_ptr<const I_PropertyContainer>& properties, const UChar* name)
{
    return properties && properties->get_Count() != 0 && properties->get_Property(String(name));
}

} // namespace

// The parent stays null until ConnectToTable puts the table there.
Field_Imp::Field_Imp(const String& name) : I_SchemaStorable_Impl(nullptr, kSysItem_Field), mName(name)
{
}

Field_Imp::Field_Imp(I_Table* table, const String& name)
    : I_SchemaStorable_Impl(AsSchemaStorable(table), kSysItem_Field), mName(name)
{
}

Field_Imp::~Field_Imp()
{
    // Clones may keep the storage alive after this field is gone, so its pointer back is cleared.
    // A clone must not do this, since that pointer names the source field.
    if (mStorage && !mIsClone)
        mStorage->put_Field(nullptr);
    mName.clear();
    mDefaultValue = nullptr;
    mPrevValue = nullptr;
    mValue = nullptr;
    mStorageMaster = nullptr;
    mMasterDue = false;
    mStorage = nullptr;
}

// ---- Creation ----

void Field_Imp::FinishCreate(smart_ptr<I_Table> table, uint32_t type, uint16_t flags,
                             smart_ptr<const I_PropertyContainer> properties)
{
    // The flags are settled first because both the value and the storage are made from them.
    const uint16_t corrected = CorrectFlags(flags, properties);
    ConnectToTable(table);
    try
    {
        // The order matters: ConnectToTable has set mRecord, through which MakeValue reaches the
        // database and MakeNewStorage the table's storage. ProcessProperties puts the method into
        // the storage, so the storage must exist by then, and the master is set up after the
        // method is known.
        MakeValue(type, corrected, properties);
        MakeNewStorage(corrected);
        if (properties)
            ProcessProperties(properties);
        MakeNewStorageMaster();
        MakeNewFiles(false);
    }
    catch (...)
    {
        // The record holds a counted reference and finds the field by name: leaving
        // it there would let record reads and writes reach a field without value,
        // storage or master. The owner still holds its own reference.
        if (mRecord)
            mRecord->RemoveField(smart_ptr<I_FieldEx>(this));
        throw;
    }
}

void Field_Imp::FinishConvert(smart_ptr<I_Table> table, uint32_t type, uint16_t flags,
                              smart_ptr<const I_PropertyContainer> properties)
{
    const uint16_t corrected = CorrectFlags(flags, properties);
    // The twin gets the record only to reach its table. It is not added to it, so a lookup by name
    // still finds the original field, and a failure here leaves nothing to remove.
    if (I_TableEx* tableEx = AsTableEx(table.get()))
        mRecord = tableEx->get_Record();
    MakeValue(type, corrected, properties);
    MakeNewStorage(corrected);
    if (properties)
        ProcessProperties(properties);
    MakeNewStorageMaster();
    // Set before the files are made, since the ID goes into their names and the twin's files must
    // stay apart from the original's. No index file is made for a twin.
    mID = kTwinID;
    mStorage->MakeNewFile();
    mStorage->MakeNewNullFile();
}

void Field_Imp::ConnectToTable(const smart_ptr<I_Table>& table)
{
    I_TableEx* tableEx = AsTableEx(table.get());
    if (!tableEx)
        return;
    // A field that already has an ID keeps both the ID and its column index.
    const bool isNew = mID == 0;
    if (isNew)
    {
        // The table answers 0 once its IDs are used up; a field with ID 0 would name
        // its column file like the delete map. Refused before anything changes.
        const uint16_t id = tableEx->GetNextFieldID();
        if (id == 0)
            throw xFieldError(kErrFieldCantBeCreated, mName.c_str());
        mID = id;
    }
    mRecord = tableEx->get_Record();
    put_IsStatic(tableEx->get_IsStatic());
    mRecord->AddField(smart_ptr<I_FieldEx>(this));
    // Read after AddField, so the count includes this field: the fourth field of a record gets
    // index 4.
    if (isNew)
        mColumnIndex = mRecord->get_FieldCount();
    put_ParentObject(AsSchemaStorable(tableEx));
}

void Field_Imp::MakeValue(uint32_t type, uint16_t flags, const smart_ptr<const I_PropertyContainer>& properties)
{
    const void* first = nullptr;
    // Values of types 16 to 18 are made with the database's format object, or with null when the
    // field has no table or no database.
    if (type >= 16 && type <= 18)
    {
        const smart_ptr<I_Table> table = get_Table();
        const smart_ptr<I_Database> database = table ? table->get_Database() : smart_ptr<I_Database>();
        first = database ? database->get_DTFormat() : nullptr;
    }
    else if (type == 19 || type == 20)
    {
        // A text value takes its maximum length from "maxlen" (else the type's
        // default) and the field's own locale when the field has one.
        const smart_ptr<I_Property> maxLen =
            properties ? properties->get_Property(String("maxlen")) : smart_ptr<I_Property>();
        const int32_t maxChars = maxLen ? maxLen->get_Long() : 0;
        const I_Localizable* localizable =
            static_cast<const I_Localizable*>(static_cast<const I_FieldEx*>(this)->QueryInterface(IID_I_Localizable));
        // A null pointer, not the 0 in maxChars, says that no length was given, so the type's
        // default applies.
        mValue = smart_ptr<I_Value>(
            internal::CreateValue(type, flags, maxLen ? &maxChars : nullptr, localizable));
        mPrevValue = nullptr;
        return;
    }
    mValue = smart_ptr<I_Value>(internal::CreateValue(type, flags, first));
    if (!mValue)
        NotYet("Field_Imp::MakeValue");
    // The old previous value may have another type or length than the new mValue, so it is dropped
    // and not reused.
    mPrevValue = nullptr;
}

void Field_Imp::MakeNewStorage(uint16_t flags)
{
    // A storage already present is kept with its files, and the flags passed here are then
    // ignored.
    if (mStorage)
        return;
    mStorage = smart_ptr<FldStorage>(new FldStorage(this, get_OwnerTableStorage().get(), flags));
}

smart_ptr<I_TableStorage> Field_Imp::get_OwnerTableStorage() const
{
    I_TableEx* table = mRecord ? mRecord->get_Table().get() : nullptr;
    return table ? table->get_Storage() : smart_ptr<I_TableStorage>();
}

void Field_Imp::MakeNewStorageMaster()
{
    // Type, nullability and method are noted now and used when MakeDueStorageMaster builds the
    // master. The old master is dropped at once, as it belongs to the value and storage before the
    // change.
    mMasterType = get_Type();
    mMasterNullable = get_Nullable();
    mMasterMethod = get_IsMethod();
    mStorageMaster = nullptr;
    mMasterDue = true;
}

void Field_Imp::MakeDueStorageMaster() const
{
    mStorageMaster = smart_ptr<I_FldStorageMaster>(
        CreateStorageMaster(mMasterType, mMasterNullable, mMasterMethod, mStorage));
    // Cleared only after the master was made: if CreateStorageMaster throws, the master stays due
    // and a later use tries again.
    mMasterDue = false;
}

void Field_Imp::MakeNewFiles(bool creating)
{
    mStorage->MakeNewFile();
    mStorage->MakeNewNullFile();
    mStorage->MakeNewIndexFile(creating);
}

void Field_Imp::ProcessProperties(const smart_ptr<const I_PropertyContainer>& properties)
{
    if (properties->get_Count() == 0)
        return;
    if (const smart_ptr<I_Property> join = properties->get_Property(String(u"JOIN_COLUMN_INDEX")))
        mJoinColumnIndex = static_cast<uint32_t>(join->get_Long());
    smart_ptr<I_Method> method;
    // A ready expression tree wins over the text; the text is looked at only when there is no
    // tree.
    if (const smart_ptr<I_Property> tree = properties->get_Property(String(u"METHOD_TREE")))
    {
        const smart_ptr<I_Unknown> object = tree->get_I_Unknown();
        I_ENode* node = object ? static_cast<I_ENode*>(object->QueryInterface(IID_I_ENode)) : nullptr;
        method = smart_ptr<I_Method>(new Method_SQL(smart_ptr<I_ENode>(node), u""));
    }
    else if (const smart_ptr<I_Property> text = properties->get_Property(String(u"METHOD_TEXT")))
    {
        method = CreateMethod(get_Table(), text);
    }
    if (!method)
        return;
    // The method is bound to the field before the storage gets it, so a method that fails to bind
    // is never handed out by the storage.
    method->FinishCreate(this);
    mStorage->put_Method(method);
}

uint16_t Field_Imp::CorrectFlags(uint16_t flags, const smart_ptr<const I_PropertyContainer>& properties) const
{
    // A flag that is both always on and always off ends up off. The additions below come after
    // this mask and so cannot be masked away. Flags 0x0005 (nullable, unique) become 0x0007, and
    // 0x0027 with a method property.
    uint16_t corrected = static_cast<uint16_t>((flags | get_FlagsAlwaysON()) & ~get_FlagsAlwaysOFF());
    if (corrected & kFldUnique)
        corrected |= kFldIndexed;
    if (HasProperty(properties, u"METHOD_TEXT") || HasProperty(properties, u"METHOD_TREE"))
        corrected |= kFldMethod;
    return corrected;
}

bool Field_Imp::CheckFlags(uint16_t mask) const
{
    // All bits of the mask must be set: flags 0x0003 pass mask 0x0002 but fail 0x0006. Without a
    // storage the answer is false, even for mask 0.
    return mStorage && (mStorage->get_Flags() & mask) == mask;
}

void Field_Imp::ConvertStorage(uint32_t maxLength)
{
    const smart_ptr<I_Table> table = get_Table();
    const smart_ptr<I_Database> database = table ? table->get_Database() : smart_ptr<I_Database>();
    // Without an open database there are no files to convert, and a calculated field has no column
    // file.
    if (!database || !database->get_IsOpen() || get_IsMethod())
        return;

    const uint32_t type = get_Type();
    Field_Imp* twin = MakeNewField(mName, type);
    // The holder owns the twin from here on, so it is released on each way out of the method.
    const smart_ptr<I_FieldEx> holder(twin);
    const smart_ptr<I_PropertyContainer> properties = get_Properties();
    properties->Remove(String("maxLen"));
    properties->Add(smart_ptr<I_Property>(new Prop_MaxLen(maxLength)));
    InitConvertTwin(*twin);
    // The twin takes no index flag, since only the column's data is copied. CorrectFlags sets it
    // again for a unique field, but FinishConvert makes no index file in either case.
    twin->FinishConvert(table, type, static_cast<uint16_t>(mStorage->get_Flags() & ~kFldIndexed), properties);

    const smart_ptr<FldStorage>& twinStorage = twin->get_FldStorage();
    try
    {
        twinStorage->Create();
        Convert_Data(twin, this);
    }
    catch (...)
    {
        // The field stays on its own files; only the twin's are thrown away.
        twinStorage->ThrowOut();
        throw;
    }
    // The old files go only after the copy is complete, then the storage takes over the twin's.
    // The storage object itself stays the same, so clones that share it move to the new files too.
    mStorage->OnDropField();
    mStorage->put_ConvertedFiles(twinStorage);
}

smart_ptr<I_SchemaStorable> Field_Imp::CreateElementInstance(SysItemKind, uint32_t)
{
    return smart_ptr<I_SchemaStorable>();
}

void Field_Imp::InitCloned(smart_ptr<const I_Field> source, smart_ptr<I_Table> table)
{
    // A source that is not a Field_Imp throws std::bad_cast here, before the clone is connected to
    // the table.
    const Field_Imp& original = dynamic_cast<const Field_Imp&>(*source);
    ConnectToTable(table);
    try
    {
        InitClonedValues(original);
        // Shared, not copied: the clone reads the source's files. It is set before CheckFlags,
        // which looks at the storage's flags.
        mStorage = original.mStorage;
        if (CheckFlags(kFldMethod))
            InitClonedMethod(original);
        MakeNewStorageMaster();
    }
    catch (...)
    {
        // As in FinishCreate: a half-built clone never stays reachable through the
        // record.
        if (mRecord)
            mRecord->RemoveField(smart_ptr<I_FieldEx>(this));
        // mIsClone is not set yet, so with the storage still held the destructor would clear its
        // pointer to the source field.
        mStorage = nullptr;
        throw;
    }
    mJoinColumnIndex = original.mJoinColumnIndex;
    mIsClone = true;
}

void Field_Imp::InitClonedMethod(const Field_Imp& original)
{
    const uint32_t type = original.get_Type();
    if (type != kTypeRecID && type != kTypeOID)
        return; // the shared storage keeps the source's own method
    // The built-in pseudo-fields compute their value from the record; a clone reads
    // it through an expression over the source table's field of that name, so that
    // the source RecID (or OID) comes back at the source table's RecIDs.
    const bool recId = type == kTypeRecID;
    const smart_ptr<I_TableEx> sourceTable = original.get_TableEx();
    const UChar* name = recId ? u"RecID" : u"OID";
    const smart_ptr<I_Field> builtIn = sourceTable ? sourceTable->get_Field(String(name)) : smart_ptr<I_Field>();
    const smart_ptr<I_FieldEx> field(
        builtIn ? static_cast<I_FieldEx*>(builtIn->QueryInterface(IID_I_FieldEx)) : nullptr);
    if (!field)
        throw xFieldError(kErrFieldNotFound, name);
    smart_ptr<I_ENode> leaf;
    // The node types match the values made by InitClonedValues: 32-bit unsigned for RecID, 64-bit
    // signed for OID.
    if (recId)
        leaf = smart_ptr<I_ENode>(new ENode_TypeField<uint32_t>(nullptr, field, kTriggerRef_None));
    else
        leaf = smart_ptr<I_ENode>(new ENode_TypeField<int64_t>(nullptr, field, kTriggerRef_None));
    const smart_ptr<Method_SQL> method(new Method_SQL(leaf, name));
    method->put_Table(sourceTable.get());
    mStorage->put_Method(smart_ptr<I_Method>(method));
    if (recId)
        mStorage->put_Flags(kFldRecIDHolder);
}

void Field_Imp::InitClonedValues(const Field_Imp& source)
{
    const smart_ptr<I_Value>& value = source.mValue;
    const uint32_t type = value->get_Type();
    // A clone holds plain numbers in place of the special types: OID (29) becomes type 10, RecID
    // (28) and ObjectPtr (30) become type 9. Nullability is carried over, but these new values do
    // not take the source's current number, as the cloned ones below do.
    if (type == kTypeOID)
        mValue = smart_ptr<I_Value>(internal::CreateValue(kTypeLLong, value->get_IsNullable() ? kFldNullable : 0));
    else if (type == kTypeRecID || type == kTypeObjectPtr)
        mValue = smart_ptr<I_Value>(internal::CreateValue(kTypeULong, value->get_IsNullable() ? kFldNullable : 0));
    else
        mValue = value->Clone(true);
    mPrevValue = mValue->Clone(true);
}

// ---- Accessors ----

uint32_t Field_Imp::get_RecID() const
{
    // Needs a field connected to a table; unlike in get_Table, a null mRecord is not checked.
    return mRecord->get_RecID();
}

smart_ptr<I_Table> Field_Imp::get_Table() const
{
    return mRecord ? smart_ptr<I_Table>(mRecord->get_Table().get()) : smart_ptr<I_Table>();
}

smart_ptr<I_TableEx> Field_Imp::get_TableEx() const
{
    return mRecord ? mRecord->get_Table() : smart_ptr<I_TableEx>();
}

smart_ptr<I_IndexStyle> Field_Imp::get_IndexStyle()
{
    return smart_ptr<I_IndexStyle>();
}

smart_ptr<I_Method> Field_Imp::get_Method() const
{
    return mStorage ? mStorage->get_Method() : smart_ptr<I_Method>();
}

smart_ptr<I_FieldEx> Field_Imp::get_Brother() const
{
    // The storage points to the field it was made for, so a clone gets its source here and the
    // source gets itself. Once the source is destroyed the answer is null.
    return mStorage ? mStorage->get_Field() : smart_ptr<I_FieldEx>();
}

// ---- The current value and one record ----

void Field_Imp::MarkForChange(EValueAccess access)
{
    if (access == kAccessKeepPrevious)
    {
        // Saved only at the first change, so the previous value stays the stored one: a field read
        // as 5 and set to 6, then 7, keeps 5. Mode 2 is what GetDirtyFields asks for; a plain
        // access leaves mode 1, which it refuses without force.
        if (!mDirty)
            get_PrevValue()->Assign(*mValue);
        mValueMode = 2;
    }
    else
    {
        mValueMode = 1;
    }
    put_IsDirty(true);
}

smart_ptr<I_Value> Field_Imp::get_Value(EValueAccess access)
{
    // The caller may write through the returned value, so it counts as changed from here on. If
    // nothing is really changed, GetDirtyFields finds it equal to the previous value and cleans
    // the field.
    MarkForChange(access);
    return mValue;
}

void Field_Imp::put_IsNull(bool isNull, EValueAccess access)
{
    // Setting the state the value already has does not make the field dirty.
    if (mValue->get_IsNull() == isNull)
        return;
    MarkForChange(access);
    mValue->put_IsNull(isNull);
}

void Field_Imp::put_Value(smart_ptr<const I_Value> value)
{
    get_Value(kAccessKeepPrevious)->Assign(*value);
}

void Field_Imp::put_IsDirty(bool dirty)
{
    mDirty = dirty;
    // Cleaning also ends the access mode. Setting the flag leaves the mode alone, as MarkForChange
    // chooses it beforehand.
    if (!dirty)
        mValueMode = 0;
}

void Field_Imp::SetBlank(EValueAccess access)
{
    // Any access other than plain is treated as the one that keeps the previous value.
    const EValueAccess a = access == kAccessPlain ? kAccessPlain : kAccessKeepPrevious;
    if (mDefaultValue)
        get_Value(a)->Assign(*mDefaultValue);
    else
        put_IsNull(true, a);
}

void Field_Imp::ReadValue(uint32_t recId)
{
    get_StorageMaster()->ReadValue(recId, mValue);
    mValueMode = 0;
    mStatistics.Increment(Field_Statistics::kReadValue);
}

void Field_Imp::PrefetchValues(const uint32_t* recIds, uint32_t count) const
{
    if (const smart_ptr<I_FldStorageMaster>& master = get_StorageMaster(); master && mValue)
        master->PrefetchValues(recIds, count, *mValue);
}

uint32_t Field_Imp::get_SlotSize() const
{
    // 0 tells the caller that this field's slots cannot be read directly. ReadSlots tests the same
    // answer and then leaves both buffers untouched.
    if (!get_ReadsSlotsAsStored() || !mValue)
        return 0;
    const smart_ptr<I_FldStorageMaster>& master = get_StorageMaster();
    return master ? master->get_SlotSize(*mValue) : 0;
}

void Field_Imp::ReadSlots(uint32_t first, uint32_t count, char* slots, uint8_t* nulls) const
{
    if (get_SlotSize() != 0)
        get_StorageMaster()->ReadSlots(first, count, slots, nulls, *mValue);
}

uint32_t Field_Imp::get_NumberSlotSize() const
{
    // ReadValue into another value is the master's read, whatever the class.
    if (!mValue)
        return 0;
    const smart_ptr<I_FldStorageMaster>& master = get_StorageMaster();
    return master ? master->get_NumberSlotSize(*mValue) : 0;
}

void Field_Imp::ReadNumberSlots(uint32_t first, uint32_t count, char* slots, uint8_t* nulls) const
{
    if (get_NumberSlotSize() == 0)
        return;
    get_StorageMaster()->ReadNumberSlots(first, count, slots, nulls, *mValue);
    // Each record's value read once, as ReadValue counts it.
    if (uint64_t* reads = const_cast<Field_Statistics&>(mStatistics).get_Statistics(Field_Statistics::kReadValue))
        *reads += count;
}

bool Field_Imp::ReadRecords(uint32_t first, uint32_t count, RecordCopies& copies) const
{
    if (!get_ReadsSlotsAsStored() || !mValue)
        return false;
    const smart_ptr<I_FldStorageMaster>& master = get_StorageMaster();
    return master && master->ReadRecords(first, count, *mValue, copies);
}

void Field_Imp::ReadValueFromSlot(const char* slot, bool isNull)
{
    get_StorageMaster()->ReadFromSlot(slot, isNull, *mValue);
    // Unlike ReadValue, this also clears the dirty flag, so a change still pending in mValue is
    // forgotten.
    mDirty = false;
    mValueMode = 0;
    mStatistics.Increment(Field_Statistics::kReadValue);
}

uint64_t Field_Imp::get_ColumnStamp() const
{
    // The count belongs to the storage, so a field and its clones give the same stamp.
    return mStorage ? mStorage->get_Changes() : 0;
}

void Field_Imp::ReadValue(uint32_t recId, const smart_ptr<I_Value>& value) const
{
    const_cast<Field_Statistics&>(mStatistics).Increment(Field_Statistics::kReadValue);
    get_StorageMaster()->ReadValue(recId, value);
}

void Field_Imp::WriteValue(uint32_t recId)
{
    // Comes before the write, so an error thrown by the check leaves the stored value as it was.
    CheckEncryptionKey_();
    get_StorageMaster()->WriteValue(recId, mValue);
    mValueMode = 0;
    mStatistics.Increment(Field_Statistics::kWriteValue);
}

void Field_Imp::WriteValue(uint32_t recId, const smart_ptr<I_Value>& value)
{
    // This form writes a foreign value and touches neither the mode nor the dirty flag; UndoUpdate
    // relies on that and sets the mode itself.
    CheckEncryptionKey_();
    get_StorageMaster()->WriteValue(recId, value);
    mStatistics.Increment(Field_Statistics::kWriteValue);
}

bool Field_Imp::get_IsDirty() const
{
    const smart_ptr<I_Method> method = get_Method();
    // For a calculated field other than RecID and OID the method decides and mDirty is not looked
    // at.
    return (IsCustomerMethod(this) && method) ? method->get_IsDirty() : mDirty;
}

void Field_Imp::Assign(const I_Field& source)
{
    put_Value(source.get_Value());
}

void Field_Imp::put_DefaultValue(smart_ptr<const I_Value> value)
{
    // The field keeps its own copy, so later changes to the caller's value do not reach the
    // default.
    mDefaultValue = value ? value->Clone(true) : smart_ptr<I_Value>();
    if (CanWriteItems())
        WriteDefaultValueProperty();
}

void Field_Imp::AssignDefault()
{
    if (mDefaultValue)
        put_Value(mDefaultValue);
}

bool Field_Imp::CheckIfNewValueDiffer() const
{
    // The comparison is binary, so a change that a collation may ignore, such as letter case,
    // still counts and is written.
    return mValue->Compare(*get_PrevValue(), kCompareBinary) != 0;
}

void Field_Imp::OnDeleteRecord(uint32_t)
{
    // Done on the value directly, so the field does not become dirty.
    mValue->put_IsNull(true);
}

void Field_Imp::ReadPrevValue(uint32_t recId)
{
    ReadValue(recId, get_PrevValue());
    mStatistics.Increment(Field_Statistics::kReadValue);
}

smart_ptr<I_Value> Field_Imp::LoadOldValue(uint32_t recId)
{
    // While the field is dirty the previous value already holds the old one, and reading again
    // would be wasted. Record 0 and a missing record have nothing to read, so the previous value
    // is returned as it stands.
    if (mDirty || recId == 0)
        return get_PrevValue();
    const smart_ptr<I_Table> table = get_Table();
    if (!table || !table->get_RecordExists(recId))
        return get_PrevValue();
    if (const smart_ptr<I_Method> method = get_Method())
    {
        method->UsePrevValues(true);
        try
        {
            method->Evaluate(recId, get_PrevValue());
        }
        catch (...)
        {
            // The previous value keeps what it had.
        }
        // Reached after a failed evaluation too, because the catch above swallows the error;
        // otherwise the method would go on using previous values.
        method->UsePrevValues(false);
    }
    else
    {
        ReadValue(recId, get_PrevValue());
    }
    return get_PrevValue();
}

void Field_Imp::AdoptValue()
{
    // MakeValue replaces mValue, so the old object is held here until its content has been
    // assigned to the new one.
    const smart_ptr<I_Value> old = mValue;
    MakeValue(get_Type(), mStorage->get_Flags(), get_Properties());
    mValue->Assign(*old);
    MakeNewStorageMaster();
    if (!mDefaultValue)
        return;
    smart_ptr<I_Value> defaultValue = mValue->Clone(false);
    try
    {
        // The default is converted to the new kind of value as well; one that cannot be converted
        // is dropped and not kept in the old type.
        defaultValue->Assign(*mDefaultValue);
        mDefaultValue = defaultValue;
    }
    catch (const xException&)
    {
        mDefaultValue = nullptr;
    }
}

// ---- Undo ----

void Field_Imp::UndoInsert(uint32_t)
{
    if (get_IsMethod())
        return;
    const smart_ptr<I_Table> table = get_Table();
    // The storage is set to the table's count, so the table must already have put its own count
    // back.
    mStorage->SetRecordCount(table->get_PhysicalRecordCount());
    mValueMode = 1;
}

void Field_Imp::UndoUpdate(uint32_t recId)
{
    // mValue keeps the new value while the record gets the old one back. Mode 2 lets the same
    // change pass GetDirtyFields again.
    WriteValue(recId, get_PrevValue());
    mValueMode = 2;
}

// ---- Index entries ----

void Field_Imp::AddToIndex(uint32_t recId)
{
    const smart_ptr<I_Index> index = mStorage->get_IndexFile(true);
    if (!index)
        return;
    // For a calculated field mValue may belong to another record, so it is computed for this one
    // before the pair is added.
    if (const smart_ptr<I_Method> method = get_Method())
        method->Evaluate(recId, mValue);
    index->AddPair(mValue, recId);
}

void Field_Imp::DeleteFromIndex(uint32_t recId, bool usePrevious)
{
    const smart_ptr<I_Index> index = mStorage->get_IndexFile(true);
    // A pair is found by the value it was added with. After a change from 5 to 6 the entry to
    // delete is 5, so an update has to pass usePrevious.
    const smart_ptr<I_Value>& value = usePrevious ? get_PrevValue() : mValue;
    if (const smart_ptr<I_Method> method = get_Method())
    {
        if (usePrevious)
        {
            method->UsePrevValues(true);
            try
            {
                method->Evaluate(recId, value);
            }
            catch (...)
            {
                // The method must leave previous-value mode before the error goes on, or its later
                // evaluations would use old values.
                method->UsePrevValues(false);
                throw;
            }
            method->UsePrevValues(false);
        }
        else
        {
            method->Evaluate(recId, value);
        }
    }
    if (index)
        index->DeletePair(value, recId);
}

void Field_Imp::Reindex()
{
    mStorage->Reindex();
}

// ---- Search helpers ----

uint32_t Field_Imp::FindSingleValue(smart_ptr<const I_Value> value, smart_ptr<const BitSet> selection,
                                    ESearch search) const
{
    // A value the field cannot hold matches no record, so the search is skipped; 0 stands for no
    // record found.
    if (ExceedsFieldValues(*value, *mValue))
        return 0;
    const smart_ptr<ArraySet> found = FindValueAsArraySet(value, selection, 1, search);
    return found && !found->get_IsEmpty() ? found->get_Begin()[0] : 0;
}

smart_ptr<BitSet> Field_Imp::FindNulls(smart_ptr<const BitSet> selection, ESearch search) const
{
    return FindNulls_WithExplain(selection, search, nullptr);
}

smart_ptr<BitSet> Field_Imp::FindNotNulls(smart_ptr<const BitSet> selection, ESearch search) const
{
    return FindNotNulls_WithExplain(selection, search, nullptr);
}

smart_ptr<BitSet> Field_Imp::InvertSelection(smart_ptr<BitSet> selection) const
{
    return InvertSelection_WithExplain(selection, nullptr);
}

namespace
{

// An end of a range over an integer field that the cast to the field's type would
// change, moved inside: a fraction to the nearest integer inside the range (and
// included), a number beyond the type's range to the type's bound, included where
// the range goes on past that bound and excluded where it holds nothing of the
// type (x > 2^32 over a 32-bit field, x < -2^32). Null for an end that converts
// as it is.
struct IntegralEndMoved
{
    smart_ptr<const I_Value> value;
    bool included = true;
};

IntegralEndMoved IntegralEnd(const smart_ptr<const I_Value>& end, bool lower, uint32_t type)
{
    long double number = 0;
    // An open end and an end that is not a number are left for the cast to deal with.
    if (!end || !NumberOf(*end, number))
        return {};
    long double least = 0;
    long double greatest = 0;
    if (IntegerTypeBounds(type, least, greatest) && (number < least || number > greatest))
    {
        const bool below = number < least;
        // A bound of a type wide enough for every integer type's bounds; the cast of
        // the range to the field's type then keeps it.
        const long double at = below ? least : greatest;
        // A bound above 2^63 - 1 does not fit a signed 64-bit value, so it needs the unsigned one.
        const bool unsignedBound = at > static_cast<long double>(std::numeric_limits<int64_t>::max());
        const smart_ptr<I_Value> bound(unsignedBound ? CreateValueULLong() : CreateValueLLong());
        if (unsignedBound)
            bound->put_ULLong(static_cast<uint64_t>(at));
        else
            bound->put_LLong(static_cast<int64_t>(at));
        // Included when the end lies beyond the bound on its own side. For x < 2^32 over a signed
        // 32-bit field, lower and below are both false, which gives x <= 2^31 - 1.
        return {bound, lower == below};
    }
    // A lower end moves up and an upper end down, for negative numbers too: x > -2.5 becomes x >=
    // -2 and x < -2.5 becomes x <= -3.
    const long double inside = lower ? std::ceil(number) : std::floor(number);
    // A whole number keeps its own included flag, so x > 3 stays as it is. NaN fails both bound
    // comparisons above and is stopped here.
    if (!std::isfinite(number) || inside == number)
        return {};
    const smart_ptr<I_Value> moved = end->Clone(false);
    moved->put_Double(static_cast<double>(inside));
    return {moved, true};
}

// The range with its ends moved inside the values of the field's type: over
// integers, x >= 2.5 is x >= 3, x < 4.5 is x <= 4, and x <= 2^40 over a 32-bit field
// is x <= 2^31 - 1.
smart_ptr<Range> IntegralRange(const smart_ptr<Range>& range, uint32_t type)
{
    const IntegralEndMoved left = IntegralEnd(range->LeftValue, true, type);
    const IntegralEndMoved right = IntegralEnd(range->RightValue, false, type);
    if (!left.value && !right.value)
        return range;
    // The caller's range is not changed. For x > 2.5 and x < 7 only the left end moves, giving x
    // >= 3 and x < 7.
    return smart_ptr<Range>(
        new Range(left.value ? left.included : range->LeftIncluded, left.value ? left.value : range->LeftValue,
                  right.value ? right.value : range->RightValue, right.value ? right.included : range->RightIncluded));
}

} // namespace

smart_ptr<Range> Field_Imp::CastRangeType(const smart_ptr<Range>& range) const
{
    const uint32_t type = mValue->get_Type();
    // Each end is looked at: the ends of one range may be of different types.
    const auto ofFieldType = [type](const smart_ptr<const I_Value>& end) { return !end || end->get_Type() == type; };
    if (ofFieldType(range->LeftValue) && ofFieldType(range->RightValue))
        return range;
    const VALUE_CATEGORY category = mValue->get_Category();
    const bool integers = category == kCategorySigned || category == kCategoryUnsigned;
    // The ends must be moved before the conversion, which would change 2.5 without regard to which
    // side of the range it closes. Fields that do not hold integers go straight to it.
    return (integers ? IntegralRange(range, type) : range)->ConvertToType(type);
}

smart_ptr<Range> Field_Imp::CastRangeEnds(const smart_ptr<Range>& range) const
{
    const uint32_t type = mValue->get_Type();
    // Both ends are looked at: a range whose ends differ in type is cast too.
    const auto ofFieldType = [type](const smart_ptr<const I_Value>& end) { return !end || end->get_Type() == type; };
    if (ofFieldType(range->LeftValue) && ofFieldType(range->RightValue))
        return range;
    const auto castEnd = [this](const smart_ptr<const I_Value>& end)
    { return end ? smart_ptr<const I_Value>(CastValueType(end).get()) : smart_ptr<const I_Value>(); };
    // Each end goes through the field's own CastValueType and keeps its included flag; a null end
    // stays open. Fractions are not moved inside here as in CastRangeType.
    return smart_ptr<Range>(
        new Range(range->LeftIncluded, castEnd(range->LeftValue), castEnd(range->RightValue), range->RightIncluded));
}

bool IsCustomerMethod(const I_Field* field)
{
    if (!field || !field->get_IsMethod())
        return false;
    const uint32_t type = field->get_Type();
    return type != kTypeRecID && type != kTypeOID;
}

bool AreBrothers(const I_FieldEx* first, const I_FieldEx* second)
{
    const smart_ptr<I_FldStorage> storage = first->get_Storage();
    // Brothers share one storage object, as a clone and its source do. Two fields that both lack a
    // storage are not brothers.
    return storage && storage == second->get_Storage();
}

bool CanBe_Optimized_To_StartWith(I_Value& value, I_Localizable* localizable)
{
    const String pattern = value.get_String(-1);
    const int32_t length = pattern.length();
    if (pattern.find(u'_') >= 0)
        return false;
    const int32_t percent = pattern.find(u'%');
    // The first percent sign must be the last character, with text before it: 'abc%' passes and
    // becomes 'abc', while 'a%c', 'a%%' and a lone '%' are refused. The value is changed only when
    // the answer is true.
    if (percent < 0 || percent != length - 1 || length == 1)
        return false;
    value.put_String(pattern.left(length - 1));
    if (Value_string* text = dynamic_cast<Value_string*>(&value))
        text->put_Localizable(localizable);
    return true;
}

// ---- Maximum length ----

bool Field_Imp::put_MaxLength(uint32_t length)
{
    // The files are converted first, while mValue still has the old length for reading them; an
    // error thrown there leaves the value, the index and the catalogue item untouched.
    ConvertStorage(length);
    const bool result = mValue->put_Allocated(length);
    ResetPrevValue();
    // The conversion copied the column without its index, so the index is rebuilt over the new
    // files before the length is recorded.
    Reindex();
    WriteItem(kSysItem_MaxLength, static_cast<int32_t>(length));
    return result;
}

} // namespace qmx
