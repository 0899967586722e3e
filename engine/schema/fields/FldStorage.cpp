#include "engine/schema/fields/FldStorage.h"

#include <atomic>
#include <utility>

#include "base/errors/xException.h"
#include "base/io/I_File.h"
#include "base/object/I_Table.h"
#include "base/sets/BitSet.h"
#include "base/sets/SetIterator.h"
#include "base/text/I_Localizable.h"
#include "base/text/String.h"
#include "base/values/I_Value.h"
#include "engine/diagnostics/EngineErrors.h"
#include "engine/diagnostics/WarningLog.h"
#include "engine/index/BuildIndex.h"
#include "engine/index/IndexFactory.h"
#include "engine/interfaces/I_DatabaseEx.h"
#include "engine/interfaces/I_FieldEx.h"
#include "engine/interfaces/I_Record.h"
#include "engine/interfaces/I_TableEx.h"
#include "engine/interfaces/I_TableStorage.h"
#include "engine/schema/fields/DecimalDigits.h"
#include "engine/schema/fields/FieldFlags.h"
#include "engine/schema/fields/Field_Imp.h"
#include "engine/schema/fields/FldStorageMaster.h"
#include "engine/storage/files/I_File_Embedded.h"
#include "engine/storage/files/LogicalFile_Imp.h"
#include "engine/storage/files/VarCharFile.h"
#include "engine/storage/volumes/FilesTableEmb.h"

