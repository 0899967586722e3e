#include "base/text/PascalText.h"

#include <algorithm>
#include <cstring>

namespace qmx
{

namespace
{

constexpr size_t kMaxPascalLength = 255;

} // namespace

void c2pstrcpy(const char* source, unsigned char* destination, uint16_t maximum)
{
    if (!source || !destination)
        return;
    const size_t length = strnlen(source, std::min<size_t>(maximum, kMaxPascalLength));
    // Moved before the length byte is written: in place, that byte is the source's first.
    std::memmove(destination + 1, source, length);
    destination[0] = static_cast<unsigned char>(length);
}

void p2cstrcpy(const unsigned char* source, char* destination, uint16_t maximum)
{
    if (!source || !destination)
        return;
    const size_t length = std::min<size_t>(source[0], maximum);
    std::memmove(destination, source + 1, length);
    destination[length] = 0;
}

} // namespace qmx
