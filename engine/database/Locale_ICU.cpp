#include "engine/database/Locale_ICU.h"

#include <map>
#include <mutex>

#include <unicode/ucol.h>
#include <unicode/uloc.h>
#include <unicode/ustring.h>

#include "engine/database/Collator_ICU.h"

namespace qmx
{

namespace
{

// At most this many locale names keep a prototype; the collators of any other are
// opened each time.
constexpr size_t kPrototypeLimit = 16;

// The prototypes by locale name, made on first use and closed by
// ReleaseCollatorPrototypes at the engine's shut-down: a function-local static map
// would be destroyed at exit with its collators still open.
std::mutex gPrototypeGuard;
std::map<std::string, UCollator*>* gPrototypes = nullptr;

// A new collator of the locale, as ucol_open makes it; null when ICU cannot make one.
// Opening one looks the locale's tailoring up in ICU's cache and builds its settings
// each time, and every database, table and field that reads its settings back makes
// one; a clone of a collator of the same name shares both. So the first collator of
// each name is kept until the engine shuts down as the prototype of the later ones:
// it is never changed (attributes are set on the clones), and ICU clones a const
// collator safely from any thread.
UCollator* OpenCollator(const std::string& name)
{
    const std::lock_guard<std::mutex> lock(gPrototypeGuard);
    if (!gPrototypes)
        gPrototypes = new std::map<std::string, UCollator*>();
    std::map<std::string, UCollator*>& prototypes = *gPrototypes;
    UErrorCode status = U_ZERO_ERROR;
    const auto known = prototypes.find(name);
    if (known != prototypes.end())
    {
        UCollator* clone = ucol_clone(known->second, &status);
        if (U_FAILURE(status) && clone)
        {
            ucol_close(clone);
            clone = nullptr;
        }
        return clone;
    }
    UCollator* collator = ucol_open(name.c_str(), &status);
    if (U_FAILURE(status) && collator)
    {
        ucol_close(collator);
        collator = nullptr;
    }
    if (!collator || prototypes.size() >= kPrototypeLimit)
        return collator;
    status = U_ZERO_ERROR;
    UCollator* clone = ucol_clone(collator, &status);
    if (U_FAILURE(status) || !clone)
    {
        if (clone)
            ucol_close(clone);
        return collator;
    }
    prototypes.emplace(name, collator);
    return clone;
}

} // namespace

Locale_ICU::Locale_ICU(const char* name) : mName(name ? name : uloc_getDefault()) {}

void Locale_ICU::ReleaseCollatorPrototypes()
{
    const std::lock_guard<std::mutex> lock(gPrototypeGuard);
    if (!gPrototypes)
        return;
    for (const auto& prototype : *gPrototypes)
        ucol_close(prototype.second);
    delete gPrototypes;
    gPrototypes = nullptr;
}

I_Collator* Locale_ICU::CreateCollator() const
{
    return new Collator_ICU(OpenCollator(mName));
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
