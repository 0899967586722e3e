// qmx::FldStorage: the files of one field in its table storage, each an embedded file
// named (table ID, kind, field ID):
//   column file     kind 3   one slot per record: record r at bytes (r - 1) x w, w the
//                            storage size of the field's value; exactly count x w bytes,
//                            no header; new slots are zero bytes
//   second file     -        a data file of the subclasses (BLOB segments, VarChar
//                            page references); none here
//   null-bit file   kind 10  nullable fields: record r is bit (r - 1) mod 8 of byte
//                            (r - 1) div 8, set = NULL; (count + 7) div 8 bytes, no
//                            header; a record past its end is not NULL
//   index           kind 5   indexed fields: named "index_" and the field ID, or
//                            "tmp_index_" and the ID for a temporary index
// A calculated field (flag 0x20) has no column file; a temporary field (0x100) puts
// every file into the temporary volume. The storage also keeps the field's flag word
// and the method of a calculated field.
//
// The field makes the file objects (MakeNewFiles: column, null bits, index, each only
// when the flags call for it); Create or Open then makes or opens the files
// themselves, Open the index's only at its first use. The index object itself waits
// for its first use too (most indexes of an opened database are never read): its
// embedded file is made, given the field's ciphers and checked by Open as before, and
// its place in the database's registry is taken at once, so that the registry lists,
// counts and finds it as if it were made; the object is made when the storage or a
// look-up of the registry first needs it, and at the latest when the storage closes
// (the registry keeps every index it was given). A missing index of an indexed field
// is built when it is asked for with building allowed. Errors of the volumes, the
// cache and the index pass through, except where an operation says otherwise.
#pragma once

#include <cstdint>
#include <functional>

#include "base/io/I_File.h"
#include "base/object/I_IndexStyle.h"
#include "base/object/noncopyable.h"
#include "base/text/UChar.h"
#include "engine/index/I_Index.h"
#include "engine/interfaces/I_FldStorage.h"
#include "engine/schema/fields/I_Method.h"
#include "engine/storage/files/FileOfBits.h"
#include "engine/storage/files/I_LogicalFile.h"

namespace qmx
{

class Field_Imp;
class I_DatabaseEx;
class I_File;
class I_IndexStyle;
class I_TableStorage;
class VarCharFile;

class FldStorage : public I_FldStorage, public noncopyable
{
    QMX_IMPLEMENT_UNKNOWN

public:
    // Neither the field nor the table storage is counted; a null table storage makes
    // no file ever. No file object is made here.
    // The engine's fields pass themselves as what they are; any other field (a test's
    // double) is asked once whether it is one.
    FldStorage(Field_Imp* field, I_TableStorage* tableStorage, uint16_t flags);
    FldStorage(I_FieldEx* field, I_TableStorage* tableStorage, uint16_t flags);

    const INTERFACE_ITEM* GetInterfaceTable() const;

    // True when the column file is held and open.
    bool get_Exists() const override { return mFile && mFile->get_IsOpen(); }
    bool get_IsOpen() const override { return true; }
    bool get_IsReadOnly() const override { return false; }
    // The bytes of every held file.
    uint64_t get_Size() const override;
    // Makes the file objects and creates the files; in a table with records, sizes
    // them for its record slots and fills a new index (one read, one pair per record
    // for a stored field; the method per record for a calculated one).
    void Create() override;
    // Makes the file objects and opens the files, the index's file only when the
    // index is first asked for (get_IndexFile, get_Size): an index that fails to open
    // then is thrown out (and built again when asked for with building allowed). An
    // index whose file is gone is built anew at once.
    void Open() override;
    // Closes and releases every file object.
    void Close() override;
    void Flush() override;
    // Deletes the index and the files; the file objects stay held.
    void ThrowOut() override;
    void MakeListedIndex() override;

