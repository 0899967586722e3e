// The catalogue side of qmx::Field_Imp: the items a field writes and reads, the
// flag and name setters whose change reaches the catalogue, and the constraints a
// field makes for its own Indexed and Unique flags.
//
// Items of a field (kinds 59-71, 75, 80): "Name", "Type", "FieldID", "Field_Index",
// "IsMethod", "MethodText" (a method field only), "Nullable", "Indexed", "Unique",
// "AutoInc" (each 0 or 1), "DefaultValue" (its text form, empty without one).
#include "engine/schema/fields/Field_Imp.h"

#include "base/io/I_Property.h"
#include "base/io/NamedProperties.h"
#include "base/io/PropertyContainer.h"
#include "base/object/I_Database.h"
#include "base/object/I_Table.h"
#include "base/sets/BitSet.h"
#include "base/values/I_Value.h"
#include "base/values/TypeCodes.h"
#include "engine/diagnostics/EngineErrors.h"
#include "engine/expr/SchemaNames.h"
#include "engine/interfaces/I_Constraint.h"
#include "engine/interfaces/I_Record.h"
#include "engine/interfaces/I_TableEx.h"
#include "engine/schema/catalogue/CatalogueItem.h"
#include "engine/schema/constraints/CreateConstraint.h"
#include "engine/schema/fields/FieldFlags.h"
#include "engine/schema/fields/I_Method.h"

