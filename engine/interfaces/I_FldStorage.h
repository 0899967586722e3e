// qmx::I_FldStorage: the files of one field (column, second data file, null bits,
// index), its flag word and its record slots. The table storage drives it through
// the I_Storage operations and SetRecordCount; the field changes its nullability,
// index and uniqueness through it; the storage master and the indexes read its files.
#pragma once

#include <cstdint>

#include "base/io/I_Storage.h"
#include "base/object/InterfaceIds.h"
#include "base/object/smart_ptr.h"

namespace qmx
{

class FileOfBits;
class I_FieldEx;
class I_Index;
class I_LogicalFile;

class I_FldStorage : public I_Storage
{
public:
    static constexpr uint32_t kIID = IID_I_FldStorage;

    // The field that owns this storage.
    virtual smart_ptr<I_FieldEx> get_Field() const = 0;
    // Not counted.
    virtual void put_Field(I_FieldEx* field) = 0;
    // The field's flag word (FieldFlags.h).
    virtual const uint16_t& get_Flags() const = 0;
    // flags |= bits.
    virtual void put_Flags(uint16_t bits) = 0;
    // flags &= ~bits.
    virtual void ClearFlags(uint16_t bits) = 0;
    // The field's position in its table's current record.
    virtual uint16_t get_Index() const = 0;
    // The field is dropped: its files are deleted.
    virtual void OnDropField() = 0;
    virtual smart_ptr<I_LogicalFile> get_File() const = 0;
    virtual smart_ptr<I_LogicalFile> get_File2() const = 0;
    virtual smart_ptr<FileOfBits> get_NullFile() const = 0;
    // Sets the nullable flag and adds a null-bit file in which no existing record
    // is NULL.
    virtual void MakeNullable() = 0;
    // Clears the nullable flag, deletes the null-bit file and throws out the index.
    virtual void DropNullable() = 0;
    // The field's index, or null. With `build` an indexed field whose table keeps its
    // indexes up to date gets its index made and built when it has none.
    virtual smart_ptr<I_Index> get_IndexFile(bool build) const = 0;
    // An index for a while, in the temporary volume, not registered with the database.
    virtual void MakeTmpIndexed() = 0;
    // Sets the indexed flag and builds the index; a failed build leaves the field
    // unindexed and rethrows.
    virtual void MakeIndexed() = 0;
    virtual void DropTmpIndexed() = 0;
    // Clears the indexed flag (not the unique one) and throws out the index.
    virtual void DropIndexed() = 0;
    // Builds the index anew; never throws.
    virtual void Reindex() = 0;
    // Sets the indexed and unique flags and rebuilds the index as unique when it is
    // not already.
    virtual void MakeUnique() = 0;
    // Clears the unique flag and rebuilds a unique index as a non-unique one.
    virtual void DropUnique() = 0;
    // Deletes the index and its file and unregisters it; the flags stay.
    virtual void ThrowOutIndexFile() = 0;
    // Makes the index whose place the storage took in its database's registry
    // (I_DatabaseEx::OnListIndex) and fills the place; the index is not opened.
    // Nothing when the index is made already or the field is gone.
    virtual void MakeListedIndex() = 0;
    // The table now has `count` record slots.
    virtual void SetRecordCount(uint32_t count) = 0;
};

} // namespace qmx
