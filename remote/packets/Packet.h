// The packets of the client/server protocol: qmx::Packet (state of both
// directions), qmx::PacketSnd (a request or answer being built and sent) and
// qmx::PacketRcv (one being received and read).
//
// Every number is big-endian. Plain packet:
//
//   offset  size  field
//   0       4     start marker F2 F2 F2 F2
//   4       4     total length: start marker to end marker inclusive (30 + n + t)
//   8       2     protocol version; a receiver accepts up to 0x352
//   10      4     remote object id (0: none)
//   14      4     command (answers: 79 success, 69 error)
//   18      2     trailer length t (0 in every packet built here)
//   20      2     parameter count (a composite parameter counts once)
//   22      4     parameter bytes n
//   26      n     parameters, back to back (forms in base/object/I_Packet.h)
//   26+n    t     trailer
//   26+n+t  4     end marker F4 F4 F4 F4
//
// A packet whose total length is above 1024 bytes travels in an envelope:
//
//   offset  size  field
//   0       4     envelope marker F5 F5 F5 F5
//   4       4     envelope length c + 20
//   8       4     plain length (the packet's total length)
//   12      4     compressed length c
//   16      c     the whole plain packet as a zlib stream (RFC 1950)
//   16+c    4     envelope end marker F6 F6 F6 F6
//
// A receiver refuses total, plain and compressed lengths above the receive limit
// before it allocates anything, and its buffers grow only as bytes arrive.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>

#include "base/io/Compressor.h"
#include "base/io/LogFile.h"
#include "base/object/I_Packet.h"
#include "base/object/smart_ptr.h"
#include "remote/packets/ZNETW_Buffer.h"

namespace qmx
{

class I_IStream;
class I_OStream;

constexpr uint32_t kPacketStartMarker = 0xF2F2F2F2;
constexpr uint32_t kPacketEndMarker = 0xF4F4F4F4;
constexpr uint32_t kEnvelopeMarker = 0xF5F5F5F5;
constexpr uint32_t kEnvelopeEndMarker = 0xF6F6F6F6;
constexpr uint32_t kPacketHeaderSize = 26;
constexpr uint32_t kPacketMinSize = kPacketHeaderSize + 4;
constexpr uint32_t kEnvelopeOverhead = 20;
// Larger packets leave in the envelope.
constexpr uint32_t kPlainPacketLimit = 1024;
constexpr uint16_t kHighestReceivedVersion = 0x352;
constexpr uint32_t kCommandSuccess = 79;
constexpr uint32_t kCommandError = 69;

// Largest total, plain or compressed length a receiver accepts (1 GiB unless set).
// Files of older servers arrive whole inside one answer, so the default is large.
uint32_t get_ReceiveLimit();
void put_ReceiveLimit(uint32_t bytes);

class Packet
{
public:
    virtual ~Packet();

    Packet(const Packet&) = delete;
    Packet& operator=(const Packet&) = delete;

    // Adds a line about `bytes` to the traffic log (when logging is on).
    virtual void LogTraffic(uint32_t bytes) = 0;

    // true opens "protocol.log" in the current folder for this packet; false drops it.
    void EnableLogging(bool enable);

    // Compresses `size` bytes of `data` into `destination` (room for `capacity`
    // bytes) with the compressor; answers the compressed length. `betweenPieces`
    // runs after each piece of output (at most the compressor's buffer), and what
    // it throws ends the compression. Output beyond the room throws xInternalError
    // ERR_INTERNAL_INVALID_PARAMETER.
    uint32_t Compress(uint8_t* destination, uint32_t capacity, const uint8_t* data, uint32_t size,
                      const std::function<void()>& betweenPieces = {});
    // Inflates `sourceSize` bytes onto the end of `destination`, feeding the
    // compressor's buffer slice by slice and giving the output room a piece (64 KiB)
    // at a time, so that the buffer grows with the bytes really produced; answers
    // them, never more than `limit` whatever the stream holds.
    uint32_t UnCompress(ZNETW_Buffer& destination, uint32_t limit, const uint8_t* source, uint32_t sourceSize);

