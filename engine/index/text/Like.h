// The LIKE pattern matcher of the LIKE predicate and of field searches.
//
// In a pattern "%" matches any run of units (an empty one too), "_" exactly one
// unit, and the escape unit makes the next pattern unit literal. Lengths of -1
// mean up to the terminating zero; a null text or pattern is the empty one.
//
// Results: 1 match; 0 no match; -1 no match, and no later start in the text can
// match either (the search is over at every level). Callers treat anything other
// than 1 as no match.
#pragma once

#include <cstdint>

#include "base/text/UChar.h"

namespace qmx
{

class I_Collator;

// Units compared exactly.
int32_t Like(const UChar* text, int32_t length, const UChar* pattern, int32_t patternLength, UChar escape);
// Units compared by the collator (single units whose compare gives 0 match); an
// escaped unit matches when the simple lower-case mappings are equal. Without a
// collator it is Like.
int32_t Like_Collator(const UChar* text, int32_t length, const UChar* pattern, int32_t patternLength, UChar escape,
                      const I_Collator* collator);
// Like_Collator with a collator, Like without one.
int32_t DoLike(const UChar* text, int32_t length, const UChar* pattern, int32_t patternLength, UChar escape,
               const I_Collator* collator);

} // namespace qmx
