/*
 * Implements a field whose value is a record id in a target table and which is also the link
 * between that table and the one holding the field. The field and link parts have their own ids
 * and static flags, so the code names the part it means and keeps both in step. Stored pointers,
 * schema entries and diagnosis all depend on mTarget. Creation, conversion and loading from the
 * schema each end by registering the link with its tables and the database, except that the
 * catalogue's own columns stop at the tables. NULL and 0 both mean no target record.
 */
#include "engine/schema/fields/ZObjectPtr.h"

#include <utility>

#include "base/errors/xException.h"
#include "base/io/I_Stream.h"
#include "base/io/NamedProperties.h"
#include "base/io/PropertyContainer.h"
#include "base/object/I_Database.h"
#include "base/object/I_Table.h"
#include "base/sets/ArraySet.h"
#include "base/sets/BitSet.h"
#include "base/text/NumberText.h"
#include "base/values/I_Value.h"
#include "base/values/ValueFactory.h"
#include "engine/diagnostics/DiagnoseReporter.h"
#include "engine/diagnostics/EngineErrors.h"
#include "engine/expr/SchemaNames.h"
#include "engine/interfaces/I_DatabaseEx.h"
#include "engine/interfaces/I_DatabaseObjects.h"
#include "engine/interfaces/I_TableEx.h"
#include "engine/interfaces/I_TableStorage.h"
#include "engine/schema/catalogue/CatalogueItem.h"
#include "engine/schema/fields/ApplyFormula.h"
#include "engine/schema/fields/ReplaceFormula.h"
#include "engine/schema/links/LinkConversion.h"