namespace qmx
{

namespace
{

// The first three codes go out in an xFieldError that carries the field's name. The last goes out
// in an xInternalError, when a constraint is asked for on a table that takes none.
constexpr uint32_t kErrFieldNameNotWellFormed = 0x80502; // ERR_FIELD_BAD_NAME
constexpr uint32_t kErrFieldWrongType = 0x8050A;         // ERR_FIELD_WRONG_TYPE
constexpr uint32_t kErrFieldWrongAttribute = 0x8050F;    // ERR_FIELD_WRONG_ATTRIBUTE
constexpr uint32_t kErrInvalidParameter = 0x99513;       // ERR_INTERNAL_INVALID_PARAMETER

// Gives null for a null table and for one without the interface. FindConstraint reads that as a
// table with no constraints, while CreateConstraint throws on it.
I_Constrainable* AsConstrainable(const I_Unknown* table)
{
    return table ? static_cast<I_Constrainable*>(table->QueryInterface(IID_I_Constrainable)) : nullptr;
}

[[noreturn]] void ThrowWrongAttribute(const String& name, const char* attribute)
{
    throw xFieldError(kErrFieldWrongAttribute, name.c_str(), String(attribute).c_str());
}

} // namespace

// ---- Catalogue items ----

smart_ptr<I_SchemaStorable> Field_Imp::AsStorable() const
{
    // The const_cast lets const readers such as ReadLongText hand the field to schema calls, which
    // take a non-const I_SchemaStorable.
    return smart_ptr<I_SchemaStorable>(const_cast<I_SchemaStorable*>(static_cast<const I_SchemaStorable*>(this)));
}

// A field with no schema, no table or a temporary table keeps nothing in the catalogue. The
// WriteItem overloads ask this themselves and then do nothing, so setters can call them at any
// stage of the field's life.
bool Field_Imp::CanWriteItems() const
{
    const smart_ptr<I_Table> table = get_Table();
    return get_Schema() && table && !table->get_IsTemporary();
}

// Stricter than CanWriteItems in another direction: the database has to be open and past its
// opening phase. put_Indexed and put_Unique ask it before they write their item; put_Nullable and
// the put_Storage setters do not.
bool Field_Imp::CanWriteFlagChange() const
{
    const smart_ptr<I_Table> table = get_Table();
    const smart_ptr<I_Database> database = table ? table->get_Database() : smart_ptr<I_Database>();
    return database && database->get_IsOpen() && !get_DbOpening();
}

void Field_Imp::WriteItem(SysItemKind kind, int32_t value)
{
    if (CanWriteItems())
        get_Schema()->SetProperty(AsStorable(), kind, value);
}

void Field_Imp::WriteItem(SysItemKind kind, const String& text)
{
    if (CanWriteItems())
        get_Schema()->SetProperty(AsStorable(), kind, text);
}

void Field_Imp::WriteLongText(SysItemKind kind, const String& text)
{
    if (CanWriteItems())
        WriteLongProperty(kind, text);
}

// Needs a schema, as the pointer is used unchecked. ReadProperties returns early without one,
// before any path that leads here.
String Field_Imp::ReadLongText(SysItemKind kind) const
{
    return get_Schema()->GetLongProperty(AsStorable(), kind);
}

void Field_Imp::WriteProperties()
{
    // Asked up front as well as inside WriteItem, because WriteEncryptionSchemaEntries below is
    // called directly and does not pass through that check.
    if (!CanWriteItems())
        return;
    WriteItem(kSysItem_FieldName, mName);
    WriteItem(kSysItem_FieldType, static_cast<int32_t>(get_Type()));
    WriteItem(kSysItem_FieldID, mID);
    WriteItem(kSysItem_FieldIndex, mColumnIndex);
    WriteFlagItem(kSysItem_IsMethod, get_IsMethod());
    if (const smart_ptr<I_Method> method = get_Method())
        WriteLongText(kSysItem_MethodText, method->get_Text());
    WriteProperties_Flags();
    WriteDefaultValueProperty();
    WriteEncryptionSchemaEntries(AsStorable());
}

void Field_Imp::WriteProperties_Flags()
{
    WriteFlagItem(kSysItem_Nullable, get_Nullable());
    WriteFlagItem(kSysItem_Indexed, get_Indexed());
    WriteFlagItem(kSysItem_Unique, get_Unique());
    WriteFlagItem(kSysItem_AutoInc, get_Identity());
}

// A field without a default writes an empty text, which ReadDefaultValueProperty takes to mean "no
// default".
void Field_Imp::WriteDefaultValueProperty()
{
    // A text default can be longer than the catalogue's short value column holds.
    WriteLongText(kSysItem_DefaultValue, mDefaultValue ? mDefaultValue->get_String(-1) : String());
}

void Field_Imp::ReadDefaultValueProperty()
{
    const String text = ReadLongText(kSysItem_DefaultValue);
    if (text.isEmpty())
        return;
    // The text is parsed by a clone of the field's own value, so the default gets the field's type
    // and mValue keeps its content. mValue therefore has to exist before this call.
    smart_ptr<I_Value> value = mValue->Clone(false);
    value->put_String(text);
    mDefaultValue = value;
}

// Loads the field from the catalogue in one of two ways. A static field already has its type and
// flags from its class, so the stored items are checked against them; any other field is built
// from the stored items through FinishCreate. The default value and the encryption root mark are
// read last, for both kinds.
void Field_Imp::ReadProperties()
{
    const smart_ptr<I_Schema> schema = get_Schema();
    if (!schema)
        return;
    // The parent may be missing or may not be a table. Then owner and table stay null, and the
    // check for a duplicate ID is skipped.
    I_SchemaStorable* parent = get_ParentObject();
    I_TableEx* owner = parent ? static_cast<I_TableEx*>(parent->QueryInterface(IID_I_TableEx)) : nullptr;
    const smart_ptr<I_Table> table(owner);
    const smart_ptr<I_SchemaStorable> self = AsStorable();
    // A type already known in mStoredType saves a catalogue lookup; 0 means it is not known yet.
    const uint32_t storedType = mStoredType != 0 ? mStoredType
                                                 : static_cast<uint32_t>(
                                                       schema->GetPropertyAsLong(self, kSysItem_FieldType, nullptr));
    const smart_ptr<I_Database> database = table ? table->get_Database() : nullptr;
    const CatalogueItem item(*schema, database.get(), self);
    // kTwinID is a conversion's.
    mID = static_cast<uint16_t>(item.Number(kSysItem_FieldID, 1, kTwinID - 1));
    // Comes after mID is set, since the check compares the other fields' IDs with mID.
    if (owner)
        CheckStoredIDIsOwn(*owner, item);
    mColumnIndex = static_cast<uint16_t>(schema->GetPropertyAsLong(self, kSysItem_FieldIndex, nullptr));
    if (get_IsStatic())
    {
        // The class decides a static field's type, so a differing stored type is an error and is
        // not adopted.
        if (get_Type() != storedType)
            throw xFieldError(kErrFieldWrongType, mName.c_str(), get_TypeString("en_US").c_str());
        // The storage builds the index the first time it is asked for it.
        if (schema->GetPropertyAsLong(self, kSysItem_Indexed, nullptr) != 0)
            mStorage->put_Flags(kFldIndexed);
        // Indexed is missing from this comparison on purpose: the lines above take it over from
        // the catalogue, whereas the other flags have to agree with the class.
        Check_AllFlags_Presented_In_Schema();
    }
    else
    {
        uint16_t flags = 0;
        // What the catalogue gives directly (flags, a text's length) needs no
        // container: one is made only for a property collected.
        smart_ptr<I_PropertyContainer> properties;
        // Leaves properties null unless the field is a method, so FinishCreate has to accept a
        // null container.
        CollectProperties(flags, properties);
        FinishCreate(table, storedType, flags, properties);
    }
    ReadDefaultValueProperty();
    ProcessEncryptedProperty();
}

// Looks for another field of the record that holds the same ID for certain. With mID 7, a field 7
// that already has a schema object ID is a clash; a Field_Imp 7 whose schema object ID is still 0
// is passed over, because its own stored ID may yet replace the declared one.
void Field_Imp::CheckStoredIDIsOwn(const I_TableEx& table, const CatalogueItem& item) const
{
    // A table without a record gives a count of 0, so nothing can clash. Fields are numbered from
    // 1.
    const I_Record* record = table.get_Record();
    const uint32_t count = record ? record->get_FieldCount() : 0;
    for (uint32_t i = 1; i <= count; ++i)
    {
        const smart_ptr<I_FieldEx> other = record->get_Field(i);
        if (!other || other.get() == static_cast<const I_FieldEx*>(this) || other->get_ID() != mID)
            continue;
        // RecID and OID have no items; a static table's fields not read yet still
        // have the IDs they were declared with.
        const Field_Imp* imp = dynamic_cast<const Field_Imp*>(other.get());
        const uint32_t type = other->get_Type();
        if (!imp || imp->get_SchemaObjectID() != 0 || type == kTypeRecID || type == kTypeOID)
            item.Refuse(kSysItem_FieldID, mID, (String("which the field ") += other->get_Name()) += " has too");
    }
}

// The container is passed by reference so that the first property can create it and later ones
// join it.
void Field_Imp::AddCollected(smart_ptr<I_PropertyContainer>& properties, const smart_ptr<I_Property>& property)
{
    if (!properties)
        properties = smart_ptr<I_PropertyContainer>(new PropertyContainer());
    properties->Add(property);
}

void Field_Imp::CollectProperties(uint16_t& flags, smart_ptr<I_PropertyContainer>& properties)
{
    const smart_ptr<I_Schema> schema = get_Schema();
    const smart_ptr<I_SchemaStorable> self = AsStorable();
    if (schema->GetPropertyAsLong(self, kSysItem_IsMethod, nullptr) != 0)
        AddCollected(properties, smart_ptr<I_Property>(new Prop_MethodSql(ReadLongText(kSysItem_MethodText))));
    // CorrectFlags sets a flag the class always has and clears one it never has
    // (identity, for most classes) whatever is stored, and a unique field is always
    // indexed: those items are not asked.
    const uint16_t decided = get_FlagsAlwaysON() | get_FlagsAlwaysOFF();
    // "bit" is the flag that makes asking for the item pointless once it is decided or set;
    // "gives" is what a non-zero item sets. They differ for Unique alone, which brings Indexed
    // with it.
    const struct
    {
        SysItemKind kind;
        uint16_t bit;
        uint16_t gives;
    } items[] = {{kSysItem_Nullable, kFldNullable, kFldNullable},
                 {kSysItem_Unique, kFldUnique, kFldUnique | kFldIndexed},
                 {kSysItem_Indexed, kFldIndexed, kFldIndexed},
                 {kSysItem_AutoInc, kFldIdentity, kFldIdentity}};
    // Take a field stored as unique whose class decides no flags. The Unique row sets kFldUnique
    // and kFldIndexed, so the Indexed row finds its bit in flags and is not looked up. Putting
    // Indexed first would give the same flags at the cost of one more lookup.
    for (const auto& item : items)
    {
        if (!(item.bit & (decided | flags)) && schema->GetPropertyAsLong(self, item.kind, nullptr) != 0)
            flags |= item.gives;
    }
}

// The first item that disagrees with the class throws, naming the field and the attribute. The
// AutoInc item is reported as "Identity".
void Field_Imp::Check_AllFlags_Presented_In_Schema()
{
    const smart_ptr<I_Schema> schema = get_Schema();
    const smart_ptr<I_SchemaStorable> self = AsStorable();
    // Any non-zero stored number counts as set, so 1 and 2 compare alike.
    const auto stored = [&](SysItemKind kind) { return schema->GetPropertyAsLong(self, kind, nullptr) != 0; };
    if (stored(kSysItem_IsMethod) != get_IsMethod())
        ThrowWrongAttribute(mName, "IsMethod");
    if (const smart_ptr<I_Method> method = get_Method())
    {
        if (ReadLongText(kSysItem_MethodText) != method->get_Text())
            ThrowWrongAttribute(mName, "MethodText");
    }
    if (stored(kSysItem_Nullable) != get_Nullable())
        ThrowWrongAttribute(mName, "Nullable");
    if (stored(kSysItem_Unique) != get_Unique())
        ThrowWrongAttribute(mName, "Unique");
    if (stored(kSysItem_AutoInc) != get_Identity())
        ThrowWrongAttribute(mName, "Identity");
}

// The result is never null: a field without a method, or with one in another language than SQL,
// gives an empty container. Flags are not part of it.
smart_ptr<I_PropertyContainer> Field_Imp::get_Properties() const
{
    const smart_ptr<I_PropertyContainer> properties(new PropertyContainer());
    const smart_ptr<I_Method> method = get_Method();
    if (method && method->get_Language() == Prop_MethodSql::kKindSql)
        properties->Add(smart_ptr<I_Property>(new Prop_MethodSql(method->get_Text())));
    return properties;
}

const String& Field_Imp::get_MethodText() const
{
    const smart_ptr<I_Method> method = get_Method();
    return method ? method->get_Text() : String::sEmpty();
}

// Text given to a field without a method is dropped; the field does not become a method.
void Field_Imp::put_MethodText(const String& text)
{
    if (const smart_ptr<I_Method> method = get_Method())
        method->put_Text(text);
}

// ---- Name, ID and position ----

void Field_Imp::put_Name(const String& name)
{
    if (!isWellFormedName(name.c_str()))
        throw xFieldError(kErrFieldNameNotWellFormed, name.c_str());
    // A name that caseCompare finds equal leaves here, before the uniqueness check and the
    // catalogue write.
    if (mName.caseCompare(name) == 0)
        return;
    // All checks stand before the first change, so a name refused by an exception leaves both the
    // catalogue and mName as they were.
    CheckFieldNameIsUnique(get_Table(), name);
    // A clone's name is its own; the catalogue keeps the original's.
    if (!mIsClone)
        WriteItem(kSysItem_FieldName, name);
    // The record finds its fields by their current names.
    mName = name;
}

void Field_Imp::put_ID(uint16_t id)
{
    // The rename calls below receive neither a name nor an ID, so the new ID has to be in place
    // before them.
    mID = id;
    if (mStorage)
    {
        mStorage->RenameFile();
        mStorage->RenameNullFile();
        mStorage->RenameIndexFile();
    }
    WriteItem(kSysItem_FieldID, id);
}

void Field_Imp::put_ColumnIndex(uint16_t index)
{
    mColumnIndex = index;
    WriteItem(kSysItem_FieldIndex, index);
}

// ---- Flags ----

void Field_Imp::put_Nullable(bool nullable)
{
    // A request can be declined without an error, by the class's fixed flags or by a constraint. A
    // caller that must know the outcome has to read the flag back.
    if (CheckFlags(kFldNullable) == nullable)
        return;
    const smart_ptr<I_TableEx> table = get_TableEx();
    const smart_ptr<const I_FieldEx> self(this);
    if (nullable)
    {
        // A primary key's field stays without NULLs, so the request is ignored.
        if ((get_FlagsAlwaysOFF() & kFldNullable) || FindConstraint(table, kConstraint_PrimaryKey, self))
            return;
        mStorage->MakeNullable();
    }
    else
    {
        if (get_FlagsAlwaysON() & kFldNullable)
            return;
        // A foreign key's field keeps its NULLs: they stand for "no referenced record".
        if (FindConstraint(table, kConstraint_ForeignKey, self))
        {
            // If one record of a foreign key's field holds NULL, the set is not empty and the
            // field stays nullable. With a null or empty set the change goes ahead.
            const smart_ptr<BitSet> nulls = FindNulls(smart_ptr<const BitSet>(), static_cast<ESearch>(0));
            if (nulls && !nulls->get_IsEmpty())
                return;
        }
        mStorage->DropNullable();
    }
    AdoptValue();
    // Reached only after the storage has changed; the early returns above leave the stored item
    // alone.
    WriteFlagItem(kSysItem_Nullable, nullable);
}

void Field_Imp::put_Indexed(bool indexed)
{
    if (CheckFlags(kFldIndexed) == indexed)
        return;
    const smart_ptr<I_TableEx> table = get_TableEx();
    // A column of a table without ID (a result table, whose calculated columns are
    // sorted and made distinct through their indexes) gets a temporary index: no
    // constraint, nothing in the schema, and it ends with the table.
    if (table && table->get_ID() == 0)
    {
        if (!indexed)
            mStorage->DropTmpIndexed();
        else if (!(get_FlagsAlwaysOFF() & kFldIndexed))
            mStorage->MakeTmpIndexed();
        return;
    }
    if (indexed)
    {
        if (get_FlagsAlwaysOFF() & kFldIndexed)
            return;
        // With no table, the temporary argument is false and CreateConstraint then throws.
        AddOwnConstraint(kConstraint_Index, table && table->get_IsTemporary());
    }
    else
    {
        if (get_FlagsAlwaysON() & kFldIndexed)
            return;
        // An index that came from the field's own constraint ends with that constraint. Without
        // one, the storage's index is dropped directly, except for a unique field, which needs it:
        // there neither branch acts and the item below is written as still indexed.
        // AsConstrainable cannot give null here, since FindConstraint has just found a constraint
        // through it.
        if (const smart_ptr<I_Constraint> own = FindConstraint(table, kConstraint_Index, smart_ptr<const I_FieldEx>(this)))
            AsConstrainable(table.get())->DropConstraint(own);
        else if (!get_Unique())
            put_StorageIndexed(false);
    }
    // The storage's state, which a unique field keeps indexed whatever was asked.
    if (CanWriteFlagChange())
        WriteFlagItem(kSysItem_Indexed, get_Indexed());
}

void Field_Imp::put_Unique(bool unique)
{
    if (CheckFlags(kFldUnique) == unique)
        return;
    const smart_ptr<I_TableEx> table = get_TableEx();
    if (unique)
    {
        if (get_FlagsAlwaysOFF() & kFldUnique)
            return;
        AddOwnConstraint(kConstraint_Unique, table && table->get_IsTemporary());
    }
    else
    {
        if (get_FlagsAlwaysON() & kFldUnique)
            return;
        // A field unique through another constraint (its primary key) stays unique.
        if (const smart_ptr<I_Constraint> own = FindConstraint(table, kConstraint_Unique, smart_ptr<const I_FieldEx>(this)))
            AsConstrainable(table.get())->DropConstraint(own);
    }
    // Writes the state that resulted, not the one requested: if no own constraint was found to
    // drop, the field may still be unique and the item has to say so.
    if (CanWriteFlagChange())
        WriteFlagItem(kSysItem_Unique, get_Unique());
}

// Changes the storage directly, with no look at constraints or at the class's fixed flags; that is
// the caller's part. put_Indexed comes here for an indexed field that has no index constraint of
// its own.
void Field_Imp::put_StorageIndexed(bool indexed)
{
    if (indexed)
        mStorage->MakeIndexed();
    else
        mStorage->DropIndexed();
    WriteFlagItem(kSysItem_Indexed, indexed);
}

// Both items are written because uniqueness involves the index too. After a call with false,
// Unique is stored as 0 while Indexed follows what the storage still has.
void Field_Imp::put_StorageUnique(bool unique)
{
    if (unique)
        mStorage->MakeUnique();
    else
        mStorage->DropUnique();
    // Dropping uniqueness keeps a non-unique index: the field stays indexed.
    WriteFlagItem(kSysItem_Indexed, get_Indexed());
    WriteFlagItem(kSysItem_Unique, unique);
}

// ---- Constraints ----

void Field_Imp::OnCreate_AddConstraints(smart_ptr<I_Table> table)
{
    // The table passed in decides only whether the constraint is temporary; CreateConstraint adds
    // it to the table from get_Table().
    const bool temporary = table && table->get_IsTemporary();
    // One constraint is enough for a unique field, although its Indexed flag is set as well. As a
    // result, a later search for its own index constraint can find none, a case put_Indexed allows
    // for.
    if (CheckFlags(kFldUnique))
        AddOwnConstraint(kConstraint_Unique, temporary);
    else if (CheckFlags(kFldIndexed))
        AddOwnConstraint(kConstraint_Index, temporary);
}

// The kind selects the property and is also passed on to the constraint, so the two agree. Any
// kind but kConstraint_Unique gets Prop_Indexed; the callers here pass only Unique or Index.
void Field_Imp::AddOwnConstraint(uint32_t kind, bool temporary)
{
    const smart_ptr<I_Field> self(this);
    const smart_ptr<PropertyContainer> properties(new PropertyContainer());
    if (kind == kConstraint_Unique)
        properties->Add(smart_ptr<I_Property>(new Prop_Unique(self)));
    else
        properties->Add(smart_ptr<I_Property>(new Prop_Indexed(self)));
    CreateConstraint(u"", kind, temporary, properties);
}

smart_ptr<I_Constraint> Field_Imp::CreateConstraint(const UChar* name, uint32_t kind, bool temporary,
                                                    smart_ptr<const I_PropertyContainer> properties)
{
    const smart_ptr<I_Table> table = get_Table();
    I_Constrainable* constrainable = AsConstrainable(table.get());
    if (!constrainable)
        throw xInternalError(kErrInvalidParameter, "Field_Imp::CreateConstraint");
    // The qualification is needed: inside the class, the plain name would find this member and not
    // the free function.
    const smart_ptr<I_Constraint> constraint =
        qmx::CreateConstraint(table, String(name), static_cast<EConstraintKind>(kind), kConstraintLevel_Field,
                              temporary, properties);
    // A null result is not added to the table; it goes back to the caller as null.
    if (constraint)
        constrainable->AddConstraint(constraint);
    return constraint;
}

// Returns the first constraint that has the kind and also depends on the field, or null. A null
// table or one that takes no constraints has a count of 0, so callers need not check the table
// first. Constraints are numbered from 1.
smart_ptr<I_Constraint> FindConstraint(const smart_ptr<I_TableEx>& table, uint32_t kind,
                                       const smart_ptr<const I_FieldEx>& field)
{
    const I_Constrainable* constrainable = AsConstrainable(table.get());
    const uint16_t count = constrainable ? constrainable->get_ConstraintCount() : 0;
    for (uint16_t i = 1; i <= count; ++i)
    {
        smart_ptr<I_Constraint> constraint = constrainable->get_Constraint(i);
        if (constraint && static_cast<uint32_t>(constraint->get_Kind()) == kind && constraint->get_DependOn(field))
            return constraint;
    }
    return smart_ptr<I_Constraint>();
}

} // namespace qmx
