/*
 * Copies text into a new array in one pass, putting a backslash before each apostrophe and
 * backslash, with one template serving both character widths.
 */
#include "base/text/Escape.h"

#include <string>

namespace qmx
{

namespace
{

template <class Ch> Ch* Escape(const Ch* text)
{
    if (!text)
        return nullptr;
    // Sized for the worst case, where each unit is doubled: "it's" gets room for 9 units and uses
    // 6 with its terminator.
    Ch* const result = new Ch[2 * std::char_traits<Ch>::length(text) + 1];
    Ch* out = result;
    for (; *text; ++text)
    {
        if (*text == Ch('\'') || *text == Ch('\\'))
            *out++ = Ch('\\');
        *out++ = *text;
    }
    *out = 0;
    return result;
}

} // namespace

UChar* EscapeStringU(const UChar* text, bool)
{
    return Escape(text);
}

char* EscapeStringA(const char* text, bool)
{
    return Escape(text);
}

void FreeStringU(UChar* text)
{
    delete[] text;
}

void FreeStringA(char* text)
{
    delete[] text;
}

} // namespace qmx
