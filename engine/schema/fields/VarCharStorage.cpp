/*
 * Keeps a string column as a VarChar file on top of the field's column file, with a second file
 * for its references. The column file carries a byte-swapping aspect whose swapper is given a
 * plain pointer to the VarChar file, so the two lifetimes are tied together by hand. Closing,
 * converting, upgrading and destroying therefore end in DetachColumn, which flushes an open column
 * while the aspect is still in place and then removes it. An upgrade builds its files under a
 * provisional number and installs them in a separate step.
 */
#include "engine/schema/fields/VarCharStorage.h"

#include "base/io/I_File.h"
#include "base/object/AddOnSlots.h"
#include "base/object/I_Table.h"
#include "base/object/I_TypedFields.h"
#include "base/values/Value_string.h"
#include "engine/interfaces/I_FieldEx.h"
#include "engine/interfaces/I_TableStorage.h"
#include "engine/schema/fields/FieldFlags.h"
#include "engine/schema/fields/FldString_Imp.h"
#include "engine/storage/files/LogicalFile_Imp.h"
#include "engine/storage/files/VarCharFile.h"
#include "engine/storage/files/VarChar_ByteSwapper.h"
#include "engine/storage/pages/ByteSwappedFileAddOn.h"
#include "engine/storage/volumes/FilesTableEmb.h"

