#include "engine/schema/catalogue/SysItem.h"

#include <algorithm>

#include "base/errors/xException.h"
#include "base/sets/BitSet.h"
#include "base/sets/SetIterator.h"
#include "base/text/I_Localizable.h"
#include "base/text/NumberConversions.h"
#include "base/values/I_Value.h"
#include "base/values/ValueFactory.h"
#include "engine/diagnostics/EngineErrors.h"
#include "engine/interfaces/I_FieldEx.h"
#include "engine/interfaces/I_TableEx.h"
#include "engine/interfaces/I_TableStorage.h"
#include "engine/schema/catalogue/CatalogueFields.h"
#include "engine/schema/catalogue/SysItemDescription.h"
#include "engine/schema/fields/FieldInstanceFactories.h"

namespace qmx
{

namespace
{

constexpr uint32_t kValueLength = 504;
constexpr uint32_t kTextValueSegmentSize = 256;

// A search value of the pointer columns: an ObjectPtr value holding the RecID.
smart_ptr<I_Value> RecIDValue(uint32_t recId)
{
    const smart_ptr<I_Value> value(CreateValueObjectPtr());
    value->put_ULong(recId);
    return value;
}

} // namespace

SysItem* SysItem::CreateInstance(I_DatabaseEx* database)
{
    I_DatabaseObjects& owner = CatalogueOwner(database);
    const smart_ptr<SysItemDescription> description(SysItemDescription::CreateInstance(owner));
    return new SysItem(CreateCatalogueTable(owner, u"sysItem"), description.get());
}

SysItem::SysItem(const smart_ptr<I_TableEx>& table, SysItemDescription* description)
    : mTable(table), mDescription(description)
{
    if (I_Localizable* settings = static_cast<I_Localizable*>(table->QueryInterface(IID_I_Localizable)))
        settings->put_StorageEncoding("UTF-16");
    const smart_ptr<I_Table> plain(table);
    mItemDescrPtr = AsCatalogueField(CreateRecordPointerField(
        plain, String(u"ItemDescrPtr"), smart_ptr<I_Table>(description->get_Table().get()), kOnDelete_Cascade));
    mValue = AsCatalogueField(CreateVarCharFieldInstance(plain, String(u"Value"), kValueLength, 1, nullptr));
    mTextValue = AsCatalogueField(
        CreateTextFieldInstance(plain, String(u"TextValue"), kTextValueSegmentSize, 1, nullptr));
    mParentPtr = AsCatalogueField(CreateRecordPointerField(plain, String(u"ParentPtr"), plain, kOnDelete_Cascade));
    mDescriptionRead = mItemDescrPtr->get_Value()->Clone(false);
    mParentRead = mParentPtr->get_Value()->Clone(false);
    mValueRead = mValue->get_Value()->Clone(false);
}

SysItem::~SysItem() = default;

const INTERFACE_ITEM* SysItem::GetInterfaceTable() const
{
    static const INTERFACE_ITEM table[] = {{IID_I_Unknown, OffsetOf<I_Unknown>(this)}, {0, 0}};
    return table;
}

uint64_t SysItem::get_Size() const
{
    return mTable->get_Size() + mDescription->get_Size();
}

void SysItem::Create()
{
    UA_AssignStorageEncoding(mTable);
    mDescription->Create();
    mTable->get_Storage()->Create();
}

void SysItem::Open()
{
    put_KeepsSubItems(false);
    UA_AssignStorageEncoding(mTable);
    mDescription->Open();
    mTable->get_Storage()->Open();
}

void SysItem::Close()
{
    put_KeepsSubItems(false);
    mDescription->Close();
    mTable->get_Storage()->Close();
}

void SysItem::Flush()
{
    mDescription->Flush();
    mTable->get_Storage()->Flush();
}

uint32_t SysItem::CreateElement(uint32_t parent, int32_t kind)
{
    const uint32_t description = mDescription->FindDescription(kind);
    if (description == 0)
        return 0;
    mTable->SetBlank(kCatalogueWrite);
    mItemDescrPtr->get_Value(kCatalogueWrite)->put_ULong(description);
    mParentPtr->get_Value(kCatalogueWrite)->put_ULong(parent);
    const uint32_t id = mTable->AddRecord();
    ItemAdded(parent, id, description);
    return id;
}

bool SysItem::DeleteElement(uint32_t id)
{
    if (id == 0 || !mTable->get_RecordExists(id))
        return false;
    // "ParentPtr" cascades: the item's properties and child items go with it.
    ItemsChanged();
    mTable->DeleteRecord(id);
    return true;
}

void SysItem::put_KeepsSubItems(bool keep)
{
    mKeepsSubItems = keep;
    ItemsChanged();
    mDescriptionsNoted = false;
}

uint32_t SysItem::DescriptionOf(int32_t kind) const
{
    if (!mKeepsSubItems)
        return mDescription->FindDescription(kind);
    // One read of the vocabulary's kinds instead of a read of each asked kind's
    // record: the notes it had may be stale, after changes through its table.
    if (!mDescriptionsNoted)
    {
        mDescription->NoteAllRecords();
        mDescriptionsNoted = true;
    }
    return mDescription->NotedDescription(kind);
}

std::vector<uint32_t> SysItem::FindSubItems(uint32_t parent, int32_t kind) const
{
    std::vector<uint32_t> ofKind;
    const SubItems& underParent = ItemsUnder(parent);
    if (underParent.empty())
        return ofKind;
    const uint32_t description = DescriptionOf(kind);
    for (const SubItem& item : underParent)
        if (item.description == description)
            ofKind.push_back(item.id);
    return ofKind;
}

uint32_t SysItem::FindProperty(uint32_t id, int32_t kind) const
{
    const SubItems& underParent = ItemsUnder(id);
    if (underParent.empty())
        return 0;
    const uint32_t description = DescriptionOf(kind);
    for (const SubItem& item : underParent)
        if (item.description == description)
            return item.id;
    return 0;
}

const SysItem::SubItems& SysItem::ItemsUnder(uint32_t parent) const
{
    mFoundSubItems.clear();
    if (mKeepsSubItems)
    {
        if (!mAllItemsKept)
            KeepAllItems();
        const auto kept = mKeptSubItems.find(parent);
        return kept != mKeptSubItems.end() ? kept->second : mFoundSubItems;
    }
    const smart_ptr<BitSet> ids = mParentPtr->FindValue(smart_ptr<const I_Value>(RecIDValue(parent)),
                                                        smart_ptr<const BitSet>(), kSearchDefault);
    if (ids)
    {
        const smart_ptr<SetIterator> it = ids->get_Iterator();
        for (uint32_t id = it->FirstItem(); id != 0; id = it->NextItem())
        {
            mItemDescrPtr->ReadValue(id, mDescriptionRead);
            mFoundSubItems.push_back({id, mDescriptionRead->get_ULong()});
        }
    }
    return mFoundSubItems;
}

void SysItem::KeepAllItems() const
{
    mKeptSubItems.clear();
    const std::vector<uint32_t> ids = RecordsOf(*mTable);
    const std::vector<uint32_t> parents = ReadFourByteColumn(*mParentPtr, ids, mParentRead);
    const std::vector<uint32_t> descriptions = ReadFourByteColumn(*mItemDescrPtr, ids, mDescriptionRead);
    // Each parent's list made at its size: a parent is an item, so one that is
    // not (a damaged record) is only not counted.
    std::vector<uint32_t> counts(ids.empty() ? 0 : ids.back() + 1, 0);
    for (const uint32_t parent : parents)
        if (parent < counts.size())
            ++counts[parent];
    mKeptSubItems.reserve(ids.size());
    for (size_t i = 0; i < ids.size(); ++i)
    {
        SubItems& items = mKeptSubItems[parents[i]];
        if (items.empty() && parents[i] < counts.size())
            items.reserve(counts[parents[i]]);
        items.push_back({ids[i], descriptions[i]});
    }
    // Set only once wholly read: a pass that failed is made again.
    mAllItemsKept = true;
}

void SysItem::ItemAdded(uint32_t parent, uint32_t id, uint32_t description)
{
    if (!mAllItemsKept)
        return;
    // A new record may take a freed RecID below others of the parent.
    SubItems& items = mKeptSubItems[parent];
    const auto place = std::upper_bound(items.begin(), items.end(), id,
                                        [](uint32_t recId, const SubItem& item) { return recId < item.id; });
    items.insert(place, {id, description});
}

uint32_t SysItem::FoundProperty(uint32_t id, int32_t kind, bool* found) const
{
    const uint32_t recId = FindProperty(id, kind);
    if (found)
        *found = recId != 0;
    // A kept item is a record the pass found, and one deleted since made the
    // question read again: it exists.
    return recId != 0 && (mKeepsSubItems || mTable->get_RecordExists(recId)) ? recId : 0;
}

String SysItem::GetProperty(uint32_t id, int32_t kind, bool* found) const
{
    const uint32_t recId = FoundProperty(id, kind, found);
    return recId != 0 && ReadValueColumn(recId) ? mValueRead->get_String(-1) : String();
}

int32_t SysItem::GetPropertyAsLong(uint32_t id, int32_t kind, bool* found) const
{
    const uint32_t recId = FoundProperty(id, kind, found);
    if (recId == 0 || !ReadValueColumn(recId))
        return 0;
    // The number's first characters are all that the text's parse reads.
    UChar digits[kLongParsedUnits + 1];
    mValueRead->get_String(digits, kLongParsedUnits);
    return u_utol(digits);
}

String SysItem::GetPropertyText(uint32_t id, int32_t kind, bool* found) const
{
    const uint32_t recId = FindProperty(id, kind);
    if (found)
        *found = recId != 0;
    return recId != 0 ? GetPropertyText(recId) : String();
}

String SysItem::GetProperty(uint32_t recId) const
{
    return mTable->get_RecordExists(recId) && ReadValueColumn(recId) ? mValueRead->get_String(-1) : String();
}

bool SysItem::ReadValueColumn(uint32_t recId) const
{
    // Only this column is read; the record's long text is never loaded.
    mValue->ReadValue(recId, mValueRead);
    return !mValueRead->get_IsNull();
}

String SysItem::GetPropertyText(uint32_t recId) const
{
    // The Text column's value reads its segments only as the current record's.
    if (!mTable->put_RecID(recId))
        return String();
    const smart_ptr<I_Value> value = mTextValue->get_Value();
    return value && !value->get_IsNull() ? value->get_String(-1) : String();
}

uint32_t SysItem::SetProperty(uint32_t id, int32_t kind, const UChar* text)
{
    return WriteProperty(id, kind, mValue, mTextValue, text);
}

uint32_t SysItem::SetProperty(uint32_t id, int32_t kind, int32_t value)
{
    const String text = String().setInt(value);
    return SetProperty(id, kind, text.c_str());
}

uint32_t SysItem::SetPropertyText(uint32_t id, int32_t kind, const UChar* text)
{
    return WriteProperty(id, kind, mTextValue, mValue, text);
}

uint32_t SysItem::WriteProperty(uint32_t id, int32_t kind, I_FieldEx* column, I_FieldEx* other, const UChar* text)
{
    if (id == 0)
        return 0;
    const uint32_t existing = FindProperty(id, kind);
    uint32_t description = 0;
    if (existing != 0)
    {
        mTable->put_RecID(existing);
    }
    else
    {
        description = mDescription->FindDescription(kind);
        mTable->SetBlank(kCatalogueWrite);
        mItemDescrPtr->get_Value(kCatalogueWrite)->put_ULong(description);
        mParentPtr->get_Value(kCatalogueWrite)->put_ULong(id);
    }
    const smart_ptr<I_Value> value = column->get_Value(kCatalogueWrite);
    if (text)
    {
        value->put_IsNull(false);
        value->put_String(String(text));
    }
    else
    {
        value->put_IsNull(true);
    }
    other->get_Value(kCatalogueWrite)->put_IsNull(true);
    if (existing == 0)
    {
        const uint32_t added = mTable->AddRecord();
        ItemAdded(id, added, description);
        return added;
    }
    mTable->UpdateRecord(existing);
    return existing;
}

void SysItem::KeepEncryptionAttributes(const smart_ptr<I_Encryptor>& encryptor, const smart_ptr<I_Encryptor>& decryptor)
{
    KeepCatalogueCiphers(*mTable, {mItemDescrPtr, mValue, mTextValue, mParentPtr}, encryptor, decryptor);
    mDescription->KeepEncryptionAttributes(encryptor, decryptor);
}

void SysItem::SetEncryptionAttributes(const smart_ptr<I_Encryptor>& encryptor, const smart_ptr<I_Encryptor>& decryptor)
{
    SetCatalogueCiphers(*mTable, encryptor, decryptor);
    mDescription->SetEncryptionAttributes(encryptor, decryptor);
}

} // namespace qmx
