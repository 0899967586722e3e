// qmx::FldStorage: the files of one field in its table storage: the column file (one
// slot per record, embedded-file kind 3), a second data file of the subclasses, the
// null-bit file of a nullable field (kind 10, bit N set = record N is NULL) and the
// index of an indexed field (kind 5, named "index_" and the field ID). It also keeps
// the field's flag word and the method of a calculated field.
//
// The field makes the file objects (MakeNewFiles: column, null bits, index, each only
// when the flags call for it); Create or Open then makes or opens the files
// themselves. Errors of the volumes, the cache and the index pass through.
#pragma once

#include <cstdint>

#include "base/object/noncopyable.h"
#include "engine/index/I_Index.h"
#include "engine/schema/I_FldStorage.h"
#include "engine/storage/FileOfBits.h"
#include "engine/schema/fields/I_Method.h"
#include "engine/storage/I_LogicalFile.h"

namespace qmx
{

class I_TableStorage;

class FldStorage : public I_FldStorage, public noncopyable
{
    QMX_IMPLEMENT_UNKNOWN

public:
    // Neither the field nor the table storage is counted; a null table storage makes
    // no file ever. No file object is made here.
    FldStorage(I_FieldEx* field, I_TableStorage* tableStorage, uint16_t flags)
        : mTableStorage(tableStorage), mField(field), mFlags(flags)
    {
    }

    const INTERFACE_ITEM* GetInterfaceTable() const;

    // True when the column file is held and exists.
    bool get_Exists() const override { return mFile && mFile->get_Exists(); }
    bool get_IsOpen() const override { return true; }
    bool get_IsReadOnly() const override { return false; }
    // The bytes of every held file.
    uint64_t get_Size() const override;
    // Makes the file objects, creates the files and sizes them for the table's record
    // slots.
    void Create() override;
    // Makes the file objects and opens the files.
    void Open() override;
    // Closes and releases every file object.
    void Close() override;
    void Flush() override;
    // Deletes the files; the objects stay held.
    void ThrowOut() override;

    smart_ptr<I_FieldEx> get_Field() const override;
    void put_Field(I_FieldEx* field) { mField = field; }
    // The field's position in its table's current record.
    uint16_t get_Index() const override;
    // The held index, or null; nothing is made or built here.
    smart_ptr<I_Index> get_IndexFile(bool build) const override;

    uint16_t get_Flags() const { return mFlags; }
    void put_Flags(uint16_t bits) { mFlags |= bits; }
    void ClearFlags(uint16_t bits) { mFlags &= static_cast<uint16_t>(~bits); }

    const smart_ptr<I_Method>& get_Method() const { return mMethod; }
    void put_Method(const smart_ptr<I_Method>& method) { mMethod = method; }

    const smart_ptr<I_LogicalFile>& get_File() const { return mFile; }
    const smart_ptr<I_LogicalFile>& get_File2() const { return mFile2; }
    const smart_ptr<FileOfBits>& get_NullFile() const { return mNullFile; }

    // Drops the field's files (the field is dropped or its files were replaced).
    void OnDropField() { ThrowOut(); }
    // The column file grows with zero slots or is cut to `count` slots of the value's
    // storage size; the null-bit file follows (new records NULL). Nothing changes when
    // the column already has that length.
    void SetRecordCount(uint32_t count);

    virtual void MakeNewFile();
    // Renames the column file for the current table and field IDs.
    virtual void RenameFile();
    // Takes over the column, second and null-bit files and the index of `other` (a
    // FldStorage), releasing its own, and gives the files this field's names.
    virtual void put_ConvertedFiles(const smart_ptr<I_FldStorage>& other);
    virtual void MakeNewNullFile();
    virtual void RenameNullFile();
    virtual void MakeNewIndexFile(bool creating);

private:
    bool Has(uint16_t bit) const { return (mFlags & bit) != 0; }
    // The table storage's embedded file of that kind for this field, or null.
    smart_ptr<I_File> MakeFieldFile(int16_t kind, bool inTemporaryVolume) const;
    // Closes the index when open and deletes it; the index object is released.
    void ThrowOutIndexFile();
    // Gives the embedded file under `file` the numeric name of `kind` for the current
    // table and field IDs.
    void Rename(const smart_ptr<I_LogicalFile>& file, int16_t kind);

    I_TableStorage* mTableStorage;
    I_FieldEx* mField;
    smart_ptr<I_LogicalFile> mFile;
    smart_ptr<I_LogicalFile> mFile2;
    smart_ptr<FileOfBits> mNullFile;
    smart_ptr<I_Index> mIndex;
    smart_ptr<I_Method> mMethod;
    uint16_t mFlags;
};

} // namespace qmx
