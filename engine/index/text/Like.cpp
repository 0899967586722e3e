#include "engine/index/text/Like.h"

#include <unicode/uchar.h>

#include "base/text/I_Localizable.h"
#include "engine/index/text/UnitText.h"

namespace qmx
{

namespace
{

struct ExactUnits
{
    bool Same(UChar textUnit, UChar patternUnit) const { return textUnit == patternUnit; }
    bool SameEscaped(UChar textUnit, UChar patternUnit) const { return textUnit == patternUnit; }
};

struct CollatedUnits
{
    const I_Collator* collator;

    bool Same(UChar textUnit, UChar patternUnit) const
    {
        int32_t status = 0;
        return collator->compare(&textUnit, 1, &patternUnit, 1, status) == 0;
    }
    bool SameEscaped(UChar textUnit, UChar patternUnit) const { return u_tolower(textUnit) == u_tolower(patternUnit); }
};

// The matcher as a loop. After a run of "%" every later text position is tried
// for the rest of the pattern; a further "%" inside that rest either matches
// (1), or exhausts its own candidates and ends the whole search (-1), so an
// earlier "%" is never resumed and only the last one needs to be remembered.
template <class Units>
int32_t Match(const UChar* text, int32_t n, const UChar* pattern, int32_t m, UChar escape, const Units& units)
{
    if (m == 1 && pattern[0] == u'%')
        return 1;
    int32_t i = 0;
    int32_t j = 0;
    int32_t starPattern = -1; // pattern position after the last run of "%"
    int32_t starText = 0;     // next text position to try for it
    for (;;)
    {
        int32_t result = 2; // 2: the loop below ran out of text or pattern
        while (i < n && j < m)
        {
            const UChar p = pattern[j];
            if (p == escape)
            {
                if (++j >= m || !units.SameEscaped(text[i], pattern[j]))
                {
                    result = 0;
                    break;
                }
                ++i;
                ++j;
            }
            else if (p == u'%')
            {
                while (j < m && pattern[j] == u'%')
                    ++j;
                if (j == m)
                    return 1;
                starPattern = j;
                starText = i;
                result = 3; // look for a candidate position
                break;
            }
            else if (p == u'_' || units.Same(text[i], p))
            {
                ++i;
                ++j;
            }
            else
            {
                result = 0;
                break;
            }
        }
        if (result == 2)
        {
            if (i < n)
                result = 0;
            else
            {
                while (j < m && pattern[j] == u'%')
                    ++j;
                return j == m ? 1 : -1;
            }
        }
        if (result == 0 && starPattern < 0)
            return 0;
        // A failed attempt (0) moves on to the next candidate of the last "%".
        const UChar next = pattern[starPattern];
        const bool anyUnit = next == escape || next == u'_';
        while (starText < n && !anyUnit && !units.Same(text[starText], next))
            ++starText;
        if (starText >= n)
            return -1;
        i = starText++;
        j = starPattern;
    }
}

} // namespace

int32_t Like(const UChar* text, int32_t length, const UChar* pattern, int32_t patternLength, UChar escape)
{
    return Match(TextOrEmpty(text), MeasureUnits(text, length), TextOrEmpty(pattern),
                 MeasureUnits(pattern, patternLength), escape, ExactUnits());
}

int32_t Like_Collator(const UChar* text, int32_t length, const UChar* pattern, int32_t patternLength, UChar escape,
                      const I_Collator* collator)
{
    if (!collator)
        return Like(text, length, pattern, patternLength, escape);
    return Match(TextOrEmpty(text), MeasureUnits(text, length), TextOrEmpty(pattern),
                 MeasureUnits(pattern, patternLength), escape, CollatedUnits{collator});
}

int32_t DoLike(const UChar* text, int32_t length, const UChar* pattern, int32_t patternLength, UChar escape,
               const I_Collator* collator)
{
    return Like_Collator(text, length, pattern, patternLength, escape, collator);
}

} // namespace qmx