    // Whether `size` more bytes lie before the trailer: position + size is at most
    // end of data - trailer - 4. False without a buffer.
    bool IsReadingSafe(uint32_t size) const
    {
        return mBuffer && static_cast<uint64_t>(mBuffer->get_Offset()) + size + mTrailerLength + 4 <=
                              mBuffer->get_DataSize();
    }

    uint16_t get_TrailerLength() const { return mTrailerLength; }
    uint32_t get_ParamBytes() const { return mParamBytes; }
    const ZNETW_Buffer* get_Buffer() const { return mBuffer.get(); }

protected:
    Packet(I_Converter* converter, smart_ptr<I_Compressor> compressor);

    uint16_t mTrailerLength = 0;
    uint32_t mParamBytes = 0;
    uint16_t mVersion = 0;
    uint16_t mParamCount = 0;
    uint32_t mRemoteID = 0;
    uint32_t mCommand = 0xFFFFFFFF;
    smart_ptr<I_LogFile> mLog;
    std::unique_ptr<ZNETW_Buffer> mBuffer;
    I_Converter* mConverter;
    smart_ptr<I_Compressor> mCompressor;
};

class PacketSnd : public I_PacketSnd, public Packet
{
public:
    // Starts the packet: a default buffer with the header written (lengths and
    // count 0).
    PacketSnd(I_OStream& out, uint32_t remoteID, uint32_t command, I_Converter* converter,
              smart_ptr<I_Compressor> compressor, uint16_t version);
    // Writes nothing: Init must come before any parameter (a writer before it
    // throws xInternalError ERR_INTERNAL_FUNC_MUST_NOT_BE_CALLED).
    PacketSnd(I_OStream& out, I_Converter* converter, smart_ptr<I_Compressor> compressor, uint16_t version);

    // Appends the end marker, fills in the header's lengths and count, writes the
    // packet (plain up to 1024 bytes, else in the envelope) and flushes the stream.
    // On a socket stream the packet's time starts before its compression, and a
    // compression that outlasts the time-out ends the transfer with the stream's
    // xStreamError 0x6050A before any byte is written. Stream and compressor
    // failures pass through; memory that cannot be had is xInsufficientError 0x53502
    // (RethrowAsClientFailure).
    void Send() override;
    void Init(uint32_t remoteID, uint32_t command, uint16_t version) override;
    // Whether `moreBytes` more parameter bytes still give a packet that Send can
    // frame: a total length, and for an envelope its lengths, within 32 bits.
    bool CanTake(uint64_t moreBytes);
    // A packet that carries a secret (a key, a password) wipes every copy it lets
    // go of: the buffer blocks it grows out of or drops, and its compressed
    // envelope. Set before the secret is written.
    void put_HoldsSecret(bool holdsSecret);
    void put_Converter(I_Converter* converter) override { mConverter = converter; }
    I_Converter* get_Converter() const override { return mConverter; }
    bool get_IsSingleByte() const override;
    void put_ParamCount(uint16_t count) override { mParamCount = count; }
    uint16_t get_ParamCount() const override { return mParamCount; }
    uint32_t get_RemoteID() const override { return mRemoteID; }
    uint16_t get_Version() const override { return mVersion; }
    uint32_t get_Command() const override { return mCommand; }
    I_OStream& get_OStream() const override { return mOut; }

    void put_BinaryParam(const void* data, uint32_t size) override;
    void put_BoolParam(bool value) override;
    void put_UCharParam(uint8_t value) override;
    void put_CharParam(char value) override;
    void put_UCharParam2(UChar value) override;
    void put_ShortParam(int16_t value) override;
    void put_UShortParam(uint16_t value) override;
    void put_LongParam(int32_t value) override;
    void put_ULongParam(uint32_t value) override;
    void put_FloatParam(float value) override;
    void put_DoubleParam(double value) override;
    void put_LLongParam(int64_t value) override;
    void put_ULLongParam(uint64_t value) override;
    void put_StringParam(const UChar* text, int32_t count) override;
    void put_StringParam(const char* text, int32_t length) override;
    void put_StringParam(const String& value) override;

