/*
 * Builds a table from another table's fields and then fills it by walking the source. The value
 * objects of both tables are fetched once into two parallel lists, and the record loop assigns
 * through them, relying on the source's values to follow its current record. The walk moves the
 * source's current record and does not put it back.
 */
#include "engine/startup/CreateSnapshot.h"

#include <cstddef>
#include <vector>

#include "base/io/I_Property.h"
#include "base/object/I_Database.h"
#include "base/object/I_Field.h"
#include "base/text/String.h"
#include "base/values/I_Value.h"
#include "engine/interfaces/I_FieldEx.h"
#include "engine/interfaces/I_FldStorage.h"

namespace qmx
{

namespace
{

constexpr uint16_t kFlagMethod = 0x0020;
constexpr uint16_t kFlagRecIDHolder = 0x0080;

void RemoveProperty(I_PropertyContainer& properties, const char16_t* name)
{
    if (const smart_ptr<I_Property> property = properties.get_Property(String(name)))
        properties.Remove(property);
}

uint16_t StoredFlags(const I_Field& field)
{
    const I_FieldEx* ex = static_cast<const I_FieldEx*>(field.QueryInterface(IID_I_FieldEx));
    const smart_ptr<I_FldStorage> storage = ex ? ex->get_Storage() : nullptr;
    return storage ? storage->get_Flags() : 0;
}

} // namespace

smart_ptr<I_Table> CreateSnapshot(I_Table& source, const UChar* name, ETableKind kind, EStorageType storage,
                                  uint32_t storageKind)
{
    const smart_ptr<I_Table> copy = source.get_Database()->CreateTable(String(name), kind, storage, storageKind);
    if (!copy)
        return nullptr;

    std::vector<smart_ptr<I_Value>> from;
    std::vector<smart_ptr<I_Value>> to;
    const uint16_t count = source.get_FieldCount();
    for (uint16_t i = 1; i <= count; ++i)
    {
        const smart_ptr<I_Field> field = source.get_Field(i);
        from.push_back(field->get_Value());
        const smart_ptr<I_PropertyContainer> properties = field->get_Properties();
        if (properties)
        {
            RemoveProperty(*properties, u"METHOD_TEXT");
            RemoveProperty(*properties, u"METHOD_TREE");
        }
        // Clears the method bit alone, so 0x0021 becomes 0x0001; the method's text and tree were
        // removed above to match.
        uint16_t flags = static_cast<uint16_t>(StoredFlags(*field) & ~kFlagMethod);
        uint32_t type = field->get_Type();
        // The id kinds become plain integers that keep the numbers as read. Types 28 and 30 both
        // end as 9, but only 28 gets the holder flag: flags 0x0001 become 0x0081.
        if (type == 29)
            type = 10;
        else if (type == 30)
            type = 9;
        else if (type == 28)
        {
            type = 9;
            flags |= kFlagRecIDHolder;
        }
        const smart_ptr<I_Field> made =
            copy->CreateField(field->get_Name(), type, flags, smart_ptr<const I_PropertyContainer>(properties.get()));
        // Added once per field, as in the other list, so an index means the same field in both.
        to.push_back(made->get_Value());
    }

    // For a source without records FirstRecord is false, and the copy is returned with its fields
    // only.
    for (bool current = source.FirstRecord(); current; current = source.NextRecord())
    {
        // Every field is assigned for every record, so no value of the record before is carried
        // along.
        for (std::size_t i = 0; i < from.size(); ++i)
            to[i]->Assign(*from[i]);
        copy->AddRecord();
    }
    return copy;
}

} // namespace qmx
