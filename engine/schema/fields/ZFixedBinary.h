// qmx::ZFixedBinary: the field of type 21 (Fixed Binary). Every record has a slot of
// maximum length + 2 bytes in the column file, at (r - 1) x (maximum length + 2):
//   bytes 0-1   u16 data length, in the machine's byte order (never swapped)
//   bytes 2 ..  the data, zero after its end up to the maximum length
// moved by the storage master's Fixed Binary slot; a nullable field keeps NULL in the
// null-bit file. The slot's length is 16 bits, so a maximum length is at most 65535.
//
// Format 2.4 files have the same slots, some with 2 bytes more at the end, which
// Convert_24_25 takes off.
#pragma once

#include <cstdint>

#include "engine/schema/fields/ZBinary.h"

namespace qmx
{

class ZFixedBinary : public ZBinary
{
public:
    static constexpr uint32_t kLongest = 0xFFFF;

    explicit ZFixedBinary(const String& name);
    ~ZFixedBinary() override;

    // Above 65535: xFieldError ERR_FIELD_MAX_LENGTH_TOO_BIG (0x80511) with the name,
    // nothing changed. Otherwise the files are rebuilt for the new slot.
    bool put_MaxLength(uint32_t length) override;
    // The base class's checks, then the section "FixedBinaryFile": a column whose
    // length is not a whole number of slots is reported as
    // "The file length is <n>. Must be <slot x records>" and fails; then every slot
    // of the table's records is read, and one that cannot be (a stored length past
    // the maximum) is reported with the read's message, " Must be <maximum>." and
    // fails, the walk going on with the next record.
    bool DiagnoseCommon(const smart_ptr<I_OStream>& report, EVerboseLevel level) override;

    // Cuts the column to (maximum length + 2) x the table's physical record count when
    // it is exactly 2 bytes longer; any other length is left alone.
    void Convert_24_25();

protected:
    uint32_t get_ValueType() const override { return 21; }
    uint32_t get_LongestMaxLength() const override { return kLongest; }
};

} // namespace qmx
