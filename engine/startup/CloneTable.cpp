/*
 * Copies a table in two stages: first its fields, then its records one at a time. CloneFields
 * makes the target's fields, PrepareTargetFieldsArray_ pairs them with the source's by name, and
 * Clone_Current_Record_ uses that array for each record, relying on entry i belonging to source
 * field i. The array must therefore be made after the fields and the temporary fields, since it
 * decides once where each value goes. Moving through the source and adding the target's records is
 * left to the caller.
 */
#include "engine/startup/CloneTable.h"

#include <vector>

#include "base/errors/xException.h"
#include "base/io/I_Property.h"
#include "base/io/NamedProperties.h"
#include "base/io/PropertyContainer.h"
#include "base/object/I_Link.h"
#include "base/object/I_TypedFields.h"
#include "base/text/I_Localizable.h"
#include "base/values/I_Value.h"
#include "base/values/TypeCodes.h"
#include "engine/diagnostics/WarningLog.h"
#include "engine/expr/FindTableEx.h"
#include "engine/interfaces/I_DatabaseEx.h"
#include "engine/interfaces/I_FldStorage.h"
#include "engine/interfaces/I_SchemaStorable.h"
#include "engine/startup/CloneProperties.h"
#include "engine/schema/fields/TmpFields.h"

namespace qmx
{

namespace
{

// Join column index by which Clone_Current_Record_ knows the temporary key field, whatever its
// name or position.
constexpr uint32_t kTmpKeyFieldMark = 0xFFFFFFFF;
constexpr uint16_t kFlagMethod = 0x0020;
constexpr EValueAccess kAccessChange = static_cast<EValueAccess>(1);

uint16_t StoredFlags(const I_FieldEx& field)
{
    const smart_ptr<I_FldStorage> storage = field.get_Storage();
    return storage ? storage->get_Flags() : 0;
}

// An ObjectPtr field points into its own database: the copy points at the table of
// the same name in the target's.
smart_ptr<I_PropertyContainer> ObjectPtrProperties(const I_FieldEx& field, const I_FldObjectPtr& pointer,
                                                   const I_TableEx& target)
{
    const smart_ptr<I_PropertyContainer> properties(new PropertyContainer());
    properties->Add(smart_ptr<I_Property>(new Prop_OnDeletion(pointer.get_OnDelete())));
    if (const I_Link* link = static_cast<const I_Link*>(field.QueryInterface(IID_I_Link)))
        properties->Add(smart_ptr<I_Property>(new Prop_LinkName(link->get_LinkName())));
    const smart_ptr<I_Table> pointed = pointer.get_Target();
    const smart_ptr<I_DatabaseEx> database = target.get_DatabaseEx();
    if (pointed && database)
    {
        // The target need not have a table of that name, so the lookup runs without warnings until
        // the end of this block.
        const WarningsOff quiet;
        const smart_ptr<I_TableEx> same = FindTableEx(database->get_Tables(), pointed->get_Name());
        properties->Add(smart_ptr<I_Property>(new Prop_Target(smart_ptr<I_Table>(same.get()))));
    }
    return properties;
}

void RemoveProperty(I_PropertyContainer& properties, const char16_t* name)
{
    if (const smart_ptr<I_Property> property = properties.get_Property(String(name)))
        properties.Remove(property);
}

smart_ptr<I_PropertyContainer> CloneProperties(const I_FieldEx& field, const I_TableEx& target, bool storeValues)
{
    if (field.get_Identity())
        return nullptr;
    if (const I_FldObjectPtr* pointer = static_cast<const I_FldObjectPtr*>(field.QueryInterface(IID_I_FldObjectPtr)))
        return ObjectPtrProperties(field, *pointer, target);
    const smart_ptr<I_PropertyContainer> properties = field.get_Properties();
    // Goes with the flag that CloneField clears: the same storeValues decides both, so the
    // method's flag and its text and tree are dropped together.
    if (storeValues && properties)
    {
        RemoveProperty(*properties, u"METHOD_TEXT");
        RemoveProperty(*properties, u"METHOD_TREE");
    }
    return properties;
}

void CloneField(const I_FieldEx& field, I_TableEx& target, ECalculatedFields calculated)
{
    const bool storeValues = calculated == ECalculatedFields::kStore && field.get_IsMethod();
    // Only the method bit is taken out: stored flags 0x0021 become 0x0001. The cast is there
    // because the & works on int.
    const uint16_t flags = storeValues ? static_cast<uint16_t>(StoredFlags(field) & ~kFlagMethod) : StoredFlags(field);
    const smart_ptr<I_PropertyContainer> properties = CloneProperties(field, target, storeValues);
    const smart_ptr<I_FieldEx> made = target.CreateFieldEx(field.get_Name(), field.get_Type(), flags,
                                                           smart_ptr<const I_PropertyContainer>(properties.get()));
    if (!made)
        return;
    // The query on the new field may give null, which CloneLocalizableProperties tests for.
    if (I_Localizable* localizable = static_cast<I_Localizable*>(field.QueryInterface(IID_I_Localizable)))
        CloneLocalizableProperties(smart_ptr<I_Localizable>(localizable),
                                   smart_ptr<I_Localizable>(static_cast<I_Localizable*>(
                                       made->QueryInterface(IID_I_Localizable))));
    CloneCustomProperties(static_cast<I_SchemaStorable*>(field.QueryInterface(IID_I_SchemaStorable)),
                          static_cast<I_SchemaStorable*>(made->QueryInterface(IID_I_SchemaStorable)));
}

// The temporary pointer field that stands in for a field whose values are record ids
// (an ObjectPtr field, or the pointer of a link on an identity key) while they are
// translated, or the field itself.
smart_ptr<I_FieldEx> ValueHolder(const smart_ptr<I_FieldEx>& field)
{
    // Having no temporary pointer field is an ordinary case, so the failed lookup gives no warning
    // and the field itself is used.
    const WarningsOff quiet;
    const smart_ptr<I_FieldEx> pointers = field->get_TableEx()->get_FieldEx(GetTmpPtrName(field));
    return pointers ? pointers : field;
}

} // namespace

void CloneFields(const smart_ptr<I_TableEx>& source, const smart_ptr<I_TableEx>& target, ECalculatedFields calculated,
                 ERefusedFields refused)
{
    const uint16_t count = source->get_FieldCount();
    for (uint16_t i = 1; i <= count; ++i)
    {
        // The try stands inside the loop, so with kLeaveOut one refused field does not end the
        // copying of those after it. Exceptions that are not an xException pass through in both
        // modes.
        try
        {
            CloneField(*source->get_FieldEx(i), *target, calculated);
        }
        catch (const xException&)
        {
            // Left out, PrepareTargetFieldsArray_ notices.
            if (refused == ERefusedFields::kStop)
                throw;
        }
    }
}

// Walks both field lists once, moving on in the target only after a match. This works because
// CloneFields makes the fields in source order. With source fields A, B, C and B refused, the
// target has A, C: A matches, B meets C and gets null, then C matches, giving A, null, C. A second
// column of the same name that was refused gets null in the same way.
smart_ptr<FieldExArray> PrepareTargetFieldsArray_(const smart_ptr<I_TableEx>& source,
                                                  const smart_ptr<I_TableEx>& target)
{
    const uint16_t count = source->get_FieldCount();
    // One place more than the source has fields, for the temporary key field.
    const smart_ptr<FieldExArray> fields(new FieldExArray(count + 1u, true));
    const uint16_t targetCount = target->get_FieldCount();
    uint16_t next = 1;
    for (uint16_t i = 1; i <= count; ++i)
    {
        const smart_ptr<I_FieldEx> candidate = next <= targetCount ? target->get_FieldEx(next) : nullptr;
        if (candidate && candidate->get_Name() == source->get_FieldEx(i)->get_Name())
        {
            fields->AddItem(ValueHolder(candidate));
            ++next;
        }
        else
        {
            // The null entry holds the place: without it every later value would come from the
            // wrong source field.
            fields->AddItem(smart_ptr<I_FieldEx>());
        }
    }
    if (const smart_ptr<I_FieldEx> key = Get_TMPKey_Field(target))
        fields->AddItem(key);
    return fields;
}

void Clone_Current_Record_(const smart_ptr<I_TableEx>& source, const FieldExArray& targetFields)
{
    const uint32_t count = targetFields.get_Count();
    for (uint32_t i = 1; i <= count; ++i)
    {
        const smart_ptr<I_FieldEx>& field = targetFields.get_ItemAt(i);
        if (!field || field->get_IsMethod())
            continue;
        // This test must come before the source is asked for a field: the key's entry lies one
        // past the source's fields. With three source fields it is entry 4, and the source has no
        // field 4.
        if (field->get_JoinColumnIndex() == kTmpKeyFieldMark)
            field->get_Value(kAccessChange)->put_ULong(source->get_RecID());
        else
            Clone_Current_Value(field->get_Type(), source->get_FieldEx(static_cast<uint16_t>(i)), field);
    }
}

void Clone_Current_Value(uint32_t type, const smart_ptr<I_FieldEx>& source, const smart_ptr<I_FieldEx>& target)
{
    // The BLOB kinds are taken as one unbroken run of type codes from kTypeBLOB to kTypeMovie; a
    // type code put between them would be copied as bytes.
    if (type < kTypeBLOB || type > kTypeMovie)
    {
        target->put_Value(smart_ptr<const I_Value>(source->get_Value().get()));
        return;
    }
    const I_FldBlob* from = static_cast<const I_FldBlob*>(source->QueryInterface(IID_I_FldBlob));
    I_FldBlob* to = static_cast<I_FldBlob*>(target->QueryInterface(IID_I_FldBlob));
    // A NULL source writes nothing: the target keeps the NULL of its blank record.
    // Any data, an empty one too, makes the target not NULL.
    if (!from || !to || source->get_IsNull())
        return;
    const uint32_t size = from->get_DataSize();
    std::vector<char> bytes(size);
    // The whole value is held in memory. Only as many bytes as ReadData reports are written, so a
    // short read does not add the buffer's zeros to the value.
    const uint32_t read = size == 0 ? 0 : from->ReadData(bytes.data(), size);
    to->WriteData(bytes.data(), read);
}

} // namespace qmx
