/*
 * Builds a table around a storage that finds rows and a record that holds the fields, and keeps
 * schema, constraints, links and methods in step as fields are created, converted or dropped. The
 * built-in RecID and OID stand first in the record's list, so a host's field positions are shifted
 * by mInternalFieldCount before they reach the record. A row becomes current through _put_RecID:
 * the storage finds the id, the record takes it, then the fields are read. Changes of structure
 * run in a fixed order, with names and dependent methods checked before the field list is touched,
 * and with old data kept until it has been converted.
 */
#include "engine/schema/tables/Table.h"

#include "base/errors/xException.h"
#include "base/io/I_Location.h"
#include "base/io/I_Property.h"
#include "base/object/I_Database.h"
#include "base/object/I_Link.h"
#include "base/object/I_TypedFields.h"
#include "base/sets/BitSet.h"
#include "base/values/I_Value.h"
#include "engine/schema/HashMap.h"
#include "engine/interfaces/I_DatabaseEx.h"
#include "engine/interfaces/I_DatabaseStorage.h"
#include "engine/diagnostics/WarningLog.h"
#include "engine/interfaces/I_FldStorage.h"
#include "engine/schema/fields/Field_Imp.h"
#include "engine/schema/fields/I_Method.h"
#include "engine/schema/fields/Convert_Data.h"
#include "engine/storage/volumes/I_Volume.h"
#include "engine/schema/fields/CreateFieldInstance.h"
#include "engine/diagnostics/EngineErrors.h"
#include "engine/schema/fields/MakeNewField.h"
#include "engine/expr/SchemaNames.h"
#include "engine/schema/tables/TableExchange.h"
#include "engine/schema/tables/Record_Imp.h"
#include "engine/schema/tables/TableFactories.h"

