#include "engine/schema/fields/FldStorage.h"

#include "base/io/I_File.h"
#include "base/io/I_Property.h"
#include "base/object/I_Table.h"
#include "base/text/I_Localizable.h"
#include "base/text/String.h"
#include "base/values/I_Value.h"
#include "engine/index/IndexFactory.h"
#include "engine/schema/I_FieldEx.h"
#include "engine/schema/I_Record.h"
#include "engine/schema/I_TableStorage.h"
#include "engine/schema/fields/FieldFlags.h"
#include "engine/schema/fields/Field_Imp.h"
#include "engine/storage/FilesTableEmb.h"
#include "engine/storage/I_File_Embedded.h"
#include "engine/storage/LogicalFile_Imp.h"

namespace qmx
{

namespace
{

// File-iterator kind of every field file: read-write.
constexpr uint32_t kReadWriteIterator = 1;

// Applies `step` to each held file: column, second, null bits, index.
template <class Step>
void ForEachFileDo(const smart_ptr<I_LogicalFile>& file, const smart_ptr<I_LogicalFile>& file2,
                   const smart_ptr<FileOfBits>& nullFile, const smart_ptr<I_Index>& index, Step step)
{
    if (file)
        step(*file);
    if (file2)
        step(*file2);
    if (nullFile)
        step(*nullFile);
    if (index)
        step(*index);
}

} // namespace

const INTERFACE_ITEM* FldStorage::GetInterfaceTable() const
{
    static const INTERFACE_ITEM table[] = {{IID_I_FldStorage, OffsetOf<I_FldStorage>(this)}, {0, 0}};
    return table;
}

uint64_t FldStorage::get_Size() const
{
    uint64_t size = 0;
    ForEachFileDo(mFile, mFile2, mNullFile, mIndex, [&size](const I_Storage& file) { size += file.get_Size(); });
    return size;
}

void FldStorage::Create()
{
    mField->MakeNewFiles(true);
    ForEachFileDo(mFile, mFile2, mNullFile, mIndex, [](I_Storage& file) { file.Create(); });
    const uint32_t count = mTableStorage ? mTableStorage->get_PhysicalRecordCount() : 0;
    if (count != 0 && mFile)
        SetRecordCount(count);
}

void FldStorage::Open()
{
    mField->MakeNewFiles(false);
    ForEachFileDo(mFile, mFile2, mNullFile, smart_ptr<I_Index>(), [](I_Storage& file) { file.Open(); });
    if (mIndex && mIndex->get_Exists() && !mIndex->get_IsOpen())
        mIndex->Open();
}

void FldStorage::Close()
{
    ForEachFileDo(mFile, mFile2, mNullFile, mIndex, [](I_Storage& file) {
        if (file.get_IsOpen())
            file.Close();
    });
    mFile = nullptr;
    mFile2 = nullptr;
    mNullFile = nullptr;
    mIndex = nullptr;
}

void FldStorage::Flush()
{
    ForEachFileDo(mFile, mFile2, mNullFile, mIndex, [](I_Storage& file) { file.Flush(); });
}

void FldStorage::ThrowOut()
{
    ThrowOutIndexFile();
    ForEachFileDo(mFile, mFile2, mNullFile, smart_ptr<I_Index>(), [](I_Storage& file) {
        if (file.get_IsOpen())
            file.Close();
        file.ThrowOut();
    });
}

smart_ptr<I_FieldEx> FldStorage::get_Field() const
{
    return smart_ptr<I_FieldEx>(mField);
}

uint16_t FldStorage::get_Index() const
{
    I_Record* record = mField ? mField->get_Record() : nullptr;
    return record ? record->FindField(smart_ptr<I_FieldEx>(mField)) : 0;
}

smart_ptr<I_Index> FldStorage::get_IndexFile(bool) const
{
    return mIndex;
}

void FldStorage::SetRecordCount(uint32_t count)
{
    if (mFile)
    {
        const uint64_t length = mFile->get_Length();
        const uint32_t wanted = count * mField->get_Value()->get_StorageSize();
        if (length == wanted)
            return;
        if (length < wanted)
            mFile->FillBy(length, static_cast<uint32_t>(wanted - length), 0);
        else
            mFile->put_Length(wanted, true);
    }
    if (mNullFile)
        mNullFile->SetItemsCount(count, true);
}

smart_ptr<I_File> FldStorage::MakeFieldFile(int16_t kind, bool inTemporaryVolume) const
{
    return mTableStorage->MakeNewFile(static_cast<EEmbeddedFileKind>(kind), mField->get_ID(), kStorage_Default,
                                      inTemporaryVolume, Has(kFldTemporary));
}

void FldStorage::MakeNewFile()
{
    if (Has(kFldMethod) || mFile || !mTableStorage)
        return;
    const smart_ptr<I_File> file = MakeFieldFile(kEmbFile_Table, false);
    if (!file)
        return;
    if (Field_Imp* field = dynamic_cast<Field_Imp*>(mField))
        field->OnAfterMakeNewFileStorage(file);
    mFile = smart_ptr<I_LogicalFile>(CreateLogicalFile(file.get(), kReadWriteIterator));
}

void FldStorage::MakeNewNullFile()
{
    if (!Has(kFldNullable) || mNullFile || !mTableStorage)
        return;
    const smart_ptr<I_File> file = MakeFieldFile(kEmbFile_Nulls, false);
    if (file)
        mNullFile = smart_ptr<FileOfBits>(new FileOfBits(file, kReadWriteIterator, 0));
}

void FldStorage::MakeNewIndexFile(bool creating)
{
    if (!Has(kFldIndexed) || mIndex || !mTableStorage)
        return;
    const smart_ptr<I_File> file = MakeFieldFile(kEmbFile_Index, creating);
    if (!file)
        return;
    if (Field_Imp* field = dynamic_cast<Field_Imp*>(mField))
        field->OnAfterMakeNewFileStorage(file);
    const I_Localizable* localizable = static_cast<const I_Localizable*>(mField->QueryInterface(IID_I_Localizable));
    I_Converter* converter = localizable ? localizable->get_StorageConverter() : nullptr;
    String name("index_");
    name.addUInt(mField->get_ID());
    mIndex = CreateIndex(mField->DefineIndexType(), mField->get_Value(), file, name, mField->get_IndexStyle(),
                         converter);
}

void FldStorage::ThrowOutIndexFile()
{
    if (!mIndex)
        return;
    mIndex->ThrowOutIndex2(mField);
    if (mIndex->get_IsOpen())
        mIndex->Close();
    mIndex->ThrowOut();
    mIndex = nullptr;
}

void FldStorage::Rename(const smart_ptr<I_LogicalFile>& file, int16_t kind)
{
    const smart_ptr<I_File> storage = file->get_FileStorage();
    I_File_Embedded* embedded = static_cast<I_File_Embedded*>(storage->QueryInterface(IID_I_File_Embedded));
    if (!embedded)
        return;
    const uint32_t tableId = static_cast<uint32_t>(mField->get_Table()->get_ID());
    const uint64_t name = uint64_t(tableId) | uint64_t(uint16_t(kind)) << 32 | uint64_t(mField->get_ID()) << 48;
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
    FldStorage& source = dynamic_cast<FldStorage&>(*other);
    mFile = source.get_File();
    mFile2 = source.get_File2();
    mNullFile = source.get_NullFile();
    mIndex = source.get_IndexFile(true);
    RenameFile();
    RenameNullFile();
}

} // namespace qmx
