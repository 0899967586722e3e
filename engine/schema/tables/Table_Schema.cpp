// The catalogue side of qmx::Table: the items it writes and reads, the field and
// constraint objects it makes from their items, the opening of its files once read,
// and its share of encryption.
//
// Items of a table (kinds 50-55): "Name", "TableID", "TableStructure" (the storage
// kind, 1), "IsEncrypted", "EncryptedExample", "LastAutoID" (the table kind: 2 for a
// system table, else 0), then the locale settings (39-49).
#include "engine/schema/tables/Table.h"

#include <limits>

#include "base/errors/xException.h"
#include "base/object/EncryptionKey.h"
#include "base/object/I_Database.h"
#include "base/object/I_TypedFields.h"
#include "engine/diagnostics/EngineErrors.h"
#include "engine/diagnostics/WarningLog.h"
#include "engine/schema/HashMap.h"
#include "engine/schema/catalogue/CatalogueItem.h"
#include "engine/schema/fields/Field_Imp.h"
#include "engine/schema/fields/I_Method.h"
#include "engine/schema/fields/MakeNewField.h"

namespace qmx
{

namespace
{

constexpr uint32_t kErrInternalError = 0x99000; // ERR_INTERNAL_ERROR
constexpr uint32_t kErrFieldNotFound = 0x8050B; // ERR_FIELD_NOT_FOUND
constexpr uint32_t kErrDbReadOnly = 0x51503;    // ERR_DB_READ_ONLY
// WriteProperties stores this value and ReadProperties passes it as both the lower and the upper
// bound, so changing it would put the value in existing catalogues out of range.
constexpr uint32_t kStorageKindDisk = 1;

// A null object gives null without a query, so a lookup result can be passed straight in.
I_SchemaStorable_Impl* SchemaPartOf(I_Unknown* object)
{
    return object ? I_SchemaStorable_Impl::PartOf(
                        static_cast<I_SchemaStorable*>(object->QueryInterface(IID_I_SchemaStorable)))
                  : nullptr;
}

smart_ptr<I_SchemaStorable> AsStorable(I_SchemaStorable_Impl* part)
{
    return smart_ptr<I_SchemaStorable>(static_cast<I_SchemaStorable*>(part));
}

} // namespace

// ---- Writing ----

void Table::WriteProperties()
{
    // A temporary table, or one without a schema, leaves no items in the catalogue.
    const smart_ptr<I_Schema> schema = get_Schema();
    if (!schema || get_IsTemporary())
        return;
    const smart_ptr<I_SchemaStorable> self = AsStorable(this);
    schema->SetProperty(self, kSysItem_TableID, mID);
    schema->SetProperty(self, kSysItem_TableName, mName);
    // The item carries the table kind, not a counter; ReadProperties takes it back as an
    // ETableKind, bounded by kTblDefault and kTblSystem.
    schema->SetProperty(self, kSysItem_LastAutoID, get_IsSystem() ? static_cast<int32_t>(kTblSystem) : 0);
    schema->SetProperty(self, kSysItem_TableStructure, static_cast<int32_t>(kStorageKindDisk));
    WriteEncryptionSchemaEntries(self);
    Localizable_Imp::WriteProperties();
}

// Writes the custom properties, then the fields, then the constraints. Unlike WriteProperties it
// does not test for a temporary table, only for a missing schema.
void Table::WriteElements()
{
    if (!get_Schema())
        return;
    WriteElements_CustomProperties();
    const uint16_t fields = get_FieldCount();
    for (uint16_t i = 1; i <= fields; ++i)
    {
        const smart_ptr<I_FieldEx> field = UserField(i);
        I_SchemaStorable_Impl* part = dynamic_cast<Field_Imp*>(field.get());
        if (!part)
            continue;
        // Only a field that answers IID_I_FldObjectPtr is registered as a link, and this happens
        // before its own items are written.
        if (I_FldObjectPtr* pointer = static_cast<I_FldObjectPtr*>(field->QueryInterface(IID_I_FldObjectPtr)))
            pointer->RegisterAsLink();
        part->put_ParentObject(this);
        part->WriteToSchema(false);
    }
    const uint16_t constraints = get_ConstraintCount();
    for (uint16_t i = 1; i <= constraints; ++i)
    {
        const smart_ptr<I_Constraint> constraint = get_Constraint(i);
        // Foreign keys are passed over, so this pass leaves them out of the catalogue; every other
        // constraint kind is written below.
        if (constraint->get_Kind() == kConstraint_ForeignKey)
            continue;
        if (I_SchemaStorable_Impl* part = SchemaPartOf(constraint.get()))
        {
            part->put_ParentObject(this);
            part->WriteToSchema(false);
        }
    }
}

// Stores one field without rewriting the table. It does nothing when the table or the field is
// temporary, as neither belongs in the catalogue.
void Table::WriteFieldToSchema(I_FieldEx& field)
{
    I_SchemaStorable_Impl* part = dynamic_cast<Field_Imp*>(&field);
    if (!part || !get_Schema() || get_IsTemporary() || field.get_IsTemporary())
        return;
    part->put_ParentObject(this);
    part->WriteToSchema(false);
}

// The conditions mirror those of WriteFieldToSchema, so a drop is asked for only where a write
// could have taken place.
void Table::DropFieldFromSchema(I_FieldEx& field)
{
    I_SchemaStorable_Impl* part = dynamic_cast<Field_Imp*>(&field);
    const smart_ptr<I_Schema> schema = get_Schema();
    if (part && schema && !get_IsTemporary() && !field.get_IsTemporary())
        schema->DropElement(AsStorable(part));
}

// ---- Reading ----

void Table::ReadProperties()
{
    const smart_ptr<I_Schema> schema = get_Schema();
    if (!schema)
        return;
    const smart_ptr<I_SchemaStorable> self = AsStorable(this);
    const smart_ptr<I_Database> database = get_Database();
    const CatalogueItem item(*schema, database.get(), self);
    // The ID is read first because CheckStoredIDIsOwn compares mID with the other tables. The
    // accepted range starts at 1, so 0 is out of range.
    mID = item.Number(kSysItem_TableID, 1, std::numeric_limits<int32_t>::max());
    CheckStoredIDIsOwn(item);
    Localizable_Imp::ReadProperties();
    // A static table keeps the name and kind it was declared with; any other table learns both
    // from its items and is initialised from them here.
    if (!get_IsStatic())
    {
        mName = schema->GetProperty(self, kSysItem_TableName, nullptr);
        const ETableKind kind = static_cast<ETableKind>(item.Number(kSysItem_LastAutoID, kTblDefault, kTblSystem));
        // Every table this system stores keeps its records in files of its own.
        const uint32_t storageKind =
            static_cast<uint32_t>(item.Number(kSysItem_TableStructure, kStorageKindDisk, kStorageKindDisk));
        CommonInit(kind, kStorage_Default, storageKind);
    }
    ProcessEncryptedProperty();
    // The name is added to the hash only now, since for a table that is not static mName is final
    // only after the block above.
    if (mDatabase)
        if (HashMap* names = mDatabase->get_HashOfTables())
            names->Add(mName, static_cast<I_Table*>(this));
}

// Walks the database's tables, counted from 1, and refuses the stored ID if another table holds
// it. Without a database the count is 0 and nothing is compared.
void Table::CheckStoredIDIsOwn(const CatalogueItem& item) const
{
    const smart_ptr<TableExArray> tables = mDatabase ? mDatabase->get_Tables() : nullptr;
    const uint32_t count = tables ? tables->get_Count() : 0;
    for (uint32_t i = 1; i <= count; ++i)
    {
        const smart_ptr<I_TableEx>& other = tables->get_ItemAt(i);
        if (other.get() == static_cast<const I_TableEx*>(this) || other->get_ID() != mID)
            continue;
        // A static table not read yet still has the ID it was declared with.
        const I_SchemaStorable_Impl* part = SchemaPartOf(other.get());
        // An equal ID counts as a clash only if the other table is a catalogue table or has a
        // schema object ID. For example, two tables with ID 7 pass while the other one's object ID
        // is 0, and are refused once it is not.
        if (IsCatalogueTable(*other) || (part && part->get_SchemaObjectID() != 0))
            item.Refuse(kSysItem_TableID, mID, (String("which the table ") += other->get_Name()) += " has too");
    }
}

void Table::ProcessEncryptedProperty()
{
    const smart_ptr<I_Schema> schema = get_Schema();
    if (schema && schema->GetPropertyAsLong(AsStorable(this), kSysItem_TableIsEncrypted, nullptr) != 0)
        put_EncryptionRoot(true);
}

// The order matters: the next field ID and the completeness check both need the field objects to
// exist.
void Table::ReadElements()
{
    if (!get_Schema())
        return;
    ReadElements_CustomProperties();
    const uint32_t found = Create_ChildElements_Instances(kSysItem_Field);
    // Continues after the highest ID in use, so a later field cannot take a stored one: with a
    // maximum of 12 the next is 13.
    mNextFieldID = static_cast<uint16_t>(get_MaxFieldID() + 1);
    Check_AllFields_Presented_In_Schema(static_cast<uint16_t>(found));
    for (uint32_t i = 1; i <= found; ++i)
    {
        const smart_ptr<I_FieldEx> field = UserField(static_cast<uint16_t>(i));
        // FindIndex answers 0 for a field not in the list, so a method already collected is not
        // added twice.
        if (field && IsCustomerMethod(field.get()) && mMethodFields->FindIndex(field) == 0)
            mMethodFields->AddItem(field);
    }
    // Constraints follow the fields, so the table's field objects already exist when constraints
    // are looked up or made.
    Create_ChildElements_Instances(kSysItem_Constraint);
}

// Finds a declared field that the catalogue lacks. With 5 fields in the table and 4 found, the
// loop looks for the one whose schema object ID is still 0 and throws with its name. Equal counts,
// or a table without fields, end the check at once.
void Table::Check_AllFields_Presented_In_Schema(uint16_t found)
{
    const uint16_t count = get_FieldCount();
    if (count == found || count == 0)
        return;
    for (uint16_t i = 1; i <= count; ++i)
    {
        const smart_ptr<I_FieldEx> field = UserField(i);
        const I_SchemaStorable_Impl* part = dynamic_cast<Field_Imp*>(field.get());
        if (part && part->get_SchemaObjectID() == 0)
            throw xFieldError(kErrFieldNotFound, field->get_Name().c_str());
    }
}

// Matches an item to an object by name first and makes a new object only if there is none, so
// objects declared in code are reused instead of doubled. Kinds other than field and constraint
// give null.
smart_ptr<I_SchemaStorable> Table::CreateElementInstance(SysItemKind kind, uint32_t itemId)
{
    const smart_ptr<I_Schema> schema = get_Schema();
    if (!schema)
        return nullptr;
    if (kind == kSysItem_Constraint)
    {
        String name = schema->GetProperty(itemId, kSysItem_ConstraintName, nullptr);
        smart_ptr<I_Constraint> constraint = get_Constraint(name);
        if (!constraint)
            constraint = CreateConstraintInstance(itemId, name);
        return AsStorable(SchemaPartOf(constraint.get()));
    }
    if (kind != kSysItem_Field)
        return nullptr;

    const String name = schema->GetProperty(itemId, kSysItem_FieldName, nullptr);
    smart_ptr<I_Field> declared;
    {
        // A name that is not found is an expected outcome here, so the lookup is silenced. The
        // inner block ends the silence before the static model warning below can be logged.
        const WarningsOff silence;
        declared = get_Field(name);
    }
    Field_Imp* field = dynamic_cast<Field_Imp*>(declared.get());
    smart_ptr<I_FieldEx> made;
    if (field)
    {
        if (Localizable_Imp* settings = dynamic_cast<Localizable_Imp*>(field))
            settings->put_Parent(smart_ptr<I_Localizable>(static_cast<I_Localizable*>(this)), false);
    }
    else
    {
        // A stored field missing from a static table's declaration is not an error: it is reported
        // in warnings mode 1 and made from the catalogue in any case.
        if (get_IsStatic() && gWarningsMode == 1)
        {
            String text(mName);
            text << String(".") << name << String(" was missed in static-way definitions.");
            LogWarning("Static model", text.c_str(), true);
        }
        const int32_t type = schema->GetPropertyAsLong(itemId, kSysItem_FieldType, nullptr);
        field = MakeNewStoredField(name, static_cast<uint32_t>(type));
        // The code after this uses field without another test, so it relies on Refuse not
        // returning.
        if (!field)
            CatalogueItem(*schema, get_Database().get(), itemId)
                .Refuse(kSysItem_FieldType, type, String("which is no type of a stored field"));
        // Holds the new field while the code below works through the raw pointer; for a declared
        // field, declared does the same.
        made = smart_ptr<I_FieldEx>(field);
        field->KeepStoredType(type);
    }
    field->KeepEncryptionAttributes(get_Encryptor(), get_Decryptor());
    RegisterChildObject(static_cast<Encryptable_Imp*>(field));
    // The field is static exactly when the lookup by name found it; one made from its item is not.
    field->put_IsStatic(declared != nullptr);
    return AsStorable(field);
}

// Brings the files into use once the catalogue has been read: existing files are opened, missing
// ones are created empty unless the database is read-only.
void Table::FinishReadFromSchema()
{
    I_TableStorage& storage = StorageFor("Table::FinishReadFromSchema");
    if (storage.get_Exists())
    {
        storage.Open();
    }
    else
    {
        const smart_ptr<I_Database> database = get_Database();
        const bool readOnly = database && database->get_IsReadOnly();
        String text(mName);
        text << String(readOnly ? ": the files are missing and the database is read-only."
                                : ": the files were missing and are made empty.");
        LogWarning("Table files", text.c_str(), true);
        // The warning is logged before the throw because the error carries only its code, while
        // the log text names the table.
        if (readOnly)
            throw xDBError(kErrDbReadOnly);
        storage.Create();
    }
    if (mRecord)
        mRecord->SortFields();
    ResetConstraintMaps();
}

// ---- Encryption ----

int32_t Table::ItemKindFromCode(ItemCode code) const
{
    // Both known codes return inside the switch, so the throw after it is reached only by a code
    // without a table item.
    switch (code)
    {
    case kItemIsEncrypted:
        return kSysItem_TableIsEncrypted;
    case kItemEncryptedExample:
        return kSysItem_TableEncryptedExample;
    }
    throw xInternalError(kErrInternalError, "Invalid enum value specified in Table::ItemKindFromCode()");
}

void Table::UseEncryptionKey(smart_ptr<EncryptionKey> key)
{
    I_TableStorage& storage = StorageFor("Table::UseEncryptionKey");
    // The files are closed before the encryption pair changes and reopened at the end, so they are
    // not open while it is replaced.
    storage.Close();
    try
    {
        Encryptable_Imp::UseEncryptionKey(key);
    }
    catch (...)
    {
        // A refused key leaves the table as it was: open under its former pair.
        storage.Open();
        throw;
    }
    // The fields receive the new attributes before the files are opened again, and only if the
    // table itself requires a key.
    if (RequiresEncryptionKey())
    {
        const uint16_t count = get_FieldCount();
        for (uint16_t i = 1; i <= count; ++i)
            if (Field_Imp* field = dynamic_cast<Field_Imp*>(UserField(i).get()))
                field->PropagateEncryptionAttributes();
    }
    storage.Open();
}

void Table::SetEncryptionAttributes(const smart_ptr<I_Encryptor>& encryptor, const smart_ptr<I_Encryptor>& decryptor)
{
    // Memory tables, temporary tables and tables without storage ignore the new pair.
    if (get_IsTemporary() || !mStorage || mStorage->get_StorageType() == kStorage_RAM)
        return;
    Encryptable_Imp::SetEncryptionAttributes(encryptor, decryptor);
}

void Table::KeepEncryptionAttributes(const smart_ptr<I_Encryptor>& encryptor, const smart_ptr<I_Encryptor>& decryptor)
{
    // Unlike SetEncryptionAttributes, a table whose storage does not exist yet still keeps the
    // pair: with mStorage null the whole condition is false and the call goes on to the base.
    if (mStorage && (get_IsTemporary() || mStorage->get_StorageType() == kStorage_RAM))
        return;
    Encryptable_Imp::KeepEncryptionAttributes(encryptor, decryptor);
}

} // namespace qmx
