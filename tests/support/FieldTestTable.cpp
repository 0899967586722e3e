/*
 * Gives field code a working table to run against and keeps what that code did open to inspection.
 * Constructing the table ties storage, catalogue and record to it; the test then sets volumes,
 * refusals and record counts, and fields reach MakeNewFile through the table's storage. Volumes
 * have to be set before the fields ask for files, because files already handed out are not
 * replaced. Catalogue writes end in two maps keyed by object address and kind, one for values and
 * one for texts. Constraints are placed by AppendConstraint and activated by AddConstraint, in
 * that order.
 */
#include "tests/support/FieldTestTable.h"

#include "base/io/File_RAM.h"
#include "base/sets/BitSet.h"
#include "engine/interfaces/I_FldStorage.h"

namespace qmx
{
namespace test
{

// The table pairs an interface ID with the offset of that base inside the object and ends with a
// zero pair. It is built on the first call and shared by later ones, which works because the
// offset is the same for each FieldTestStorage.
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
    // Only the BLOB volume has a fallback. A null index or temporary volume is kept as null, and
    // requests that pick it get no file. A null data volume switches the storage back to RAM
    // files, since mData is what MakeNewFile tests.
    mBlob = blob ? blob : data;
}

smart_ptr<I_Volume> FieldTestStorage::ChooseVolume(int16_t kind, bool inTemporaryVolume, bool forceTemporary) const
{
    // This test must come first: with table ID -2, kind 3 goes to the temporary volume, although
    // the next test alone would choose the data volume.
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
    // Recorded before the refusal test, so refused requests show up in get_Requests too.
    mRequests.push_back({kind, number, inTemporaryVolume, forceTemporary});
    if (kind == mRefusedKind)
        return nullptr;
    // operator[] adds a null entry for a new key, so get_FileCount counts the pair even if no file
    // results. Being a reference, `file` updates the map directly.
    smart_ptr<I_File>& file = mFiles[{kind, number}];
    if (mData)
    {
        const smart_ptr<I_Volume> volume = ChooseVolume(kind, inTemporaryVolume, forceTemporary);
        // The ID is cast to 32 unsigned bits before widening; otherwise a negative one would be
        // sign-extended over kind and number. Table 1, kind 3, number 2 gives 0x0002000300000001.
        const uint64_t name =
            uint64_t(static_cast<uint32_t>(mTableID)) | uint64_t(uint16_t(kind)) << 32 | uint64_t(number) << 48;
        file = volume ? volume->MakeEmbeddedFile(name) : smart_ptr<I_File>();
    }
    else if (!file)
    {
        // Reached only when the entry is still null, so a repeated request gets the same RAM file
        // with its contents, and a file given through put_File is kept.
        file = smart_ptr<I_File>(new File_RAM());
    }
    return file;
}

smart_ptr<I_File> FieldTestStorage::get_FileOf(int16_t kind, uint16_t number) const
{
    // find leaves the map as it is, whereas operator[] would add an entry and is not available in
    // a const method.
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

// A missing item and one stored as an empty text both come back as an empty String, so only
// `found` separates them. `found` may be null when the caller does not care.
String FieldTestSchema::Find(const Items& items, const I_SchemaStorable* object, int32_t kind, bool* found)
{
    const auto item = items.find({object, kind});
    if (found)
        *found = item != items.end();
    return item == items.end() ? String() : item->second;
}

// Map keys cannot be changed in place, so each item is copied under the new owner and then erased.
// Inserting into a std::map leaves the iterator valid, and erase returns the next one. `from` and
// `to` must differ, or the item just assigned would be erased. An item that `to` already has for
// the same kind is overwritten.
void FieldTestSchema::Move(Items& items, const I_SchemaStorable* from, const I_SchemaStorable* to)
{
    for (auto item = items.begin(); item != items.end();)
    {
        if (item->first.first != from)
        {
            ++item;
            continue;
        }
        items[{to, item->first.second}] = item->second;
        item = items.erase(item);
    }
}

String FieldTestSchema::GetProperty(smart_ptr<I_SchemaStorable> object, SysItemKind kind, bool* found)
{
    return Find(mItems, object.get(), kind, found);
}

String FieldTestSchema::GetPropertyText(smart_ptr<I_SchemaStorable> object, SysItemKind kind, bool* found)
{
    return Find(mTexts, object.get(), kind, found);
}

void FieldTestSchema::SetPropertyText(smart_ptr<I_SchemaStorable> object, SysItemKind kind, const String& text)
{
    ++mWrites;
    mTexts[{object.get(), kind}] = text;
}

// Moves do not count as writes. They are needed because the keys are raw addresses, and a reopened
// object has a new one.
void FieldTestSchema::MoveItems(const I_SchemaStorable* from, const I_SchemaStorable* to)
{
    Move(mItems, from, to);
    Move(mTexts, from, to);
}

// Formats the number as decimal text, which GetPropertyAsLong parses back. The write is counted
// once, in the String overload.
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
    ++mWrites;
    mItems[{object.get(), kind}] = text;
}

namespace
{

constexpr SysItemKind kSysItem_Table = static_cast<SysItemKind>(1);

} // namespace

FieldTestTable::FieldTestTable() : FieldTestTable(smart_ptr<FieldTestSchema>(new FieldTestSchema())) {}

// Bases are constructed before members, so the schema can only be passed on in the body. The
// storage gets a plain pointer to the table, which avoids a reference cycle between the two.
FieldTestTable::FieldTestTable(const smart_ptr<FieldTestSchema>& schema)
    : FakeTableEx(u"T1"), I_SchemaStorable_Impl(nullptr, kSysItem_Table), mDatabase(new FakeDatabaseEx()),
      mStorage(new FieldTestStorage()), mSchema(schema), mRecord(new Record_Separate(this))
{
    mStorage->put_Table(this);
    put_Schema(mSchema);
}

// The constraints go first (they point at fields without a count), then the fields
// with the record, before the storage whose files they hold.
FieldTestTable::~FieldTestTable()
{
    mConstraints.DisposeItems();
    mRecord = nullptr;
}

void* FieldTestTable::QueryInterface(uint32_t id) const
{
    // The cast moves the pointer to the right base subobject before it becomes void*; returning
    // `this` directly could give the caller a wrong address.
    if (id == IID_I_SchemaStorable)
        return const_cast<I_SchemaStorable*>(static_cast<const I_SchemaStorable*>(this));
    if (id == IID_I_Constrainable)
        return const_cast<I_Constrainable*>(static_cast<const I_Constrainable*>(this));
    return FakeTableEx::QueryInterface(id);
}

void FieldTestTable::put_RecordCount(uint32_t count)
{
    // Set before the loop, so a field storage that asks the table for its slot count already sees
    // the new value. Fields added later are not reached by this call.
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
    // With 10 slots, an existing count of 7 gives 7 and one of 12 gives 10. The initial 0xFFFFFFFF
    // therefore means that the slot count decides.
    return mExistingCount < slots ? mExistingCount : slots;
}

smart_ptr<BitSet> FieldTestTable::SelectAllRecords() const
{
    const uint32_t count = get_RecordCount();
    // Built with the slot count and not the record count, so the set also spans the holes: 10
    // slots and 7 records give a set for 10 with 1 to 7 in it.
    smart_ptr<BitSet> records(new BitSet(mStorage->get_PhysicalRecordCount()));
    for (uint32_t id = 1; id <= count; ++id)
        records->Append(id);
    return records;
}

smart_ptr<I_Constraint> FieldTestTable::get_Constraint(uint16_t index) const
{
    // Positions start at 1, so 0 is out of range like anything above the count.
    if (index == 0 || index > mConstraints.get_Count())
        return nullptr;
    return mConstraints.get_ItemAt(index);
}

smart_ptr<I_Constraint> FieldTestTable::get_Constraint(const String& name) const
{
    for (uint32_t i = 1; i <= mConstraints.get_Count(); ++i)
    {
        if (mConstraints.get_ItemAt(i)->get_Name() == name)
            return mConstraints.get_ItemAt(i);
    }
    return nullptr;
}

void FieldTestTable::AppendConstraint(smart_ptr<I_Constraint> constraint)
{
    if (mConstraintsBlocked)
        return;
    uint32_t position = mConstraints.get_Count();
    // Walks back past larger kinds only, so equal kinds keep their order of arrival. With kinds 1,
    // 3, 3, 5, a new 3 stops at position 3 and is inserted after it; position 0 puts it first.
    while (position > 0 && mConstraints.get_ItemAt(position)->get_Kind() > constraint->get_Kind())
        --position;
    mConstraints.InsertAfterAt(constraint, position);
}

// Inserts nothing itself: the catch block expects the constraint to be in the array already. The
// original exception is passed on after the removal.
void FieldTestTable::AddConstraint(smart_ptr<I_Constraint> constraint)
{
    try
    {
        constraint->OnAddToOwner();
    }
    catch (...)
    {
        mConstraints.RemoveItemAt(mConstraints.FindIndex(constraint));
        throw;
    }
}

void FieldTestTable::DropConstraint(smart_ptr<I_Constraint> constraint)
{
    // Position 0 covers both a null constraint and one that is not in the array, so dropping by an
    // unknown name does nothing.
    const uint32_t position = constraint ? mConstraints.FindIndex(constraint) : 0;
    if (position == 0)
        return;
    // Removed before it is told, so OnDropFromOwner no longer finds it in the table. The by-value
    // parameter keeps the object alive after the array lets go of it.
    mConstraints.RemoveItemAt(position);
    constraint->OnDropFromOwner();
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
