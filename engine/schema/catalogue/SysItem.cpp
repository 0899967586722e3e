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
#include "engine/schema/fields/Field_Imp.h"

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

SysItem* SysItem::CreateInstance(I_DatabaseObjects& owner)
{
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
    mValueCopies = dynamic_cast<const Field_Imp*>(mValue);
    mTextReferenceRead = CreateValueULong(true);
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

void SysItem::FindSubItems(uint32_t parent, int32_t kind, std::vector<uint32_t>& ofKind) const
{
    ofKind.clear();
    const SubItemRange underParent = ItemsUnder(parent);
    if (underParent.empty())
        return;
    const uint32_t description = DescriptionOf(kind);
    for (const SubItem& item : underParent)
        if (item.description == description)
            ofKind.push_back(item.id);
}

uint32_t SysItem::FindProperty(uint32_t id, int32_t kind) const
{
    const SubItemRange underParent = ItemsUnder(id);
    if (underParent.empty())
        return 0;
    const uint32_t description = DescriptionOf(kind);
    for (const SubItem& item : underParent)
        if (item.description == description)
            return item.id;
    return 0;
}

bool SysItem::HasAnyProperty(uint32_t id, const int32_t* kinds, uint32_t count) const
{
    const SubItemRange underParent = ItemsUnder(id);
    for (uint32_t k = 0; k < count && !underParent.empty(); ++k)
    {
        const uint32_t description = DescriptionOf(kinds[k]);
        for (const SubItem& item : underParent)
            if (item.description == description)
                return true;
    }
    return false;
}

SysItem::SubItemRange SysItem::ItemsUnder(uint32_t parent) const
{
    mFoundSubItems.clear();
    if (mKeepsSubItems)
    {
        if (!mAllItemsKept)
            KeepAllItems();
        SubItemRange run{mKeptItems.data(), mKeptItems.data()};
        if (parent < mKeptRunEnds.size())
            run = {mKeptItems.data() + (parent == 0 ? 0 : mKeptRunEnds[parent - 1]),
                   mKeptItems.data() + mKeptRunEnds[parent]};
        const auto other = mOtherItems.empty() ? mOtherItems.end() : mOtherItems.find(parent);
        if (other == mOtherItems.end())
            return run;
        // Both, merged in RecID order.
        mFoundSubItems.resize(size_t(run.last - run.first) + other->second.size());
        std::merge(run.first, run.last, other->second.begin(), other->second.end(), mFoundSubItems.begin(),
                   [](const SubItem& a, const SubItem& b) { return a.id < b.id; });
    }
    else
    {
        const smart_ptr<BitSet> ids = mParentPtr->FindValue(smart_ptr<const I_Value>(RecIDValue(parent)),
                                                            smart_ptr<const BitSet>(), kSearchDefault);
        if (ids)
        {
            const smart_ptr<SetIterator> it = ids->get_Iterator();
            for (uint32_t id = it->FirstItem(); id != 0; id = it->NextItem())
            {
                const smart_ptr<I_Value>& read = ReadSlot(*mItemDescrPtr, mDescriptionRead);
                mItemDescrPtr->ReadValue(id, read);
                mFoundSubItems.push_back({id, read->get_ULong()});
            }
        }
    }
    return {mFoundSubItems.data(), mFoundSubItems.data() + mFoundSubItems.size()};
}

void SysItem::KeepAllItems() const
{
    ItemsChanged();
    const std::vector<uint32_t> ids = RecordsOf(*mTable);
    const std::vector<uint32_t> parents = ReadFourByteColumn(*mParentPtr, ids, mParentRead);
    const std::vector<uint32_t> descriptions = ReadFourByteColumn(*mItemDescrPtr, ids, mDescriptionRead);
    // The runs laid out by counting: each parent's count, then where its run begins,
    // then each item at its parent's next place, which leaves where the run ends. A
    // parent is an item, so one past the last RecID (a damaged record) has no run.
    const size_t runs = ids.empty() ? 0 : size_t(ids.back()) + 1;
    mKeptRunEnds.assign(runs, 0);
    for (const uint32_t parent : parents)
        if (parent < runs)
            ++mKeptRunEnds[parent];
    uint32_t at = 0;
    for (uint32_t& place : mKeptRunEnds)
    {
        const uint32_t count = place;
        place = at;
        at += count;
    }
    mKeptItems.resize(at);
    for (size_t i = 0; i < ids.size(); ++i)
    {
        if (parents[i] < runs)
            mKeptItems[mKeptRunEnds[parents[i]]++] = {ids[i], descriptions[i]};
        else
            mOtherItems[parents[i]].push_back({ids[i], descriptions[i]});
    }
    // The texts kept only where the column copies its records as UTF-16 units, as
    // its reads give them.
    try
    {
        mValuesKept = !ids.empty() && mValueCopies &&
                      mValueCopies->ReadRecords(ids.front(), ids.back() - ids.front() + 1, mKeptValues) &&
                      mKeptValues.unit == sizeof(UChar);
    }
    catch (const xException&)
    {
        // The copy only stands in for the reads of single records: over a damaged
        // column each property is read from its own record, so that only the reads
        // that meet the damage fail, and the objects that make them.
        mValuesKept = false;
    }
    mKeptValuesFrom = ids.empty() ? 0 : ids.front();
    // Set only once wholly read: a pass that failed is made again.
    mAllItemsKept = true;
}

void SysItem::ItemAdded(uint32_t parent, uint32_t id, uint32_t description)
{
    if (!mAllItemsKept)
        return;
    // A freed RecID taken again within the kept values: its copy is of the old record.
    if (id >= mKeptValuesFrom && id - mKeptValuesFrom < mKeptValues.records.size())
        mValuesKept = false;
    // A new record may take a freed RecID below others of the parent.
    SubItems& items = mOtherItems[parent];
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
    return recId != 0 ? ValueTextOf(recId) : String();
}

int32_t SysItem::GetPropertyAsLong(uint32_t id, int32_t kind, bool* found) const
{
    const uint32_t recId = FoundProperty(id, kind, found);
    const UChar* units = nullptr;
    uint32_t count = 0;
    if (recId == 0 || !ReadValueColumn(recId, units, count))
        return 0;
    // The number's first characters up to a zero unit are all that the text's parse
    // reads.
    UChar digits[kLongParsedUnits + 1];
    uint32_t n = 0;
    for (; n < count && n < uint32_t(kLongParsedUnits) && units[n] != 0; ++n)
        digits[n] = units[n];
    digits[n] = 0;
    return u_utol(digits);
}

String SysItem::GetPropertyText(uint32_t id, int32_t kind, bool* found) const
{
    const uint32_t recId = FindProperty(id, kind);
    if (found)
        *found = recId != 0;
    return recId != 0 ? GetPropertyText(recId) : String();
}

bool SysItem::HasTextValue(uint32_t recId) const
{
    mTextValue->ReadValue(recId, mTextReferenceRead);
    return !mTextReferenceRead->get_IsNull();
}

String SysItem::GetProperty(uint32_t recId) const
{
    return mTable->get_RecordExists(recId) ? ValueTextOf(recId) : String();
}

String SysItem::ValueTextOf(uint32_t recId) const
{
    const UChar* units = nullptr;
    uint32_t count = 0;
    return ReadValueText(recId, units, count) ? String(units, static_cast<int32_t>(count)) : String();
}

bool SysItem::ReadValueText(uint32_t recId, const UChar*& units, uint32_t& count) const
{
    return ReadValueColumn(recId, units, count) && count != 0;
}

bool SysItem::ReadValueColumn(uint32_t recId, const UChar*& units, uint32_t& count) const
{
    if (mValuesKept && recId >= mKeptValuesFrom && recId - mKeptValuesFrom < mKeptValues.records.size())
    {
        const RecordCopies::Record& copy = mKeptValues.records[recId - mKeptValuesFrom];
        units = reinterpret_cast<const UChar*>(mKeptValues.bytes.data() + copy.start);
        count = copy.length / sizeof(UChar);
        return !copy.isNull;
    }
    // Only this column is read; the record's long text is never loaded. The
    // column's values hold UTF-16 whatever the byte order of the volume.
    const smart_ptr<I_Value>& read = ReadSlot(*mValue, mValueRead);
    mValue->ReadValue(recId, read);
    if (read->get_IsNull())
        return false;
    units = reinterpret_cast<const UChar*>(read->begin());
    count = read->get_Length();
    return true;
}

String SysItem::GetLongProperty(uint32_t id, int32_t kind) const
{
    const uint32_t recId = FoundProperty(id, kind, nullptr);
    if (recId == 0)
        return String();
    // No String is made of an empty value (a text of its own each): most long
    // properties are empty.
    const UChar* units = nullptr;
    uint32_t count = 0;
    return ReadValueText(recId, units, count) ? String(units, static_cast<int32_t>(count)) : LongTextOf(recId);
}

String SysItem::GetPropertyText(uint32_t recId) const
{
    return mTable->get_RecordExists(recId) ? LongTextOf(recId) : String();
}

String SysItem::LongTextOf(uint32_t recId) const
{
    // Most properties have no long text (a long one leaves "Value" empty, so do an
    // empty default and the like): the reference tells so without loading the record.
    if (!HasTextValue(recId))
        return String();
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
    mValuesKept = false;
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
