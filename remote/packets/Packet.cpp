/*
 * Builds, frames, sends, receives and reads the packets of the client/server protocol. A sender
 * collects parameters behind a header whose lengths and count stay zero until Send fills them in;
 * small packets go out as they are, larger ones compressed in an envelope. A receiver tells the
 * two forms apart by the first four bytes, brings both to the same plain layout in mBuffer, checks
 * it and then hands out parameters in the order they were written. Init (or the constructor that
 * takes a command) must come before parameters and Send, and Recieve before the readers. Both
 * directions share the buffer, the header fields and a compressor made on first need.
 */
#include "remote/packets/Packet.h"

#include <algorithm>
#include <cstring>
#include <functional>
#include <string>

#include "base/io/I_Stream.h"
#include "base/text/I_Converter.h"
#include "base/text/String.h"
#include "remote/core/ClientErrors.h"
#include "remote/core/ClientFailure.h"
#include "remote/net/Binary_Socket_Stream.h"

namespace qmx
{

namespace
{

// The compressor a packet uses when it was given none: the connection's kind.
constexpr int16_t kCompressionLevel = 9;
constexpr uint32_t kCompressorBufferSize = 32768;
// Bodies arrive in pieces of at most this size, so memory follows the bytes that
// really came and not the lengths a peer announced.
constexpr uint32_t kReadPiece = 64 * 1024;
// The flag byte follows the length of a non-empty string and tells the reader whether the length
// counts bytes or UTF-16 units.
constexpr uint8_t kStringFlag8Bit = 1;
constexpr uint8_t kStringFlagUtf16 = 0;

// One limit for all receivers in the process. It is read again at each length check, so a change
// also applies to a packet whose lengths have not been checked yet.
uint32_t gReceiveLimit = 1u << 30;

[[noreturn]] void ThrowBroken()
{
    throw xConnectionError(kErrBrokenPacket);
}

uint32_t LoadBigEndian32(const uint8_t* bytes)
{
    // The casts come before the shifts because a byte would otherwise be promoted to int, and a
    // first byte of 0x80 or more shifted by 24 does not fit a 32-bit int.
    return uint32_t(bytes[0]) << 24 | uint32_t(bytes[1]) << 16 | uint32_t(bytes[2]) << 8 | bytes[3];
}

uint16_t LoadBigEndian16(const uint8_t* bytes)
{
    return static_cast<uint16_t>(bytes[0] << 8 | bytes[1]);
}

void StoreBigEndian(uint8_t* bytes, uint64_t value, uint32_t size)
{
    // The highest byte goes first: value 34 with size 4 is shifted by 24, 16, 8 and 0 and gives 00
    // 00 00 22. Bits above the low `size` bytes are dropped, which is what lets callers pass
    // sign-extended or wider values.
    for (uint32_t i = 0; i < size; ++i)
        bytes[i] = static_cast<uint8_t>(value >> (8 * (size - 1 - i)));
}

// Exactly `size` bytes of the stream. A stream that ends early without throwing
// itself gives the socket stream's errors: end of stream before the first byte,
// partial data after it.
void ReadExact(I_IStream& in, void* destination, uint32_t size)
{
    if (size == 0)
        return;
    in.get(destination, size);
    // The stream may deliver less than was asked without throwing, so the count has to be compared
    // before the destination is used.
    const uint32_t arrived = in.get_LastCount();
    if (arrived < size)
        throw xStreamError(arrived == 0 ? kErrStreamEof : kErrStreamPartialData);
}

uint32_t ReadBigEndian32(I_IStream& in)
{
    uint8_t bytes[4];
    ReadExact(in, bytes, 4);
    return LoadBigEndian32(bytes);
}

// A length equal to the limit still passes. Callers run this before they make a buffer for that
// length.
void CheckReceivedLength(uint64_t length)
{
    if (length > gReceiveLimit)
        ThrowBroken();
}

// Sets an upper bound only: older versions pass, and the caller gets no hint that the layout might
// differ.
void CheckVersion(uint16_t version)
{
    if (!Is_Consistent_Protocol_Versions(version, kHighestReceivedVersion))
        throw xConnectionError(kErrInconsistentPacketVersion);
}

// A packet is one transfer of a socket stream: its time starts before its first
// byte (a request's before its compression), so the connection's time-out bounds
// the packet as a whole.
void BeginTransfer(I_Stream& stream)
{
    // For a stream of another kind the cast gives null and nothing happens, so packets can also be
    // written to and read from streams without a time-out.
    if (auto* socket = dynamic_cast<Binary_Socket_Stream*>(&stream))
        socket->BeginTransfer();
}

// Ends the transfer of a socket stream whose time ran out while the client worked
// on its packet.
void CheckTransferTime(I_Stream& stream)
{
    if (auto* socket = dynamic_cast<Binary_Socket_Stream*>(&stream))
        socket->ThrowIfTransferTimeOver();
}

// Takes the packet's own pointer by reference, so a compressor made here stays with the packet and
// serves its later calls.
I_Compressor& CompressorOf(smart_ptr<I_Compressor>& compressor)
{
    if (!compressor)
        compressor = new ZipCompressor(kCompressionLevel, kCompressorBufferSize);
    return *compressor;
}

} // namespace

uint32_t get_ReceiveLimit()
{
    return gReceiveLimit;
}

void put_ReceiveLimit(uint32_t bytes)
{
    gReceiveLimit = bytes;
}

// Meant for an answer already received: before that the command is still 0xFFFFFFFF and the check
// throws.
uint32_t CheckResponsePacket(const I_PacketRcv& answer)
{
    const uint32_t command = answer.get_Command();
    if (command != kCommandSuccess && command != kCommandError)
        ThrowBroken();
    return command;
}

bool Is_Consistent_Protocol_Versions(uint16_t received, uint16_t supported)
{
    return received <= supported;
}

// Packet

Packet::Packet(I_Converter* converter, smart_ptr<I_Compressor> compressor)
    : mConverter(converter), mCompressor(std::move(compressor))
{
}

Packet::~Packet() = default;

void Packet::EnableLogging(bool enable)
{
    // A null mLog is the off state that AppendParam, Take and LogTraffic test for.
    if (enable)
        mLog = CreateLogFile(String(u""), String(u"protocol.log"), 255, true);
    else
        mLog = nullptr;
}

// Pulls the output out of the compressor piece by piece until it reports zero bytes, copying each
// piece behind the last. The compressor is finalized on success and on failure, since it is shared
// by later packets of this object.
uint32_t Packet::Compress(uint8_t* destination, uint32_t capacity, const uint8_t* data, uint32_t size,
                          const std::function<void()>& betweenPieces)
{
    I_Compressor& zip = CompressorOf(mCompressor);
    zip.PrepareCompress(data, size);
    uint32_t written = 0;
    try
    {
        while (const uint32_t produced = zip.Compress())
        {
            // `written` never exceeds `capacity`, so the subtraction cannot wrap, whereas `written
            // + produced` could.
            if (produced > capacity - written)
                throw xInternalError(kErrInvalidParameter, "Packet::Compress");
            // The piece lies in the compressor's own buffer and must be copied out before
            // ResetBuffer frees that space for the next one.
            std::memcpy(destination + written, zip.get_Buffer(), produced);
            written += produced;
            zip.ResetBuffer(true);
            if (betweenPieces)
                betweenPieces();
        }
    }
    catch (...)
    {
        // The stream is given up: its end reports the data it did not finish, which
        // is not the failure to pass on.
        try
        {
            zip.FinalizeCompress();
        }
        catch (const xException&)
        {
        }
        // The inner handler has ended by now, so this rethrows the first failure and not one from
        // FinalizeCompress.
        throw;
    }
    zip.FinalizeCompress();
    return written;
}

// The result is the count to trust: when the stream ends early, the last room in `destination` is
// only partly filled, so callers compare the result with the length they expected.
uint32_t Packet::UnCompress(ZNETW_Buffer& destination, uint32_t limit, const uint8_t* source, uint32_t sourceSize)
{
    I_Compressor& zip = CompressorOf(mCompressor);
    uint32_t produced = 0;
    // Bytes of the room at the end of the destination that the stream has not
    // filled yet. A new room is made only when the last one is full, so the rooms
    // never reach past `limit`, and the destination holds exactly `limit` bytes
    // when that many were produced.
    uint32_t room = 0;
    auto nextRoom = [&]
    {
        // With a limit of 100000 the first room is 65536 bytes and the second 34464, which ends
        // exactly at the limit.
        room = std::min(kReadPiece, limit - produced);
        destination.Move_To_LastPosition();
        return destination.get_Buffer_For_FillingOut(room);
    };
    uint8_t* const first = nextRoom();
    zip.PrepareUncompress(first, room);
    try
    {
        // Stops as soon as the limit is reached, even with source bytes left, so a stream that
        // inflates further cannot add more output.
        for (uint32_t at = 0; at < sourceSize && produced < limit;)
        {
            const uint32_t slice = std::min(zip.get_BufferSize(), sourceSize - at);
            std::memcpy(zip.get_Buffer(), source + at, slice);
            // A full room may have held back input of this slice or output: the
            // stream goes on in a new room (the buffer may have moved) until it
            // leaves room unfilled.
            for (uint32_t got = zip.Uncompress(slice);;)
            {
                produced += got;
                room -= got;
                // Room left over means the stream has used up this slice and holds no more output
                // for it; at the limit no further room may be made.
                if (room > 0 || produced == limit)
                    break;
                uint8_t* const place = nextRoom();
                got = zip.UncompressInto(place, room);
            }
            zip.ResetBuffer(false);
            at += slice;
        }
    }
    catch (...)
    {
        zip.FinalizeUncompress();
        throw;
    }
    zip.FinalizeUncompress();
    return produced;
}

// PacketSnd

PacketSnd::PacketSnd(I_OStream& out, uint32_t remoteID, uint32_t command, I_Converter* converter,
                     smart_ptr<I_Compressor> compressor, uint16_t version)
    : Packet(converter, std::move(compressor)), mOut(out), mPendingInit(false)
{
    // The fields must be set before WriteHeader, which copies them into the buffer.
    mRemoteID = remoteID;
    mCommand = command;
    mVersion = version;
    WriteHeader();
}

PacketSnd::PacketSnd(I_OStream& out, I_Converter* converter, smart_ptr<I_Compressor> compressor, uint16_t version)
    : Packet(converter, std::move(compressor)), mOut(out), mPendingInit(true)
{
    mVersion = version;
}

// Starts a new packet in a new buffer, so one object can send several packets in turn. The count
// and byte total restart at zero because they describe the parameters of one packet.
void PacketSnd::Init(uint32_t remoteID, uint32_t command, uint16_t version)
{
    mRemoteID = remoteID;
    mCommand = command;
    mVersion = version;
    mParamCount = 0;
    mParamBytes = 0;
    WriteHeader();
    // Cleared last: if the header cannot be written on a packet that was never started, parameters
    // and Send are still refused.
    mPendingInit = false;
}

void PacketSnd::WriteHeader()
{
    // The fields at offsets 4, 18, 20 and 22 stay zero here, as their values are known only when
    // Frame runs.
    uint8_t header[kPacketHeaderSize] = {};
    StoreBigEndian(header, kPacketStartMarker, 4);
    StoreBigEndian(header + 8, mVersion, 2);
    StoreBigEndian(header + 10, mRemoteID, 4);
    StoreBigEndian(header + 14, mCommand, 4);
    mBuffer.reset(new ZNETW_Buffer());
    // Each new buffer has to be told again, and before its first write, so that a secret announced
    // before Init still counts.
    mBuffer->put_HoldsSecret(mHoldsSecret);
    mBuffer->Write(header, sizeof header);
}

// The flag is kept in the packet as well as passed to the buffer, because WriteHeader and
// SendInEnvelope make further buffers that need it.
void PacketSnd::put_HoldsSecret(bool holdsSecret)
{
    mHoldsSecret = holdsSecret;
    if (mBuffer)
        mBuffer->put_HoldsSecret(holdsSecret);
}

// Without a converter the answer is false.
bool PacketSnd::get_IsSingleByte() const
{
    return mConverter && mConverter->get_IsSingleByte();
}

inline void PacketSnd::AppendParam(const void* data, uint32_t size)
{
    // Must come first: a packet waiting for Init has no buffer yet.
    if (mPendingInit)
        throw xInternalError(kErrMustNotBeCalled, "PacketSnd before Init");
    // Logged before mParamBytes grows, so the line shows the bytes that came before this
    // parameter.
    if (mLog)
        LogTraffic(size);
    mBuffer->Write(data, size);
    mParamBytes += size;
    ++mParamCount;
}

template <uint32_t Size> void PacketSnd::AppendBigEndian(uint64_t value)
{
    uint8_t bytes[Size];
    StoreBigEndian(bytes, value, Size);
    AppendParam(bytes, Size);
}

void PacketSnd::put_BinaryParam(const void* data, uint32_t size)
{
    // Null is accepted for an empty parameter, which adds no bytes but still raises the count.
    if (!data && size > 0)
        throw xInternalError(kErrInvalidParameter, "PacketSnd::put_BinaryParam");
    AppendParam(data, size);
}

void PacketSnd::put_BoolParam(bool value)
{
    AppendBigEndian<1>(value ? 1 : 0);
}

void PacketSnd::put_UCharParam(uint8_t value)
{
    AppendBigEndian<1>(value);
}

void PacketSnd::put_CharParam(char value)
{
    AppendBigEndian<1>(static_cast<uint8_t>(value));
}

void PacketSnd::put_UCharParam2(UChar value)
{
    AppendBigEndian<2>(value);
}

void PacketSnd::put_ShortParam(int16_t value)
{
    // The cast keeps the two's complement bits: -2 becomes 0xFFFE and is sent as FF FE.
    AppendBigEndian<2>(static_cast<uint16_t>(value));
}

void PacketSnd::put_UShortParam(uint16_t value)
{
    AppendBigEndian<2>(value);
}

void PacketSnd::put_LongParam(int32_t value)
{
    AppendBigEndian<4>(static_cast<uint32_t>(value));
}

void PacketSnd::put_ULongParam(uint32_t value)
{
    AppendBigEndian<4>(value);
}

void PacketSnd::put_FloatParam(float value)
{
    uint32_t bits;
    // Copies the bit pattern instead of converting the number; 1.0f travels as 3F 80 00 00.
    // get_FloatParam reverses this the same way.
    std::memcpy(&bits, &value, sizeof bits);
    AppendBigEndian<4>(bits);
}

void PacketSnd::put_DoubleParam(double value)
{
    uint64_t bits;
    std::memcpy(&bits, &value, sizeof bits);
    AppendBigEndian<8>(bits);
}

void PacketSnd::put_LLongParam(int64_t value)
{
    AppendBigEndian<8>(static_cast<uint64_t>(value));
}

void PacketSnd::put_ULLongParam(uint64_t value)
{
    AppendBigEndian<8>(value);
}

// Writes the length in UTF-16 units, the flag byte and the text; a negative count means the text
// is zero-terminated. "ab" takes 4 + 1 + 4 = 9 bytes. The units are copied in the host's byte
// order, unlike a single character from put_UCharParam2.
void PacketSnd::put_StringParam(const UChar* text, int32_t count)
{
    // The two or three writes below each raise mParamCount by one, so `fix` is given the count
    // wanted for the string as a whole: one more than now.
    FixParamCount fix(*this, static_cast<uint16_t>(mParamCount + 1));
    uint32_t units = 0;
    if (text)
        units = count < 0 ? static_cast<uint32_t>(std::char_traits<UChar>::length(text)) : static_cast<uint32_t>(count);
    put_ULongParam(units);
    // Null and empty text look the same on the wire: four zero bytes and no flag. TakeStringLength
    // relies on this and reads a flag only after a non-zero length.
    if (units == 0)
        return;
    put_UCharParam(kStringFlagUtf16);
    put_BinaryParam(text, 2 * units);
}

void PacketSnd::put_StringParam(const char* text, int32_t length)
{
    FixParamCount fix(*this, static_cast<uint16_t>(mParamCount + 1));
    uint32_t bytes = 0;
    if (text)
        bytes = length < 0 ? static_cast<uint32_t>(std::strlen(text)) : static_cast<uint32_t>(length);
    put_ULongParam(bytes);
    if (bytes == 0)
        return;
    put_UCharParam(kStringFlag8Bit);
    put_BinaryParam(text, bytes);
}

// The form in which the String holds its text picks the overload and thereby the flag; no
// conversion is made here. An empty value is sent as a bare zero length.
void PacketSnd::put_StringParam(const String& value)
{
    if (value.isEmpty())
        put_StringParam(static_cast<const char*>(nullptr), 0);
    else if (value.isSingleByte())
        put_StringParam(value.getBufferA(nullptr), value.length());
    else
        put_StringParam(value.getBuffer(), value.length());
}

void PacketSnd::LogTraffic(uint32_t bytes)
{
    if (mLog)
        *mLog << "\t<<< " << bytes << "\t(S:" << mParamBytes << ")\n";
}

void PacketSnd::Send()
{
    // Checked outside the try block, so this misuse is reported as it is and does not pass through
    // the translation of failures.
    if (mPendingInit)
        throw xInternalError(kErrMustNotBeCalled, "PacketSnd::Send before Init");
    try
    {
        Frame();
    }
    catch (...)
    {
        // Has to be called inside the handler, since it works on the exception being handled.
        RethrowAsClientFailure();
    }
}

void PacketSnd::Frame()
{
    uint8_t marker[4];
    StoreBigEndian(marker, kPacketEndMarker, 4);
    // The end marker is written before the size is taken, because the total length includes it. A
    // packet with one 4-byte number has 26 + 4 + 4 = 34 bytes, count 1 and parameter bytes 4.
    mBuffer->Move_To_LastPosition();
    mBuffer->Write(marker, 4);
    const uint32_t total = mBuffer->get_DataSize();
    uint8_t field[4];
    StoreBigEndian(field, total, 4);
    mBuffer->WriteAt(4, field, 4);
    StoreBigEndian(field, mTrailerLength, 2);
    mBuffer->WriteAt(18, field, 2);
    StoreBigEndian(field, mParamCount, 2);
    mBuffer->WriteAt(20, field, 2);
    StoreBigEndian(field, mParamBytes, 4);
    mBuffer->WriteAt(22, field, 4);
    // The time starts before the choice of form, so that compression in SendInEnvelope counts
    // towards it.
    BeginTransfer(mOut);
    if (total <= kPlainPacketLimit)
        mOut.put(mBuffer->get_Start(), total);
    else
        SendInEnvelope(total);
    mOut.Flush();
}

bool PacketSnd::CanTake(uint64_t moreBytes)
{
    // The 4 stands for the end marker, which Frame has yet to add. With 994 parameter bytes in all
    // the total is 26 + 994 + 4 = 1024 and the packet still goes plain; one byte more needs the
    // envelope. Call this only after the header is written.
    const uint64_t total = uint64_t{mBuffer->get_DataSize()} + moreBytes + 4;
    if (total <= kPlainPacketLimit)
        return true;
    // Tested before the cast below, which would otherwise cut the total down to 32 bits.
    if (total > UINT32_MAX)
        return false;
    // The same sum as in SendInEnvelope, and the two must stay alike, or a packet accepted here
    // could be refused on sending.
    const uint64_t room =
        uint64_t{CompressorOf(mCompressor).EstimateMaxCompressedBytesFor(static_cast<uint32_t>(total))} +
        kEnvelopeOverhead;
    return room <= UINT32_MAX;
}

void PacketSnd::SendInEnvelope(uint32_t total)
{
    I_Compressor& zip = CompressorOf(mCompressor);
    const uint64_t room = static_cast<uint64_t>(zip.EstimateMaxCompressedBytesFor(total)) + kEnvelopeOverhead;
    if (room > UINT32_MAX)
        throw xInternalError(kErrInvalidParameter, "PacketSnd::Send");
    // The compressed copy holds a secret as much as the packet does: a buffer that
    // holds one wipes the envelope on every way out.
    ZNETW_Buffer envelope(static_cast<uint32_t>(room));
    envelope.put_HoldsSecret(mHoldsSecret);
    uint8_t* const bytes = envelope.get_Buffer_For_FillingOut(static_cast<uint32_t>(room));
    std::memset(bytes, 0, static_cast<size_t>(room));
    StoreBigEndian(bytes, kEnvelopeMarker, 4);
    StoreBigEndian(bytes + 8, total, 4);
    // The compression is part of the request's time: a request whose compression
    // outlasts the time-out ends there, before any byte of it is sent.
    const uint32_t c = Compress(bytes + 16, static_cast<uint32_t>(room - kEnvelopeOverhead), mBuffer->get_Start(),
                                total, [this] { CheckTransferTime(mOut); });
    // The compressed length is known only now, so the fields that depend on it are filled in last.
    // With c = 500 the end marker sits at offset 516 and the envelope is 520 bytes long; unused
    // room behind it is not sent.
    StoreBigEndian(bytes + 12, c, 4);
    StoreBigEndian(bytes + 16 + c, kEnvelopeEndMarker, 4);
    StoreBigEndian(bytes + 4, c + kEnvelopeOverhead, 4);
    mOut.put(bytes, c + kEnvelopeOverhead);
}

// PacketRcv

PacketRcv::PacketRcv(I_IStream& in, I_Converter* converter, smart_ptr<I_Compressor> compressor)
    : Packet(converter, std::move(compressor)), mIn(in)
{
}

bool PacketRcv::get_IsSingleByte() const
{
    return mConverter && mConverter->get_IsSingleByte();
}

void PacketRcv::Recieve()
{
    // The old packet goes first, so if the new one fails before it has a buffer, IsReadingSafe
    // answers false and nothing of the old one can be read.
    mBuffer.reset();
    try
    {
        BeginTransfer(mIn);
        const uint32_t marker = ReadBigEndian32(mIn);
        if (marker == kPacketStartMarker)
            ReceivePlain();
        else if (marker == kEnvelopeMarker)
            ReceiveEnvelope();
        else
            ThrowBroken();
        // Both branches leave a whole plain packet in mBuffer, so the header is parsed in one
        // place.
        ParseHeader();
    }
    catch (...)
    {
        RethrowAsClientFailure();
    }
}

void PacketRcv::ReceivePlain()
{
    uint8_t head[10];
    // Recieve has already consumed the marker; it is put back so that the offsets in the buffer
    // match the packet layout.
    StoreBigEndian(head, kPacketStartMarker, 4);
    ReadExact(mIn, head + 4, 6);
    const uint32_t total = LoadBigEndian32(head + 4);
    // The minimum of 30 also keeps `total - sizeof head` below from wrapping.
    if (total < kPacketMinSize)
        ThrowBroken();
    CheckReceivedLength(total);
    CheckVersion(LoadBigEndian16(head + 8));
    mBuffer.reset(new ZNETW_Buffer(std::min(total, kReadPiece)));
    mBuffer->Write(head, sizeof head);
    // For a total of 100000 bytes, 99990 remain after the head and arrive as pieces of 65536 and
    // 34454.
    for (uint32_t left = total - sizeof head; left > 0;)
    {
        const uint32_t piece = std::min(left, kReadPiece);
        ReadExact(mIn, mBuffer->get_Buffer_For_FillingOut(piece), piece);
        mBuffer->Move_To_LastPosition();
        left -= piece;
    }
    mReceivedTotal = total;
}

void PacketRcv::ReceiveEnvelope()
{
    uint8_t head[12];
    ReadExact(mIn, head, sizeof head);
    const uint32_t envelopeLength = LoadBigEndian32(head);
    const uint32_t plain = LoadBigEndian32(head + 4);
    const uint32_t compressed = LoadBigEndian32(head + 8);
    // The sum is made in 64 bits: in 32 bits a compressed length of 0xFFFFFFF0 plus 20 would wrap
    // to 4 and could match a tiny envelope length.
    if (static_cast<uint64_t>(compressed) + kEnvelopeOverhead != envelopeLength || plain < kPacketMinSize)
        ThrowBroken();
    CheckReceivedLength(plain);
    CheckReceivedLength(compressed);
    // Both buffers grow with the bytes that really arrive or inflate, never to the
    // lengths the envelope claims.
    ZNETW_Buffer data(std::min(compressed, kReadPiece));
    for (uint32_t done = 0; done < compressed;)
    {
        const uint32_t piece = std::min(compressed - done, kReadPiece);
        ReadExact(mIn, data.get_Buffer_For_FillingOut(piece), piece);
        data.Move_To_LastPosition();
        done += piece;
    }
    // Read before inflating, so a damaged envelope is refused without the cost of decompression.
    if (ReadBigEndian32(mIn) != kEnvelopeEndMarker)
        ThrowBroken();
    mBuffer.reset(new ZNETW_Buffer(std::min(plain, kReadPiece)));
    if (UnCompress(*mBuffer, plain, data.get_Start(), compressed) != plain)
        ThrowBroken();
    const uint8_t* inflated = mBuffer->get_Start();
    // The length inside the packet must agree with the one in the envelope, as both describe the
    // same bytes. The minimum plain length checked above keeps these reads inside the buffer.
    if (LoadBigEndian32(inflated) != kPacketStartMarker || LoadBigEndian32(inflated + 4) != plain)
        ThrowBroken();
    // The version lies within the compressed data, so it can be checked only after inflation.
    CheckVersion(LoadBigEndian16(inflated + 8));
    mReceivedTotal = plain;
}

void PacketRcv::ParseHeader()
{
    const uint8_t* start = mBuffer->get_Start();
    const uint32_t total = mBuffer->get_DataSize();
    if (LoadBigEndian32(start + total - 4) != kPacketEndMarker)
        ThrowBroken();
    mVersion = LoadBigEndian16(start + 8);
    mRemoteID = LoadBigEndian32(start + 10);
    mCommand = LoadBigEndian32(start + 14);
    mTrailerLength = LoadBigEndian16(start + 18);
    mParamCount = LoadBigEndian16(start + 20);
    mParamBytes = LoadBigEndian32(start + 22);
    // The trailer must fit between header and end marker: with 40 bytes in all it may have at most
    // 10. IsReadingSafe then uses this length to keep readers out of the trailer.
    if (static_cast<uint32_t>(mTrailerLength) > total - kPacketMinSize)
        ThrowBroken();
    mBuffer->Move_To_FirstPosition();
    // Steps over the 26 header bytes so that the next read begins at the first parameter.
    mBuffer->Read(kPacketHeaderSize);
}

// The way to the parameter bytes for all readers. The result points into mBuffer, so it must be
// copied or decoded before the next Recieve drops that buffer.
const uint8_t* PacketRcv::Take(uint32_t size)
{
    if (!IsReadingSafe(size))
        ThrowBroken();
    if (mLog)
        LogTraffic(size);
    return mBuffer->Read(size);
}

// Each step moves the value up by one byte: 01 02 gives 1, then 0x0102 = 258. Sizes up to 8 fit.
uint64_t PacketRcv::TakeBigEndian(uint32_t size)
{
    const uint8_t* bytes = Take(size);
    uint64_t value = 0;
    for (uint32_t i = 0; i < size; ++i)
        value = value << 8 | bytes[i];
    return value;
}

void PacketRcv::get_BinaryParam(void* data, uint32_t size)
{
    const uint8_t* bytes = Take(size);
    // With null data the bytes are still consumed, which lets a caller skip a parameter.
    if (data && size > 0)
        std::memcpy(data, bytes, size);
}

bool PacketRcv::get_BoolParam()
{
    // Any non-zero byte counts as true, not just the 1 that put_BoolParam writes.
    return TakeBigEndian(1) != 0;
}

uint8_t PacketRcv::get_UCharParam()
{
    return static_cast<uint8_t>(TakeBigEndian(1));
}

char PacketRcv::get_CharParam()
{
    return static_cast<char>(TakeBigEndian(1));
}

UChar PacketRcv::get_UCharParam2()
{
    return static_cast<UChar>(TakeBigEndian(2));
}

int16_t PacketRcv::get_ShortParam()
{
    return static_cast<int16_t>(TakeBigEndian(2));
}

uint16_t PacketRcv::get_UShortParam()
{
    return static_cast<uint16_t>(TakeBigEndian(2));
}

int32_t PacketRcv::get_LongParam()
{
    return static_cast<int32_t>(TakeBigEndian(4));
}

uint32_t PacketRcv::get_ULongParam()
{
    return static_cast<uint32_t>(TakeBigEndian(4));
}

float PacketRcv::get_FloatParam()
{
    const uint32_t bits = static_cast<uint32_t>(TakeBigEndian(4));
    float value;
    std::memcpy(&value, &bits, sizeof value);
    return value;
}

double PacketRcv::get_DoubleParam()
{
    const uint64_t bits = TakeBigEndian(8);
    double value;
    std::memcpy(&value, &bits, sizeof value);
    return value;
}

int64_t PacketRcv::get_LLongParam()
{
    return static_cast<int64_t>(TakeBigEndian(8));
}

uint64_t PacketRcv::get_ULLongParam()
{
    return TakeBigEndian(8);
}

uint32_t PacketRcv::TakeStringLength(uint8_t* flag)
{
    const uint32_t count = get_ULongParam();
    // For an empty string `*flag` is left alone, so callers set it beforehand.
    if (count > 0)
        *flag = get_UCharParam();
    return count;
}

// `capacity` counts units including the terminator. A text of 10 units read with capacity 4 gives
// 3 units and a zero, yet the whole body is consumed, so the next reader starts at the right
// place. With a capacity below 1 the buffer is not touched.
void PacketRcv::get_StringParam(UChar* buffer, int32_t capacity)
{
    uint8_t flag = 0;
    const uint32_t count = TakeStringLength(&flag);
    // Without this a count of 0x80000000 would double to 0 in 32 bits and pass the check in Take
    // with no body behind it.
    if (2ull * count > UINT32_MAX)
        ThrowBroken();
    const uint8_t* body = Take(2 * count);
    if (capacity < 1)
        return;
    const uint32_t copied = std::min<uint32_t>(count, static_cast<uint32_t>(capacity) - 1);
    std::memcpy(buffer, body, 2 * static_cast<size_t>(copied));
    buffer[copied] = 0;
}

// The caller owns the returned array and releases it with delete[]; an empty string gives null.
UChar* PacketRcv::get_UCharStrParam()
{
    uint8_t flag = 0;
    const uint32_t count = TakeStringLength(&flag);
    if (count == 0)
        return nullptr;
    if (2ull * count > UINT32_MAX)
        ThrowBroken();
    // Taken before the allocation, so an announced length that the packet cannot back up never
    // reaches `new`.
    const uint8_t* body = Take(2 * count);
    UChar* text = new UChar[count + 1ull];
    std::memcpy(text, body, 2 * static_cast<size_t>(count));
    text[count] = 0;
    return text;
}

// Like the UTF-16 form, but capacity and length count bytes.
void PacketRcv::get_StringParam(char* buffer, int32_t capacity)
{
    uint8_t flag = 0;
    const uint32_t count = TakeStringLength(&flag);
    const uint8_t* body = Take(count);
    if (capacity < 1)
        return;
    const uint32_t copied = std::min<uint32_t>(count, static_cast<uint32_t>(capacity) - 1);
    std::memcpy(buffer, body, copied);
    buffer[copied] = 0;
}

// The caller owns the result and releases it with delete[]. Null stands for an empty string, so it
// must be tested for before use.
char* PacketRcv::get_CharStrParam()
{
    uint8_t flag = 0;
    const uint32_t count = TakeStringLength(&flag);
    if (count == 0)
        return nullptr;
    const uint8_t* body = Take(count);
    char* text = new char[count + 1ull];
    std::memcpy(text, body, count);
    text[count] = 0;
    return text;
}

void PacketRcv::get_CharStrParam(String& value)
{
    get_StringParam(value);
}

void PacketRcv::get_StringParam(String& value)
{
    uint8_t flag = 0;
    const uint32_t count = TakeStringLength(&flag);
    if (count == 0)
    {
        value.remove();
        return;
    }
    // String lengths are signed 32-bit. The bound also keeps `2 * count` below within 32 bits:
    // twice 2147483647 is 4294967294.
    if (count > INT32_MAX)
        ThrowBroken();
    const int32_t units = static_cast<int32_t>(count);
    // Any flag other than 0 is read as 8-bit text.
    if (flag != kStringFlagUtf16)
    {
        // Take runs before the String's buffer is opened, so a body that is cut short throws with
        // `value` unchanged.
        const uint8_t* body = Take(count);
        std::memcpy(value.getBufferA(units), body, count);
        value.releaseBufferA(units);
    }
    else
    {
        const uint8_t* body = Take(2 * count);
        std::memcpy(value.getBuffer(units), body, 2 * static_cast<size_t>(count));
        // Closes the buffer opened by getBuffer and sets the length, since the body carries no
        // terminator.
        value.releaseBuffer(units);
    }
}

void PacketRcv::LogTraffic(uint32_t bytes)
{
    // mParamBytes is the total announced in the header here, so unlike on the sending side it
    // stays the same from line to line.
    if (mLog)
        *mLog << ">>> " << bytes << "; R:" << mParamBytes << ")\n";
}

} // namespace qmx