    smart_ptr<I_FieldEx> get_Field() const override;
    void put_Field(I_FieldEx* field) override;
    const uint16_t& get_Flags() const override { return mFlags; }
    void put_Flags(uint16_t bits) override { mFlags |= bits; }
    void ClearFlags(uint16_t bits) override { mFlags &= static_cast<uint16_t>(~bits); }
    uint16_t get_Index() const override;
    void OnDropField() override { ThrowOut(); }
    smart_ptr<I_LogicalFile> get_File() const override { return mFile; }
    // The column file, uncounted, or null: what the storage masters read and write
    // one value at a time.
    I_LogicalFile* get_ColumnFile() const { return mFile.get(); }
    // The column file as the VarChar file or the bit file it is, else null; worked
    // out once whenever the column file is put, not at each value.
    VarCharFile* get_VarCharFile() const { return mVarCharFile; }
    FileOfBits* get_BitFile() const { return mBitFile; }
    smart_ptr<I_LogicalFile> get_File2() const override { return mFile2; }
    smart_ptr<FileOfBits> get_NullFile() const override { return mNullFile; }
    void MakeNullable() override;
    void DropNullable() override;
    // A lazy build that fails throws the partial index out before the error leaves.
    smart_ptr<I_Index> get_IndexFile(bool build) const override;
    void MakeTmpIndexed() override;
    void MakeIndexed() override;
    void DropTmpIndexed() override;
    void DropIndexed() override;
    // Logs "Reindex of" and the field's name, throws out the old index and builds a
    // new one. A failure throws the partial index out, logs "Unexpected Exception on
    // Reindex of" and the name and goes no further.
    void Reindex() override;
    // Sets the unique and indexed bits and builds a unique index unless one is held.
    // A failed build (ERR_INDEX_UNIQUE_VIOLATION 0x83504 over repeated values) puts
    // the flags back, builds the non-unique index again when the field was indexed,
    // and rethrows.
    void MakeUnique() override;
    void DropUnique() override;
    void ThrowOutIndexFile() override;
    // The column grows with zero slots or is cut to count x w bytes (a 64-bit length);
    // the null-bit file follows, the records it gains NULL. Nothing at all changes
    // when the column already has that length.
    void SetRecordCount(uint32_t count) override;

    // Moves on at every write of a value (through the storage masters), every resize
    // of the column, and every change of the column or null-bit file or of the
    // nullability: a reader that copied values may keep them while it is unchanged.
    uint64_t get_Changes() const { return mChanges; }
    void NoteChange() { ++mChanges; }

    const smart_ptr<I_Method>& get_Method() const { return mMethod; }
    void put_Method(const smart_ptr<I_Method>& method) { mMethod = method; }

    // Makes the column file object, unless the field is calculated or has one. A
    // field whose type and flags have no storage master is refused here with
    // xFieldError ERR_FIELD_WRONG_TYPE (the name and the type code), before any
    // file is made.
    virtual void MakeNewFile();
    // Renames the column file for the current table and field IDs.
    virtual void RenameFile();
    // Takes over the column, second and null-bit files and the index of `other` (a
    // FldStorage), releasing its own, and gives the files this field's names; the
    // index keeps its name.
    virtual void put_ConvertedFiles(const smart_ptr<I_FldStorage>& other);
    virtual void MakeNewNullFile();
    virtual void RenameNullFile();
    // A new index object over the same file, keeping its contents; open again when
    // the old one was.
    virtual void RemakeIndexInstance();
    // Throws out the index and builds one of the kind the current flags call for;
    // a failed build leaves no index and rethrows.
    virtual void ChangeIndexType();
    // The temporary index object: the temporary volume, no encryption, no index
    // style, not registered with the database.
    virtual void MakeNewIndexFileLight();
    // The index's embedded file, its place in the database's registry and the style
    // the index takes; the index object follows at its first use. `creating` puts a
    // new index of a read-only database into its temporary volume.
    virtual void MakeNewIndexFile(bool creating);
    virtual void RenameIndexFile();