    // "\t<<< " bytes "\t(S:" parameter bytes before them ")\n".
    void LogTraffic(uint32_t bytes) override;

private:
    void WriteHeader();
    // Send without its translation of failures.
    void Frame();
    // One scalar or binary parameter: its bytes, the byte count and the count.
    void AppendParam(const void* data, uint32_t size);
    // A scalar of `Size` bytes, big-endian.
    template <uint32_t Size> void AppendBigEndian(uint64_t value);
    void SendInEnvelope(uint32_t total);

    I_OStream& mOut;
    bool mPendingInit;
    bool mHoldsSecret = false;
};

class PacketRcv : public I_PacketRcv, public Packet
{
public:
    PacketRcv(I_IStream& in, I_Converter* converter, smart_ptr<I_Compressor> compressor);

    // Reads one plain packet or envelope from the stream and leaves the read
    // position at the first parameter. A bad marker or length, an envelope that
    // does not check out and a missing end marker throw xConnectionError 0x82515;
    // a version above 0x352 throws 0x82514. Stream failures pass through; memory
    // that cannot be had is xInsufficientError 0x53502 (RethrowAsClientFailure).
    // The buffers grow as bytes arrive or inflate, whatever lengths are claimed.
    void Recieve() override;
    void put_Converter(I_Converter* converter) override { mConverter = converter; }
    I_Converter* get_Converter() const override { return mConverter; }
    bool get_IsSingleByte() const override;
    uint16_t get_ParamCount() const override { return mParamCount; }
    uint32_t get_RemoteID() const override { return mRemoteID; }
    uint16_t get_Version() const override { return mVersion; }
    uint32_t get_Command() const override { return mCommand; }
    uint32_t get_ReceivedTotal() const { return mReceivedTotal; }

    // Every reader checks its bytes first: a read past the parameters throws
    // xConnectionError 0x82515 and leaves the position where it was.
    void get_BinaryParam(void* data, uint32_t size) override;
    bool get_BoolParam() override;
    uint8_t get_UCharParam() override;
    char get_CharParam() override;
    UChar get_UCharParam2() override;
    int16_t get_ShortParam() override;
    uint16_t get_UShortParam() override;
    int32_t get_LongParam() override;
    uint32_t get_ULongParam() override;
    float get_FloatParam() override;
    double get_DoubleParam() override;
    int64_t get_LLongParam() override;
    uint64_t get_ULLongParam() override;
    void get_StringParam(UChar* buffer, int32_t capacity) override;
    UChar* get_UCharStrParam() override;
    void get_StringParam(char* buffer, int32_t capacity) override;
    char* get_CharStrParam() override;
    // A UTF-16 body (flag 0) is taken as UTF-16 text.
    void get_CharStrParam(String& value) override;
    void get_StringParam(String& value) override;

    // ">>> " bytes "; R:" parameter bytes announced ")\n".
    void LogTraffic(uint32_t bytes) override;

private:
    void ReceivePlain();
    void ReceiveEnvelope();
    void ParseHeader();
    // The next `size` parameter bytes.
    const uint8_t* Take(uint32_t size);
    uint64_t TakeBigEndian(uint32_t size);
    // The length of a string parameter and, for a non-empty one, past its flag byte.
    uint32_t TakeStringLength(uint8_t* flag);

    I_IStream& mIn;
    uint32_t mReceivedTotal = 0;
};

// The command of an answer: 79 or 69; any other throws xConnectionError 0x82515.
uint32_t CheckResponsePacket(const I_PacketRcv& answer);

// Whether a packet of version `received` can be read by a side that supports up to
// `supported`.
bool Is_Consistent_Protocol_Versions(uint16_t received, uint16_t supported);

} // namespace qmx
