// qmx::ZVarBinary: the field of type 22 (VarBinary). Its values live in a paged
// VarChar file (VarCharStorage) as the VarChar field's texts do, so a record takes only
// the bytes it holds, at most 2044. The storage master moves a record's bytes as one
// record of the VarChar file and keeps NULL as a bit of the null-bit file; a
// calculated field's values come from its method and are never written.
//
// Convert_24_25 upgrades a column of format 2.4, fixed slots of maximum length + 2
// bytes from byte 0 of the column's file:
//   bytes 0-1   u16 data length, in the volume's byte order
//   bytes 2 ..  the data, up to the maximum length
// Record r is the slot at (r - 1) x (maximum length + 2); a tail of 2 bytes or less
// after the last slot holds no record.
#pragma once

#include <cstdint>

#include "engine/schema/fields/ZBinary.h"

namespace qmx
{

class VarCharFile;

class ZVarBinary : public ZBinary
{
public:
    static constexpr uint32_t kLongest = 2044;

    explicit ZVarBinary(const String& name);
    ~ZVarBinary() override;

    // Above 2044: xFieldError ERR_FIELD_MAX_LENGTH_TOO_BIG (0x80511) with the name,
    // nothing changed. Otherwise the files are rebuilt for the new length, even for
    // the current one.
    bool put_MaxLength(uint32_t length) override;
    // A VarCharStorage, unless the field has a storage.
    void MakeNewStorage(uint16_t flags) override;
    // The value becomes NULL and, unless the field is calculated, is written at the
    // record, so a deleted record keeps no bytes.
    void OnDeleteRecord(uint32_t recId) override;
    // Nothing for a calculated field. The insertion of a record past the table's
    // physical count shortens the storage to that count; any other gets a NULL
    // written. The value mode becomes 1.
    void UndoInsert(uint32_t recId) override;
    // The base class's checks, then the VarChar file's.
    bool DiagnoseCommon(const smart_ptr<I_OStream>& report, EVerboseLevel level) override;

    // Rewrites the format 2.4 column as a new VarChar file and installs it. A slot
    // whose length passes the maximum is damaged: its record is stored empty and the
    // warnings log gets "VarBinary upgrade found a damaged slot in" with the field's
    // name and the record id. A last slot cut short by the end of the file keeps the
    // bytes that are there.
    void Convert_24_25();

    // The storage's column; null without one.
    VarCharFile* get_VarCharFile() const;

protected:
    uint32_t get_ValueType() const override { return 22; }
    uint32_t get_LongestMaxLength() const override { return kLongest; }
};

} // namespace qmx
