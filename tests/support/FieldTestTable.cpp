#include "tests/support/FieldTestTable.h"

#include "base/io/File_RAM.h"
#include "base/sets/BitSet.h"
#include "engine/schema/I_FldStorage.h"

namespace qmx
{
namespace test
{

const INTERFACE_ITEM* FieldTestStorage::GetInterfaceTable() const
{
    static const INTERFACE_ITEM table[] = {{IID_I_TableStorage, OffsetOf<I_TableStorage>(this)}, {0, 0}};
    return table;
}

void FieldTestStorage::UseVolumes(const smart_ptr<I_Volume>& data, const smart_ptr<I_Volume>& index,
                                  const smart_ptr<I_Volume>& temporary, const smart_ptr<I_Volume>& blob)
{
    mData = data;
    mIndex = index;
    mTemporary = temporary;
    mBlob = blob ? blob : data;
}

smart_ptr<I_Volume> FieldTestStorage::ChooseVolume(int16_t kind, bool inTemporaryVolume, bool forceTemporary) const
{
    if (kind == 8 || mTableID < 0 || forceTemporary)
        return mTemporary;
    if (kind < 5)
        return mData;
    if (kind == 5 || kind == 6)
        return inTemporaryVolume && mReadOnly ? mTemporary : mIndex;
    return kind == 7 ? mBlob : mData;
}

smart_ptr<I_File> FieldTestStorage::MakeNewFile(EEmbeddedFileKind kind, uint16_t number, EStorageType,
                                                bool inTemporaryVolume, bool forceTemporary)
{
    mRequests.push_back({kind, number, inTemporaryVolume, forceTemporary});
    smart_ptr<I_File>& file = mFiles[{kind, number}];
    if (mData)
    {
        const smart_ptr<I_Volume> volume = ChooseVolume(kind, inTemporaryVolume, forceTemporary);
        const uint64_t name =
            uint64_t(static_cast<uint32_t>(mTableID)) | uint64_t(uint16_t(kind)) << 32 | uint64_t(number) << 48;
        file = volume ? volume->MakeEmbeddedFile(name) : smart_ptr<I_File>();
    }
    else if (!file)
    {
        file = smart_ptr<I_File>(new File_RAM());
    }
    return file;
}

smart_ptr<I_File> FieldTestStorage::get_FileOf(int16_t kind, uint16_t number) const
{
    const auto found = mFiles.find({kind, number});
    return found == mFiles.end() ? smart_ptr<I_File>() : found->second;
}

const INTERFACE_ITEM* FieldTestSchema::GetInterfaceTable() const
{
    static const INTERFACE_ITEM table[] = {{IID_I_Schema, OffsetOf<I_Schema>(this)}, {0, 0}};
    return table;
}

int32_t FieldTestSchema::GetPropertyAsLong(smart_ptr<I_SchemaStorable> object, SysItemKind kind, bool* found)
{
    return GetProperty(object, kind, found).parseInt();
}

String FieldTestSchema::GetProperty(smart_ptr<I_SchemaStorable> object, SysItemKind kind, bool* found)
{
    const auto item = mItems.find({object.get(), kind});
    if (found)
        *found = item != mItems.end();
    return item == mItems.end() ? String() : item->second;
}

void FieldTestSchema::SetProperty(smart_ptr<I_SchemaStorable> object, SysItemKind kind, int32_t value)
{
    String text;
    text.addInt(value);
    SetProperty(object, kind, text);
}

void FieldTestSchema::SetProperty(smart_ptr<I_SchemaStorable> object, SysItemKind kind, const UChar* text)
{
    SetProperty(object, kind, String(text));
}

void FieldTestSchema::SetProperty(smart_ptr<I_SchemaStorable> object, SysItemKind kind, const String& text)
{
    mItems[{object.get(), kind}] = text;
}

namespace
{

constexpr SysItemKind kSysItem_Table = static_cast<SysItemKind>(1);

} // namespace

FieldTestTable::FieldTestTable()
    : FakeTableEx(u"T1"), I_SchemaStorable_Impl(nullptr, kSysItem_Table), mDatabase(new FakeDatabaseEx()),
      mStorage(new FieldTestStorage()), mSchema(new FieldTestSchema()), mRecord(new Record_Imp(this))
{
    put_Schema(mSchema);
}

// The fields go with the record, before the storage whose files they hold.
FieldTestTable::~FieldTestTable()
{
    mRecord = nullptr;
}

void* FieldTestTable::QueryInterface(uint32_t id) const
{
    if (id == IID_I_SchemaStorable)
        return const_cast<I_SchemaStorable*>(static_cast<const I_SchemaStorable*>(this));
    return FakeTableEx::QueryInterface(id);
}

void FieldTestTable::put_RecordCount(uint32_t count)
{
    mStorage->put_PhysicalRecordCount(count);
    for (uint16_t i = 1; i <= mRecord->get_FieldCount(); ++i)
    {
        if (const smart_ptr<I_FldStorage> storage = mRecord->get_Field(i)->get_Storage())
            storage->SetRecordCount(count);
    }
}

uint32_t FieldTestTable::get_RecordCount() const
{
    const uint32_t slots = mStorage->get_PhysicalRecordCount();
    return mExistingCount < slots ? mExistingCount : slots;
}

smart_ptr<BitSet> FieldTestTable::SelectAllRecords() const
{
    const uint32_t count = get_RecordCount();
    smart_ptr<BitSet> records(new BitSet(mStorage->get_PhysicalRecordCount()));
    for (uint32_t id = 1; id <= count; ++id)
        records->Append(id);
    return records;
}

smart_ptr<I_Database> FieldTestTable::get_Database() const
{
    return smart_ptr<I_Database>(static_cast<I_Database*>(mDatabase.get()));
}

smart_ptr<I_DatabaseEx> FieldTestTable::get_DatabaseEx() const
{
    return smart_ptr<I_DatabaseEx>(static_cast<I_DatabaseEx*>(mDatabase.get()));
}

} // namespace test
} // namespace qmx
