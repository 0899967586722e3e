// qmx::Binary_Socket_Stream: the byte stream that carries packets. It is at once
// an input and an output stream; scalars travel big-endian:
//
//   operation                         bytes
//   bool, char, unsigned char         1 (a read bool is true for any non-zero byte)
//   short, unsigned short             2
//   long, unsigned long, float        4 (float as IEEE 754 binary32)
//   double, long long, unsigned ll    8 (double as IEEE 754 binary64)
//   (pointer, n)                      n raw bytes
//   get (UTF-16 pointer, count)       2 x count raw bytes
//   put (UTF-16 pointer, count)       u32 count (-1: measured), and when above 0 a
//                                     flag byte 0 and 2 x count raw bytes
//   put (8-bit pointer, length)       u32 length (-1: measured), and when above 0 a
//                                     flag byte 1 and the bytes
//
// Puts gather in the send buffer (none when its size is 0) and reach the socket on
// Flush or when a put does not fit: the buffered bytes go first, then a put of at
// least the buffer's size in one send of its own. Gets take their bytes from the
// receive buffer (16 KiB, made on the first get); when it holds too few, one
// receive takes what has arrived, up to its size, so that a packet's header and
// body usually come in one system call; a get of at least the buffer's size
// receives straight into its destination. Reset drops what the buffer holds.
// Failures throw xStreamError and stay the stream's last error.
//
// Time: BeginTransfer starts the time of one transfer (a packet sent, its
// compression included, or received; the connection id); every socket read and
// write until the next start must end within the handle's transfer time-out from
// then, or the transfer fails with ERR_STREAM_READ_ERROR (0x6050A), a write as much
// as a read, and so does ThrowIfTransferTimeOver once the time is spent.
//
// A transfer that failed (time-out, failure, end of stream) leaves bytes of a
// packet behind in one direction or the other, so the stream closes its socket at
// once and every later transfer throws the same error without touching it.
#pragma once

#include <cstdint>
#include <memory>

#include "base/io/LogFile.h"
#include "base/io/Stream_Imp.h"
#include "base/object/smart_ptr.h"

namespace qmx
{

class Binary_Socket_Stream : public Stream_Imp, public I_IStream, public I_OStream
{
public:
    // Closes and drops the traffic log and frees the send buffer; unsent bytes are
    // not sent.
    ~Binary_Socket_Stream() override;

    Binary_Socket_Stream(const Binary_Socket_Stream&) = delete;
    Binary_Socket_Stream& operator=(const Binary_Socket_Stream&) = delete;

    // Discards the send buffer with any unsent bytes and makes one of `size` bytes
    // (0: unbuffered).
    void SetBufferSize(uint32_t size);

    uint64_t get_ByteSize() const override { return 0; }
    // The socket descriptor.
    void* get_Handle() const override;
    // Not supported: 0xFFFFFFFF.
    uint64_t Seek(uint64_t position, ESeekMode origin) override;
    uint64_t Tell() const override { return 0; }
    // Sends the buffered bytes with one DoPut and empties the buffer.
    void Flush() override;
    // Empties the send buffer without sending, drops the received bytes no get has
    // taken and forgets the last error.
    void Reset() override;
    // Overwrites the whole send buffer with zeros, so that bytes already sent (a
    // password) do not stay behind in it; unsent bytes are dropped.
    void WipeSendBuffer();

    // Starts the time of one transfer.
    void BeginTransfer() { StartTransferTime(); }
    // Ends the transfer as a time-out does (ERR_STREAM_READ_ERROR 0x6050A, the
    // socket closed) when its time ran out while the client worked between two
    // socket calls, compressing its packet.
    void ThrowIfTransferTimeOver();
    // The error of the transfer that broke the stream; 0 while none did.
    uint32_t get_Failure() const { return mFailure; }

