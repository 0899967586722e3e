// The MD5 message digest (RFC 1321) in its three steps, initialise, update and
// finalise, over a context record that the caller allocates, and the digest of a
// string as 32 upper-case hexadecimal characters.
//
// The client sends such digests in place of passwords when it logs in and when it
// creates or changes users, and the server computes the same, so the bytes must not
// change. An unsalted digest opens the account as well as the password does: never
// write one into a log or a stored file, and send it only over SSL.
#pragma once

#include <cstdint>

namespace qmx
{

class String;

// A plain record; 88 bytes on every target.
struct ZELKOVA_MD5
{
    uint32_t state[4];  // A, B, C, D
    uint32_t count[2];  // bits absorbed so far, modulo 2^64, low word first
    uint8_t buffer[64]; // the first (count / 8) mod 64 bytes wait for a full block
};

static_assert(sizeof(ZELKOVA_MD5) == 88, "the context record has a fixed layout");

} // namespace qmx

// Empties the context: no bits absorbed, the state at RFC 1321's initial words.
// Exported under this plain name.
extern "C" void MD5Init(qmx::ZELKOVA_MD5* context);

namespace qmx
{

// Absorbs `length` bytes; whole 64-byte blocks are transformed at once, the rest
// waits in the context's buffer.
void my_MD5Update(ZELKOVA_MD5* context, const unsigned char* input, uint32_t length);

// Pads the message and appends its bit count, writes the 16 digest bytes (A, B, C, D,
// each least significant byte first) and then sets every byte of the context to 0;
// the context needs a new MD5Init before it can be used again.
void my_MD5Final(unsigned char digest[16], ZELKOVA_MD5* context);

// The digest of the text's 8-bit form in the default code page, limited to its first
// length() bytes, written as 32 upper-case hexadecimal characters into `out`; no
// terminating zero. The 8-bit form is read only up to its terminator, so a text whose
// 8-bit form is shorter than length() (a lossy conversion) is never read past its end.
void GetMD5(const String& text, unsigned char* out);

} // namespace qmx
