/*
 * Carries numbers as big-endian bytes, and text and raw blocks, over a socket, with an optional
 * send buffer and a read-ahead receive buffer. Typed puts end in put(buffer, count), which
 * collects bytes until the buffer is full or Flush is called; typed gets end in DoGet, which uses
 * up read-ahead bytes before it receives more. The first failure is kept and closes the stream,
 * and later calls that reach DoPut or DoGet with bytes to move throw it again.
 */
#include "remote/net/Binary_Socket_Stream.h"

#include <openssl/crypto.h>

#include <algorithm>
#include <cstring>
#include <string>

#include "base/text/String.h"
#include "remote/core/ClientErrors.h"

namespace qmx
{

namespace
{
constexpr uint8_t kTextFlag8Bit = 1;
constexpr uint8_t kTextFlagUtf16 = 0;
// Also the limit from which a read bypasses the receive buffer.
constexpr uint32_t kReceiveBufferSize = 16 * 1024;
} // namespace

Binary_Socket_Stream::Binary_Socket_Stream(uint32_t bufferSize)
{
    SetBufferSize(bufferSize);
}

Binary_Socket_Stream::~Binary_Socket_Stream()
{
    if (mLog)
    {
        // The log is only a trace: its failures must not escape a destructor.
        try
        {
            mLog->Flush();
            mLog->Close();
        }
        catch (const xException&)
        {
        }
    }
}

void Binary_Socket_Stream::SetBufferSize(uint32_t size)
{
    // Bytes still waiting in the old buffer are dropped, so Flush first if they must be sent. Size
    // 0 leaves no buffer, and put then sends at once.
    mBuffer.reset(size > 0 ? new uint8_t[size] : nullptr);
    mBufferSize = size;
    mBuffered = 0;
}

void* Binary_Socket_Stream::get_Handle() const
{
    return reinterpret_cast<void*>(static_cast<intptr_t>(Descriptor()));
}

uint64_t Binary_Socket_Stream::Seek(uint64_t, ESeekMode)
{
    // A socket has no position to move, so the result is the same for any arguments.
    return 0xFFFFFFFF;
}

void Binary_Socket_Stream::Flush()
{
    if (mBuffered == 0)
        return;
    const uint32_t size = mBuffered;
    // Cleared before the send, so that a throw from DoPut does not leave the same bytes to be sent
    // again.
    mBuffered = 0;
    DoPut(mBuffer.get(), size);
}

void Binary_Socket_Stream::WipeSendBuffer()
{
    // Wipes the whole capacity and not just mBuffered bytes, because bytes already flushed are
    // still in memory. Unsent bytes are lost.
    if (mBuffer)
        OPENSSL_cleanse(mBuffer.get(), mBufferSize);
    mBuffered = 0;
}

void Binary_Socket_Stream::Reset()
{
    mBuffered = 0;
    mReceivedAt = mReceivedEnd = 0;
    Stream_Imp::Reset();
}

void Binary_Socket_Stream::Fail(uint32_t code)
{
    mLastError = code;
    // Only the first failure is stored and closes the stream; a later one throws its own code but
    // leaves mFailure alone.
    if (mFailure == 0)
    {
        mFailure = code;
        Close();
    }
    throw xStreamError(code);
}

void Binary_Socket_Stream::ThrowIfFailed()
{
    if (mFailure != 0)
    {
        // Repeats the stored first code, and reports a count of 0 since this call moved nothing.
        mLastError = mFailure;
        mLastCount = 0;
        throw xStreamError(mFailure);
    }
}

void Binary_Socket_Stream::ThrowIfTransferTimeOver()
{
    ThrowIfFailed();
    if (TransferTimeOver())
        Fail(kErrStreamRead);
}

uint32_t Binary_Socket_Stream::DoPut(const void* buffer, uint32_t count)
{
    // An empty transfer returns before the failure check, so it does not throw even on a failed
    // stream.
    if (count == 0)
        return 0;
    ThrowIfFailed();
    // A send that timed out is reported with the read code; other send failures get the write
    // code.
    if (SendAll(buffer, count) < 0)
        Fail(TransferTimedOut() ? kErrStreamRead : kErrStreamWrite);
    mLastCount = count;
    return count;
}

uint32_t Binary_Socket_Stream::DoGet(void* buffer, uint32_t count)
{
    if (count == 0)
        return 0;
    ThrowIfFailed();
    uint8_t* const out = static_cast<uint8_t*>(buffer);
    // With 10 bytes held and 100 asked for, 10 are copied here and 90 stay missing.
    const uint32_t held = std::min(count, mReceivedEnd - mReceivedAt);
    if (held > 0)
        std::memcpy(out, mReceived.get() + mReceivedAt, held);
    mReceivedAt += held;
    uint32_t got = held;
    if (got < count)
    {
        const uint32_t missing = count - got;
        ptrdiff_t arrived;
        // Large remainders go straight into the caller's memory, which saves a copy. The held
        // bytes are used up by now, so nothing is overtaken.
        if (missing >= kReceiveBufferSize)
            arrived = ReceiveSome(out + got, missing, missing);
        else
        {
            if (!mReceived)
                mReceived.reset(new uint8_t[kReceiveBufferSize]);
            arrived = ReceiveSome(mReceived.get(), missing, kReceiveBufferSize);
            // Emptied before the result is looked at, so a failed receive leaves no stale bytes to
            // hand out.
            mReceivedAt = mReceivedEnd = 0;
            if (arrived > 0)
            {
                mReceivedEnd = static_cast<uint32_t>(arrived);
                // If 90 were missing and 300 arrived, 90 go to the caller and 210 stay for the
                // next read.
                mReceivedAt = std::min(mReceivedEnd, missing);
                std::memcpy(out + got, mReceived.get(), mReceivedAt);
                arrived = mReceivedAt;
            }
        }
        if (arrived < 0)
        {
            // Fail does not touch the count, so the caller can still learn how many bytes came
            // before the error.
            mLastCount = got;
            Fail(kErrStreamRead);
        }
        got += static_cast<uint32_t>(arrived);
    }
    mLastCount = got;
    // Nothing at all means the end of the stream; a shorter result than asked for is partial data.
    // Both close the stream.
    if (got == 0)
        Fail(kErrStreamEof);
    if (got < count)
        Fail(kErrStreamPartialData);
    return count;
}

I_OStream& Binary_Socket_Stream::put(const void* buffer, uint32_t count)
{
    // Counted when put, not when sent, so the total includes bytes still in the buffer.
    LogTraffic(count, true);
    if (count == 0)
        return *this;
    const uint8_t* bytes = static_cast<const uint8_t*>(buffer);
    if (mBufferSize == 0)
    {
        DoPut(bytes, count);
        return *this;
    }
    if (count <= mBufferSize - mBuffered)
    {
        std::memcpy(mBuffer.get() + mBuffered, bytes, count);
        mBuffered += count;
        // A full buffer leaves at once, so between calls there is always room for at least one
        // byte when buffering is on.
        if (mBuffered == mBufferSize)
            Flush();
        return *this;
    }
    // Bytes that do not fit go whole, after what the buffer holds: a packet put
    // at once into an empty buffer leaves in one send, not cut at the buffer's
    // size, which would leave its tail waiting for the peer's delayed ACK.
    Flush();
    if (count >= mBufferSize)
        DoPut(bytes, count);
    else
    {
        std::memcpy(mBuffer.get(), bytes, count);
        mBuffered = count;
    }
    return *this;
}

I_OStream& Binary_Socket_Stream::put(I_IStream& in)
{
    in.get(*this);
    return *this;
}

I_OStream& Binary_Socket_Stream::PutBigEndian(uint64_t value, uint32_t size)
{
    uint8_t bytes[8];
    // Highest byte first: 0x1234 with size 2 gives 0x12 (shift 8), then 0x34 (shift 0). The size
    // must not exceed 8.
    for (uint32_t i = 0; i < size; ++i)
        bytes[i] = static_cast<uint8_t>(value >> (8 * (size - 1 - i)));
    return put(bytes, size);
}

I_OStream& Binary_Socket_Stream::put(bool value)
{
    return PutBigEndian(value ? 1 : 0, 1);
}

I_OStream& Binary_Socket_Stream::put(uint8_t value)
{
    return PutBigEndian(value, 1);
}

I_OStream& Binary_Socket_Stream::put(char value)
{
    return PutBigEndian(static_cast<uint8_t>(value), 1);
}

I_OStream& Binary_Socket_Stream::put(int16_t value)
{
    // Negative values travel as two's complement: -2 becomes FF FE.
    return PutBigEndian(static_cast<uint16_t>(value), 2);
}

I_OStream& Binary_Socket_Stream::put(uint16_t value)
{
    return PutBigEndian(value, 2);
}

I_OStream& Binary_Socket_Stream::put(int32_t value)
{
    return PutBigEndian(static_cast<uint32_t>(value), 4);
}

I_OStream& Binary_Socket_Stream::put(uint32_t value)
{
    return PutBigEndian(value, 4);
}

I_OStream& Binary_Socket_Stream::put(float value)
{
    uint32_t bits;
    // Copies the bit pattern without converting the value, so 1.0f is sent as 3F 80 00 00.
    std::memcpy(&bits, &value, sizeof bits);
    return PutBigEndian(bits, 4);
}

I_OStream& Binary_Socket_Stream::put(double value)
{
    uint64_t bits;
    std::memcpy(&bits, &value, sizeof bits);
    return PutBigEndian(bits, 8);
}

I_OStream& Binary_Socket_Stream::put(int64_t value)
{
    return PutBigEndian(static_cast<uint64_t>(value), 8);
}

I_OStream& Binary_Socket_Stream::put(uint64_t value)
{
    return PutBigEndian(value, 8);
}

I_OStream& Binary_Socket_Stream::put(const UChar* text, int32_t count)
{
    uint32_t units = 0;
    // A negative count means zero-terminated text; a null pointer is sent as length 0. The length
    // counts UTF-16 units, not bytes.
    if (text)
        units = count < 0 ? static_cast<uint32_t>(std::char_traits<UChar>::length(text)) : static_cast<uint32_t>(count);
    PutBigEndian(units, 4);
    if (units > 0)
    {
        PutBigEndian(kTextFlagUtf16, 1);
        // The units go as they lie in memory, without the byte swap that numbers get.
        put(static_cast<const void*>(text), 2 * units);
    }
    return *this;
}

I_OStream& Binary_Socket_Stream::put(const char* text, int32_t count)
{
    uint32_t bytes = 0;
    if (text)
        bytes = count < 0 ? static_cast<uint32_t>(std::strlen(text)) : static_cast<uint32_t>(count);
    PutBigEndian(bytes, 4);
    // Empty text is just its four length bytes, with no flag. "abc" is 00 00 00 03, the flag 01,
    // then 61 62 63.
    if (bytes > 0)
    {
        PutBigEndian(kTextFlag8Bit, 1);
        put(static_cast<const void*>(text), bytes);
    }
    return *this;
}

I_IStream& Binary_Socket_Stream::get(void* buffer, uint32_t count)
{
    DoGet(buffer, count);
    // Reached only when the read succeeded, so failed reads do not add to the received total.
    LogTraffic(count, false);
    return *this;
}

I_IStream& Binary_Socket_Stream::get(I_OStream&)
{
    return *this;
}

uint64_t Binary_Socket_Stream::GetBigEndian(uint32_t size)
{
    uint8_t bytes[8];
    get(bytes, size);
    uint64_t value = 0;
    // Each step makes room for the next byte: 12 34 gives 0x12, then 0x1234.
    for (uint32_t i = 0; i < size; ++i)
        value = value << 8 | bytes[i];
    return value;
}

I_IStream& Binary_Socket_Stream::get(bool& value)
{
    value = GetBigEndian(1) != 0;
    return *this;
}

I_IStream& Binary_Socket_Stream::get(uint8_t& value)
{
    value = static_cast<uint8_t>(GetBigEndian(1));
    return *this;
}

I_IStream& Binary_Socket_Stream::get(char& value)
{
    value = static_cast<char>(GetBigEndian(1));
    return *this;
}

I_IStream& Binary_Socket_Stream::get(int16_t& value)
{
    value = static_cast<int16_t>(GetBigEndian(2));
    return *this;
}

I_IStream& Binary_Socket_Stream::get(uint16_t& value)
{
    value = static_cast<uint16_t>(GetBigEndian(2));
    return *this;
}

I_IStream& Binary_Socket_Stream::get(int32_t& value)
{
    value = static_cast<int32_t>(GetBigEndian(4));
    return *this;
}

I_IStream& Binary_Socket_Stream::get(uint32_t& value)
{
    value = static_cast<uint32_t>(GetBigEndian(4));
    return *this;
}

I_IStream& Binary_Socket_Stream::get(float& value)
{
    const uint32_t bits = static_cast<uint32_t>(GetBigEndian(4));
    std::memcpy(&value, &bits, sizeof value);
    return *this;
}

I_IStream& Binary_Socket_Stream::get(double& value)
{
    const uint64_t bits = GetBigEndian(8);
    std::memcpy(&value, &bits, sizeof value);
    return *this;
}

I_IStream& Binary_Socket_Stream::get(int64_t& value)
{
    value = static_cast<int64_t>(GetBigEndian(8));
    return *this;
}

I_IStream& Binary_Socket_Stream::get(uint64_t& value)
{
    value = GetBigEndian(8);
    return *this;
}

I_IStream& Binary_Socket_Stream::get(UChar* buffer, int32_t count)
{
    // Reads bare units, with neither length nor flag, so the caller must have read those first. A
    // count of zero or less reads nothing.
    if (count > 0)
        get(static_cast<void*>(buffer), 2 * static_cast<uint32_t>(count));
    return *this;
}

void Binary_Socket_Stream::EnableLogging(bool enable)
{
    if (enable)
        mLog = CreateLogFile(String(u""), String(u"protocol.log"), 255, true);
    else
        mLog = nullptr;
}

void Binary_Socket_Stream::LogTraffic(uint32_t bytes, bool sent)
{
    if (sent)
        mTotalSent += bytes;
    else
        mTotalReceived += bytes;
    // The totals run without a log too, so one enabled later shows the figures since the counting
    // began.
    if (!mLog)
        return;
    if (sent)
        *mLog << "\t<<< " << bytes << "\t(S:" << mTotalSent << "; R:" << mTotalReceived << ")\n";
    else
        *mLog << ">>> " << bytes << "\t\t(S:" << mTotalSent << "; R:" << mTotalReceived << ")\n";
}

} // namespace qmx
