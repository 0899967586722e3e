// Length-prefixed ("Pascal") 8-bit strings: one length byte, then that many
// characters, no terminator.
#pragma once

#include <cstdint>

namespace qmx
{

// Writes the characters of `source` up to its zero, at most `maximum` and at most
// 255 of them, after one leading length byte; source and destination may be the
// same buffer. A null source or destination does nothing. The destination holds
// min(maximum, 255) + 1 bytes.
void c2pstrcpy(const char* source, unsigned char* destination, uint16_t maximum);

// Copies min(source length byte, maximum) characters and a zero after them. A null
// source or destination does nothing. The destination holds maximum + 1 bytes.
void p2cstrcpy(const unsigned char* source, char* destination, uint16_t maximum);

} // namespace qmx