namespace qmx
{

namespace
{

constexpr uint32_t kErrTableBadName = 0x70502;           // ERR_TABLE_BAD_NAME
constexpr uint32_t kErrFieldBadName = 0x80502;           // ERR_FIELD_BAD_NAME
constexpr uint32_t kErrFieldCantBeCreated = 0x80508;     // ERR_FIELD_CANT_BE_CREATED
constexpr uint32_t kErrFieldMethodDepends = 0x8050C;     // ERR_FIELD_METHOD_DEPENDS
constexpr uint32_t kErrFieldCantBeMethod = 0x8050D;      // ERR_FIELD_CANT_BE_METHOD
constexpr uint32_t kErrFieldCantBeDropped = 0x80513;     // ERR_FIELD_CANT_BE_DROPPED
constexpr uint32_t kErrConstraintRestrict = 0x23001;     // ERR_CONSTRAINT_RESTRICT_VIOLATION
constexpr uint32_t kErrConstraintPrimaryKey = 0x23508;   // ERR_CONSTRAINT_PRIMARY_KEY_VIOLATION

constexpr SysItemKind kItemTable = static_cast<SysItemKind>(1);
constexpr SysItemKind kItemName = static_cast<SysItemKind>(50);
constexpr EValueAccess kAccessPlain = static_cast<EValueAccess>(1);
constexpr uint32_t kTypeRecID = 28;
constexpr uint32_t kTypeOID = 29;
constexpr uint32_t kTypeObjectPtr = 30;
// GetNextFieldID hands out no ID once the counter stands here.
constexpr uint16_t kLastFieldID = 0xFFFF;

// These are the types of the fields a table makes for itself: ConvertField returns the field
// unchanged when asked for one of them, and DropField refuses to drop one.
bool IsBuiltInType(uint32_t type)
{
    return type == kTypeRecID || type == kTypeOID;
}

// Takes null, because the constructors call it in their initializer lists before anything has
// tested the database.
I_SchemaStorable* SchemaPartOf(const I_Unknown* object)
{
    return object ? static_cast<I_SchemaStorable*>(object->QueryInterface(IID_I_SchemaStorable)) : nullptr;
}

// Gives an empty pointer both for a null field and for one that does not answer to I_FieldEx, so
// callers test the result once.
smart_ptr<I_FieldEx> AsFieldEx(const smart_ptr<I_Field>& field)
{
    return field ? smart_ptr<I_FieldEx>(static_cast<I_FieldEx*>(field->QueryInterface(IID_I_FieldEx)))
                 : smart_ptr<I_FieldEx>();
}

void WarnNoField(const char* what, const String& key)
{
    // Logs in mode 1 alone; the lookups below still return an empty pointer in the other modes, so
    // the warning is never their error signal.
    if (gWarningsMode != 1)
        return;
    String text(what);
    text << key;
    LogWarning("Get Field", text.c_str(), true);
}

String Decimal(uint32_t number)
{
    String text;
    text.addUInt(number);
    return text;
}

// Either property is enough to make the request one for a method; a null container asks for none.
bool HasMethodProperty(const smart_ptr<const I_PropertyContainer>& properties)
{
    return properties &&
           (properties->get_Property(String(u"METHOD_TREE")) || properties->get_Property(String(u"METHOD_TEXT")));
}

} // namespace

// ---- Construction and destruction ----

Table::Table(I_DatabaseEx* database, const String& name, int32_t id, ETableKind kind, EStorageType storage,
             uint32_t storageKind)
    : Localizable_Imp(false, false),
      I_SchemaStorable_Impl(SchemaPartOf(database), kItemTable),
      mDatabase(database),
      mMethodFields(new FieldExArray(10, true)),
      mLinks(new LinkArray(10, true)),
      mName(name),
      mID(id)
{
    // The maps must exist before CommonInit, because making RecID and OID goes through
    // CreateField, which resets them.
    AllocateConstrMaps();
    mLocker.put_Table(this);
    put_Parent(smart_ptr<I_Localizable>(
                   database ? static_cast<I_Localizable*>(database->QueryInterface(IID_I_Localizable)) : nullptr),
               true);
    // Comes last: the storage, the record and the built-in fields are made with a table whose
    // parent and locker are already set.
    CommonInit(kind, storage, storageKind);
}

// Makes a bare table with ID 0: CommonInit is not called, so no storage, record or built-in fields
// are made here. That is why many accessors below test mRecord and mStorage before use.
Table::Table(I_DatabaseEx* database)
    : Localizable_Imp(false, false),
      I_SchemaStorable_Impl(SchemaPartOf(database), kItemTable),
      mDatabase(database),
      mMethodFields(new FieldExArray(10, true)),
      mLinks(new LinkArray(10, true)),
      mID(0)
{
    AllocateConstrMaps();
    mLocker.put_Table(this);
    put_Parent(smart_ptr<I_Localizable>(
                   database ? static_cast<I_Localizable*>(database->QueryInterface(IID_I_Localizable)) : nullptr),
               true);
}

Table::~Table()
{
    // Runs before any member is let go, so the table is still whole while it is taken off those
    // lists.
    UnregisterFromAllGoods();
    for (smart_ptr<I_Trigger>& slot : mTriggers)
        slot = nullptr;
    mLinks = nullptr;
    DeallocateConstrMaps();
    mMethodFields = nullptr;
    // mRecordImp points at the same object as mRecord, so it is cleared before the record is
    // released and never outlives it.
    mRecordImp = nullptr;
    mRecord = nullptr;
    mStorage = nullptr;
}

const INTERFACE_ITEM* Table::GetInterfaceTable() const
{
    // Built once, on the first call, from that object's address. The entries are offsets rather
    // than pointers, so they serve other tables too. An interface added to the class needs a row
    // here before the closing zero row.
    static const INTERFACE_ITEM table[] = {{IID_I_Table, OffsetOf<I_Table>(this)},
                                           {IID_I_TableEx, OffsetOf<I_TableEx>(this)},
                                           {IID_I_Goods, OffsetOf<I_Goods>(this)},
                                           {IID_I_Consumer, OffsetOf<I_Consumer>(this)},
                                           {IID_I_Localizable, OffsetOf<I_Localizable>(this)},
                                           {IID_I_SchemaStorable, OffsetOf<I_SchemaStorable>(this)},
                                           {IID_I_ForeignPlugin, OffsetOf<I_ForeignPlugin>(this)},
                                           {IID_I_Encryptable, OffsetOf<I_Encryptable>(this)},
                                           {IID_I_EncryptableEx, OffsetOf<I_EncryptableEx>(this)},
                                           {IID_I_Constrainable, OffsetOf<I_Constrainable>(this)},
                                           {0, 0}};
    return table;
}

void Table::CommonInit(ETableKind kind, EStorageType storage, uint32_t storageKind)
{
    // The steps hand the table out and take it back through counted pointers; the
    // extra count keeps a table under construction from being deleted by them.
    struct Hold
    {
        explicit Hold(int32_t& count) : mCount(count) { ++mCount; }
        ~Hold() { --mCount; }
        int32_t& mCount;
    } hold(mRefCount);

    const smart_ptr<I_Database> database = get_Database();
    // A table made without a database, or while its database is not open, is marked static; one
    // added to an open database is not.
    put_IsStatic(!(database && database->get_IsOpen()));
    mForceRead = false;
    mIndexChanges = true;
    // The order matters: CreateField asks the storage for its table kind and needs the record to
    // put fields in, so both come before the default fields.
    MakeNewStorage(kind, storage, storageKind);
    MakeNewRecord(storageKind);
    // A result table gets no built-in fields: its mInternalFieldCount stays 0 and position 1 is
    // the first item of the record's list.
    if (kind != kTblResultTable && mRecord)
        MakeNewDefaultFields();
}

void Table::MakeNewStorage(ETableKind kind, EStorageType storage, uint32_t storageKind)
{
    // A storage that is already there is kept, whatever kind is asked for.
    if (!mStorage)
        mStorage = CreateTableStorage(smart_ptr<I_TableEx>(this), kind, storage, storageKind);
}

void Table::MakeNewRecord(uint32_t storageKind)
{
    if (!mRecord)
    {
        // The record gets a plain pointer to the table and does not count it; a counted one would
        // make the two keep each other alive.
        mRecord = CreateRecord(storageKind, this);
        // Every kind CreateRecord makes is a Record_Imp.
        mRecordImp = static_cast<Record_Imp*>(mRecord.get());
    }
}

// RecID must come first: MakeNewField_OID does nothing unless the count is exactly 1. Afterwards
// the count is 2, RecID is item 1, OID is item 2 and the first user field is item 3.
void Table::MakeNewDefaultFields()
{
    MakeNewField_RecID();
    MakeNewField_OID();
}

// The count is raised first, so that get_FieldCount already leaves the new built-in
// field out while it is being created.
void Table::MakeNewField_RecID()
{
    // A second call returns here, so the built-in field is not made twice.
    if (mInternalFieldCount != 0)
        return;
    mInternalFieldCount = 1;
    CreateField(String(u"RecID"), kTypeRecID, 0, smart_ptr<const I_PropertyContainer>());
}

void Table::MakeNewField_OID()
{
    if (mInternalFieldCount != 1)
        return;
    mInternalFieldCount = 2;
    CreateField(String(u"OID"), kTypeOID, 0, smart_ptr<const I_PropertyContainer>());
}

// ---- Name, database and small accessors ----

void Table::put_Name(const String& name)
{
    if (!isWellFormedName(name.c_str()))
        throw xTableError(kErrTableBadName, name.c_str());
    // An equal name leaves here, before the uniqueness check could meet the table's own entry.
    if (name.caseCompare(mName) == 0)
        return;
    CheckTableNameIsUnique(get_DatabaseEx(), name);
    // The schema is changed before the name in memory: if SetProperty throws, mName and the name
    // map still agree on the old name. A temporary table skips the schema.
    if (const smart_ptr<I_Schema> schema = get_Schema())
        if (!get_IsTemporary())
            schema->SetProperty(smart_ptr<I_SchemaStorable>(this), kItemName, name);
    // The map finds its entry by the old name, so that is kept before mName is overwritten.
    const String oldName = mName;
    mName = name;
    if (mDatabase)
        if (HashMap* names = mDatabase->get_HashOfTables())
            names->Change(oldName, mName, static_cast<I_Table*>(this));
}

// Empty for a table without a database, which includes one that has been through
// OnDatabaseDestroy; callers test the result.
smart_ptr<I_Database> Table::get_Database() const
{
    return smart_ptr<I_Database>(
        mDatabase ? static_cast<I_Database*>(mDatabase->QueryInterface(IID_I_Database)) : nullptr);
}

String Table::DescribeSelf() const
{
    String text("table '");
    text << mName << String("'");
    return text;
}

bool Table::get_NeedSwap() const
{
    // Any missing link in the chain from database to storage to volume 0 makes the answer false
    // instead of failing.
    const smart_ptr<I_DatabaseStorage> storage = mDatabase ? mDatabase->get_Storage() : smart_ptr<I_DatabaseStorage>();
    const smart_ptr<I_Volume> volume = storage ? storage->get_Volume(0, false) : smart_ptr<I_Volume>();
    return volume && volume->get_NeedSwap();
}

// A count, not a flag: true, true, false leaves 1, so the table is still in use. A false too many
// at 0 is ignored, where a plain decrement would wrap.
void Table::put_InUse(bool inUse)
{
    if (inUse)
        ++mInUse;
    else if (mInUse != 0)
        --mInUse;
}

void Table::SetBlank(EValueAccess access)
{
    if (mRecord)
        mRecord->SetBlank(access);
}

// Needs a record, which _put_RecID has tested for before it calls. A null `fields` goes on to the
// record, whose class decides what it reads.
void Table::ReadRecord(const smart_ptr<FieldExArray>& fields)
{
    mRecord->ReadRecord(fields);
    CheckEncryptionKey_();
}

void Table::AssignRecID(uint32_t recId)
{
    // Fills the user fields of type RecID, of which there may be several or none. The table's own
    // RecID field is not reached, since UserField starts behind the built-in ones.
    const uint16_t count = get_FieldCount();
    for (uint16_t i = 1; i <= count; ++i)
    {
        const smart_ptr<I_FieldEx> field = UserField(i);
        if (field && field->get_Type() == kTypeRecID)
            field->get_Value(kAccessPlain)->put_ULong(recId);
    }
}

// ---- Positioning ----

bool Table::_put_RecID(uint32_t recId, const smart_ptr<FieldExArray>& fields)
{
    if (!mRecord)
        return false;
    // Id 0 means no current record: the record id is cleared and the result is false, but the
    // field values are not touched here.
    if (recId == 0)
    {
        mRecord->put_RecID(0);
        return false;
    }
    const uint32_t found = mStorage ? mStorage->GoTo(recId) : 0;
    // When the storage finds nothing, the record keeps its former id and values, unlike the case
    // of 0 above.
    if (found == 0)
        return false;
    // The id is set before the read because ReadRecord takes it from the record. It is the one
    // GoTo returned, not the one asked for.
    mRecord->put_RecID(found);
    ReadRecord(fields);
    return true;
}

int64_t Table::get_OID() const
{
    // The table's ID fills the upper 32 bits and the record id the lower: table 5, record 7 gives
    // 5 x 4294967296 + 7 = 21474836487. Widening to 64 bits before the shift keeps the ID from
    // being shifted out.
    return static_cast<int64_t>(uint64_t(static_cast<uint32_t>(mID)) << 32 | get_RecID());
}

bool Table::get_BOF() const
{
    // An empty table is at both ends at once. Otherwise BOF means standing on the first record,
    // not before it, so a sole current record is BOF and EOF too.
    if (get_RecordCount() == 0)
        return true;
    return get_RecID() == mStorage->First();
}

bool Table::get_EOF() const
{
    if (get_RecordCount() == 0)
        return true;
    return get_RecID() == mStorage->Last();
}

// ---- Field lookup and IDs ----

uint16_t Table::get_FieldCount() const
{
    // Counts user fields alone: a record of 7 fields with 2 built-in ones gives 5. Loops over
    // get_FieldCount therefore go with UserField, not with the record's own positions.
    return mRecordImp ? static_cast<uint16_t>(mRecordImp->get_FieldCount() - mInternalFieldCount) : 0;
}

smart_ptr<I_FieldEx> Table::UserField(uint16_t position) const
{
    // The sum is cut to 16 bits and may wrap: with 2 built-in fields, position 65535 becomes 1.
    // The test below catches that as well as position 0, so a built-in field is never handed out
    // by position.
    const uint16_t at = static_cast<uint16_t>(position + mInternalFieldCount);
    if (!mRecord || at <= mInternalFieldCount)
        return smart_ptr<I_FieldEx>();
    return mRecord->get_Field(at);
}

smart_ptr<I_FieldEx> Table::get_FieldEx(uint16_t position) const
{
    smart_ptr<I_FieldEx> field = UserField(position);
    if (!field)
        WarnNoField("No field with index ", Decimal(position));
    return field;
}

// The record's kept answer instead of asking the field for its I_Field each time:
// hosts call this for every column of every row.
smart_ptr<I_Field> Table::get_Field(uint16_t position) const
{
    // The same shift as in UserField, so position 0 and a sum that wraps end in the warning too.
    // The kept pointer is not counted; the smart_ptr made from it holds the field for the caller.
    const uint16_t at = static_cast<uint16_t>(position + mInternalFieldCount);
    if (mRecordImp && at > mInternalFieldCount)
        if (I_Field* field = mRecordImp->FieldInterfaceAt(at))
            return smart_ptr<I_Field>(field);
    WarnNoField("No field with index ", Decimal(position));
    return nullptr;
}

smart_ptr<I_FieldEx> Table::get_FieldEx(const String& name) const
{
    // The name is looked up in the record's whole list, so "RecID" and "OID" are found here
    // although no position leads to them.
    smart_ptr<I_FieldEx> field = mRecord ? mRecord->get_Field(name) : smart_ptr<I_FieldEx>();
    if (!field)
        WarnNoField("No field with name ", name);
    return field;
}

smart_ptr<I_Field> Table::get_Field(const String& name) const
{
    // Goes through get_FieldEx, which has already logged the warning when the name is unknown.
    return get_FieldEx(name);
}

smart_ptr<I_FieldEx> Table::GetFieldByID(uint16_t id) const
{
    // Walks the user fields alone, so the ID of a built-in field is reported as not found.
    const uint16_t count = get_FieldCount();
    for (uint16_t i = 1; i <= count; ++i)
    {
        smart_ptr<I_FieldEx> field = UserField(i);
        if (field && field->get_ID() == id)
            return field;
    }
    WarnNoField("No field with ID ", Decimal(id));
    return smart_ptr<I_FieldEx>();
}

uint16_t Table::GetNextFieldID()
{
    // 0 means that no ID is left. With the counter at 0xFFFE the call returns 0xFFFE and moves it
    // to 0xFFFF; from then on the answer is 0.
    if (mNextFieldID == kLastFieldID)
        return 0;
    return mNextFieldID++;
}

uint16_t Table::get_MaxFieldID() const
{
    // Starts from the counter, so the result is never below the next ID to be given out. A field
    // may lie above it: counter 4 and a field with ID 9 give 9. Built-in fields are looked at too,
    // unlike in GetFieldByID.
    uint16_t largest = mNextFieldID;
    const uint16_t count = mRecord ? mRecord->get_FieldCount() : 0;
    for (uint16_t i = 1; i <= count; ++i)
        if (const smart_ptr<I_FieldEx> field = mRecord->get_Field(i))
            if (field->get_ID() > largest)
                largest = field->get_ID();
    return largest;
}

// ---- Field creation ----

smart_ptr<I_Field> Table::CreateField(const String& name, uint32_t type, uint16_t flags,
                                      smart_ptr<const I_PropertyContainer> properties)
{
    if (!isWellFormedName(name.c_str()))
        throw xFieldError(kErrFieldBadName, name.c_str());
    // Called for its check of the record alone; the reference it returns is not needed here.
    RecordFor("Table::CreateField");
    // A field without an ID would name its column file like the delete map.
    if (mNextFieldID == kLastFieldID)
        throw xFieldError(kErrFieldCantBeCreated, name.c_str());

    // A result table may show two columns of the same name, for example from two joined tables.
    // Any other table, or one without a storage, needs unique names.
    const FieldNameRule rule = mStorage && mStorage->get_TableKind() == kTblResultTable ? FieldNameRule::kMayRepeat
                                                                                       : FieldNameRule::kUnique;
    const smart_ptr<I_Field> field =
        CreateFieldInstance(smart_ptr<I_Table>(this), name, type, flags, properties, rule);
    const smart_ptr<I_FieldEx> fieldEx = AsFieldEx(field);
    if (I_FldObjectPtr* pointer = static_cast<I_FldObjectPtr*>(field->QueryInterface(IID_I_FldObjectPtr)))
        pointer->RegisterAsLink();
    // Decided by type, so a user column of type RecID or OID is marked as well. The cast relies on
    // the created field being a Field_Imp.
    if (IsBuiltInType(type))
        static_cast<Field_Imp&>(*fieldEx).put_SkipMe(true);
    // get_HasDependedMethods and ConvertField look for dependent expressions in this list alone,
    // so a method left out of it would be missed by both.
    if (IsCustomerMethod(field.get()))
        mMethodFields->AddItem(fieldEx);

    const smart_ptr<I_Database> database = get_Database();
    // While the database is not open this step is passed over: no storage is created and no schema
    // entry is written for the field.
    if (database && database->get_IsOpen())
    {
        // A field may have no storage, hence the test. Where there is one, it is created before
        // the schema is told of the field.
        if (const smart_ptr<I_FldStorage> storage = fieldEx->get_Storage())
            storage->Create();
        WriteFieldToSchema(*fieldEx);
        mStatistics.Increment(Table_Statistics::kCreateField);
    }
    // The maps were built for the former field list, so they are reset before new constraints are
    // added.
    ResetConstraintMaps();
    // Only an indexed or unique field has constraints to make.
    if (field->get_Indexed() || field->get_Unique())
        fieldEx->OnCreate_AddConstraints(smart_ptr<I_Table>(this));
    return field;
}

smart_ptr<I_FieldEx> Table::CreateFieldEx(const String& name, uint32_t type, uint16_t flags,
                                          smart_ptr<const I_PropertyContainer> properties)
{
    return AsFieldEx(CreateField(name, type, flags, properties));
}

void Table::CopyEncryptorsTo(Field_Imp& field)
{
    // Also a table without a pair lists its fields: encrypting it later rewrites them.
    field.KeepEncryptionAttributes(get_Encryptor(), get_Decryptor());
    RegisterChildObject(&field);
}

bool Table::get_HasDependedMethods(const smart_ptr<I_FieldEx>& field) const
{
    // Asks the methods of this table whether their expressions use the field. The field itself is
    // passed over, so a method is not held back from being dropped by its own expression.
    for (uint32_t i = 1; i <= mMethodFields->get_Count(); ++i)
    {
        const smart_ptr<I_FieldEx>& method = mMethodFields->get_ItemAt(i);
        if (method.get() == field.get())
            continue;
        const smart_ptr<I_Method> expression = method->get_Method();
        if (expression && expression->DependOn(smart_ptr<const I_Field>(field.get())))
            return true;
    }
    return false;
}

// ---- Constraints ----

void Table::Check_OnModifyStructure(const smart_ptr<I_FieldEx>& field)
{
    // A conversion is refused by a foreign key and drops any other constraint on the field, a
    // primary key included. DropField chooses the opposite: a primary key refuses and a foreign
    // key goes.
    DropConstraintsUsing(*field, kConstraint_ForeignKey);
}

void Table::DropConstraintsUsing(const I_FieldEx& field, EConstraintKind refused)
{
    const smart_ptr<const I_FieldEx> used(&field);
    // A drop shifts the later constraints down: the same position is examined again.
    for (uint32_t i = 1; i <= mConstraints->get_Count();)
    {
        // A counted copy, not a reference into the list: it holds the constraint while
        // DropConstraint takes it out.
        const smart_ptr<I_Constraint> constraint = mConstraints->get_ItemAt(i);
        if (!constraint->get_DependOn(used))
        {
            ++i;
            continue;
        }
        if (constraint->get_Kind() == refused)
        {
            // The primary key error names the field and the constraint; any other refused kind is
            // reported by its code alone.
            if (refused == kConstraint_PrimaryKey)
                throw xConstraintError(kErrConstraintPrimaryKey, field.get_Name().c_str(),
                                       constraint->get_Name().c_str());
            throw xConstraintError(kErrConstraintRestrict);
        }
        // For A, B, C where A and B use the field: A goes and B moves to position 1, B goes and C
        // moves there, then C is passed over and the loop ends.
        DropConstraint(constraint);
    }
}

// ---- Conversion and dropping ----

smart_ptr<I_Field> Table::ConvertField(smart_ptr<I_Field> field, uint32_t type, uint16_t flags,
                                       smart_ptr<const I_PropertyContainer> properties)
{
    // Both keys, the table's and the field's, are checked before anything changes, because the
    // conversion has to read the old values and write them anew.
    CheckEncryptionKey_();
    if (I_EncryptableEx* ciphers =
            field ? static_cast<I_EncryptableEx*>(field->QueryInterface(IID_I_EncryptableEx)) : nullptr)
        ciphers->CheckEncryptionKey();
    if (!field)
        return smart_ptr<I_Field>();
    // The target type is tested here, not the field's own: asking for RecID or OID hands back the
    // same field with nothing changed.
    if (IsBuiltInType(type))
        return field;
    I_Record& record = RecordFor("Table::ConvertField");
    // A stored field cannot become a method. The test stands before the consumers are notified, so
    // a refusal leaves them undisturbed.
    if (HasMethodProperty(properties) && !field->get_IsMethod())
        throw xFieldError(kErrFieldCantBeMethod, field->get_Name().c_str());
    const smart_ptr<I_FieldEx> oldField = AsFieldEx(field);

    // Consumers are told while the old field is still in the list, before constraints are dropped
    // and the field is replaced.
    NotifyAllConsumers();
    Check_OnModifyStructure(oldField);
    // Without properties, or with an empty container, the new field takes over those of the old
    // one.
    if (!properties || properties->get_Count() == 0)
        properties = field->get_Properties();

    Field_Imp* made = MakeNewField(field->get_Name(), type);
    // Counted at once, so that the new field is freed if a later step throws and is not deleted by
    // a temporary pointer inside FinishConvert.
    const smart_ptr<I_FieldEx> newField(made);
    made->FinishConvert(smart_ptr<I_Table>(this), type, flags, properties);

    // The column index counts from the head of the record's list, built-in fields included, so it
    // goes to AddFieldAt without the shift UserField needs.
    const uint16_t position = oldField->get_ColumnIndex();
    const uint16_t id = oldField->get_ID();
    // The record's field list is its name map: the new field takes the old one's
    // place under the same name.
    newField->put_ColumnIndex(position);
    record.AddFieldAt(newField, position);

    const smart_ptr<I_Database> database = get_Database();
    if (database && database->get_IsOpen())
    {
        // oldField still holds the old field after it has left the list, which this step needs to
        // read its values.
        FinishConvert_Create(newField, oldField);
        // The converted field takes the old one's element of the schema, rewritten
        // with its type, flags and properties, so that it is what a reopened
        // database reads.
        I_SchemaStorable_Impl* oldPart = dynamic_cast<Field_Imp*>(oldField.get());
        I_SchemaStorable_Impl* newPart = dynamic_cast<Field_Imp*>(newField.get());
        // A schema object ID of 0 means the old field has no element to take over, and the schema
        // is left alone.
        if (oldPart && newPart && oldPart->get_SchemaObjectID() != 0)
        {
            newPart->put_SchemaObjectID(oldPart->get_SchemaObjectID());
            WriteFieldToSchema(*newField);
        }
    }
    // The ID moves over only after the data has been converted and the old storage dropped. From
    // here GetFieldByID finds the new field under the ID callers already know.
    newField->put_ID(id);
    // The converted field is encrypted as the old one was and takes its place among
    // the table's encryption children.
    I_EncryptableEx* oldCiphers = static_cast<I_EncryptableEx*>(oldField->QueryInterface(IID_I_EncryptableEx));
    I_EncryptableEx* newCiphers = static_cast<I_EncryptableEx*>(newField->QueryInterface(IID_I_EncryptableEx));
    if (oldCiphers && newCiphers)
    {
        newCiphers->ApplyEncryptionAttributes(oldCiphers);
        UnRegisterChildObject(oldCiphers);
        RegisterChildObject(newCiphers);
    }

    // The dependent methods are found by asking for the old field, which their expressions still
    // refer to. Compile runs after the new field has taken its place in the list, with its type
    // and ID settled.
    for (uint32_t i = 1; i <= mMethodFields->get_Count(); ++i)
    {
        const smart_ptr<I_Method> expression = mMethodFields->get_ItemAt(i)->get_Method();
        if (expression && expression->DependOn(smart_ptr<const I_Field>(field.get())))
            expression->Compile();
    }
    return smart_ptr<I_Field>(newField.get());
}

void Table::FinishConvert_Create(const smart_ptr<I_FieldEx>& newField, const smart_ptr<I_FieldEx>& oldField)
{
    // The order protects the data: the new storage is created, the values are carried over, and
    // only then are the old link and the old storage dropped.
    newField->get_Storage()->Create();
    // With the global switch on, a change to or from an object pointer fills the new field with
    // zeros, since a pointer's number need not mean anything as a plain value, or the other way
    // round.
    if (gOnChangeTypeZeroedObjectPtr &&
        (newField->get_Type() == kTypeObjectPtr || oldField->get_Type() == kTypeObjectPtr))
        FillByZero(newField.get(), oldField.get());
    else
        Convert_Data(newField.get(), oldField.get());
    // An object pointer also stands for a link in the database, which would otherwise still refer
    // to the replaced field.
    if (oldField->get_Type() == kTypeObjectPtr)
        if (I_Link* link = static_cast<I_Link*>(oldField->QueryInterface(IID_I_Link)))
            if (const smart_ptr<I_Database> database = get_Database())
                database->DropLink(smart_ptr<I_Link>(link));
    if (const smart_ptr<I_FldStorage> storage = oldField->get_Storage())
        storage->OnDropField();
}

void Table::DropField(smart_ptr<I_Field> field)
{
    if (!field)
        return;
    if (IsBuiltInType(field->get_Type()))
        throw xFieldError(kErrFieldCantBeDropped, field->get_Name().c_str());
    I_Record& record = RecordFor("Table::DropField");
    const smart_ptr<I_FieldEx> fieldEx = AsFieldEx(field);
    // Refused before any change is made: a method that uses the field would be left with an
    // expression it cannot evaluate.
    if (get_HasDependedMethods(fieldEx))
        throw xFieldError(kErrFieldMethodDepends, field->get_Name().c_str());

    NotifyAllConsumers();
    // A primary key on the field throws here, before the schema and the storage are touched; other
    // constraints that use the field are dropped with it.
    DropConstraintsUsing(*fieldEx, kConstraint_PrimaryKey);
    // The schema entry goes before the storage, so the schema does not name a field whose data is
    // already gone.
    DropFieldFromSchema(*fieldEx);

    if (const smart_ptr<I_FldStorage> storage = fieldEx->get_Storage())
        storage->OnDropField();
    if (I_Link* link = static_cast<I_Link*>(field->QueryInterface(IID_I_Link)))
        if (const smart_ptr<I_Database> database = get_Database())
            database->DropLink(smart_ptr<I_Link>(link));
    // Taken off the table's encryption children, so that encrypting the table later does not reach
    // for a field that has left it.
    if (I_Encryptable* ciphers = static_cast<I_Encryptable*>(field->QueryInterface(IID_I_Encryptable)))
        UnRegisterChildObject(ciphers);
    // `field` and fieldEx still hold the field after the list lets it go, as the steps below ask
    // about it again.
    record.RemoveField(fieldEx);
    ResetConstraintMaps();
    if (IsCustomerMethod(field.get()))
        mMethodFields->RemoveItemAt(mMethodFields->FindIndex(fieldEx));
    // get_FieldCount leaves out RecID and OID, so this is true when the last user field has gone:
    // a table without columns keeps no records.
    if (get_FieldCount() == 0 && mStorage)
        mStorage->put_RecordCount(0);
    mStatistics.Increment(Table_Statistics::kDropField);
}

// ---- Teardown ----

void Table::OnDatabaseDestroy()
{
    // The storage and the database are let go first, so get_Database is empty and get_NeedSwap
    // false from here on. The record stays, because its fields are told of the end in the last
    // step and hosts may still hold the table.
    mStorage = nullptr;
    mDatabase = nullptr;
    ClearEncryptableChildArray();
    put_Parent(smart_ptr<I_Localizable>(), true);
    ForEachFieldEx(*this, [](I_FieldEx& field) { field.OnDatabaseDestroy(); });
}

// ---- Import and export ----

uint32_t Table::Export(uint32_t kind, smart_ptr<I_Location> target, smart_ptr<const I_PropertyContainer> properties)
{
    // The counted pointer to the table keeps it alive for the length of the export, even if the
    // caller's own reference goes meanwhile.
    return ExportTable(kind, smart_ptr<I_Table>(this), std::move(target), std::move(properties));
}
uint32_t Table::Import(uint32_t kind, smart_ptr<I_Location> source, smart_ptr<const I_PropertyContainer> properties,
                       uint32_t limit)
{
    // `kind` and `limit` are passed on untouched; ImportTable decides what they mean and reports
    // the result.
    return ImportTable(kind, smart_ptr<I_Table>(this), std::move(source), std::move(properties), limit);
}
} // namespace qmx
