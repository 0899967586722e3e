/*
 * Scripted answers are put together in a ReplyWriter, whose calls append bytes to one buffer and
 * keep a 16-bit parameter count beside it. Packet passes both to MakePacket, so every write has to
 * come before it. The form functions borrow a temporary writer for its bytes and drop its count;
 * their result goes back into another writer through Raw, where it counts as one parameter.
 * Envelope works on a finished packet and compresses it as a whole.
 */
#include "tests/remote/support/ServerReply.h"

#include <zlib.h>

#include <cstring>
#include <stdexcept>

namespace qmx
{
namespace test
{

// Writes the low `size` bytes of `value`, highest first, and counts one parameter: 0x0300 with
// size 2 gives shifts 8 and 0, so 03 00.
ReplyWriter& ReplyWriter::Number(uint64_t value, int size)
{
    // `shift` must be signed: the loop ends when it drops from 0 to -8.
    for (int shift = 8 * (size - 1); shift >= 0; shift -= 8)
        mParameters.push_back(static_cast<uint8_t>(value >> shift));
    ++mCount;
    return *this;
}

ReplyWriter& ReplyWriter::Bool(bool value)
{
    return Number(value ? 1 : 0, 1);
}

ReplyWriter& ReplyWriter::U8(uint8_t value)
{
    return Number(value, 1);
}

ReplyWriter& ReplyWriter::F32(float value)
{
    // The bit pattern is sent, not a converted number: 1.0f becomes 3F 80 00 00.
    uint32_t bits;
    std::memcpy(&bits, &value, sizeof bits);
    return Number(bits, 4);
}

ReplyWriter& ReplyWriter::F64(double value)
{
    uint64_t bits;
    std::memcpy(&bits, &value, sizeof bits);
    return Number(bits, 8);
}

ReplyWriter& ReplyWriter::Text8(const std::string& text)
{
    // Number counts the text as a parameter here, so the flag and the characters are pushed
    // directly and leave the count alone. "AB" becomes 00 00 00 02 01 41 42; an empty text is four
    // zero bytes with no flag.
    Number(text.size(), 4);
    if (!text.empty())
    {
        mParameters.push_back(1);
        mParameters.insert(mParameters.end(), text.begin(), text.end());
    }
    return *this;
}

ReplyWriter& ReplyWriter::Text16(const std::u16string& text)
{
    Number(text.size(), 4);
    if (!text.empty())
    {
        // The count above is in UTF-16 units, not bytes or characters, so a surrogate pair counts
        // as two. u"A" becomes 00 00 00 01 00 41 00.
        mParameters.push_back(0);
        for (char16_t unit : text)
        {
            mParameters.push_back(static_cast<uint8_t>(unit));
            mParameters.push_back(static_cast<uint8_t>(unit >> 8));
        }
    }
    return *this;
}

ReplyWriter& ReplyWriter::Format(const DTFormat& format)
{
    return U16(format.DateSep)
        .U16(format.TimeSep)
        .I16(static_cast<int16_t>(format.DateFormat))
        .U16(static_cast<uint16_t>(format.Reserved))
        .U16(format.CenturyBound)
        .I32(static_cast<int32_t>(format.Blank))
        .U32(static_cast<uint32_t>(format.Century1))
        .U32(static_cast<uint32_t>(format.Century2));
}

ReplyWriter& ReplyWriter::Raw(const Bytes& bytes)
{
    // The count rises by one even when `bytes` is empty.
    mParameters.insert(mParameters.end(), bytes.begin(), bytes.end());
    ++mCount;
    return *this;
}

ReplyWriter& ReplyWriter::File(const Bytes& contents)
{
    return FileClaiming(contents.size(), contents);
}

ReplyWriter& ReplyWriter::FileClaiming(uint64_t length, const Bytes& contents)
{
    // The length is spelled out by hand because U64 would count it as a parameter of its own; Raw
    // then counts length and contents together, once.
    Bytes form;
    for (int shift = 56; shift >= 0; shift -= 8)
        form.push_back(static_cast<uint8_t>(length >> shift));
    form.insert(form.end(), contents.begin(), contents.end());
    return Raw(form);
}

Bytes ReplyWriter::Packet(uint32_t code, uint16_t version, uint32_t remoteID) const
{
    // The writer is left as it was, so the same parameters can be packed again under another code
    // or remote id.
    return MakePacket(code, mParameters, mCount, version, remoteID);
}

TableStructure TableStructure::RecIDAlone(uint32_t recordCount)
{
    FieldDescription recID;
    recID.remoteID = 0x100;
    recID.name = "RecID";
    recID.type = 28;
    recID.maxLength = 4;
    recID.indexed = true;
    recID.unique = true;
    recID.fieldID = 1;
    return TableStructure{0, 1, recordCount, {recID}};
}

Bytes StructureReply(const TableStructure& structure)
{
    // The parameter count comes to 3 + 12 per field, 15 for RecIDAlone. The two field counts are
    // written as given and not compared with the size of `fields`.
    ReplyWriter writer;
    writer.U16(structure.visibleCount).U16(structure.systemCount).U32(structure.recordCount);
    for (const FieldDescription& field : structure.fields)
    {
        writer.U32(field.remoteID).Text8(field.name).U32(field.type).Bool(field.nullable).U32(field.maxLength);
        writer.Bool(field.method).Bool(field.indexed).Bool(field.unique).U16(field.fieldID).U64(field.size);
        writer.Bool(field.indexByWords).Raw(field.defaultValue);
    }
    return writer.Packet(9);
}

Bytes ValueForm(uint32_t type, uint32_t length, bool nullable, const Bytes& serialisation)
{
    // The bytes are copied out before the temporary writer dies at the end of the statement, since
    // get_Bytes returns a reference into it. The head is 11 bytes: 1 + 4 + 4 + 1 + 1.
    Bytes form = ReplyWriter().Bool(true).U32(type).U32(length).Bool(nullable).Bool(false).get_Bytes();
    form.insert(form.end(), serialisation.begin(), serialisation.end());
    return form;
}

Bytes NullValueForm(uint32_t type, uint32_t length, bool nullable)
{
    return ReplyWriter().Bool(true).U32(type).U32(length).Bool(nullable).Bool(true).get_Bytes();
}

Bytes AbsentForm()
{
    return Bytes{0};
}

Bytes DTFormatForm(const DTFormat& format)
{
    return ReplyWriter().Format(format).get_Bytes();
}

Bytes BitSetForm(uint32_t maxValue, std::initializer_list<uint32_t> ids)
{
    // Rounds up to whole 4-byte words and adds a further word when the bits fill the last one
    // exactly: 24 values need 3 bytes and get 4, while 32 values need 4 and get 8.
    const uint32_t length = maxValue == 0 ? 0 : (((maxValue - 1) >> 3) + 1) / 4 * 4 + 4;
    ReplyWriter form;
    form.Bool(true).U8(2).U32(length);
    if (length == 0)
        return form.get_Bytes();
    Bytes bits(length, 0);
    // Ids count from 1, lowest bit first: id 10 sets bit 1 of byte 1. `at` throws for an id past
    // the buffer and for 0, where id - 1 wraps to the largest value.
    for (uint32_t id : ids)
        bits.at((id - 1) / 8) |= static_cast<uint8_t>(1u << ((id - 1) % 8));
    form.U32(maxValue);
    Bytes all = form.get_Bytes();
    // The bits belong between the length and the maximum value; offset 6 skips the present flag,
    // the kind and the u32 length.
    all.insert(all.begin() + 6, bits.begin(), bits.end());
    return all;
}

Bytes ArraySetForm(std::initializer_list<uint32_t> ids, bool sorted)
{
    const auto bytes = static_cast<uint32_t>(4 * ids.size());
    ReplyWriter form;
    form.Bool(true).U8(1).U32(bytes);
    if (bytes == 0)
        return form.get_Bytes();
    // Capacity and used bytes are equal here. A sorted set of id 5 alone reads 01 01, 00 00 00 04
    // twice, 05 00 00 00, 01.
    form.U32(bytes);
    Bytes all = form.get_Bytes();
    for (uint32_t id : ids)
        for (int shift = 0; shift < 32; shift += 8)
            all.push_back(static_cast<uint8_t>(id >> shift));
    all.push_back(sorted ? 1 : 0);
    return all;
}

Bytes ErrorReply(int32_t code, const std::string& message, uint32_t command)
{
    return ReplyWriter().I32(code).Text8(message).Packet(command);
}

Bytes ErrorReply(int32_t code)
{
    return ReplyWriter().I32(code).Packet(69);
}

Bytes Envelope(const Bytes& plain)
{
    // `size` starts as zlib's worst case for the buffer; compress overwrites it with the real
    // length, to which the buffer is then cut.
    uLongf size = compressBound(plain.size());
    Bytes compressed(size);
    if (compress(compressed.data(), &size, plain.data(), plain.size()) != Z_OK)
        throw std::runtime_error("zlib refused the test answer");
    compressed.resize(size);
    ReplyWriter header;
    // The 20 extra bytes are the four header words and the closing mark: a stream of 30 bytes
    // makes an envelope of 50.
    header.U32(0xF5F5F5F5).U32(static_cast<uint32_t>(size + 20)).U32(static_cast<uint32_t>(plain.size()));
    header.U32(static_cast<uint32_t>(size));
    Bytes envelope = header.get_Bytes();
    envelope.insert(envelope.end(), compressed.begin(), compressed.end());
    for (int i = 0; i < 4; ++i)
        envelope.push_back(0xF6);
    return envelope;
}

} // namespace test
} // namespace qmx
