// Reverses the byte order of a counter or RecID where it lies in a page buffer,
// which need not be aligned for the type; the index pages' byte swappers use it
// to turn a page between the volume's order and the machine's.
#pragma once

#include <cstdint>
#include <cstring>

namespace qmx
{

inline void SwapU16InPlace(char* at)
{
    uint16_t number;
    std::memcpy(&number, at, 2);
    number = __builtin_bswap16(number);
    std::memcpy(at, &number, 2);
}

inline void SwapU32InPlace(char* at)
{
    uint32_t number;
    std::memcpy(&number, at, 4);
    number = __builtin_bswap32(number);
    std::memcpy(at, &number, 4);
}

} // namespace qmx
