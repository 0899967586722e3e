// qmx::VarCharStorage: the storage of VarChar and VarBinary fields (types 20, 22). The
// column (kind 3) is a VarChar file, a paged file packing values of varying length,
// made with the field's maximum length in bytes (the characters, doubled for a string
// field that is not single-byte); its second file (kind 12) holds the first record id
// of each page, the VarChar file's page-reference file. A nullable field has the
// null-bit file beside them.
//
// The column's embedded file carries a byte-swapping aspect over the VarChar file, with
// which the page cache converts the data pages of a volume of the other byte order.
// The aspect refers to the VarChar file without counting it, so it goes whenever the
// VarChar file does (Close, the storage's end, a column taken over or replaced),
// after the file's pages went through it to the volume.
#pragma once

#include <cstdint>

#include "engine/schema/fields/FldStorage.h"

namespace qmx
{

class VarCharFile;

class VarCharStorage : public FldStorage
{
public:
    using FldStorage::FldStorage;
    ~VarCharStorage() override;

    // The column and the page-reference file are both held and open.
    bool get_Exists() const override { return get_ColumnAndSecondFileExist(); }

    // The base's column file, then, unless the field is calculated, that file seen
    // as a VarChar file with its aspect and page-reference file (a column taken over
    // from a storage of another kind is seen so here as well).
    void MakeNewFile() override;
    // The base, then the page-reference file.
    void RenameFile() override;
    // The VarChar file holds `count` records (new ones empty); the null-bit file
    // follows, the records it gains NULL.
    void SetRecordCount(uint32_t count) override;
    void Close() override;
    void put_ConvertedFiles(const smart_ptr<I_FldStorage>& other) override;

    // Installs a VarChar file built by a format upgrade: the column and second files
    // are closed and thrown out; `file` becomes the column and its page-reference
    // file the second file; both get this field's names.
    void put_Converted_20_23(const smart_ptr<VarCharFile>& file);
    // For a format upgrade: a new, created VarChar file of get_MaxBytes a value with
    // its page-reference file, both under provisional names until
    // put_Converted_20_23 installs them; null when the table storage gives no files.
    smart_ptr<VarCharFile> MakeUpgradeFile() const;
    // Undoing the insertion of a record past the table's physical record count: the
    // storage is cut back to that count and true is given; false (nothing done) for a
    // record the table keeps.
    bool TakeBackInsertion(uint32_t recId);

    // A VarChar file over `column` of at most `maxBytes` bytes a value, with the
    // byte-swapping aspect on the column (replacing one left there).
    static smart_ptr<VarCharFile> MakeVarCharFile(const smart_ptr<I_File>& column, uint32_t maxBytes);
    // The maximum bytes a value of the field takes.
    uint32_t get_MaxBytes() const;

protected:
    // The new column seen at once as a VarChar file, with its page-reference file.
    void TakeNewColumn(const smart_ptr<I_File>& column) override;

private:
    // Takes the byte-swapping aspect off a column, when it has one.
    static void DropByteSwapAspect(const smart_ptr<I_File>& column);
    // The column's pages written through the aspect, then the aspect taken off.
    static void DetachColumn(const smart_ptr<I_File>& column);
    smart_ptr<I_File> get_VarCharColumn() const;
};

} // namespace qmx
