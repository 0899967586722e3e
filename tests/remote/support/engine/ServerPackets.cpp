/*
 * Turns the parameters of one answer into bytes, and the bytes of one request back into values. An
 * answer grows by appending: numbers go out high byte first and raise the count, until Packet
 * trims the buffer and has the header added. A request is read front to back through Take, which
 * moves the position and throws MalformedRequest when too few bytes remain, so reads must follow
 * the order of the writes. A string is a 4-byte count and, unless that is 0, a form flag (0 for
 * 16-bit units) and the body.
 */
#include "tests/remote/support/engine/ServerPackets.h"

#include <algorithm>
#include <cstring>
#include <memory>

#include "base/text/String.h"
#include "tests/remote/support/ServerReply.h"

namespace qmx
{
namespace test
{

namespace
{

// Compared with the finished packet, not with the parameters alone: 1024 bytes still go out plain,
// 1025 go into the envelope.
constexpr size_t kPlainLimit = 1024;

} // namespace

Bytes AnswerParameters::Packet(uint32_t code, uint16_t version, uint32_t remoteID)
{
    // Cuts off the spare room; without this an answer of one bool would carry the buffer's initial
    // 128 bytes as parameters.
    mBytes.resize(mEnd);
    const Bytes plain = MakePacket(code, mBytes, mCount, version, remoteID);
    return plain.size() > kPlainLimit ? Envelope(plain) : plain;
}

void AnswerParameters::Send()
{
    throw std::logic_error("an answer is sent by its connection");
}

void AnswerParameters::Init(uint32_t, uint32_t, uint16_t)
{
    throw std::logic_error("an answer's header is written by its connection");
}

I_OStream& AnswerParameters::get_OStream() const
{
    throw std::logic_error("an answer has no stream");
}

void AnswerParameters::put_BinaryParam(const void* data, uint32_t size)
{
    // An empty block writes no bytes but still counts as a parameter. No length is written here,
    // so the caller must send it separately where the reader needs it.
    if (size)
        std::memcpy(Room(size), data, size);
    ++mCount;
}

void AnswerParameters::put_FloatParam(float value)
{
    uint32_t bits;
    // Copies the bit pattern, where a cast would convert the number: 1.0f goes out as 3F 80 00 00.
    std::memcpy(&bits, &value, sizeof bits);
    Number(bits, 4);
}

void AnswerParameters::put_DoubleParam(double value)
{
    uint64_t bits;
    std::memcpy(&bits, &value, sizeof bits);
    Number(bits, 8);
}

void AnswerParameters::put_StringParam(const UChar* text, int32_t count)
{
    // A negative count means the text ends at its 0 unit.
    if (text && count < 0)
        for (count = 0; text[count] != 0; ++count)
        {
        }
    const uint16_t parameters = mCount;
    if (!text || count <= 0)
    {
        // Null and empty texts look the same on the wire: four zero bytes, with no flag or body
        // after them.
        Number(0, 4);
        return;
    }
    Number(static_cast<uint32_t>(count), 4);
    // One flag byte, then two bytes a unit, low byte first, unlike the count before them: u"ab"
    // becomes 00 00 00 02, 00, 61 00 62 00.
    uint8_t* at = Room(1 + 2 * static_cast<size_t>(count));
    *at++ = 0;
    for (int32_t i = 0; i < count; ++i, at += 2)
    {
        at[0] = static_cast<uint8_t>(text[i]);
        at[1] = static_cast<uint8_t>(text[i] >> 8);
    }
    mCount = static_cast<uint16_t>(parameters + 1);
}

void AnswerParameters::put_StringParam(const char* text, int32_t length)
{
    if (text && length < 0)
        length = static_cast<int32_t>(std::strlen(text));
    const uint16_t parameters = mCount;
    if (!text || length <= 0)
    {
        Number(0, 4);
        return;
    }
    Number(static_cast<uint32_t>(length), 4);
    uint8_t* at = Room(1 + static_cast<size_t>(length));
    *at = 1;
    std::memcpy(at + 1, text, static_cast<size_t>(length));
    mCount = static_cast<uint16_t>(parameters + 1);
}

void AnswerParameters::put_StringParam(const String& value)
{
    put_StringParam(value.c_str(), value.length());
}

void RequestParameters::Recieve()
{
    throw std::logic_error("a request is read by its connection");
}

void RequestParameters::get_BinaryParam(void* data, uint32_t size)
{
    // Taken even when data is null, which lets a caller skip a block and still has a short request
    // refused.
    const uint8_t* bytes = Take(size);
    if (data)
        std::memcpy(data, bytes, size);
}

float RequestParameters::get_FloatParam()
{
    const auto bits = static_cast<uint32_t>(Number(4));
    float value;
    std::memcpy(&value, &bits, sizeof value);
    return value;
}

double RequestParameters::get_DoubleParam()
{
    const uint64_t bits = Number(8);
    double value;
    std::memcpy(&value, &bits, sizeof value);
    return value;
}

void RequestParameters::get_StringParam(UChar* buffer, int32_t capacity)
{
    const auto count = static_cast<uint32_t>(Number(4));
    if (count == 0)
        return;
    // The form flag is stepped over unread; this overload takes the body as 16-bit units whatever
    // the flag says.
    Take(1);
    // The whole body is consumed before the capacity is looked at, so the next parameter starts in
    // the right place even when the text is cut.
    const uint8_t* body = Take(2 * static_cast<size_t>(count));
    if (capacity < 1)
        return;
    // The capacity includes the terminator: 10 units into a capacity of 4 copy 3 and put the 0 at
    // index 3.
    const uint32_t copied = std::min<uint32_t>(count, static_cast<uint32_t>(capacity - 1));
    for (uint32_t i = 0; i < copied; ++i)
        buffer[i] = static_cast<UChar>(body[2 * i] | body[2 * i + 1] << 8);
    buffer[copied] = 0;
}

UChar* RequestParameters::get_UCharStrParam()
{
    const auto count = static_cast<uint32_t>(Number(4));
    if (count == 0)
        return nullptr;
    Take(1);
    const uint8_t* body = Take(2 * static_cast<size_t>(count));
    // The caller owns this array and must free it with delete[]; an empty text gave null above.
    auto* text = new UChar[count + 1];
    for (uint32_t i = 0; i < count; ++i)
        text[i] = static_cast<UChar>(body[2 * i] | body[2 * i + 1] << 8);
    text[count] = 0;
    return text;
}

void RequestParameters::get_StringParam(char* buffer, int32_t capacity)
{
    const auto count = static_cast<uint32_t>(Number(4));
    if (count == 0)
        return;
    Take(1);
    const uint8_t* body = Take(count);
    if (capacity < 1)
        return;
    const uint32_t copied = std::min<uint32_t>(count, static_cast<uint32_t>(capacity - 1));
    std::memcpy(buffer, body, copied);
    buffer[copied] = 0;
}

char* RequestParameters::get_CharStrParam()
{
    const auto count = static_cast<uint32_t>(Number(4));
    if (count == 0)
        return nullptr;
    Take(1);
    // Taken before the allocation, so a count beyond the request's end throws instead of asking
    // for that much memory.
    const uint8_t* body = Take(count);
    auto* text = new char[count + 1];
    std::memcpy(text, body, count);
    text[count] = 0;
    return text;
}

void RequestParameters::get_CharStrParam(String& value)
{
    const auto count = static_cast<uint32_t>(Number(4));
    if (count == 0)
    {
        value = String();
        return;
    }
    // Accepts the 8-bit form alone; a text flagged as 16-bit units is refused, where
    // get_StringParam would decode it.
    if (*Take(1) != 1)
        throw MalformedRequest();
    const auto* body = reinterpret_cast<const char*>(Take(count));
    value = String(body, static_cast<int32_t>(count), mEncoding.c_str());
}

void RequestParameters::Decode(uint32_t count, String& value)
{
    // Any flag other than 0 is read as the 8-bit form, in the encoding named at login.
    if (*Take(1) != 0)
    {
        value = String(reinterpret_cast<const char*>(Take(count)), static_cast<int32_t>(count), mEncoding.c_str());
        return;
    }
    const uint8_t* body = Take(2 * static_cast<size_t>(count));
    std::unique_ptr<UChar[]> units(new UChar[count]);
    for (uint32_t i = 0; i < count; ++i)
        units[i] = static_cast<UChar>(body[2 * i] | body[2 * i + 1] << 8);
    value = String(units.get(), static_cast<int32_t>(count));
}

void RequestParameters::get_StringParam(String& value)
{
    const auto count = static_cast<uint32_t>(Number(4));
    if (count == 0)
        value = String();
    else
        Decode(count, value);
}

const String& RequestParameters::get_StatementParam()
{
    // Without a session's slot the text goes into one owned by this object, so the returned
    // reference then lasts no longer than the object.
    if (!mLast)
    {
        mOwn.reset(new DecodedText);
        mLast = mOwn.get();
    }
    DecodedText& last = *mLast;
    const auto count = static_cast<uint32_t>(Number(4));
    if (count == 0)
    {
        last.bytes.clear();
        last.text = String();
        return last.text;
    }
    // An 8-bit text: the flag 1, then `count` bytes.
    if (mBytes.size() - mPosition > count && mBytes[mPosition] == 1)
    {
        // Looks past the flag without moving the position; a hit moves it below, a miss leaves
        // that to Decode.
        const auto* body = reinterpret_cast<const char*>(mBytes.data() + mPosition + 1);
        // The encoding is part of the match because the same bytes can mean another text in
        // another encoding.
        if (last.encoding == mEncoding && last.bytes.size() == count &&
            std::memcmp(last.bytes.data(), body, count) == 0)
        {
            mPosition += 1 + count;
            return last.text;
        }
        Decode(count, last.text);
        // Stored after decoding, so that if Decode throws, the old bytes still stand beside the
        // old text.
        last.bytes.assign(body, count);
        last.encoding = mEncoding;
        return last.text;
    }
    // Cleared before the text changes, so old bytes cannot match a new text. Empty bytes never
    // match, as the count compared is at least 1.
    last.bytes.clear();
    Decode(count, last.text);
    return last.text;
}

} // namespace test
} // namespace qmx
