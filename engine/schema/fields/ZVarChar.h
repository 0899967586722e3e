// qmx::ZVarChar: the field of type 20 (VarChar), a String field whose texts are kept
// in a paged VarChar file (VarCharStorage) instead of fixed slots, so a record takes
// only the bytes its text needs; a maximum length of at most 2044 characters. It keeps
// the String field's locale, conversion, index style, by-words indexing and catalogue
// items, and its reading and writing: through the storage converter and the storage
// master, which moves a record's text as one record of the VarChar file and keeps
// NULL as a bit of the null-bit file. A calculated field's values come from its
// method and are never written.
//
// Convert_20_23 upgrades a column of the old VarChar layout, a paged file of 8192-byte
// pages after a 4096-byte header:
//   physical page P (from 1)   bytes P x 8192 - 4096 to P x 8192 + 4095
//   u32 at 4092 + 4N           physical page of logical page N (from 1); 0: none
//   data page, u16 at 8190     the number of strings c
//   data page, u16 at 8188-2k  offset k (k = 0..c), rising: string i (from 1) takes
//                              the bytes from offset i-1 to offset i
// Counts and offsets are in the volume's byte order; the page map is read through the
// old file's own byte-order handling. Strings are numbered from record 1 in the order
// of the logical pages.
#pragma once

#include <cstdint>

#include "engine/schema/fields/ZString.h"

namespace qmx
{

class I_LogicalFile;
class VarCharFile;

class ZVarChar : public ZString
{
public:
    static constexpr uint32_t kLongest = 2044;

    // Maximum length 20.
    explicit ZVarChar(const String& name);
    // Maximum length `maxLength`, kLongest when more: what the creation property
    // "maxlen" gives.
    ZVarChar(const String& name, uint32_t maxLength);
    ~ZVarChar() override;

    uint32_t get_Type() const override { return 20; }
    String get_TypeString(const char*) const override { return String("VarChar"); }
    // The current length: true, nothing rebuilt. Above 2044: xFieldError
    // ERR_FIELD_MAX_LENGTH_TOO_BIG (0x80511) with the name, nothing changed.
    // Otherwise as the String field.
    bool put_MaxLength(uint32_t length) override;
    // A VarCharStorage, unless the field has a storage.
    void MakeNewStorage(uint16_t flags) override;
    // The value becomes NULL and, unless the field is calculated, is written at the
    // record, so a deleted record keeps no text.
    void OnDeleteRecord(uint32_t recId) override;
    // Nothing for a calculated field. The insertion of a record past the table's
    // physical count shortens the storage to that count; any other gets a NULL
    // written. The value mode becomes 1.
    void UndoInsert(uint32_t recId) override;
    // The base class's checks, then the VarChar file's, with the room of a value in
    // bytes (the maximum length, doubled unless single-byte).
    bool DiagnoseCommon(const smart_ptr<I_OStream>& report, EVerboseLevel level) override;

    // Rewrites the old column as a new VarChar file and installs it. A page whose
    // count or offsets do not fit its 8192 bytes (count past its room, offsets that
    // fall or pass the data area, a string longer than a VarChar record) stops the
    // upgrade: the records converted so far are kept and the warnings log gets
    // "VarChar upgrade stopped at a damaged page of" and the field's name. A missing
    // logical page or a page that cannot be read whole ends it as well.
    void Convert_20_23();
    // The u32 at 4092 + 4N of the old file; 0 past its end.
    static uint32_t CalcLogicalPageOffset_20_23(I_LogicalFile& file, uint32_t logical);

    // The storage's column; null without one.
    VarCharFile* get_VarCharFile() const;
};

} // namespace qmx
