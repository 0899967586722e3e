// qmx::Collator_ICU: collation of UTF-16 text by an ICU collator.
//
// The handle may be null (ICU could not make the collator); then comparisons fall
// back to code-point order and report ICU's illegal-argument code in the status,
// attributes read as the default, and strstr finds nothing.
#pragma once

#include <cstdint>

#include "base/text/I_Localizable.h"

struct UCollator;

namespace qmx
{

class Collator_ICU final : public I_Collator
{
public:
    // Takes over the handle (may be null); it is closed with the object.
    explicit Collator_ICU(UCollator* collator) : mCollator(collator) {}
    Collator_ICU(const Collator_ICU&) = delete;
    Collator_ICU& operator=(const Collator_ICU&) = delete;
    ~Collator_ICU() override;

    UColAttributeValue getAttribute(UColAttribute attribute, int32_t& status) const override;
    void setAttribute(UColAttribute attribute, UColAttributeValue value, int32_t& status) override;
    // Clears the status first; negative, 0 or positive.
    int32_t compare(const UChar* a, int32_t lengthA, const UChar* b, int32_t lengthB, int32_t& status) const override;
    // The first match of the pattern by ICU string search under this collator, or
    // null (also when the search cannot be opened, an empty pattern for one).
    const UChar* strstr(const UChar* text, int32_t length, const UChar* pattern, int32_t patternLength,
                        int32_t& status) const override;
    // Whether ICU holds both collators equal; false for a null other.
    bool get_IsEqual(I_Collator* other) override;
    void* get_Imp() const override { return mCollator; }
    // The first bytes of ICU's partial sort key (ucol_nextSortKeyPart), which hold no
    // zero byte; 0 without a handle or on a failure.
    int32_t getSortKeyPrefix(const UChar* text, int32_t length, uint8_t* key, int32_t capacity) const override;
    // ICU's whole sort key (ucol_getSortKey); 0 without a handle.
    int32_t getSortKey(const UChar* text, int32_t length, uint8_t* key, int32_t capacity) const override;
    // The simple characters are the ASCII ones that take part in no tailored string
    // of ASCII characters alone, such as a contraction "ch" (ICU's root collation has
    // no contraction of ASCII characters alone), that carry a primary weight under
    // the present attributes (not ignorable, not shifted) and that are not digits
    // under numeric collation. Over such texts the primary weights are the
    // characters' own, one after the other, so comparing their ranks compares the
    // texts' primary levels, which ICU compares first at any strength. The ranks
    // follow the primary bytes of each character's own sort key; when one
    // character's bytes begin another's (an expansion), no character is simple.
    // Made on first use and again after an attribute other than the strength is set.
    int32_t getPrimaryRanks(const UChar* text, int32_t length, uint8_t* key, int32_t capacity) const override;

private:
    void MakePrimaryRanks() const;

    UCollator* mCollator;
    mutable bool mRanksMade = false;
    mutable uint8_t mRanks[128] = {}; // 0: not a simple character
};

} // namespace qmx
