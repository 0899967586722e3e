/*
 * Answers the schema calls of database objects by translating them for SysItem, which does the
 * work on the tables. IdOf turns an object into its item ID and KindCode turns a position in the
 * vocabulary into the code that SysItem expects; the reading overloads that take an object end in
 * those that take an ID. Create or Open must come before property writes and FindSubItems, because
 * both depend on mIsOpen.
 */
#include "engine/schema/catalogue/Schema_OnSysTables.h"

#include <algorithm>
#include <vector>

#include "base/object/I_Database.h"
#include "engine/interfaces/I_TableEx.h"
#include "engine/schema/I_SchemaStorable_Impl.h"
#include "engine/schema/catalogue/SysItem.h"
#include "engine/schema/catalogue/SysItemDescription.h"

namespace qmx
{

namespace
{

// A null object and an object without an item both give 0, which the callers here that test the ID
// take to mean that there is nothing to read or drop.
uint32_t IdOf(const smart_ptr<I_SchemaStorable>& object)
{
    return object ? object->get_SchemaObjectID() : 0;
}

} // namespace

Schema_OnSysTables::Schema_OnSysTables(I_DatabaseObjects& owner) : mSysItem(SysItem::CreateInstance(owner)) {}

// Defined here because the header only declares SysItem, and releasing mSysItem needs the full
// type.
Schema_OnSysTables::~Schema_OnSysTables() = default;

const INTERFACE_ITEM* Schema_OnSysTables::GetInterfaceTable() const
{
    // The offset is the same for every object of the class, so the table is built at the first
    // call and shared. The row of zeros ends it.
    static const INTERFACE_ITEM table[] = {{IID_I_Schema, OffsetOf<I_Schema>(this)}, {0, 0}};
    return table;
}

int32_t Schema_OnSysTables::KindCode(SysItemKind kind)
{
    // The kind is an index into sSysItemValues, and the code is that row's own member, so the two
    // must not be interchanged. The sign is tested before the cast to unsigned.
    return kind >= 0 && static_cast<uint32_t>(kind) < SysItemDescription::kRowCount
               ? SysItemDescription::sSysItemValues[kind].kind
               : 0;
}

bool Schema_OnSysTables::get_IsReadOnly() const
{
    // The database is reached through the table of SysItem; when there is none, the catalogue does
    // not count as read-only.
    const smart_ptr<I_Database> database = mSysItem->get_Table()->get_Database();
    return database && database->get_IsReadOnly();
}

uint64_t Schema_OnSysTables::get_Size() const
{
    return mSysItem->get_Size();
}

void Schema_OnSysTables::Create()
{
    mSysItem->Create();
    // Set last, so that the catalogue still counts as closed if SysItem throws.
    mIsOpen = true;
}

void Schema_OnSysTables::Open()
{
    mSysItem->Open();
    mIsOpen = true;
}

void Schema_OnSysTables::Close()
{
    mSysItem->Close();
    mIsOpen = false;
}

void Schema_OnSysTables::Flush()
{
    mSysItem->Flush();
}

// The object is not used: the new ID is only returned, and giving it to the object is left to the
// caller.
uint32_t Schema_OnSysTables::CreateElement(smart_ptr<I_SchemaStorable>, uint32_t parentItem, SysItemKind kind)
{
    if (get_IsReadOnly())
        return 0;
    return mSysItem->CreateElement(parentItem, KindCode(kind));
}

void Schema_OnSysTables::DropElement(smart_ptr<I_SchemaStorable> object)
{
    const uint32_t id = IdOf(object);
    if (id == 0)
        return;
    mSysItem->DeleteElement(id);
    // The ID is cleared after the deletion, so dropping the same object again finds 0 and does
    // nothing.
    if (I_SchemaStorable_Impl* part = I_SchemaStorable_Impl::PartOf(object.get()))
        part->put_SchemaObjectID(0);
}

smart_ptr<ItemIdArray> Schema_OnSysTables::FindSubItems(uint32_t item, SysItemKind kind)
{
    if (!mIsOpen)
        return nullptr;
    mSysItem->FindSubItems(item, KindCode(kind), mFoundItems);
    if (mFoundItems.empty())
        return nullptr;
    // The answer is copied into a new array, so the next question, which reuses mFoundItems,
    // leaves arrays already handed out unchanged.
    smart_ptr<ItemIdArray> ids(new ItemIdArray(static_cast<uint32_t>(mFoundItems.size()), false));
    for (const uint32_t id : mFoundItems)
        ids->AddItem(id);
    return ids;
}

String Schema_OnSysTables::GetProperty(uint32_t item, SysItemKind kind, bool* found)
{
    return mSysItem->GetProperty(item, KindCode(kind), found);
}

int32_t Schema_OnSysTables::GetPropertyAsLong(uint32_t item, SysItemKind kind, bool* found)
{
    return mSysItem->GetPropertyAsLong(item, KindCode(kind), found);
}

String Schema_OnSysTables::GetProperty(smart_ptr<I_SchemaStorable> object, SysItemKind kind, bool* found)
{
    const uint32_t id = IdOf(object);
    // For an object without an item, found is not written and keeps the value the caller gave it.
    // The same holds for the other reads by object.
    return id != 0 ? GetProperty(id, kind, found) : String();
}

int32_t Schema_OnSysTables::GetPropertyAsLong(smart_ptr<I_SchemaStorable> object, SysItemKind kind, bool* found)
{
    const uint32_t id = IdOf(object);
    return id != 0 ? GetPropertyAsLong(id, kind, found) : 0;
}

String Schema_OnSysTables::GetPropertyText(uint32_t item, SysItemKind kind, bool* found)
{
    return mSysItem->GetPropertyText(item, KindCode(kind), found);
}

String Schema_OnSysTables::GetPropertyText(smart_ptr<I_SchemaStorable> object, SysItemKind kind, bool* found)
{
    const uint32_t id = IdOf(object);
    return id != 0 ? GetPropertyText(id, kind, found) : String();
}

String Schema_OnSysTables::GetLongProperty(smart_ptr<I_SchemaStorable> object, SysItemKind kind)
{
    const uint32_t id = IdOf(object);
    return id != 0 ? GetLongProperty(id, kind) : String();
}

String Schema_OnSysTables::GetLongProperty(uint32_t item, SysItemKind kind)
{
    return mSysItem->GetLongProperty(item, KindCode(kind));
}

bool Schema_OnSysTables::HasAnyProperty(smart_ptr<I_SchemaStorable> object, SysItemKind first, SysItemKind last)
{
    const uint32_t id = IdOf(object);
    if (id == 0)
        return false;
    // Every position outside the vocabulary has the one code 0.
    const int32_t rows = static_cast<int32_t>(SysItemDescription::kRowCount);
    // Room for one code per vocabulary row, plus the single 0 that stands for all positions
    // outside it.
    int32_t kinds[SysItemDescription::kRowCount + 1];
    uint32_t count = 0;
    // The range is clipped to the vocabulary: from -3 to 2 the loop adds the codes of rows 0, 1
    // and 2, and the test below adds one 0, which makes four codes.
    for (int32_t kind = std::max<int32_t>(first, 0); kind <= std::min<int32_t>(last, rows - 1); ++kind)
        kinds[count++] = KindCode(SysItemKind(kind));
    // Testing first against last keeps a reversed range empty; otherwise one that starts or ends
    // outside the vocabulary would add the 0.
    if (first <= last && (first < 0 || last >= rows))
        kinds[count++] = 0;
    return mSysItem->HasAnyProperty(id, kinds, count);
}

void Schema_OnSysTables::SetProperty(smart_ptr<I_SchemaStorable> object, SysItemKind kind, int32_t value)
{
    // Numbers are stored as text and take the same path as strings. The temporary String lives
    // until the call has returned.
    SetProperty(object, kind, String().setInt(value));
}

void Schema_OnSysTables::SetProperty(smart_ptr<I_SchemaStorable> object, SysItemKind kind, const UChar* text)
{
    // The overloads for numbers and Strings both end here, so this one test covers them; on a
    // closed or read-only catalogue the write is dropped without an error.
    if (get_IsWritable())
        mSysItem->SetProperty(IdOf(object), KindCode(kind), text);
}

void Schema_OnSysTables::SetProperty(smart_ptr<I_SchemaStorable> object, SysItemKind kind, const String& text)
{
    SetProperty(object, kind, text.c_str());
}

void Schema_OnSysTables::SetPropertyText(smart_ptr<I_SchemaStorable> object, SysItemKind kind, const UChar* text)
{
    if (get_IsWritable())
        mSysItem->SetPropertyText(IdOf(object), KindCode(kind), text);
}

void Schema_OnSysTables::SetPropertyText(smart_ptr<I_SchemaStorable> object, SysItemKind kind, const String& text)
{
    SetPropertyText(object, kind, text.c_str());
}

void Schema_OnSysTables::KeepEncryptionAttributes(const smart_ptr<I_Encryptor>& encryptor,
                                                  const smart_ptr<I_Encryptor>& decryptor)
{
    mSysItem->KeepEncryptionAttributes(encryptor, decryptor);
}

void Schema_OnSysTables::BeginSchemaRead()
{
    // This is a switch and not a counter: after two calls of BeginSchemaRead, the first
    // EndSchemaRead already turns the keeping off.
    mSysItem->put_KeepsSubItems(true);
}

void Schema_OnSysTables::EndSchemaRead()
{
    mSysItem->put_KeepsSubItems(false);
}

void Schema_OnSysTables::SetEncryptionAttributes(const smart_ptr<I_Encryptor>& encryptor,
                                                 const smart_ptr<I_Encryptor>& decryptor)
{
    mSysItem->SetEncryptionAttributes(encryptor, decryptor);
}

} // namespace qmx