    // All of the bytes, or xStreamError: ERR_STREAM_READ_ERROR (0x6050A) when the
    // transfer's time ran out, ERR_STREAM_WRITE_ERROR (0x6050B) on another failure.
    uint32_t DoPut(const void* buffer, uint32_t count) override;
    // Exactly `count` bytes, or xStreamError: ERR_STREAM_EOF (0x60508) when the
    // peer closed before the first byte, ERR_STREAM_PARTIAL_DATA (0x6050D) after it,
    // ERR_STREAM_READ_ERROR (0x6050A) on a failed receive or when the transfer's
    // time ran out.
    uint32_t DoGet(void* buffer, uint32_t count) override;

    I_OStream& put(const void* buffer, uint32_t count) override;
    // Asks `in` to copy itself into this stream.
    I_OStream& put(I_IStream& in) override;
    I_OStream& put(bool value) override;
    I_OStream& put(uint8_t value) override;
    I_OStream& put(char value) override;
    I_OStream& put(int16_t value) override;
    I_OStream& put(uint16_t value) override;
    I_OStream& put(int32_t value) override;
    I_OStream& put(uint32_t value) override;
    I_OStream& put(float value) override;
    I_OStream& put(double value) override;
    I_OStream& put(int64_t value) override;
    I_OStream& put(uint64_t value) override;
    I_OStream& put(const UChar* text, int32_t count = -1) override;
    I_OStream& put(const char* text, int32_t count = -1) override;
    void IndentRight() override {}
    void IndentLeft() override {}
    void WriteIndent() override {}

    I_IStream& get(void* buffer, uint32_t count) override;
    // Does nothing.
    I_IStream& get(I_OStream& out) override;
    I_IStream& get(bool& value) override;
    I_IStream& get(uint8_t& value) override;
    I_IStream& get(char& value) override;
    I_IStream& get(int16_t& value) override;
    I_IStream& get(uint16_t& value) override;
    I_IStream& get(int32_t& value) override;
    I_IStream& get(uint32_t& value) override;
    I_IStream& get(float& value) override;
    I_IStream& get(double& value) override;
    I_IStream& get(int64_t& value) override;
    I_IStream& get(uint64_t& value) override;
    I_IStream& get(UChar* buffer, int32_t count) override;

    // true opens "protocol.log" for this stream; false drops it.
    void EnableLogging(bool enable);
    // Logs a put of `bytes` (sent) or a get (received).
    void LogTraffic(uint32_t bytes, bool sent);

    // True once a read met the end of the stream.
    bool get_Eof() const override { return mLastError == 0x60508; }
    bool CanRead() const override { return !get_Eof(); }

protected:
    explicit Binary_Socket_Stream(uint32_t bufferSize);

    // The handle's descriptor and transfers (SOCK_Stream or SSL_SOCK_Stream):
    // send_n and recv_some with their answers, StartTransfer and get_TimedOut.
    virtual int Descriptor() const = 0;
    virtual ptrdiff_t SendAll(const void* data, size_t size) = 0;
    virtual ptrdiff_t ReceiveSome(void* buffer, size_t least, size_t most) = 0;
    virtual void StartTransferTime() = 0;
    virtual bool TransferTimedOut() const = 0;
    virtual bool TransferTimeOver() = 0;

private:
    I_OStream& PutBigEndian(uint64_t value, uint32_t size);
    uint64_t GetBigEndian(uint32_t size);
    // Records `code`, closes the socket and throws.
    [[noreturn]] void Fail(uint32_t code);
    // Throws the error of an earlier failed transfer, if there was one.
    void ThrowIfFailed();

    std::unique_ptr<uint8_t[]> mBuffer;
    uint32_t mBufferSize = 0;
    uint32_t mBuffered = 0;
    // Received bytes [mReceivedAt, mReceivedEnd) of mReceived wait for a get.
    std::unique_ptr<uint8_t[]> mReceived;
    uint32_t mReceivedAt = 0;
    uint32_t mReceivedEnd = 0;
    smart_ptr<I_LogFile> mLog;
    uint64_t mTotalSent = 0;
    uint64_t mTotalReceived = 0;
    uint32_t mFailure = 0;
};

} // namespace qmx
