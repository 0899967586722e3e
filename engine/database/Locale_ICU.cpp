#include "engine/database/Locale_ICU.h"

#include <unicode/ucol.h>
#include <unicode/uloc.h>
#include <unicode/ustring.h>

#include "engine/database/Collator_ICU.h"

namespace qmx
{

Locale_ICU::Locale_ICU(const char* name) : mName(name ? name : uloc_getDefault()) {}

I_Collator* Locale_ICU::CreateCollator() const
{
    UErrorCode status = U_ZERO_ERROR;
    UCollator* collator = ucol_open(mName.c_str(), &status);
    if (U_FAILURE(status) && collator)
    {
        ucol_close(collator);
        collator = nullptr;
    }
    return new Collator_ICU(collator);
}

int32_t Locale_ICU::strToLower(UChar* destination, int32_t capacity, const UChar* source, int32_t length,
                               int32_t* status) const
{
    UErrorCode code = UErrorCode(*status);
    const int32_t mapped = u_strToLower(destination, capacity, source, length, mName.c_str(), &code);
    *status = code;
    return mapped;
}

int32_t Locale_ICU::strToUpper(UChar* destination, int32_t capacity, const UChar* source, int32_t length,
                               int32_t* status) const
{
    UErrorCode code = UErrorCode(*status);
    const int32_t mapped = u_strToUpper(destination, capacity, source, length, mName.c_str(), &code);
    *status = code;
    return mapped;
}

I_Locale* CreateLocale_icu(const char* name)
{
    return new Locale_ICU(name);
}

} // namespace qmx
