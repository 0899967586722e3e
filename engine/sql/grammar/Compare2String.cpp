/*
 * ASCII-only case folding by byte range, independent of the locale, shared by a lowering copy and
 * a comparison that allocates nothing.
 */
#include "engine/sql/grammar/Compare2String.h"

namespace qmx
{
namespace
{

char LowerAscii(char c)
{
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

} // namespace

std::string myToLower(const char* text)
{
    std::string lowered(text);
    for (char& c : lowered)
        c = LowerAscii(c);
    return lowered;
}

namespace zsql
{

bool Compare2String(const char* text, const char* word)
{
    if (!text)
        text = "";
    if (!word)
        word = "";
    for (;; ++text, ++word)
    {
        // A shorter text stops here, its NUL differing from the word's next byte, so neither
        // pointer runs past its end.
        if (LowerAscii(*text) != *word)
            return false;
        if (*word == '\0')
            return true;
    }
}

} // namespace zsql
} // namespace qmx
