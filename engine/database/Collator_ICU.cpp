#include "engine/database/Collator_ICU.h"

#include <unicode/coll.h>
#include <unicode/ucol.h>
#include <unicode/uiter.h>
#include <unicode/usearch.h>
#include <unicode/ustring.h>

#include "engine/index/text/UnitText.h"

namespace qmx
{

Collator_ICU::~Collator_ICU()
{
    if (mCollator)
        ucol_close(mCollator);
}

UColAttributeValue Collator_ICU::getAttribute(UColAttribute attribute, int32_t& status) const
{
    UErrorCode code = UErrorCode(status);
    const UColAttributeValue value =
        UColAttributeValue(ucol_getAttribute(mCollator, ::UColAttribute(attribute), &code));
    status = code;
    return value;
}

void Collator_ICU::setAttribute(UColAttribute attribute, UColAttributeValue value, int32_t& status)
{
    UErrorCode code = UErrorCode(status);
    ucol_setAttribute(mCollator, ::UColAttribute(attribute), ::UColAttributeValue(value), &code);
    status = code;
}

int32_t Collator_ICU::compare(const UChar* a, int32_t lengthA, const UChar* b, int32_t lengthB, int32_t& status) const
{
    status = U_ZERO_ERROR;
    if (!mCollator)
    {
        status = U_ILLEGAL_ARGUMENT_ERROR;
        return u_strCompare(TextOrEmpty(a), MeasureUnits(a, lengthA), TextOrEmpty(b), MeasureUnits(b, lengthB), true);
    }
    return ucol_strcoll(mCollator, a, lengthA, b, lengthB);
}

const UChar* Collator_ICU::strstr(const UChar* text, int32_t length, const UChar* pattern, int32_t patternLength,
                                  int32_t& status) const
{
    UErrorCode code = U_ZERO_ERROR;
    UStringSearch* search = usearch_openFromCollator(pattern, patternLength, text, length, mCollator, nullptr, &code);
    status = code;
    if (U_FAILURE(code))
    {
        if (search)
            usearch_close(search);
        return nullptr;
    }
    const int32_t position = usearch_first(search, &code);
    usearch_close(search);
    status = code;
    if (U_FAILURE(code) || position == USEARCH_DONE)
        return nullptr;
    return text + position;
}

int32_t Collator_ICU::getSortKeyPrefix(const UChar* text, int32_t length, uint8_t* key, int32_t capacity) const
{
    if (!mCollator || capacity <= 0)
        return 0;
    UCharIterator iterator;
    uiter_setString(&iterator, TextOrEmpty(text), MeasureUnits(text, length));
    uint32_t state[2] = {0, 0};
    UErrorCode code = U_ZERO_ERROR;
    const int32_t written = ucol_nextSortKeyPart(mCollator, &iterator, state, key, capacity, &code);
    return U_FAILURE(code) ? 0 : written;
}

int32_t Collator_ICU::getSortKey(const UChar* text, int32_t length, uint8_t* key, int32_t capacity) const
{
    if (!mCollator)
        return 0;
    return ucol_getSortKey(mCollator, TextOrEmpty(text), MeasureUnits(text, length), key, capacity);
}

bool Collator_ICU::get_IsEqual(I_Collator* other)
{
    if (!other)
        return false;
    const UCollator* theirs = static_cast<const UCollator*>(other->get_Imp());
    if (!mCollator || !theirs)
        return mCollator == theirs;
    return *icu::Collator::fromUCollator(mCollator) == *icu::Collator::fromUCollator(theirs);
}

} // namespace qmx
