/*
 * Computes MD5 digests in streaming form and renders a string's digest as hexadecimal text.
 * MD5Init sets the starting state, my_MD5Update folds input into it block by block through
 * TransformBlock, and my_MD5Final sends the padding and bit count through my_MD5Update too before
 * writing the state out. The context's count also tells how full its buffer is, so the two must
 * change together. GetMD5 runs the whole sequence on its own context.
 */
#include "base/text/MD5.h"

#include <cstring>
#include <string.h>

#include "base/text/HexDump.h"
#include "base/text/String.h"

namespace qmx
{

namespace
{

// floor(2^32 * |sin(i + 1)|) for the 64 steps.
// clang-format off
constexpr uint32_t kSineTable[64] = {
    0xD76AA478, 0xE8C7B756, 0x242070DB, 0xC1BDCEEE, 0xF57C0FAF, 0x4787C62A, 0xA8304613, 0xFD469501,
    0x698098D8, 0x8B44F7AF, 0xFFFF5BB1, 0x895CD7BE, 0x6B901122, 0xFD987193, 0xA679438E, 0x49B40821,
    0xF61E2562, 0xC040B340, 0x265E5A51, 0xE9B6C7AA, 0xD62F105D, 0x02441453, 0xD8A1E681, 0xE7D3FBC8,
    0x21E1CDE6, 0xC33707D6, 0xF4D50D87, 0x455A14ED, 0xA9E3E905, 0xFCEFA3F8, 0x676F02D9, 0x8D2A4C8A,
    0xFFFA3942, 0x8771F681, 0x6D9D6122, 0xFDE5380C, 0xA4BEEA44, 0x4BDECFA9, 0xF6BB4B60, 0xBEBFBC70,
    0x289B7EC6, 0xEAA127FA, 0xD4EF3085, 0x04881D05, 0xD9D4D039, 0xE6DB99E5, 0x1FA27CF8, 0xC4AC5665,
    0xF4292244, 0x432AFF97, 0xAB9423A7, 0xFC93A039, 0x655B59C3, 0x8F0CCC92, 0xFFEFF47D, 0x85845DD1,
    0x6FA87E4F, 0xFE2CE6E0, 0xA3014314, 0x4E0811A1, 0xF7537E82, 0xBD3AF235, 0x2AD7D2BB, 0xEB86D391,
};
// clang-format on

// Left-rotation amounts: four per round, repeated over the round's 16 steps.
constexpr uint32_t kShifts[4][4] = {{7, 12, 17, 22}, {5, 9, 14, 20}, {4, 11, 16, 23}, {6, 10, 15, 21}};

constexpr uint32_t kBlockBytes = 64;
// Padding always starts with 0x80; the bit count takes the last 8 bytes of a block.
constexpr uint32_t kCountOffset = 56;

// `bits` must be 1 to 31: at 0 the right shift would be by 32, which is undefined. kShifts stays
// within 4 to 23.
inline uint32_t RotateLeft(uint32_t value, uint32_t bits)
{
    return (value << bits) | (value >> (32 - bits));
}

// Built from single bytes, so neither the host's byte order nor the alignment matters: 01 02 00 00
// gives 0x201.
inline uint32_t LoadLittleEndian(const unsigned char* bytes)
{
    return static_cast<uint32_t>(bytes[0]) | static_cast<uint32_t>(bytes[1]) << 8 |
           static_cast<uint32_t>(bytes[2]) << 16 | static_cast<uint32_t>(bytes[3]) << 24;
}

inline void StoreLittleEndian(uint32_t value, unsigned char* bytes)
{
    bytes[0] = static_cast<unsigned char>(value);
    bytes[1] = static_cast<unsigned char>(value >> 8);
    bytes[2] = static_cast<unsigned char>(value >> 16);
    bytes[3] = static_cast<unsigned char>(value >> 24);
}

void TransformBlock(uint32_t state[4], const unsigned char block[kBlockBytes])
{
    uint32_t words[16];
    for (uint32_t i = 0; i < 16; ++i)
        words[i] = LoadLittleEndian(block + 4 * i);

    uint32_t a = state[0], b = state[1], c = state[2], d = state[3];
    for (uint32_t step = 0; step < 64; ++step)
    {
        const uint32_t round = step / 16;
        uint32_t mix;
        uint32_t word;
        switch (round)
        {
        case 0:
            mix = (b & c) | (~b & d);
            word = step;
            break;
        case 1:
            mix = (b & d) | (c & ~d);
            // Rounds differ in the order they visit the 16 words; here steps 16, 17 and 18 take
            // words 1, 6 and 11 (5 * 16 + 1 = 81, 81 mod 16 = 1).
            word = 5 * step + 1;
            break;
        case 2:
            mix = b ^ c ^ d;
            word = 3 * step + 5;
            break;
        default:
            mix = c ^ (b | ~d);
            word = 7 * step;
            break;
        }
        const uint32_t rotated = RotateLeft(a + mix + words[word % 16] + kSineTable[step], kShifts[round][step % 4]);
        // The four roles move one place; b changes last because c needs its old value, while a's
        // old value is already in `rotated`.
        a = d;
        d = c;
        c = b;
        b += rotated;
    }
    state[0] += a;
    state[1] += b;
    state[2] += c;
    state[3] += d;
    // The words are the message (a password, often): leave no copy on the stack.
    explicit_bzero(words, sizeof words);
}

} // namespace

void my_MD5Update(ZELKOVA_MD5* context, const unsigned char* input, uint32_t length)
{
    if (length == 0)
        return;
    // Taken before the count moves on: after 70 bytes the count is 560 bits, and 70 mod 64 leaves
    // 6 waiting.
    const uint32_t used = (context->count[0] >> 3) % kBlockBytes;

    const uint32_t bitsLow = length << 3;
    context->count[0] += bitsLow;
    // Unsigned addition wraps, and a sum below its addend shows it: 0xFFFFFFF8 + 8 gives 0, below
    // 8, so the high word takes a carry.
    if (context->count[0] < bitsLow)
        ++context->count[1];
    // The three bits that `length << 3` pushed out at the top.
    context->count[1] += length >> 29;

    uint32_t done = 0;
    if (used > 0)
    {
        const uint32_t room = kBlockBytes - used;
        // Input that exactly fills the buffer goes on to the transform, so at most 63 bytes wait
        // between calls.
        if (length < room)
        {
            std::memcpy(context->buffer + used, input, length);
            return;
        }
        std::memcpy(context->buffer + used, input, room);
        TransformBlock(context->state, context->buffer);
        done = room;
    }
    for (; length - done >= kBlockBytes; done += kBlockBytes)
        TransformBlock(context->state, input + done);
    if (done < length)
        std::memcpy(context->buffer, input + done, length - done);
}

void my_MD5Final(unsigned char digest[16], ZELKOVA_MD5* context)
{
    // Saved first, because the padding goes through my_MD5Update and raises the count.
    unsigned char bitCount[8];
    StoreLittleEndian(context->count[0], bitCount);
    StoreLittleEndian(context->count[1], bitCount + 4);

    // 0x80, then zeros up to 56 bytes modulo 64 (a full block of padding when the
    // buffer already holds 56 or more).
    static const unsigned char kPadding[kBlockBytes] = {0x80};
    const uint32_t used = (context->count[0] >> 3) % kBlockBytes;
    // With 55 bytes waiting, 1 byte of padding is enough; with 56 it takes 64, since the 0x80 must
    // be written. The 8 count bytes then complete the last block.
    const uint32_t padding = used < kCountOffset ? kCountOffset - used : kBlockBytes + kCountOffset - used;
    my_MD5Update(context, kPadding, padding);
    my_MD5Update(context, bitCount, sizeof bitCount);

    for (uint32_t i = 0; i < 4; ++i)
        StoreLittleEndian(context->state[i], digest + 4 * i);
    // explicit_bzero, unlike memset, is never dropped as a dead store.
    explicit_bzero(context, sizeof *context);
}

void GetMD5(const String& text, unsigned char* out)
{
    ZELKOVA_MD5 context;
    MD5Init(&context);

    const char* bytes = text.getBufferA(static_cast<const char*>(nullptr));
    const int32_t units = text.length();
    if (bytes && units > 0)
    {
        const size_t n = strnlen(bytes, static_cast<size_t>(units));
        my_MD5Update(&context, reinterpret_cast<const unsigned char*>(bytes), static_cast<uint32_t>(n));
    }

    unsigned char digest[16];
    my_MD5Final(digest, &context);
    for (uint32_t i = 0; i < 16; ++i)
    {
        out[2 * i] = static_cast<unsigned char>(gHexByteTexts[digest[i]][0]);
        out[2 * i + 1] = static_cast<unsigned char>(gHexByteTexts[digest[i]][1]);
    }
    explicit_bzero(digest, sizeof digest);
}

} // namespace qmx

extern "C" void MD5Init(qmx::ZELKOVA_MD5* context)
{
    // The buffer stays unset: while the count is zero, nothing reads it before my_MD5Update writes
    // it.
    context->count[0] = 0;
    context->count[1] = 0;
    context->state[0] = 0x67452301;
    context->state[1] = 0xEFCDAB89;
    context->state[2] = 0x98BADCFE;
    context->state[3] = 0x10325476;
}