    // Applies `operation` (an I_Storage operation, or any callable taking an
    // I_Storage&) to the column file, the second file, the null-bit file and the
    // index, in that order, skipping those not held and an index not made yet (never
    // opened, so neither written nor flushed).
    template <class Operation> void ForEachFileDo(Operation operation) const;

protected:
    // For the storages of the typed fields, whose column and second files are of
    // their own kinds.
    bool Has(uint16_t bit) const { return (mFlags & bit) != 0; }
    I_FieldEx* get_FieldObject() const { return mField; }
    // The same object as the engine's field class; null for another field.
    Field_Imp* get_FieldImp() const { return mOwner; }
    I_TableStorage* get_TableStorage() const { return mTableStorage; }
    // Every change of the column file goes through here, so that the VarChar and bit
    // views follow it.
    void put_File(const smart_ptr<I_LogicalFile>& file);
    // The same for a file its maker knows: `varChar` and `bits` are the file as those
    // classes, or null when it is not one.
    void put_File(const smart_ptr<I_LogicalFile>& file, VarCharFile* varChar, FileOfBits* bits);
    void put_File2(const smart_ptr<I_LogicalFile>& file) { mFile2 = file; }
    // Makes `column`, the new embedded column file, the held column file: here a
    // plain logical file; a storage whose column is of its own kind makes that kind
    // at once.
    virtual void TakeNewColumn(const smart_ptr<I_File>& column);
    // The table storage's embedded file of that kind for this field, or null.
    smart_ptr<I_File> MakeFieldFile(int16_t kind, bool inTemporaryVolume, bool forceTemporary) const;
    // Gives the embedded file under `file` the numeric name of `kind` for the current
    // table and field IDs.
    void Rename(const smart_ptr<I_LogicalFile>& file, int16_t kind);
    // For storages whose values need their second file as well: the column and the
    // second file are both held and open.
    bool get_ColumnAndSecondFileExist() const { return mFile2 && mFile2->get_IsOpen() && FldStorage::get_Exists(); }
    // The held column grows by zero bytes or is cut to `length` bytes; nothing when it
    // has that length already.
    void ResizeColumn(uint64_t length);

private:
    // A new index of `kind` (I_FieldEx::DefineIndexType) over `file`.
    smart_ptr<I_Index> NewIndex(const smart_ptr<I_File>& file, const UChar* prefix,
                                const smart_ptr<I_IndexStyle>& style, uint32_t kind) const;
    // MakeIndexed, or MakeTmpIndexed when `temporary`: the flag, the index object
    // and a full build; a failed build drops the index again and rethrows.
    void IndexAndBuild(bool temporary);
    // MakeNewIndexFile(false) and a full build; a failed build throws the partial
    // index out and rethrows.
    void BuildNewIndex();
    // Tells the field's database that the index went.
    void UnregisterIndex(const smart_ptr<I_Index>& index) const;
    // Closes the index when open and deletes its file.
    void DeleteIndexFile();
    // Opens the index whose opening Open left for its first use.
    void OpenPendingIndex() const;
    // The index, made first when it is due.
    const smart_ptr<I_Index>& Index() const
    {
        if (mIndexFileDue)
            const_cast<FldStorage*>(this)->MakeDueIndex();
        return mIndex;
    }
    // Makes the due index over its file and fills its place in the registry; a
    // failure leaves it due.
    void MakeDueIndex();
    // Lets go of the due index unmade, giving up its place in the registry.
    void ForgetDueIndex();
    // Ends the due state: the registry's place is filled with `made`, or given up
    // when it is null.
    void LeaveDueState(const smart_ptr<I_Index>& made);

    I_TableStorage* mTableStorage;
    I_FieldEx* mField;
    // mField as the engine's field class (its file hook, slot and index values), null
    // for another field: found when the field is given, not at each use.
    Field_Imp* mOwner;
    smart_ptr<I_LogicalFile> mFile;
    // What mFile is besides a logical file; put_File keeps them with it.
    VarCharFile* mVarCharFile = nullptr;
    FileOfBits* mBitFile = nullptr;
    smart_ptr<I_LogicalFile> mFile2;
    smart_ptr<FileOfBits> mNullFile;
    smart_ptr<I_Index> mIndex;
    // While the index object waits for its first use: the index's embedded file, the
    // style and the kind it is made with (the field's at the time its file was made:
    // a later change of the unique flag compares against the kind the file holds)
    // and the database whose registry holds its place (not counted: the place is
    // filled or given up before the database lets its fields go).
    smart_ptr<I_File> mIndexFileDue;
    smart_ptr<I_IndexStyle> mIndexStyleDue;
    uint32_t mIndexKindDue = 0;
    I_DatabaseEx* mIndexListedIn = nullptr;
    // Open found mIndex's file and left it closed for OpenPendingIndex.
    mutable bool mIndexOpenPending = false;
    smart_ptr<I_Method> mMethod;
    uint16_t mFlags;
    // The storage's number in the high 32 bits, so that no two storages share a stamp.
    uint64_t mChanges;
};

template <class Operation> void FldStorage::ForEachFileDo(Operation operation) const
{
    I_Storage* const files[] = {mFile.get(), mFile2.get(), mNullFile.get(), mIndex.get()};
    for (I_Storage* file : files)
    {
        if (file)
            std::invoke(operation, *file);
    }
}

// The numeric name of a field's embedded file: the table ID's 32-bit pattern, the
// kind in bits 32-47 and the field ID (or another number) in bits 48-63.
uint64_t FieldFileName(int32_t tableId, int16_t kind, uint16_t number);

// Fill a new field's index right after the field was made: every record of a new
// stored field holds the same value, so the first record's value is read once and
// paired with every record; a calculated field's value is computed record by record.
// Nothing without a field, an index or records.
void BuildIndex_OnCreateField(const smart_ptr<I_Field>& field, const smart_ptr<I_Index>& index);
void BuildIndex_OnCreateMethod(const smart_ptr<I_Field>& field, const smart_ptr<I_Index>& index);

} // namespace qmx