namespace qmx
{

namespace
{

// File-iterator kind of every field file: read-write.
constexpr uint32_t kReadWriteIterator = 1;
// The field-ID part of the names of an upgrade's new files until they are installed.
constexpr uint16_t kProvisionalNumber = 0xFFFF;

I_AspectHost* HostOf(const smart_ptr<I_File>& file)
{
    return file ? static_cast<I_AspectHost*>(file->QueryInterface(IID_I_AspectHost)) : nullptr;
}

void CloseWhenOpen(I_Storage& file)
{
    if (file.get_IsOpen())
        file.Close();
}

} // namespace

VarCharStorage::~VarCharStorage()
{
    VarCharFile* file = get_VarCharFile();
    if (!file)
        return;
    try
    {
        // The VarChar file is flushed first; DetachColumn then flushes the column beneath it,
        // while the swapper can still reach the VarChar file.
        if (file->get_IsOpen())
            file->Flush();
    }
    catch (...)
    {
        // A destructor throws nothing; the column's pages are lost as they would be
        // on any failed flush.
    }
    DetachColumn(file->get_FileStorage());
}

void VarCharStorage::DetachColumn(const smart_ptr<I_File>& column)
{
    if (!column)
        return;
    try
    {
        if (column->get_IsOpen())
            column->Flush();
    }
    catch (...)
    {
        // As in the destructor: the aspect must go in any case, or a later page
        // write would reach a VarChar file that no longer exists.
    }
    DropByteSwapAspect(column);
}

smart_ptr<I_File> VarCharStorage::get_VarCharColumn() const
{
    return get_VarCharFile() ? get_File()->get_FileStorage() : smart_ptr<I_File>();
}

void VarCharStorage::DropByteSwapAspect(const smart_ptr<I_File>& column)
{
    I_AspectHost* host = HostOf(column);
    if (host && host->get_Aspect(File_Aspect_ByteSwapped::kAspectID))
        host->RemoveAspect(File_Aspect_ByteSwapped::kAspectID);
}

// A string field of 50 characters gives 50 when its text is single-byte or is stored through an
// 8-bit form, and 100 otherwise, at two bytes a character. A field that is not a string field gets
// its length unchanged.
uint32_t VarCharStorage::get_MaxBytes() const
{
    I_FieldEx* field = get_FieldObject();
    const uint32_t length = field->get_MaxLength();
    const I_FldString* text = static_cast<const I_FldString*>(field->QueryInterface(IID_I_FldString));
    if (!text || text->get_IsSingleByte())
        return length;
    // The values go to the file in the storage encoding: through an 8-bit form when
    // the field has one, one byte for each character the field can hold.
    const FldString_Imp* strings = dynamic_cast<const FldString_Imp*>(text);
    const smart_ptr<Value_string>& stored = strings ? strings->get_ConvertValue() : smart_ptr<Value_string>();
    return stored && stored->get_IsSingleByte() ? length : 2 * length;
}

smart_ptr<VarCharFile> VarCharStorage::MakeVarCharFile(const smart_ptr<I_File>& column, uint32_t maxBytes)
{
    const smart_ptr<VarCharFile> file(new VarCharFile(column, maxBytes));
    if (I_AspectHost* host = HostOf(column))
    {
        // An aspect already on the column was made for another VarChar file, so it makes way for
        // the one tied to this file.
        if (host->get_Aspect(File_Aspect_ByteSwapped::kAspectID))
            host->RemoveAspect(File_Aspect_ByteSwapped::kAspectID);
        host->AddAspect(smart_ptr<I_Aspect>(new File_Aspect_ByteSwapped(
            column.get(), smart_ptr<I_Page_ByteSwapper>(new VarChar_ByteSwapper(file.get())))));
    }
    return file;
}

void VarCharStorage::MakeNewFile()
{
    FldStorage::MakeNewFile();
    // Method fields, storages without a file and storages that already have a VarChar file are
    // left as they are, so that a column is not wrapped twice.
    if (Has(kFldMethod) || !get_File() || get_VarCharFile())
        return;
    TakeNewColumn(get_File()->get_FileStorage());
}

void VarCharStorage::TakeNewColumn(const smart_ptr<I_File>& column)
{
    const smart_ptr<VarCharFile> file = MakeVarCharFile(column, get_MaxBytes());
    put_File(smart_ptr<I_LogicalFile>(file.get()), file.get(), nullptr);
    const smart_ptr<I_File> references = MakeFieldFile(kEmbFile_VarChar, false, Has(kFldTemporary));
    if (!references)
        return;
    const smart_ptr<I_LogicalFile> refFile(CreateLogicalFile(references.get(), kReadWriteIterator));
    put_File2(refFile);
    file->put_RefFile(refFile);
}

void VarCharStorage::RenameFile()
{
    FldStorage::RenameFile();
    if (Has(kFldMethod) || !get_VarCharFile() || !get_File2())
        return;
    Rename(get_File2(), kEmbFile_VarChar);
}

void VarCharStorage::SetRecordCount(uint32_t count)
{
    if (VarCharFile* file = get_VarCharFile())
        file->SetRecordCount(count);
    if (const smart_ptr<FileOfBits>& nulls = get_NullFile())
        nulls->SetItemsCount(count, true);
}

void VarCharStorage::Close()
{
    // Fetched first, because the column is reached through the VarChar file, which the base class
    // may let go.
    const smart_ptr<I_File> column = get_VarCharColumn();
    FldStorage::Close();
    DetachColumn(column);
}

void VarCharStorage::put_ConvertedFiles(const smart_ptr<I_FldStorage>& other)
{
    const smart_ptr<I_File> column = get_VarCharColumn();
    FldStorage::put_ConvertedFiles(other);
    DetachColumn(column);
}

// The old column is remembered before its files are closed and thrown out, and its aspect is taken
// off before put_File replaces the old VarChar file. RenameFile comes last, since it works on the
// files now installed and ends their provisional naming.
void VarCharStorage::put_Converted_20_23(const smart_ptr<VarCharFile>& file)
{
    const smart_ptr<I_File> column = get_VarCharColumn();
    for (const smart_ptr<I_LogicalFile>& old : {get_File(), get_File2()})
    {
        if (!old)
            continue;
        CloseWhenOpen(*old);
        old->ThrowOut();
    }
    DetachColumn(column);
    put_File(smart_ptr<I_LogicalFile>(file.get()), file.get(), nullptr);
    put_File2(file->get_RefFile());
    RenameFile();
}

// Builds the files without installing them: the storage keeps its current ones until
// put_Converted_20_23 is given the result. Null when there is no table storage or either file
// could not be made.
smart_ptr<VarCharFile> VarCharStorage::MakeUpgradeFile() const
{
    I_TableStorage* tableStorage = get_TableStorage();
    if (!tableStorage)
        return smart_ptr<VarCharFile>();
    const smart_ptr<I_File> column =
        tableStorage->MakeNewFile(kEmbFile_Table, kProvisionalNumber, kStorage_Default, false, false);
    const smart_ptr<I_File> references =
        tableStorage->MakeNewFile(kEmbFile_VarChar, kProvisionalNumber, kStorage_Default, false, false);
    if (!column || !references)
        return smart_ptr<VarCharFile>();
    const smart_ptr<VarCharFile> fresh = MakeVarCharFile(column, get_MaxBytes());
    const smart_ptr<I_LogicalFile> refFile(CreateLogicalFile(references.get(), kReadWriteIterator));
    fresh->put_RefFile(refFile);
    fresh->Create();
    refFile->Create();
    return fresh;
}

bool VarCharStorage::TakeBackInsertion(uint32_t recId)
{
    const smart_ptr<I_Table> table = get_FieldObject()->get_Table();
    const uint32_t count = table ? table->get_PhysicalRecordCount() : 0;
    // With 10 physical records, taking back record 11 cuts the storage to 10 and answers true;
    // record 10 lies within the count, so nothing changes.
    if (count >= recId)
        return false;
    SetRecordCount(count);
    return true;
}

} // namespace qmx
