// The copy of a few bytes that a file read or write moves, most of them one value of
// a column: a copy of a constant size is a move or two of its own, where the
// compiler makes the copy of a variable count into a call of the string move, whose
// start costs more than such a value's move.
#pragma once

#include <cstdint>
#include <cstring>

namespace qmx
{

inline void CopySmall(char* to, const char* from, uint32_t count)
{
    switch (count)
    {
    case 8:
        std::memcpy(to, from, 8);
        break;
    case 4:
        std::memcpy(to, from, 4);
        break;
    case 2:
        std::memcpy(to, from, 2);
        break;
    case 1:
        *to = *from;
        break;
    default:
        // Texts of up to 32 bytes: two moves of a constant size that overlap in the
        // middle.
        if (count > 16 && count <= 32)
        {
            std::memcpy(to, from, 16);
            std::memcpy(to + count - 16, from + count - 16, 16);
        }
        else if (count > 8 && count <= 16)
        {
            std::memcpy(to, from, 8);
            std::memcpy(to + count - 8, from + count - 8, 8);
        }
        else
        {
            std::memcpy(to, from, count);
        }
    }
}

} // namespace qmx
