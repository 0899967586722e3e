/*
 * Hands out constant byte-order marks together with their lengths, each public function passing
 * its own array to one template.
 */
#include "base/text/FileSignatures.h"

namespace qmx
{

namespace
{

// N comes from the array's type, so the length can't drift from the bytes. The length pointer is
// written unchecked and must not be null.
template <uint32_t N> const uint8_t* Signature(const uint8_t (&bytes)[N], uint32_t* length)
{
    *length = N;
    // The arrays have static storage: the pointer stays valid and must not be freed.
    return bytes;
}

constexpr uint8_t kUtf7[] = {0x2B, 0x2F, 0x76, 0x38};
constexpr uint8_t kUtf8[] = {0xEF, 0xBB, 0xBF};
constexpr uint8_t kUtf16[] = {0xFF, 0xFE};
// Begins with the whole UTF-16 mark, so code matching marks against a file must try this one
// first.
constexpr uint8_t kUtf32[] = {0xFF, 0xFE, 0x00, 0x00};
constexpr uint8_t kScsu[] = {0x0E, 0xFE, 0xFF};
constexpr uint8_t kBocu1[] = {0xFB, 0xEE, 0x28};
constexpr uint8_t kUtfEbcdic[] = {0xDD, 0x73, 0x66, 0x73};

} // namespace

const uint8_t* Get_FileSignature_UTF_7(uint32_t* length)
{
    return Signature(kUtf7, length);
}

const uint8_t* Get_FileSignature_UTF_8(uint32_t* length)
{
    return Signature(kUtf8, length);
}

const uint8_t* Get_FileSignature_UTF_16(uint32_t* length)
{
    return Signature(kUtf16, length);
}

const uint8_t* Get_FileSignature_UTF_32(uint32_t* length)
{
    return Signature(kUtf32, length);
}

const uint8_t* Get_FileSignature_UTF_SCCU(uint32_t* length)
{
    return Signature(kScsu, length);
}

const uint8_t* Get_FileSignature_UTF_BOCU_1(uint32_t* length)
{
    return Signature(kBocu1, length);
}

const uint8_t* Get_FileSignature_UTF_EBCDIC(uint32_t* length)
{
    return Signature(kUtfEbcdic, length);
}

} // namespace qmx
