// The test server's own writer of scripted answers: big-endian parameters put
// together byte by byte (never with the client's packet classes), and the whole
// answer with its header, count and lengths filled in, plain or in the zlib
// envelope.
#pragma once

#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <string>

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
    // Bytes of a composite form (a value, a set, a file), counted as one parameter.
    ReplyWriter& Raw(const Bytes& bytes);

    // The plain answer: F2F2F2F2, header, these parameters, F4F4F4F4.
    Bytes Packet(uint32_t code = 79, uint16_t version = 0x300) const;
    // The parameter bytes alone.
    const Bytes& get_Bytes() const { return mParameters; }

private:
    ReplyWriter& Number(uint64_t value, int size);

    Bytes mParameters;
    uint16_t mCount = 0;
};

// Composite forms as one parameter's bytes, for Raw and for expected requests.
// The value form: present, u32 type, u32 byte length, bool nullable, bool is-null
// and, for a value that is not NULL, its serialisation as the test spells it.
Bytes ValueForm(uint32_t type, uint32_t length, bool nullable, const Bytes& serialisation);
Bytes NullValueForm(uint32_t type, uint32_t length, bool nullable);
// One "not present" byte: an absent value or set.
Bytes AbsentForm();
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
