/*
 * Formats integers at 64-bit width with snprintf and makes the UTF-16 form by casting each ASCII
 * digit to a unit.
 */
#include "base/text/NumberText.h"

#include <cinttypes>
#include <cstdio>

namespace qmx
{

void ToCharPtr::Set(int64_t value)
{
    std::snprintf(mText, sizeof mText, "%" PRId64, value);
}

void ToCharPtr::Set(uint64_t value)
{
    std::snprintf(mText, sizeof mText, "%" PRIu64, value);
}

void ToUCharPtr::Widen(const char* digits)
{
    int i = 0;
    for (; digits[i] != 0; ++i)
        mText[i] = static_cast<UChar>(digits[i]);
    mText[i] = 0;
}

} // namespace qmx
