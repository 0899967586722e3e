// The test server's own writer of scripted answers: big-endian parameters put
// together byte by byte (never with the client's packet classes), and the whole
// answer with its header, count and lengths filled in, plain or in the zlib
// envelope.
#pragma once

#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <string>
#include <vector>

#include "base/values/DTFormat.h"
#include "tests/remote/support/LoopbackPeer.h"

namespace qmx
{
namespace test
{

class ReplyWriter
{
public:
    ReplyWriter& Bool(bool value);
    ReplyWriter& U8(uint8_t value);
    ReplyWriter& I16(int16_t value) { return Number(static_cast<uint16_t>(value), 2); }
    ReplyWriter& U16(uint16_t value) { return Number(value, 2); }
    ReplyWriter& I32(int32_t value) { return Number(static_cast<uint32_t>(value), 4); }
    ReplyWriter& U32(uint32_t value) { return Number(value, 4); }
    ReplyWriter& I64(int64_t value) { return Number(static_cast<uint64_t>(value), 8); }
    ReplyWriter& U64(uint64_t value) { return Number(value, 8); }
    ReplyWriter& F32(float value);
    ReplyWriter& F64(double value);
    // u32 count, and for a non-empty text the flag 1 and the bytes.
    ReplyWriter& Text8(const std::string& text);
    // u32 count, and for a non-empty text the flag 0 and the units little-endian.
    ReplyWriter& Text16(const std::u16string& text);
    // The date/time format, eight parameters (DTFormatForm).
    ReplyWriter& Format(const DTFormat& format);
    // Bytes of a composite form (a value, a set), counted as one parameter.
    ReplyWriter& Raw(const Bytes& bytes);
    // The file form: u64 length, then the contents (none when empty), one parameter.
    ReplyWriter& File(const Bytes& contents);
    // A file form cut short: its u64 length claims `length` bytes, and only
    // `contents` follow (the packet itself is whole).
    ReplyWriter& FileClaiming(uint64_t length, const Bytes& contents);

    // The plain packet: F2F2F2F2, header, these parameters, F4F4F4F4 (also a
    // request of a test that plays the client).
    Bytes Packet(uint32_t code = 79, uint16_t version = 0x300, uint32_t remoteID = 0) const;
    // The parameter bytes alone.
    const Bytes& get_Bytes() const { return mParameters; }

private:
    ReplyWriter& Number(uint64_t value, int size);

    Bytes mParameters;
    uint16_t mCount = 0;
};

// One field of a table structure answer.
struct FieldDescription
{
    uint32_t remoteID = 0;
    std::string name;
    uint32_t type = 0;
    bool nullable = false;
    uint32_t maxLength = 0;
    bool method = false;
    bool indexed = false;
    bool unique = false;
    uint16_t fieldID = 0;
    uint64_t size = 0;
    bool indexByWords = false;
    // The default value in the value form; "not present" unless set.
    Bytes defaultValue = Bytes{0};
};

// What a server answers to a table proxy's structure request: the two counts, the
// record count and the fields, system fields first.
struct TableStructure
{
    uint16_t visibleCount = 0;
    uint16_t systemCount = 0;
    uint32_t recordCount = 0;
    std::vector<FieldDescription> fields;

    // The RecID field alone (type 28), as a system field, under remote id 0x100.
    static TableStructure RecIDAlone(uint32_t recordCount = 0);
};

// The structure answer: code 9 with the counts and then each field description
// (remote id, name, type, nullable, maximum length, method, indexed, unique, field
// id, size, indexed by words, default value).
Bytes StructureReply(const TableStructure& structure);

// Composite forms as one parameter's bytes, for Raw and for expected requests.
// The value form: present, u32 type, u32 byte length, bool nullable, bool is-null
// and, for a value that is not NULL, its serialisation as the test spells it.
Bytes ValueForm(uint32_t type, uint32_t length, bool nullable, const Bytes& serialisation);
Bytes NullValueForm(uint32_t type, uint32_t length, bool nullable);
// One "not present" byte: an absent value or set.
Bytes AbsentForm();
// The date/time format: u16 date separator, u16 time separator, i16 date order,
// u16 reserved, u16 century bound, i32 blank, u32 and u32 the two centuries.
Bytes DTFormatForm(const DTFormat& format);
// The bit-set form of `ids` among 1..maxValue: present, kind 2, u32 byte length,
// the bits, u32 MaxValue (a MaxValue of 0 has no buffer: its length ends the form).
Bytes BitSetForm(uint32_t maxValue, std::initializer_list<uint32_t> ids);
// The array-set form: present, kind 1, u32 capacity and used bytes, the ids
// little-endian, the sorted flag (no ids: the capacity 0 ends the form).
Bytes ArraySetForm(std::initializer_list<uint32_t> ids, bool sorted);

// 69 with the i32 code and the 8-bit message.
Bytes ErrorReply(int32_t code, const std::string& message, uint32_t command = 69);
// 69 with the i32 code alone.
Bytes ErrorReply(int32_t code);
// The plain packet in the envelope F5F5F5F5, c + 20, plain length, c, zlib stream
// of the packet, F6F6F6F6.
Bytes Envelope(const Bytes& plain);

} // namespace test
} // namespace qmx