namespace qmx
{

namespace
{

constexpr uint32_t kErrFieldWrongType = 0x8050A; // ERR_FIELD_WRONG_TYPE

// File-iterator kind of every field file: read-write.
constexpr uint32_t kReadWriteIterator = 1;

// The most zero bytes one FillBy adds: its count is 32 bits, a column may pass 4 GiB.
constexpr uint32_t kLargestFill = 0x40000000;

void CloseWhenOpen(I_Storage& file)
{
    if (file.get_IsOpen())
        file.Close();
}

// Refuses a field whose values have no layout in the field's files: reading or
// writing it would have no master to go through.
void CheckHasMaster(const I_FieldEx& field, uint16_t flags)
{
    const uint32_t type = field.get_Type();
    if (HasStorageMaster(type, (flags & kFldNullable) != 0, (flags & kFldMethod) != 0))
        return;
    String code;
    code.addUInt(type);
    throw xFieldError(kErrFieldWrongType, field.get_Name().c_str(), code.c_str());
}

// The prefix (at most 10 characters) and the field ID in decimal, made in one piece.
String IndexName(const UChar* prefix, uint16_t fieldId)
{
    UChar name[16];
    UChar* end = name;
    for (; *prefix != 0; ++prefix)
        *end++ = *prefix;
    end = WriteDecimal(end, fieldId);
    return String(name, static_cast<int32_t>(end - name));
}

// The first change stamp of a new storage: its number above the 32 bits of changes.
uint64_t FirstStamp()
{
    static std::atomic<uint64_t> storages{0};
    return (storages.fetch_add(1, std::memory_order_relaxed) + 1) << 32;
}

} // namespace

const INTERFACE_ITEM* FldStorage::GetInterfaceTable() const
{
    static const INTERFACE_ITEM table[] = {{IID_I_FldStorage, OffsetOf<I_FldStorage>(this)}, {0, 0}};
    return table;
}

// ---- Lifecycle ----

uint64_t FldStorage::get_Size() const
{
    // A closed file knows no size.
    Index();
    OpenPendingIndex();
    uint64_t size = 0;
    ForEachFileDo([&size](const I_Storage& file) { size += file.get_Size(); });
    return size;
}

void FldStorage::Create()
{
    mIndexOpenPending = false;
    mField->MakeNewFiles(true);
    Index();
    ForEachFileDo(&I_Storage::Create);
    const uint32_t count = mTableStorage ? mTableStorage->get_PhysicalRecordCount() : 0;
    if (count == 0)
        return;
    const smart_ptr<I_Field> field(mField);
    if (mFile)
    {
        SetRecordCount(count);
        if (mIndex)
            BuildIndex_OnCreateField(field, mIndex);
    }
    else if (mMethod && mIndex)
    {
        BuildIndex_OnCreateMethod(field, mIndex);
    }
}

void FldStorage::Open()
{
    mField->MakeNewFiles(false);
    I_Storage* const files[] = {mFile.get(), mFile2.get(), mNullFile.get()};
    for (I_Storage* file : files)
    {
        if (file)
            file->Open();
    }
    // The index's file answers for an index not made yet: the index asks its file.
    I_Storage* index = mIndex ? static_cast<I_Storage*>(mIndex.get()) : mIndexFileDue.get();
    if (!index)
        return;
    if (!index->get_Exists())
    {
        Reindex();
        return;
    }
    // Many indexes are never read in a session (the catalogue's own, those of fields
    // never searched): the file is opened when the index is first asked for.
    mIndexOpenPending = !index->get_IsOpen();
}

void FldStorage::OpenPendingIndex() const
{
    if (!mIndexOpenPending)
        return;
    mIndexOpenPending = false;
    if (!Index() || mIndex->get_IsOpen())
        return;
    try
    {
        mIndex->Open();
        mIndex->OpenIndex2(mField);
    }
    catch (...)
    {
        // The field goes on without an index; the next request that may build one
        // builds it from the records.
        const_cast<FldStorage*>(this)->ThrowOutIndexFile();
    }
}

void FldStorage::Close()
{
    mIndexOpenPending = false;
    if (mIndexFileDue && mIndexListedIn)
    {
        // The registry keeps the indexes of closed storages: the place gets its index.
        try
        {
            MakeDueIndex();
        }
        catch (const xException&)
        {
            // An index that cannot be made was never used in this session; its place
            // goes, and the next Open lists it again.
        }
    }
    ForgetDueIndex();
    ForEachFileDo(&CloseWhenOpen);
    put_File(smart_ptr<I_LogicalFile>());
    mFile2 = nullptr;
    mNullFile = nullptr;
    mIndex = nullptr;
}

void FldStorage::Flush()
{
    ForEachFileDo(&I_Storage::Flush);
}

void FldStorage::ThrowOut()
{
    NoteChange();
    ThrowOutIndexFile();
    I_Storage* const files[] = {mFile.get(), mFile2.get(), mNullFile.get()};
    for (I_Storage* file : files)
    {
        if (!file)
            continue;
        CloseWhenOpen(*file);
        file->ThrowOut();
    }
}

smart_ptr<I_FieldEx> FldStorage::get_Field() const
{
    return smart_ptr<I_FieldEx>(mField);
}

FldStorage::FldStorage(Field_Imp* field, I_TableStorage* tableStorage, uint16_t flags)
    : mTableStorage(tableStorage), mField(field), mOwner(field), mFlags(flags), mChanges(FirstStamp())
{
}

FldStorage::FldStorage(I_FieldEx* field, I_TableStorage* tableStorage, uint16_t flags)
    : mTableStorage(tableStorage), mField(field), mOwner(field ? dynamic_cast<Field_Imp*>(field) : nullptr),
      mFlags(flags), mChanges(FirstStamp())
{
}

void FldStorage::put_Field(I_FieldEx* field)
{
    if (!field)
    {
        // The field is going (this is called while it is destroyed): the due index can
        // no longer be made, and neither its table nor its database may be asked
        // for anything. A place still held stays empty.
        mIndexFileDue = nullptr;
        mIndexStyleDue = nullptr;
        mIndexListedIn = nullptr;
    }
    // A sort map kept by the index reads the field it was made for: it goes with it.
    if (mIndex && field != mField)
        mIndex->put_Index2(smart_ptr<I_Unknown>());
    mField = field;
    mOwner = field ? dynamic_cast<Field_Imp*>(field) : nullptr;
}

uint16_t FldStorage::get_Index() const
{
    I_Record* record = mField ? mField->get_Record() : nullptr;
    return record ? record->FindField(smart_ptr<I_FieldEx>(mField)) : 0;
}

void FldStorage::SetRecordCount(uint32_t count)
{
    if (mFile)
    {
        const uint64_t length = mFile->get_Length();
        const smart_ptr<I_Value> slot = mOwner ? mOwner->get_SlotValue() : mField->get_Value();
        const uint64_t wanted = uint64_t(count) * slot->get_StorageSize();
        if (length == wanted)
            return;
        ResizeColumn(wanted);
    }
    if (mNullFile)
        mNullFile->SetItemsCount(count, true);
}

void FldStorage::ResizeColumn(uint64_t wanted)
{
    NoteChange();
    const uint64_t length = mFile->get_Length();
    if (length > wanted)
    {
        mFile->put_Length(wanted, true);
        return;
    }
    for (uint64_t at = length; at < wanted;)
    {
        const uint32_t chunk = wanted - at > kLargestFill ? kLargestFill : static_cast<uint32_t>(wanted - at);
        mFile->FillBy(at, chunk, 0);
        at += chunk;
    }
}

// ---- Files ----

void FldStorage::put_File(const smart_ptr<I_LogicalFile>& file)
{
    put_File(file, dynamic_cast<VarCharFile*>(file.get()), dynamic_cast<FileOfBits*>(file.get()));
}

void FldStorage::put_File(const smart_ptr<I_LogicalFile>& file, VarCharFile* varChar, FileOfBits* bits)
{
    NoteChange();
    mFile = file;
    mVarCharFile = varChar;
    mBitFile = bits;
}

smart_ptr<I_File> FldStorage::MakeFieldFile(int16_t kind, bool inTemporaryVolume, bool forceTemporary) const
{
    return mTableStorage->MakeNewFile(static_cast<EEmbeddedFileKind>(kind), mField->get_ID(), kStorage_Default,
                                      inTemporaryVolume, forceTemporary);
}

void FldStorage::MakeNewFile()
{
    CheckHasMaster(*mField, mFlags);
    if (Has(kFldMethod) || mFile || !mTableStorage)
        return;
    const smart_ptr<I_File> file = MakeFieldFile(kEmbFile_Table, false, Has(kFldTemporary));
    if (!file)
        return;
    if (mOwner)
        mOwner->OnAfterMakeNewFileStorage(file);
    TakeNewColumn(file);
}

void FldStorage::TakeNewColumn(const smart_ptr<I_File>& column)
{
    // A plain logical file: neither a VarChar nor a bit file.
    put_File(smart_ptr<I_LogicalFile>(CreateLogicalFile(column.get(), kReadWriteIterator)), nullptr, nullptr);
}

void FldStorage::MakeNewNullFile()
{
    if (!Has(kFldNullable) || mNullFile || !mTableStorage)
        return;
    const smart_ptr<I_File> file = MakeFieldFile(kEmbFile_Nulls, false, Has(kFldTemporary));
    if (!file)
        return;
    NoteChange();
    mNullFile = smart_ptr<FileOfBits>(new FileOfBits(file, kReadWriteIterator, 0));
}

smart_ptr<I_Index> FldStorage::NewIndex(const smart_ptr<I_File>& file, const UChar* prefix,
                                        const smart_ptr<I_IndexStyle>& style, uint32_t kind) const
{
    const I_Localizable* localizable = static_cast<const I_Localizable*>(mField->QueryInterface(IID_I_Localizable));
    I_Converter* converter = localizable ? localizable->get_StorageConverter() : nullptr;
    const String name = IndexName(prefix, mField->get_ID());
    const smart_ptr<I_Value> keys = mOwner ? mOwner->get_IndexValue() : mField->get_Value();
    return CreateIndex(kind, keys, file, name, style, converter);
}

void FldStorage::MakeNewIndexFile(bool creating)
{
    if (!Has(kFldIndexed) || mIndex || mIndexFileDue || !mTableStorage)
        return;
    // The style is taken now, as the index would have taken it here: a string field
    // makes its temporary style at this first request.
    smart_ptr<I_IndexStyle> style = mField->get_IndexStyle();
    smart_ptr<I_File> file = MakeFieldFile(kEmbFile_Index, creating, Has(kFldTemporary));
    if (!file)
        return;
    if (mOwner)
        mOwner->OnAfterMakeNewFileStorage(file);
    mIndexFileDue = std::move(file);
    mIndexStyleDue = std::move(style);
    mIndexKindDue = mField->DefineIndexType();
    const smart_ptr<I_TableEx> table = mField->get_TableEx();
    const smart_ptr<I_DatabaseEx> database = table ? table->get_DatabaseEx() : smart_ptr<I_DatabaseEx>();
    if (!database)
        return;
    database->OnListIndex(smart_ptr<I_FldStorage>(this));
    mIndexListedIn = database.get();
}

void FldStorage::MakeDueIndex()
{
    mIndex = NewIndex(mIndexFileDue, u"index_", mIndexStyleDue, mIndexKindDue);
    LeaveDueState(mIndex);
}

void FldStorage::ForgetDueIndex()
{
    LeaveDueState(smart_ptr<I_Index>());
}

void FldStorage::LeaveDueState(const smart_ptr<I_Index>& made)
{
    mIndexFileDue = nullptr;
    mIndexStyleDue = nullptr;
    I_DatabaseEx* database = mIndexListedIn;
    if (!database)
        return;
    mIndexListedIn = nullptr;
    // Leaving the place lets go of the registry's count on this storage.
    const smart_ptr<I_FldStorage> keep(this);
    if (made)
        database->OnMakeListedIndex(this, made);
    else
        database->OnDropListedIndex(this);
}

void FldStorage::MakeListedIndex()
{
    if (mIndexFileDue && mField)
        MakeDueIndex();
}

void FldStorage::MakeNewIndexFileLight()
{
    if (!Has(kFldIndexed) || mIndex || mIndexFileDue || !mTableStorage)
        return;
    const smart_ptr<I_File> file = MakeFieldFile(kEmbFile_Index, true, true);
    if (file)
        mIndex = NewIndex(file, u"tmp_index_", smart_ptr<I_IndexStyle>(), mField->DefineIndexType());
}

void FldStorage::UnregisterIndex(const smart_ptr<I_Index>& index) const
{
    const smart_ptr<I_TableEx> table = mField->get_TableEx();
    const smart_ptr<I_DatabaseEx> database = table ? table->get_DatabaseEx() : smart_ptr<I_DatabaseEx>();
    if (database && index)
        database->OnDropIndex(index);
}

// ---- Nullability ----

void FldStorage::MakeNullable()
{
    CheckHasMaster(*mField, static_cast<uint16_t>(mFlags | kFldNullable));
    put_Flags(kFldNullable);
    NoteChange();
    MakeNewNullFile();
    if (!mNullFile)
        return;
    if (mTableStorage->get_Exists())
        mNullFile->Create();
    // Sized for every record slot, not only the existing records: bytes that a later
    // growth adds come with set (NULL) bits, which must never reach a record that
    // exists now.
    const uint32_t slots = mTableStorage->get_PhysicalRecordCount();
    if (slots != 0)
        mNullFile->Truncate(slots);
}

void FldStorage::DropNullable()
{
    ClearFlags(kFldNullable);
    NoteChange();
    if (mNullFile)
    {
        CloseWhenOpen(*mNullFile);
        mNullFile->ThrowOut();
        mNullFile = nullptr;
    }
    ThrowOutIndexFile();
}

// ---- Indexing ----

smart_ptr<I_Index> FldStorage::get_IndexFile(bool build) const
{
    Index();
    OpenPendingIndex();
    if (!mIndex && build && Has(kFldIndexed))
    {
        const smart_ptr<I_Table> table = mField->get_Table();
        // Making and filling the missing index is no change the callers can see.
        if (table && table->get_IndexChanges())
            const_cast<FldStorage*>(this)->BuildNewIndex();
    }
    return mIndex;
}

void FldStorage::BuildNewIndex()
{
    MakeNewIndexFile(false);
    try
    {
        BuildIndex(smart_ptr<I_Field>(mField), Index(), smart_ptr<BitSet>());
    }
    catch (...)
    {
        // A partly filled index would miss records in every search through it.
        ThrowOutIndexFile();
        throw;
    }
}

void FldStorage::MakeIndexed()
{
    IndexAndBuild(false);
}

void FldStorage::MakeTmpIndexed()
{
    IndexAndBuild(true);
}

void FldStorage::IndexAndBuild(bool temporary)
{
    if (mIndex || mIndexFileDue)
        return;
    put_Flags(kFldIndexed);
    if (temporary)
        MakeNewIndexFileLight();
    else
        MakeNewIndexFile(true);
    try
    {
        BuildIndex(smart_ptr<I_Field>(mField), Index(), smart_ptr<BitSet>());
    }
    catch (...)
    {
        DropIndexed();
        throw;
    }
}

void FldStorage::DeleteIndexFile()
{
    mIndex->ThrowOutIndex2(mField);
    CloseWhenOpen(*mIndex);
    mIndex->ThrowOut();
}

void FldStorage::DropTmpIndexed()
{
    ClearFlags(kFldIndexed);
    mIndexOpenPending = false;
    // An index made with the field stays in the registry, as a temporary one is
    // never there.
    if (!Index())
        return;
    DeleteIndexFile();
    mIndex = nullptr;
}

void FldStorage::DropIndexed()
{
    ClearFlags(kFldIndexed);
    ThrowOutIndexFile();
}

void FldStorage::ThrowOutIndexFile()
{
    mIndexOpenPending = false;
    if (mIndexFileDue)
    {
        // As the index would: a never opened index has no sort map, and its own
        // deletion is its file's.
        CloseWhenOpen(*mIndexFileDue);
        mIndexFileDue->ThrowOut();
        ForgetDueIndex();
        return;
    }
    if (!mIndex)
        return;
    DeleteIndexFile();
    UnregisterIndex(mIndex);
    mIndex = nullptr;
}

void FldStorage::Reindex()
{
    if (!Has(kFldIndexed))
        return;
    try
    {
        LogWarning("Reindex of", mField->get_Name().c_str(), true);
        ThrowOutIndexFile();
        BuildNewIndex();
    }
    catch (...)
    {
        LogWarning("Unexpected Exception on Reindex of", mField->get_Name().c_str(), true);
    }
}

void FldStorage::ChangeIndexType()
{
    ThrowOutIndexFile();
    BuildNewIndex();
}

void FldStorage::MakeUnique()
{
    const uint16_t before = mFlags;
    put_Flags(kFldIndexed | kFldUnique);
    if (Index() && mIndex->get_IsUnique())
        return;
    try
    {
        ChangeIndexType();
    }
    catch (...)
    {
        // Records that share a value leave the field as it was, with the index it
        // had: flags without a usable index would fail every later build the same way.
        mFlags = before;
        if (Has(kFldIndexed))
            BuildNewIndex();
        throw;
    }
}

void FldStorage::DropUnique()
{
    ClearFlags(kFldUnique);
    if (Index() && mIndex->get_IsUnique())
        ChangeIndexType();
}

void FldStorage::RemakeIndexInstance()
{
    if (mIndexFileDue)
    {
        // Not made yet, it will be made with the settings of its first use; as a
        // remade index it takes a new file object, the style of now and the last
        // place of the registry.
        ForgetDueIndex();
        MakeNewIndexFile(false);
        return;
    }
    if (!mIndex)
        return;
    const bool open = mIndex->get_IsOpen();
    if (open)
        mIndex->Close();
    UnregisterIndex(mIndex);
    mIndex = nullptr;
    MakeNewIndexFile(false);
    if (open && Index())
        mIndex->Open();
}

void FldStorage::RenameIndexFile()
{
    Reindex();
}

// ---- Renaming and conversion ----

void FldStorage::Rename(const smart_ptr<I_LogicalFile>& file, int16_t kind)
{
    const smart_ptr<I_File_Embedded> embedded(file->get_FileStorage());
    if (!embedded)
        return;
    const uint64_t name = FieldFileName(mField->get_Table()->get_ID(), kind, mField->get_ID());
    const bool open = file->get_IsOpen();
    if (open)
        file->Close();
    embedded->put_NumericName(name);
    if (open)
        file->Open();
}

void FldStorage::RenameFile()
{
    if (Has(kFldMethod) || !mFile || !mTableStorage)
        return;
    Rename(mFile, kEmbFile_Table);
}

void FldStorage::RenameNullFile()
{
    if (!Has(kFldNullable) || !mNullFile || !mTableStorage)
        return;
    Rename(mNullFile, kEmbFile_Nulls);
}

void FldStorage::put_ConvertedFiles(const smart_ptr<I_FldStorage>& other)
{
    // An index of this storage not made yet is made, as it would be held: the
    // registry keeps it when it is replaced.
    Index();
    FldStorage& source = dynamic_cast<FldStorage&>(*other);
    put_File(source.get_File());
    mFile2 = source.get_File2();
    NoteChange();
    mNullFile = source.get_NullFile();
    mIndexOpenPending = false;
    mIndex = source.get_IndexFile(true);
    RenameFile();
    RenameNullFile();
}

uint64_t FieldFileName(int32_t tableId, int16_t kind, uint16_t number)
{
    return uint64_t(static_cast<uint32_t>(tableId)) | uint64_t(uint16_t(kind)) << 32 | uint64_t(number) << 48;
}

// ---- Index build of a new field ----

void BuildIndex_OnCreateField(const smart_ptr<I_Field>& field, const smart_ptr<I_Index>& index)
{
    if (!field || !index)
        return;
    const smart_ptr<I_Table> table = field->get_Table();
    const smart_ptr<I_FieldEx> engine(field);
    if (!table || !engine || table->get_RecordCount() == 0)
        return;
    const smart_ptr<BitSet> records = table->SelectAllRecords();
    if (!records)
        return;
    const smart_ptr<SetIterator> it = records->get_Iterator();
    uint32_t id = it->FirstItem();
    if (id == 0)
        return;
    const smart_ptr<I_Value> value = field->get_Value()->Clone(true);
    engine->ReadValue(id, value);
    const smart_ptr<const I_Value> pairValue(value.get());
    for (; id != 0; id = it->NextItem())
        index->AddPair(pairValue, id);
}

void BuildIndex_OnCreateMethod(const smart_ptr<I_Field>& field, const smart_ptr<I_Index>& index)
{
    if (!field || !index)
        return;
    const smart_ptr<I_Table> table = field->get_Table();
    if (!table || table->get_RecordCount() == 0)
        return;
    BuildIndexAlgorithm(field, index, table->SelectAllRecords());
}

} // namespace qmx
