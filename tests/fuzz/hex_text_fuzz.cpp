// Hexadecimal text to bytes, 8-bit and UTF-16, bounded by the length given.
//
// Input layout:
//   byte 0   0: the text is 8-bit; 1: UTF-16 (pairs of bytes in the machine's order);
//            other values end the run
//   rest     the text, not terminated by a zero
#include <cstring>
#include <memory>

#include "base/errors/xException.h"
#include "base/text/HexDump.h"
#include "base/text/UChar.h"
#include "tests/fuzz/FuzzHarness.h"

namespace
{

// The decoded bytes must fit what the text can hold: two digits a byte.
void Check(const uint8_t* decoded, uint32_t length, size_t characters)
{
    std::unique_ptr<const uint8_t[]> owned(decoded);
    if (length > characters / 2)
        qmx::fuzz::Finding("more bytes decoded than the text has digit pairs");
    uint32_t sum = 0;
    for (uint32_t i = 0; i < length; ++i)
        sum += owned[i];
    (void)sum;
}

void DecodeHex(const uint8_t* data, size_t size)
{
    qmx::fuzz::InitializeEngine();
    if (size < 1 || data[0] > 1)
        return;
    const size_t length = size - 1;
    try
    {
        if (data[0] == 0)
        {
            std::unique_ptr<char[]> text(new char[length]);
            std::memcpy(text.get(), data + 1, length);
            uint32_t count = static_cast<uint32_t>(length);
            Check(qmx::DataFromHexString(text.get(), count), count, length);
        }
        else
        {
            const size_t units = length / 2;
            std::unique_ptr<qmx::UChar[]> text(new qmx::UChar[units]);
            std::memcpy(text.get(), data + 1, units * sizeof(qmx::UChar));
            uint32_t count = static_cast<uint32_t>(units);
            Check(qmx::DataFromHexString(text.get(), count), count, units);
        }
    }
    catch (const qmx::xException&)
    {
    }
}

} // namespace

ZK_FUZZ_HARNESS(hex_text, DecodeHex, nullptr)
