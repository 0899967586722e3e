/*
 * Writes call parameters into a growing byte vector and reads them back, so that a test can check
 * both sides of an exchange without a connection. On the sending side the signed and floating
 * writers recast their value and pass it to the unsigned writer of the same width, which stores
 * the bytes and counts the parameter. On the receiving side the reads go through Take, which
 * checks the bounds and moves the position. The bytes carry no type marks, so values must be read
 * in the order and widths in which they were written.
 */
#include "tests/support/TestPackets.h"

#include <cstring>
#include <stdexcept>

#include "base/text/I_Converter.h"
#include "base/text/String.h"
#include "tests/support/UnexpectedCall.h"

namespace qmx
{
namespace test
{

namespace
{
// The flag byte after the length of a non-empty string. The writer puts only these two values,
// while the reader takes anything but kStringUtf16 as single-byte text.
constexpr uint8_t kStringSingleByte = 1;
constexpr uint8_t kStringUtf16 = 0;
} // namespace

bool TestPacketSnd::get_IsSingleByte() const
{
    // A converter is optional; without one the answer is false.
    return mConverter && mConverter->get_IsSingleByte();
}

void TestPacketSnd::Send()
{
    UnexpectedCall("TestPacketSnd::Send");
}

void TestPacketSnd::Init(uint32_t, uint32_t, uint16_t)
{
    UnexpectedCall("TestPacketSnd::Init");
}

I_OStream& TestPacketSnd::get_OStream() const
{
    // There is no stream to return: the exception from UnexpectedCall ends the method, as it does
    // in the pointer-returning readers below.
    UnexpectedCall("TestPacketSnd::get_OStream");
}

void TestPacketSnd::put_StringParam(const UChar*, int32_t)
{
    UnexpectedCall("TestPacketSnd::put_StringParam(UTF-16)");
}

void TestPacketSnd::put_StringParam(const char*, int32_t)
{
    UnexpectedCall("TestPacketSnd::put_StringParam(8-bit)");
}

void TestPacketRcv::Recieve()
{
    UnexpectedCall("TestPacketRcv::Recieve");
}

bool TestPacketRcv::get_IsSingleByte() const
{
    return mConverter && mConverter->get_IsSingleByte();
}

void TestPacketRcv::get_StringParam(UChar*, int32_t)
{
    UnexpectedCall("TestPacketRcv::get_StringParam(UTF-16 buffer)");
}

UChar* TestPacketRcv::get_UCharStrParam()
{
    UnexpectedCall("TestPacketRcv::get_UCharStrParam");
}

void TestPacketRcv::get_StringParam(char*, int32_t)
{
    UnexpectedCall("TestPacketRcv::get_StringParam(8-bit buffer)");
}

char* TestPacketRcv::get_CharStrParam()
{
    UnexpectedCall("TestPacketRcv::get_CharStrParam");
}

void TestPacketRcv::get_CharStrParam(String&)
{
    UnexpectedCall("TestPacketRcv::get_CharStrParam(String)");
}

// Does not count a parameter, because one parameter may take several appends; the calling put_
// method raises mParamCount once.
void TestPacketSnd::Append(const void* data, size_t size)
{
    const uint8_t* bytes = static_cast<const uint8_t*>(data);
    mBytes.insert(mBytes.end(), bytes, bytes + size);
}

void TestPacketSnd::AppendBigEndian(uint64_t value, int bytes)
{
    // Starts at the highest byte: 0x1234 with bytes = 2 gives shifts 8 and 0 and appends 0x12,
    // 0x34. The shift must stay signed, as the loop ends when it drops below zero.
    for (int shift = 8 * (bytes - 1); shift >= 0; shift -= 8)
        mBytes.push_back(static_cast<uint8_t>(value >> shift));
}

void TestPacketSnd::put_BinaryParam(const void* data, uint32_t size)
{
    // Null is accepted with size 0, which adds no bytes but still counts as a parameter. No length
    // is written, so the reader has to know the size.
    if (!data && size > 0)
        throw std::invalid_argument("put_BinaryParam without data");
    Append(data, size);
    ++mParamCount;
}

void TestPacketSnd::put_BoolParam(bool value)
{
    // The called writer counts the parameter; counting here too would count it twice.
    put_UCharParam(value ? 1 : 0);
}

void TestPacketSnd::put_UCharParam(uint8_t value)
{
    mBytes.push_back(value);
    ++mParamCount;
}

void TestPacketSnd::put_ShortParam(int16_t value)
{
    // Keeps the bit pattern: -2 becomes 0xFFFE and is stored as FF FE.
    put_UShortParam(static_cast<uint16_t>(value));
}

void TestPacketSnd::put_UShortParam(uint16_t value)
{
    AppendBigEndian(value, 2);
    ++mParamCount;
}

void TestPacketSnd::put_LongParam(int32_t value)
{
    put_ULongParam(static_cast<uint32_t>(value));
}

void TestPacketSnd::put_ULongParam(uint32_t value)
{
    AppendBigEndian(value, 4);
    ++mParamCount;
}

void TestPacketSnd::put_FloatParam(float value)
{
    uint32_t bits;
    // Copying the bits avoids a numeric conversion: 1.0f travels as 3F 80 00 00, whereas a cast to
    // uint32_t would send 1 and lose fractions.
    std::memcpy(&bits, &value, sizeof bits);
    put_ULongParam(bits);
}

void TestPacketSnd::put_DoubleParam(double value)
{
    uint64_t bits;
    std::memcpy(&bits, &value, sizeof bits);
    put_ULLongParam(bits);
}

void TestPacketSnd::put_LLongParam(int64_t value)
{
    put_ULLongParam(static_cast<uint64_t>(value));
}

void TestPacketSnd::put_ULLongParam(uint64_t value)
{
    AppendBigEndian(value, 8);
    ++mParamCount;
}

void TestPacketSnd::put_StringParam(const String& value)
{
    const int32_t length = value.length();
    // The length counts units, not bytes. It is appended directly because put_ULongParam would
    // count it as a parameter of its own.
    AppendBigEndian(static_cast<uint32_t>(length), 4);
    // An empty string is just four zero bytes with no flag; the reader relies on this and returns
    // before looking for one.
    if (length > 0)
    {
        if (value.isSingleByte())
        {
            mBytes.push_back(kStringSingleByte);
            Append(value.getBufferA(nullptr), static_cast<size_t>(length));
        }
        else
        {
            mBytes.push_back(kStringUtf16);
            // Units are copied as they lie in memory, not through AppendBigEndian, and the reader
            // copies them back the same way. A two-unit string takes 4 + 1 + 4 = 9 bytes.
            Append(value.getBuffer(), 2 * static_cast<size_t>(length));
        }
    }
    ++mParamCount;
}

const uint8_t* TestPacketRcv::Take(size_t size)
{
    // Comparing with what is left, before moving, avoids an overflowing sum and leaves mPosition
    // unchanged when the read fails.
    if (size > get_Remaining())
        throw std::out_of_range("read past the end of the test packet");
    const uint8_t* bytes = mBytes.data() + mPosition;
    mPosition += size;
    return bytes;
}

uint64_t TestPacketRcv::TakeBigEndian(int bytes)
{
    const uint8_t* data = Take(static_cast<size_t>(bytes));
    uint64_t value = 0;
    // Rebuilds the value from the highest byte down: 0x12, 0x34 gives 0x12, then 0x1234.
    for (int i = 0; i < bytes; ++i)
        value = (value << 8) | data[i];
    return value;
}

void TestPacketRcv::get_BinaryParam(void* data, uint32_t size)
{
    // Taken before the null test, so a null destination skips the bytes.
    const uint8_t* bytes = Take(size);
    if (data && size > 0)
        std::memcpy(data, bytes, size);
}

bool TestPacketRcv::get_BoolParam()
{
    return get_UCharParam() != 0;
}

uint8_t TestPacketRcv::get_UCharParam()
{
    return *Take(1);
}

int16_t TestPacketRcv::get_ShortParam()
{
    return static_cast<int16_t>(get_UShortParam());
}

uint16_t TestPacketRcv::get_UShortParam()
{
    return static_cast<uint16_t>(TakeBigEndian(2));
}

int32_t TestPacketRcv::get_LongParam()
{
    return static_cast<int32_t>(get_ULongParam());
}

uint32_t TestPacketRcv::get_ULongParam()
{
    return static_cast<uint32_t>(TakeBigEndian(4));
}

float TestPacketRcv::get_FloatParam()
{
    const uint32_t bits = get_ULongParam();
    float value;
    std::memcpy(&value, &bits, sizeof value);
    return value;
}

double TestPacketRcv::get_DoubleParam()
{
    const uint64_t bits = get_ULLongParam();
    double value;
    std::memcpy(&value, &bits, sizeof value);
    return value;
}

int64_t TestPacketRcv::get_LLongParam()
{
    return static_cast<int64_t>(get_ULLongParam());
}

uint64_t TestPacketRcv::get_ULLongParam()
{
    return TakeBigEndian(8);
}

void TestPacketRcv::get_StringParam(String& value)
{
    const uint32_t length = get_ULongParam();
    if (length == 0)
    {
        value.clear();
        return;
    }
    // Checked before the cast below, where 0x80000000 would otherwise turn into a negative unit
    // count.
    if (length > INT32_MAX)
        throw std::out_of_range("string length beyond any string");
    const uint8_t flag = get_UCharParam();
    const int32_t units = static_cast<int32_t>(length);
    if (flag != kStringUtf16)
    {
        // Taking the bytes first means that a packet cut short throws before the caller's string
        // is touched.
        const uint8_t* bytes = Take(length);
        std::memcpy(value.getBufferA(units), bytes, length);
        value.releaseBufferA(units);
    }
    else
    {
        const uint8_t* bytes = Take(2 * static_cast<size_t>(length));
        std::memcpy(value.getBuffer(units), bytes, 2 * static_cast<size_t>(length));
        value.releaseBuffer(units);
    }
}

} // namespace test
} // namespace qmx
