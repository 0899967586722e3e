#include "engine/sql/grammar/Compare2String.h"

namespace qmx
{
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
        char folded = *text;
        if (folded >= 'A' && folded <= 'Z')
            folded = static_cast<char>(folded - 'A' + 'a');
        if (folded != *word)
            return false;
        if (*word == '\0')
            return true;
    }
}

} // namespace zsql
} // namespace qmx
