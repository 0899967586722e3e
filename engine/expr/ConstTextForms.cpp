/*
 * Copies a constant's text, cut to a limit, into a caller's buffer or a new string.
 */
#include "engine/expr/ConstTextForms.h"

#include <algorithm>
#include <cstring>

#include "base/text/String.h"

namespace qmx
{

UChar* CopyTextForm(const String& text, int32_t definedLength, UChar* buffer, int32_t limit)
{
    if (!buffer)
        return nullptr;
    int32_t n = std::max(definedLength, 0);
    // With definedLength 5, a limit of 5 copies five units, but a limit of 4 copies three.
    if (limit >= 0 && limit < n)
        n = std::max(limit - 1, 0);
    n = std::min(n, text.length());
    if (n > 0)
        std::memcpy(buffer, text.c_str(), static_cast<size_t>(n) * sizeof(UChar));
    buffer[n] = 0;
    return buffer + n;
}

String* NewTextForm(const String& text, int32_t limit)
{
    int32_t n = text.length();
    if (limit >= 0 && limit < n)
        n = limit;
    return new String(text.c_str(), n);
}

} // namespace qmx
