#include "engine/database/Collator_ICU.h"

#include <algorithm>
#include <array>
#include <iterator>
#include <map>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include <unicode/coll.h>
#include <unicode/ucol.h>
#include <unicode/uiter.h>
#include <unicode/uset.h>
#include <unicode/usearch.h>
#include <unicode/ustring.h>

#include "engine/index/text/UnitText.h"

namespace qmx
{

namespace
{

// The characters of the tailored strings of ASCII characters alone (contractions
// such as "ch"): a character tailored alone keeps its primary weights, whichever
// they are, in every text, and a text of ASCII characters alone never holds a string
// with another character (the canonical closures of accented letters, say). Reading
// the tailored set takes milliseconds for some tailorings, so each tailoring's rules
// are read once a process. False when the set cannot be read.
bool AsciiOfTailoredStrings(const UCollator* collator, std::array<bool, 128>& inStrings)
{
    // Collators of databases on other threads read and fill it too.
    static std::mutex guard;
    static std::map<std::u16string, std::array<bool, 128>> known;
    int32_t rulesLength = 0;
    const UChar* rules = ucol_getRules(collator, &rulesLength);
    std::u16string key(rules ? rules : u"", rules ? size_t(std::max(rulesLength, 0)) : 0);
    {
        const std::lock_guard<std::mutex> lock(guard);
        const auto found = known.find(key);
        if (found != known.end())
        {
            inStrings = found->second;
            return true;
        }
    }
    UErrorCode code = U_ZERO_ERROR;
    USet* tailored = ucol_getTailoredSet(collator, &code);
    if (U_FAILURE(code) || !tailored)
    {
        if (tailored)
            uset_close(tailored);
        return false;
    }
    std::array<bool, 128> made{};
    UChar units[64];
    const int32_t items = uset_getItemCount(tailored);
    for (int32_t i = 0; i < items && U_SUCCESS(code); ++i)
    {
        UChar32 first = 0;
        UChar32 last = 0;
        const int32_t length = uset_getItem(tailored, i, &first, &last, units, 64, &code);
        // A string too long to read might hold any character: the failure ends it.
        if (length > 0 && U_SUCCESS(code) &&
            std::all_of(units, units + length, [](UChar unit) { return unit < 128; }))
        {
            for (int32_t k = 0; k < length; ++k)
                made[units[k]] = true;
        }
    }
    uset_close(tailored);
    if (U_FAILURE(code))
        return false;
    inStrings = made;
    const std::lock_guard<std::mutex> lock(guard);
    known.emplace(std::move(key), made);
    return true;
}

} // namespace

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
    // The strength changes no primary weight; the others may.
    if (attribute != kColAttr_Strength)
        mRanksMade = false;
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

int32_t Collator_ICU::getPrimaryRanks(const UChar* text, int32_t length, uint8_t* key, int32_t capacity) const
{
    if (!mCollator)
        return -1;
    if (!mRanksMade)
        MakePrimaryRanks();
    const int32_t count = MeasureUnits(text, length);
    for (int32_t i = 0; i < count; ++i)
    {
        if (text[i] >= 128 || mRanks[text[i]] == 0)
            return -1;
    }
    const int32_t written = std::min(count, std::max(capacity, 0));
    for (int32_t i = 0; i < written; ++i)
        key[i] = mRanks[text[i]];
    return written;
}

void Collator_ICU::MakePrimaryRanks() const
{
    mRanksMade = true;
    std::fill(std::begin(mRanks), std::end(mRanks), uint8_t(0));
    std::array<bool, 128> excluded{};
    if (!AsciiOfTailoredStrings(mCollator, excluded))
        return;
    UErrorCode code = U_ZERO_ERROR;
    if (ucol_getAttribute(mCollator, UCOL_NUMERIC_COLLATION, &code) == UCOL_ON)
        std::fill(excluded.begin() + '0', excluded.begin() + '9' + 1, true);
    // Each character's primary bytes: its sort key up to the first level separator
    // (primary weights hold no byte below 2).
    std::vector<std::pair<std::string, UChar>> primaries;
    for (UChar c = 0; c < 128; ++c)
    {
        uint8_t bytes[64];
        const int32_t size = excluded[c] ? 0 : ucol_getSortKey(mCollator, &c, 1, bytes, int32_t(sizeof bytes));
        if (size <= 0 || size > int32_t(sizeof bytes))
            continue;
        int32_t primary = 0;
        while (primary < size && bytes[primary] > 1)
            ++primary;
        if (primary != 0)
            primaries.emplace_back(std::string(reinterpret_cast<const char*>(bytes), size_t(primary)), c);
    }
    std::sort(primaries.begin(), primaries.end());
    uint8_t rank = 0;
    for (size_t i = 0; i < primaries.size(); ++i)
    {
        const std::string& bytes = primaries[i].first;
        if (i == 0 || bytes != primaries[i - 1].first)
        {
            // Sorted, a string that begins another lies right before it or before
            // strings that begin with it too.
            if (i != 0 && bytes.compare(0, primaries[i - 1].first.size(), primaries[i - 1].first) == 0)
            {
                std::fill(std::begin(mRanks), std::end(mRanks), uint8_t(0));
                return;
            }
            ++rank;
        }
        mRanks[primaries[i].second] = rank;
    }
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