namespace qmx
{

namespace
{

constexpr uint32_t kErrLinkWrongTable = 0x81505;        // ERR_LINK_WRONG_TABLE
constexpr uint32_t kErrLinkRestrictViolation = 0x81521; // ERR_LINK_RESTRICT_VIOLATION
constexpr uint32_t kErrLinkWrongOnDeleteFlag = 0x81522; // ERR_LINK_WRONG_ON_DELETE_FLAG

constexpr uint32_t kTypeObjectPtr = 30;

I_TableEx* AsTableEx(const I_Unknown* object)
{
    return object ? static_cast<I_TableEx*>(object->QueryInterface(IID_I_TableEx)) : nullptr;
}

// The result is null for a null database or one without this interface, and callers then skip
// registration. It holds no reference, so the caller's smart pointer has to outlive its use.
I_DatabaseObjects* EngineDatabase(const smart_ptr<I_DatabaseEx>& database)
{
    return dynamic_cast<I_DatabaseObjects*>(database.get());
}

} // namespace

ObjectPtrLink::ObjectPtrLink() : Link2Ex_Imp(nullptr, 0, String(), kOnDelete_SetNull, kOnUpdate_SetNull, false) {}

ZObjectPtr::ZObjectPtr(const String& name) : Field_Imp(name), mForeignPlugin(new ForeignPlugin()) {}

ZObjectPtr::~ZObjectPtr() = default;

const INTERFACE_ITEM* ZObjectPtr::GetInterfaceTable() const
{
    // Offsets through the field or the link part: both hold an I_SchemaStorable and an
    // I_ForeignPlugin, and these ids answer the field's.
    const char* self = reinterpret_cast<const char*>(this);
    const auto at = [self](const void* part) { return static_cast<int32_t>(static_cast<const char*>(part) - self); };
    const Field_Imp* field = this;
    const Link_Imp* link = this;
    // Filled once, by the object that makes the first call. The entries are distances from the
    // object's start, not addresses, so other instances can use them.
    static const INTERFACE_ITEM table[] = {{IID_I_Field, at(static_cast<const I_Field*>(field))},
                                           {IID_I_FieldEx, at(static_cast<const I_FieldEx*>(field))},
                                           {IID_I_Encryptable, at(static_cast<const I_Encryptable*>(field))},
                                           {IID_I_EncryptableEx, at(static_cast<const I_EncryptableEx*>(field))},
                                           {IID_I_SchemaStorable, at(static_cast<const I_SchemaStorable*>(field))},
                                           {IID_I_ForeignPlugin, at(static_cast<const I_ForeignPlugin*>(field))},
                                           {IID_I_FldObjectPtr, at(static_cast<const I_FldObjectPtr*>(this))},
                                           {IID_I_Link, at(static_cast<const I_Link*>(link))},
                                           {IID_I_Link2, at(static_cast<const I_Link2*>(this))},
                                           {0, 0}};
    return table;
}

// ---- Owner and target tables ----

I_TableEx* ZObjectPtr::OwnerTable() const
{
    return get_TableEx().get();
}

bool ZObjectPtr::IsOwner(const I_Table* table) const
{
    const I_TableEx* owner = OwnerTable();
    // The comparison is made on I_Table pointers, since with several base classes the same object
    // can have different addresses through different interfaces. A null table is no owner, even
    // when the field has none.
    return table && owner && table == static_cast<const I_Table*>(owner);
}

const I_Table* ZObjectPtr::TargetAsTable() const
{
    return mTarget;
}

smart_ptr<I_Table> ZObjectPtr::get_Target() const
{
    return smart_ptr<I_Table>(mTarget);
}

smart_ptr<I_Table> ZObjectPtr::get_Table(uint32_t branch) const
{
    // Branch 1 is the table pointed at, branch 2 the table whose records hold the pointers; other
    // numbers give null.
    if (branch == 1)
        return get_Target();
    if (branch == 2)
        return smart_ptr<I_Table>(OwnerTable());
    return nullptr;
}

// In the link's terms the owner is the target table. This is the opposite of OwnerTable, which
// gives the table the field belongs to, so the two must not be exchanged.
smart_ptr<I_Table> ZObjectPtr::get_Owner() const
{
    return get_Target();
}

// The owner cannot be changed here: naming the present target is accepted without effect, and
// another table throws. A new target goes through put_Target.
void ZObjectPtr::put_Owner(smart_ptr<I_Table> table)
{
    if (IsTarget(table.get()))
        return;
    throw xLinkError(0x81506, table ? table->get_Name().c_str() : u"", get_LinkName().c_str());
}

smart_ptr<I_ForeignPlugin> ZObjectPtr::get_ForeignPlugin()
{
    return smart_ptr<I_ForeignPlugin>(mForeignPlugin.get());
}

void ZObjectPtr::put_IsStatic(bool isStatic)
{
    // Both parts keep a flag of their own; registration and schema reading test the field's, so
    // setting just one would let them disagree.
    FieldPart().put_IsStatic(isStatic);
    LinkPart().put_IsStatic(isStatic);
}

String ZObjectPtr::GetStrDescriptor() const
{
    // A link "Lives" made by the field "city" of the table "Person" reads "Lives (Person.city )";
    // without an owner table the part before the dot is empty.
    String text(get_LinkName());
    text += " (";
    if (const I_TableEx* owner = OwnerTable())
        text += owner->get_Name();
    text += ".";
    text += get_Name();
    text += " )";
    return text;
}

// ---- Values ----

smart_ptr<I_Value> ZObjectPtr::PointerValue(uint32_t recID)
{
    // Comes from the value factory and not from the field's own value, so it needs no field.
    // ChangeTarget passes 0 to write pointers that point nowhere.
    const smart_ptr<I_Value> value(internal::CreateValue(kTypeObjectPtr, 0));
    value->put_ULong(recID);
    return value;
}

smart_ptr<I_Value> ZObjectPtr::SearchValue(uint32_t recID) const
{
    const smart_ptr<I_Value> value = get_Value()->Clone(false);
    value->put_ULong(recID);
    return value;
}

smart_ptr<I_Value> ZObjectPtr::EmptyValue() const
{
    const smart_ptr<I_Value> value = get_Value()->Clone(false);
    value->put_IsNull(true);
    return value;
}

uint32_t ZObjectPtr::StoredPointer(uint32_t recID) const
{
    // The record is read into a clone, which leaves the field's current value alone. Returning 0
    // for NULL lets DiagnoseLink treat both empty forms with one test.
    const smart_ptr<I_Value> value = get_Value()->Clone(false);
    ReadValue(recID, value);
    return value->get_IsNull() ? 0 : value->get_ULong();
}

uint32_t ZObjectPtr::get_TargetValue() const
{
    const smart_ptr<I_Value> value = get_Value();
    return value && !value->get_IsNull() ? value->get_ULong() : 0;
}

void ZObjectPtr::put_TargetValue(uint32_t recID)
{
    // Record 0 is refused along with ids the target does not have, so this method cannot clear a
    // pointer. Without a target no id is accepted.
    if (!mTarget || recID == 0 || !mTarget->get_RecordExists(recID))
        throw xLinkError(kErrLinkRestrictViolation, get_LinkName().c_str());
    put_Value(PointerValue(recID));
}

void ZObjectPtr::UpdateValue(const smart_ptr<const Set>& records, const smart_ptr<const I_Value>& value)
{
    RunApplyFormula(smart_ptr<I_FieldEx>(static_cast<I_FieldEx*>(this)),
                    smart_ptr<ModifyFormula>(new ReplaceFormula(value)), records);
}

// ---- Target and rule ----

void ZObjectPtr::ChangeTarget(const smart_ptr<I_Table>& table)
{
    // This smart pointer holds a reference during the whole change, so a table that lets go of the
    // link does not release the last one.
    const smart_ptr<I_Link> self(static_cast<I_Link*>(this));
    if (mTarget)
    {
        I_TableEx* owner = OwnerTable();
        // The stored ids count records of the old target and mean nothing in another table, so
        // they are reset to 0 first. While the database opens, the target is only being restored
        // and the stored pointers must survive. Setting the same target again outside opening also
        // resets them.
        if (!LinkPart().get_DbOpening() && owner && owner->get_RecordCount() > 0)
            UpdateValue(smart_ptr<const Set>(owner->SelectAllRecords().get()), PointerValue(0));
        I_TableEx* old = mTarget;
        // Cleared before RemoveLink, so the link no longer names the old table when that table
        // drops it.
        mTarget = nullptr;
        // A self-pointing field stays registered with its owner table, which holds it
        // as the table of its records.
        if (old != owner)
            old->RemoveLink(self);
    }
    // A null table leaves the field without a target, which is a valid state; there is then no
    // second table to register with.
    mTarget = AsTableEx(table.get());
    if (mTarget)
        mTarget->AddLink(self);
}

void ZObjectPtr::put_Target(smart_ptr<I_Table> table)
{
    const I_TableEx* owner = OwnerTable();
    // Only the catalogue's own columns point at its tables (CatalogueItem.h).
    const I_TableEx* target = AsTableEx(table.get());
    // Tested before ChangeTarget, so a refused table leaves the old target and the stored pointers
    // untouched.
    if (target && IsCatalogueTable(*target) && !(owner && IsCatalogueTable(*owner)))
        throw xLinkError(kErrLinkWrongTable, table->get_Name().c_str(), get_LinkName().c_str());
    ChangeTarget(table);
    // Without a schema item there is nothing to update yet: WriteLinkProperties stores the target
    // when the item is written. No target is stored as 0, which ReadLinkProperties reads back as
    // none.
    if (LinkPart().get_SchemaObjectID() == 0 || (owner && owner->get_IsTemporary()))
        return;
    if (const smart_ptr<I_Schema> schema = get_WritableSchema())
        schema->SetProperty(Self(), kSysItem_RightTable, mTarget ? mTarget->get_ID() : 0);
}

void ZObjectPtr::put_OnDelete(EOnDeletion rule)
{
    // The default rule is turned into set-null on this path only; ProcessProperties and TakeTarget
    // hand their rule to the base method as it is.
    Link_Imp::put_OnDelete(rule == kOnDelete_Default ? kOnDelete_SetNull : rule);
}

// ---- Creation ----

void ZObjectPtr::TakeOwnerDatabase()
{
    if (const I_TableEx* owner = OwnerTable())
        put_DatabaseEx(owner->get_DatabaseEx().get());
}

void ZObjectPtr::TakeLinkName(const smart_ptr<const I_PropertyContainer>& properties)
{
    const smart_ptr<I_Property> name = properties ? properties->get_Property(String("LINK_NAME")) : nullptr;
    // Without a LINK_NAME property the name stays as it was; RegisterAsLink chooses a unique one
    // if it is still empty.
    if (name)
        put_LinkName(name->get_String());
}

smart_ptr<I_PropertyContainer> ZObjectPtr::get_Properties() const
{
    const smart_ptr<I_PropertyContainer> properties = Field_Imp::get_Properties();
    // The rules can be added only to the concrete container class; another implementation is
    // returned with the field's properties alone.
    if (PropertyContainer* container = dynamic_cast<PropertyContainer*>(properties.get()))
    {
        container->Add(smart_ptr<I_Property>(new Prop_OnUpdate(get_OnUpdate())));
        container->Add(smart_ptr<I_Property>(new Prop_OnDeletion(get_OnDelete())));
    }
    return properties;
}

void ZObjectPtr::FinishCreate(smart_ptr<I_Table> table, uint32_t type, uint16_t flags,
                              smart_ptr<const I_PropertyContainer> properties)
{
    if (const I_TableEx* owner = AsTableEx(table.get()))
        put_DatabaseEx(owner->get_DatabaseEx().get());
    // The database and the link name are set before the base class takes over, so they already
    // hold while it finishes the field.
    TakeLinkName(properties);
    try
    {
        Field_Imp::FinishCreate(table, type, flags, properties);
    }
    catch (...)
    {
        // A half-built field is no link of its target either.
        if (mTarget)
            mTarget->RemoveLink(smart_ptr<I_Link>(static_cast<I_Link*>(this)));
        mTarget = nullptr;
        throw;
    }
}

void ZObjectPtr::ProcessProperties(const smart_ptr<const I_PropertyContainer>& properties)
{
    Field_Imp::ProcessProperties(properties);
    if (!properties)
        return;
    // A missing "Target" property keeps the present target, while one that holds a null object
    // removes it. Going through put_Target applies the catalogue check here too.
    if (const smart_ptr<I_Property> target = properties->get_Property(String("Target")))
    {
        const smart_ptr<I_Unknown> object = target->get_I_Unknown();
        put_Target(smart_ptr<I_Table>(object ? static_cast<I_Table*>(object->QueryInterface(IID_I_Table))
                                             : static_cast<I_Table*>(nullptr)));
    }
    if (const smart_ptr<I_Property> rule = properties->get_Property(String("OnDeletion")))
        Link_Imp::put_OnDelete(static_cast<EOnDeletion>(rule->get_Long()));
}

void ZObjectPtr::TakeTarget(smart_ptr<I_Table> target, EOnDeletion rule)
{
    put_Target(std::move(target));
    Link_Imp::put_OnDelete(rule);
}

void ZObjectPtr::put_ID(uint16_t id)
{
    Field_Imp::put_ID(id);
    const I_TableEx* owner = OwnerTable();
    if (LinkPart().get_SchemaObjectID() == 0 || (owner && owner->get_IsTemporary()))
        return;
    // The link's schema item refers to its field by id, so a changed id has to be written there as
    // well, or the item would name the former one.
    if (const smart_ptr<I_Schema> schema = get_WritableSchema())
        schema->SetProperty(Self(), kSysItem_LeftField, static_cast<int32_t>(id));
}

void ZObjectPtr::InitConvertTwin(Field_Imp& twin)
{
    // The mark makes the twin's FinishConvert run the field's part only: the twin gets no link id
    // or name and is not registered as a second link.
    if (ZObjectPtr* pointer = dynamic_cast<ZObjectPtr*>(&twin))
        pointer->mFilesTwin = true;
}

void ZObjectPtr::FinishConvert(smart_ptr<I_Table> table, uint32_t type, uint16_t flags,
                               smart_ptr<const I_PropertyContainer> properties)
{
    if (mFilesTwin)
    {
        Field_Imp::FinishConvert(table, type, flags, properties);
        return;
    }
    const I_TableEx* owner = AsTableEx(table.get());
    const smart_ptr<I_DatabaseEx> database = owner ? owner->get_DatabaseEx() : nullptr;
    put_DatabaseEx(database.get());
    // A non-null engine implies that the owner is not null either, since the database was taken
    // from it; the lines below use the owner without another test.
    if (I_DatabaseObjects* engine = EngineDatabase(database))
    {
        const bool temporary = owner->get_Storage() && owner->get_Storage()->get_StorageType() == kStorage_RAM;
        put_IsTemporaryLink(temporary);
        // The id comes before the name, because the unique name is chosen from the id.
        put_LinkID(engine->GetNextLinkID(temporary));
        const smart_ptr<I_Property> name = properties ? properties->get_Property(String("LINK_NAME")) : nullptr;
        if (name)
            put_LinkName(name->get_String());
        else
            put_NameUnchecked(ChooseUniqueLinkName(database, Link_Imp::get_ID()));
    }
    // Registration follows the base class's work, so if that throws, this method has not yet added
    // the link to a table or the database.
    Field_Imp::FinishConvert(table, type, flags, properties);
    I_DatabaseObjects* engine = EngineDatabase(database);
    if (!engine || !owner)
        return;
    const smart_ptr<I_Link> self(static_cast<I_Link*>(this));
    const_cast<I_TableEx*>(owner)->AddLink(self);
    if (mTarget)
        mTarget->AddLink(self);
    engine->AddLink(self);
    LinkPart().put_ParentObject(engine->get_SchemaPart());
    // Only a link that is not temporary, in a database with a schema, is written there.
    if (engine->get_SchemaPart()->get_Schema() && !Link_Imp::get_IsTemporary())
        LinkPart().WriteToSchema(false);
}

void ZObjectPtr::RegisterAsLink()
{
    I_TableEx* owner = OwnerTable();
    if (!owner)
        return;
    const smart_ptr<I_Link> self(static_cast<I_Link*>(this));
    owner->AddLink(self);
    if (mTarget)
        mTarget->AddLink(self);
    // A column of the catalogue's own tables links them among themselves: it is part
    // of the catalogue, not one of the database's links, and has no item of its own.
    if (owner->get_IsSystem())
        return;
    const smart_ptr<I_DatabaseEx> database = owner->get_DatabaseEx();
    I_DatabaseObjects* engine = EngineDatabase(database);
    if (!engine)
        return;
    put_DatabaseEx(database.get());
    // A field registered before the database is open counts as static, in both its parts.
    put_IsStatic(!engine->get_IsOpen());
    const smart_ptr<I_TableStorage> storage = owner->get_Storage();
    // Either RAM storage or a temporary owner table makes the link temporary, which affects the id
    // it is given and keeps it out of the schema.
    const bool temporary = (storage && storage->get_StorageType() == kStorage_RAM) || owner->get_IsTemporary();
    put_IsTemporaryLink(temporary);
    // An id or a name the link already has is kept; only missing ones are made, the id first
    // because the name is built with it.
    if (Link_Imp::get_ID() == 0)
        put_LinkID(engine->GetNextLinkID(temporary));
    if (get_LinkName().isEmpty())
        put_NameUnchecked(ChooseUniqueLinkName(database, Link_Imp::get_ID()));
    engine->AddLink(self);
    // A static link is registered but not written here; ReadLinkProperties compares it with what
    // the schema holds.
    if (FieldPart().get_IsStatic())
        return;
    LinkPart().put_ParentObject(engine->get_SchemaPart());
    if (engine->get_SchemaPart()->get_Schema() && !temporary)
        LinkPart().WriteToSchema(false);
}

// ---- Schema of the link ----

void ZObjectPtr::WriteLinkProperties()
{
    const I_TableEx* owner = OwnerTable();
    const smart_ptr<I_Schema> schema = get_WritableSchema();
    if (!owner || owner->get_IsTemporary() || !schema)
        return;
    Link_Imp::WriteLinkProperties();
    const smart_ptr<I_SchemaStorable> self = Self();
    schema->SetProperty(self, kSysItem_LeftTable, owner->get_ID());
    if (mTarget)
        schema->SetProperty(self, kSysItem_RightTable, mTarget->get_ID());
    // Qualified because the link part has an id too: this entry needs the field's id within its
    // table, not the link's.
    schema->SetProperty(self, kSysItem_LeftField, static_cast<int32_t>(Field_Imp::get_ID()));
}

void ZObjectPtr::ReadLinkProperties()
{
    Link_Imp::ReadLinkProperties();
    const smart_ptr<I_Schema> schema = LinkPart().get_Schema();
    I_TableEx* owner = OwnerTable();
    if (!schema || !owner)
        return;
    const smart_ptr<I_DatabaseEx> database = owner->get_DatabaseEx();
    put_DatabaseEx(database.get());
    const smart_ptr<I_Database> plain = get_Database();
    const CatalogueItem item(*schema, plain.get(), Self());
    // A pointer without a target keeps 0, or no item at all.
    const smart_ptr<I_Table> stored(schema->GetPropertyAsLong(Self(), kSysItem_RightTable, nullptr) != 0
                                        ? item.Table(kSysItem_RightTable)
                                        : nullptr);
    const int32_t rule = item.Number(kSysItem_DeletionControl, kOnDelete_SetNull, kOnDelete_Default);
    // A static field is defined before the schema is read, so the stored target and deletion rule
    // must match it. A difference throws before this method registers the link; for other fields
    // the stored values simply apply.
    if (FieldPart().get_IsStatic())
    {
        if (get_Target().get() != stored.get())
            throw xLinkError(kErrLinkWrongTable, mTarget ? mTarget->get_Name().c_str() : u"",
                             GetStrDescriptor().c_str());
        if (rule != static_cast<int32_t>(get_OnDelete()))
            throw xLinkError(kErrLinkWrongOnDeleteFlag, GetStrDescriptor().c_str());
    }
    const smart_ptr<I_Link> link(static_cast<I_Link*>(this));
    owner->AddLink(link);
    if (I_DatabaseObjects* engine = EngineDatabase(database))
        engine->AddLink(link);
    // ChangeTarget is used and not put_Target, since a target just read from the schema need not
    // be written back to it.
    if (stored)
        ChangeTarget(stored);
    KeepOnDelete(static_cast<EOnDeletion>(rule));
    // The link is as static as the field it is.
    LinkPart().put_IsStatic(FieldPart().get_IsStatic());
}

// ---- Conversions ----

void ZObjectPtr::ConvertFromRDB(smart_ptr<I_Field> keyField, smart_ptr<I_Field> pointerField)
{
    const smart_ptr<I_FieldEx> key(keyField);
    ConvertRecIDs(smart_ptr<I_FieldEx>(static_cast<I_FieldEx*>(this)), key, pointerField);
}

void ZObjectPtr::CopyLinksFrom(smart_ptr<I_Link2> source)
{
    I_Link* link = source ? static_cast<I_Link*>(source->QueryInterface(IID_I_Link)) : nullptr;
    // A null source and an object that is no link end in the same error, before anything is
    // converted.
    if (!link)
        throw xInternalError(0x99513, "ZObjectPtr::CopyLinksFrom");
    const smart_ptr<I_Link> from(link);
    const smart_ptr<I_Link> self(static_cast<I_Link*>(this));
    // The checks come first, so a pair they reject with an exception has had no pointers copied.
    ConvertLink_Checks(from, self);
    Convert_LinkData_To_ObjectPtr(from, self);
}

// ---- Diagnosis ----

bool ZObjectPtr::DiagnoseLink(const smart_ptr<I_OStream>& report, EVerboseLevel level)
{
    I_TableEx* owner = OwnerTable();
    String title(get_Name());
    title += "(";
    title += get_LinkName();
    title += ") - ";
    if (owner)
        title += owner->get_Name();
    title += "->";
    title += mTarget ? mTarget->get_Name() : String("NULL");
    DiagnoseReporter reporter(report, level, kObjectLevel_Table, title);
    bool ok = true;
    // A missing target is mentioned in the report but does not fail the diagnosis.
    if (!mTarget)
    {
        if (report && reporter.IsWriteAllowed())
            report->put(u"Target table is NULL\n");
    }
    else if (owner && owner->get_Storage())
    {
        // The physical count also covers deleted records, so the walk reaches the highest id, and
        // the existence test skips the gaps.
        const uint32_t records = owner->get_Storage()->get_PhysicalRecordCount();
        for (uint32_t recID = 1; recID <= records; ++recID)
        {
            if (!owner->get_RecordExists(recID))
                continue;
            const uint32_t pointer = StoredPointer(recID);
            // Only a pointer to a record the target lacks is an error: if record 7 holds 12 and
            // the target has no record 12, the line is "7 - Target table RecID: 12 - does not
            // exist".
            if (pointer == 0 || mTarget->get_RecordExists(pointer))
                continue;
            ok = false;
            // The single lines need a level above 2; at lower levels a broken pointer still makes
            // the result fail, without being listed.
            if (report && reporter.IsWriteAllowed() && level > 2)
            {
                String line(ToUCharPtr(recID).c_str());
                line += " - Target table RecID: ";
                line += ToUCharPtr(pointer).c_str();
                line += " - does not exist\n";
                report->put(line.c_str());
            }
        }
    }
    reporter.put_Result(ok);
    return ok;
}

} // namespace qmx
