// qmx::BLOBStorage: the storage of BLOB, Text and Picture fields (types 23, 24, 25).
//   column file    kind 3   one u32 slot per record: record r at bytes (r - 1) x 4, the
//                           number of the first segment of its value in the segment
//                           file, in the byte order of the column's volume; 0 is NULL.
//                           Exactly count x 4 bytes, zero bytes on growth
//   second file    kind 7   a qmx::SegmentFile with the field's segment size; a value
//                           is a chain of segments in it
// No null-bit file is ever made: NULL is the 0 slot, so a NULL value costs no segment.
// The segment file is created, opened, flushed, closed and deleted with the column.
#pragma once

#include <cstdint>

#include "engine/schema/fields/FldStorage.h"

namespace qmx
{

class SegmentFile;

class BLOBStorage : public FldStorage
{
public:
    using FldStorage::FldStorage;

    // The segment file; null while none is held.
    SegmentFile* get_SegmentFile() const;

    // The column and the segment file are both held and open.
    bool get_Exists() const override { return get_ColumnAndSecondFileExist(); }
    // With both files held, the chains of the records that go are freed before the
    // column is cut: all of them in one call for 0, else those of the table's
    // existing records past `count`, read through the field. The column then holds
    // exactly `count` slots.
    void SetRecordCount(uint32_t count) override;
    // The column, unless the field is calculated, has one or has no table storage;
    // then the segment file when none is held. A field that is no BLOB field (no
    // I_FldBlob) is refused with xFieldError ERR_FIELD_WRONG_TYPE before any file is
    // made.
    void MakeNewFile() override;
    // The base, then the segment file, when both files are held.
    void RenameFile() override;
    void MakeNewNullFile() override {}
    void RenameNullFile() override {}

private:
    // Frees the chains of the records past `count` from the segment file.
    void FreeValuesPast(uint32_t count, SegmentFile& segments);
};

} // namespace qmx
