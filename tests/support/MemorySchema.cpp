/*
 * Keeps catalogue items in a static map of stores and looks the store up again on each access, so
 * the database's current location decides which items are seen. Calls that take an object turn it
 * into an item id through IdOf and then work like the calls that take an id. Property values are
 * held as text only; integers are converted on the way in and parsed on the way out.
 */
#include "tests/support/MemorySchema.h"

#include "base/io/I_Location.h"
#include "engine/database/DbStorage.h"

namespace qmx
{
namespace test
{

namespace
{

std::map<std::u16string, MemorySchema::Store>& Stores()
{
    static std::map<std::u16string, MemorySchema::Store> stores;
    return stores;
}

} // namespace

// mDatabase stays a plain pointer, so the database must be alive whenever a later call reaches
// CurrentStore.
MemorySchema::MemorySchema(Database_imp* database) : mDatabase(database)
{
    database->put_Schema(smart_ptr<I_Schema>(this));
    database->CreateTableInstance(String("sysItemDescription"), kTblSystem, kStorage_Default, 2);
    database->CreateTableInstance(String("sysItem"), kTblSystem, kStorage_Default, 2);
}

const INTERFACE_ITEM* MemorySchema::GetInterfaceTable() const
{
    static const INTERFACE_ITEM table[] = {{IID_I_Schema, OffsetOf<I_Schema>(this)}, {0, 0}};
    return table;
}

MemorySchema::Store& MemorySchema::CurrentStore() const
{
    const smart_ptr<I_Location> location = mDatabase->get_Location();
    const String* path = location ? location->get_Path() : nullptr;
    // Indexing creates an empty store at first use, so even a read at a new place succeeds and
    // finds no items. Databases without a location or without a path all share one store.
    return Stores()[path ? std::u16string(path->c_str()) : std::u16string()];
}

const std::vector<MemorySchema::Item>& MemorySchema::Items() const
{
    return CurrentStore().items;
}

void MemorySchema::ForgetAll()
{
    Stores().clear();
}

// The pointer goes into the store's vector, so it is good only until an item is added or dropped.
MemorySchema::Item* MemorySchema::Find(uint32_t id) const
{
    for (Item& item : CurrentStore().items)
        if (item.id == id)
            return &item;
    return nullptr;
}

// Gives 0 for a null object or one that is not an I_SchemaStorable_Impl. AddItem numbers from 1,
// so property reads then report not found and writes do nothing.
uint32_t MemorySchema::IdOf(const smart_ptr<I_SchemaStorable>& object)
{
    const I_SchemaStorable_Impl* part = dynamic_cast<const I_SchemaStorable_Impl*>(object.get());
    return part ? part->get_SchemaObjectID() : 0;
}

uint32_t MemorySchema::AddItem(uint32_t parent, SysItemKind kind, const std::map<int32_t, std::u16string>& properties)
{
    Store& store = CurrentStore();
    // The counter is raised before use and is not lowered by DropElement, so ids are not reused:
    // after items 1 to 3, dropping 3 makes the next one 4.
    store.items.push_back(Item{++store.lastId, parent, kind, properties});
    return store.lastId;
}

void MemorySchema::Create()
{
    ++mCreates;
    // Replacing the whole store also resets lastId, so numbering starts at 1 again.
    CurrentStore() = Store();
}

// The object is not touched; the new id reaches the caller only as the return value.
uint32_t MemorySchema::CreateElement(smart_ptr<I_SchemaStorable>, uint32_t parentItem, SysItemKind kind)
{
    return AddItem(parentItem, kind, {});
}

void MemorySchema::DropElement(smart_ptr<I_SchemaStorable> object)
{
    std::vector<Item>& items = CurrentStore().items;
    std::vector<uint32_t> dropped{IdOf(object)};
    // The list grows while it is walked, which gathers descendants at any depth: if 2 is under 1
    // and 3 under 2, dropping 1 collects 1, 2, 3. It is walked by index because push_back may move
    // the elements.
    for (size_t i = 0; i < dropped.size(); ++i)
        for (const Item& item : items)
            if (item.parent == dropped[i])
                dropped.push_back(item.id);
    for (uint32_t id : dropped)
        for (auto it = items.begin(); it != items.end(); ++it)
            if (it->id == id)
            {
                items.erase(it);
                // Erasing invalidates the iterator, so the loop must stop here; ids are unique
                // within a store, so nothing is missed.
                break;
            }
}

// Gives direct children only, in the order they were added, and an empty array rather than null
// when there are none.
smart_ptr<ItemIdArray> MemorySchema::FindSubItems(uint32_t item, SysItemKind kind)
{
    smart_ptr<ItemIdArray> ids(new ItemIdArray(10, false));
    for (const Item& child : CurrentStore().items)
        if (child.parent == item && child.kind == kind)
            ids->AddItem(child.id);
    return ids;
}

String MemorySchema::GetProperty(uint32_t id, SysItemKind kind, bool* found)
{
    const Item* item = Find(id);
    const auto property = item ? item->properties.find(kind) : std::map<int32_t, std::u16string>::const_iterator();
    // The item test comes first, so the placeholder iterator used for a missing item is never
    // compared.
    const bool has = item && property != item->properties.end();
    // A missing property and one stored as empty text both give an empty String; only this flag
    // tells them apart.
    if (found)
        *found = has;
    return has ? String(property->second.c_str()) : String();
}

int32_t MemorySchema::GetPropertyAsLong(uint32_t id, SysItemKind kind, bool* found)
{
    return GetProperty(id, kind, found).parseInt();
}

String MemorySchema::GetProperty(smart_ptr<I_SchemaStorable> object, SysItemKind kind, bool* found)
{
    return GetProperty(IdOf(object), kind, found);
}

int32_t MemorySchema::GetPropertyAsLong(smart_ptr<I_SchemaStorable> object, SysItemKind kind, bool* found)
{
    return GetPropertyAsLong(IdOf(object), kind, found);
}

void MemorySchema::SetProperty(smart_ptr<I_SchemaStorable> object, SysItemKind kind, int32_t value)
{
    SetProperty(object, kind, String().setInt(value));
}

void MemorySchema::SetProperty(smart_ptr<I_SchemaStorable> object, SysItemKind kind, const UChar* text)
{
    // Null text still stores an entry, so the property counts as found afterwards.
    if (Item* item = Find(IdOf(object)))
        item->properties[kind] = text ? std::u16string(text) : std::u16string();
}

void MemorySchema::SetProperty(smart_ptr<I_SchemaStorable> object, SysItemKind kind, const String& text)
{
    SetProperty(object, kind, text.c_str());
}

String MemorySchema::GetPropertyText(uint32_t item, SysItemKind kind, bool* found)
{
    return GetProperty(item, kind, found);
}

String MemorySchema::GetPropertyText(smart_ptr<I_SchemaStorable> object, SysItemKind kind, bool* found)
{
    return GetProperty(object, kind, found);
}

void MemorySchema::SetPropertyText(smart_ptr<I_SchemaStorable> object, SysItemKind kind, const String& text)
{
    SetProperty(object, kind, text);
}

} // namespace test
} // namespace qmx
