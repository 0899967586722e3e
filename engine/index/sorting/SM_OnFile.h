// qmx::SM_OnFile: a rank map kept in an embedded file of the table's storage (kind 6,
// Index2, numbered by the field's storage index), read and written through a logical
// file with iterator kind 1. A file map survives closing the database and is used
// again while its length still matches the table's physical record count.
//
// File format (no header): item i (from 0) is the key of record i + 1, an unsigned
// integer of the item size (1, 2 or 4 bytes) in the byte order of the volume (the
// logical file's typed reads and writes). Length = item count x item size; on Open
// the item count is length / item size. SM_OnFile_1, _2 and _4 fix the item size.
#pragma once

#include <cstdint>

#include "engine/index/sorting/SM_Imp.h"

namespace qmx
{

class I_LogicalFile;

class SM_OnFile : public SM_Imp
{
public:
    // Closes the file when it is open.
    ~SM_OnFile() override;

    // Those of the logical file.
    bool get_Exists() const override;
    bool get_IsOpen() const override;
    bool get_IsReadOnly() const override;
    uint64_t get_Size() const override;
    // Creates the file with item count x item size zero bytes.
    void Create() override;
    // Opens the file; the item count becomes length / item size.
    void Open() override;
    void Close() override;
    void Flush() override;
    // Closes the file when it is open, then deletes it.
    void ThrowOut() override;

protected:
    SM_OnFile(I_FieldSortable* field, uint32_t itemSize, const smart_ptr<I_LogicalFile>& file);

    // The logical file placed at the item of a RecID from 1 to the item count. A file
    // that is not open throws xInternalError ERR_INTERNAL_DATA_CORRUPTED, a RecID
    // above the count ERR_INTERNAL_INVALID_PARAMETER.
    I_LogicalFile& FileAt(uint32_t recID, const char* where) const;

private:
    smart_ptr<I_LogicalFile> mFile;
};

// T: uint8_t, uint16_t or uint32_t.
template <class T> class SM_OnFile_T : public SM_OnFile
{
public:
    SM_OnFile_T(I_FieldSortable* field, const smart_ptr<I_LogicalFile>& file) : SM_OnFile(field, sizeof(T), file) {}

    // RecID 0 gives 0.
    uint32_t Get(uint32_t recID) override;
    // RecID 0 is ignored. A key that does not fit T throws xInternalError
    // ERR_INTERNAL_DATA_CORRUPTED rather than store a wrong rank.
    void Set(uint32_t recID, uint32_t key) override;
};

extern template class SM_OnFile_T<uint8_t>;
extern template class SM_OnFile_T<uint16_t>;
extern template class SM_OnFile_T<uint32_t>;

using SM_OnFile_1 = SM_OnFile_T<uint8_t>;
using SM_OnFile_2 = SM_OnFile_T<uint16_t>;
using SM_OnFile_4 = SM_OnFile_T<uint32_t>;

} // namespace qmx
