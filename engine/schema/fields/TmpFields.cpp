/*
 * Makes, finds, applies and drops the helper fields that map source record ids to those of a copy.
 * Creating the pair for a pointer field first secures the key field in the target table, then adds
 * a field to the pointer's own table and links the two. Conversion follows that link and looks old
 * ids up among the key values, so it has to run before the helper fields are dropped. Searches by
 * name run with warnings switched off, because a missing helper field is an ordinary outcome.
 */
#include "engine/schema/fields/TmpFields.h"

#include "base/io/I_Property.h"
#include "base/object/I_Table.h"
#include "base/object/I_TypedFields.h"
#include "base/sets/BitSet.h"
#include "base/values/I_Value.h"
#include "engine/diagnostics/WarningLog.h"
#include "engine/interfaces/I_FldStorage.h"
#include "engine/schema/links/LinkConversion.h"

namespace qmx
{

namespace
{

constexpr const char* kTmpKeyName = "_TMP_KEY_FIELD_ZELKOVA2";
constexpr const char* kTmpPtrPrefix = "_TMP_PTR_FIELD_ZELKOVA2_";
constexpr uint32_t kTypeULong = 9;
constexpr uint16_t kFlagUnique = 0x0004;
constexpr uint16_t kFlagTemporary = 0x0100;
constexpr uint32_t kKeyFieldMark = 0xFFFFFFFF;
constexpr ESearch kSearchAll = static_cast<ESearch>(0);

smart_ptr<I_FieldEx> FindKeyField(const smart_ptr<I_TableEx>& table)
{
    return table->get_FieldEx(String(kTmpKeyName));
}

} // namespace

smart_ptr<I_FieldEx> Get_TMPKey_Field(smart_ptr<I_TableEx> table)
{
    if (!table)
        return nullptr;
    const WarningsOff silence;
    return FindKeyField(table);
}

smart_ptr<I_FieldEx> Create_TMP_KEY_Field(smart_ptr<I_TableEx> table)
{
    if (!table)
        return nullptr;
    const WarningsOff silence;
    smart_ptr<I_FieldEx> key = FindKeyField(table);
    // Several pointer fields may aim at one table; they share the key field found here, and a
    // second call makes no other.
    if (!key)
    {
        key = table->CreateFieldEx(String(kTmpKeyName), kTypeULong, kFlagTemporary, nullptr);
        key->put_JoinColumnIndex(kKeyFieldMark);
    }
    return key;
}

String GetTmpPtrName(smart_ptr<I_FieldEx> pointerField)
{
    // Table 3 and field 7 give "_TMP_PTR_FIELD_ZELKOVA2_3_7"; the underscore between the ids keeps
    // table 1, field 23 apart from table 12, field 3. The pointer field must not be null.
    String name(kTmpPtrPrefix);
    name.addInt(pointerField->get_Table()->get_ID());
    name += "_";
    name.addUInt(pointerField->get_ID());
    return name;
}

smart_ptr<I_FieldEx> Create_TMP_PTR_Field(smart_ptr<I_FieldEx> pointerField, smart_ptr<I_FieldEx> keyField)
{
    if (!pointerField || !keyField)
        return nullptr;
    const smart_ptr<I_TableEx> table = pointerField->get_TableEx();
    const bool unique = pointerField->get_Unique();
    const uint16_t flags = unique ? (kFlagTemporary | kFlagUnique) : kFlagTemporary;
    const smart_ptr<I_FieldEx> pointers = table->CreateFieldEx(GetTmpPtrName(pointerField), kTypeULong, flags, nullptr);
    if (unique)
        pointerField->put_Unique(false);
    pointers->put_TmpKeyPartner(keyField);
    return pointers;
}

smart_ptr<I_FieldEx> Create_TMPFields_For_ConvertRecIDs(smart_ptr<I_FieldEx> pointerField)
{
    const smart_ptr<I_FldObjectPtr> objectPtr(pointerField);
    const smart_ptr<I_TableEx> target(objectPtr ? objectPtr->get_Target() : nullptr);
    if (!target)
        return nullptr;
    return Create_TMP_PTR_Field(pointerField, Create_TMP_KEY_Field(target));
}

smart_ptr<I_FieldEx> Get_TMPPtr_Field(const smart_ptr<I_FieldEx>& pointerField)
{
    const WarningsOff silence;
    return pointerField->get_TableEx()->get_FieldEx(GetTmpPtrName(pointerField));
}

bool IsTmpField(const I_FieldEx& field)
{
    const smart_ptr<I_FldStorage> storage = field.get_Storage();
    if (!storage || !(storage->get_Flags() & kFlagTemporary))
        return false;
    // The names are compared without a String kept for them: a function-local
    // static one outlives the string factory, which then never frees its text.
    const String& name = field.get_Name();
    return name == kTmpKeyName || name.startsWith(String(kTmpPtrPrefix));
}

void Drop_TMP_Fields(const smart_ptr<I_TableEx>& table)
{
    // Counts down from the last 1-based index, so that dropping a field does not move those still
    // to be visited; a table with no fields does not enter the loop.
    for (uint16_t i = table->get_FieldCount(); i >= 1; --i)
    {
        const smart_ptr<I_FieldEx> field = table->get_FieldEx(i);
        if (field && IsTmpField(*field))
            table->DropField(smart_ptr<I_Field>(field.get()));
    }
}

void Clone_PTR_(const smart_ptr<I_FieldEx>& field, const smart_ptr<I_FieldEx>& tmpPointerField)
{
    const smart_ptr<I_FieldEx> key = tmpPointerField->get_TmpKeyPartner();
    if (!key)
        return;
    ConvertRecIDs(field, key, smart_ptr<I_Field>(tmpPointerField.get()));
}

void ConvertRecIDs_(const smart_ptr<I_FieldEx>& leftKey, const smart_ptr<I_FieldEx>& rightKey, uint32_t& left,
                    uint32_t& right)
{
    const auto convert = [](const smart_ptr<I_FieldEx>& key, uint32_t& id)
    {
        if (!key)
            return;
        // The id is put into a clone, so that the key field's own current value is not
        // overwritten. If record 5 holds 12 in the key field, an id of 12 comes back as 5.
        const smart_ptr<I_Value> old = key->get_Value()->Clone(false);
        old->put_ULong(id);
        id = key->FindSingleValue(smart_ptr<const I_Value>(old.get()), nullptr, kSearchAll);
    };
    convert(leftKey, left);
    convert(rightKey, right);
}

} // namespace qmx
