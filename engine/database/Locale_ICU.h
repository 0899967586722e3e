// qmx::Locale_ICU: a locale of ICU, known by its name.
#pragma once

#include <cstdint>
#include <string>

#include "base/text/I_Localizable.h"

namespace qmx
{

class Locale_ICU final : public I_Locale
{
public:
    // Keeps a copy of the name; null takes ICU's default locale id at this moment.
    explicit Locale_ICU(const char* name);
    // Closes the collators kept as the prototypes of each locale's later ones; a
    // collator made after it opens its locale's prototype again. The engine's shut-down
    // calls it.
    static void ReleaseCollatorPrototypes();

    const char* getName() const override { return mName.c_str(); }
    // A new collator for the locale; when ICU cannot make one its handle is null.
    I_Collator* CreateCollator() const override;
    // Full case mappings under this locale; they return the mapped length.
    int32_t strToLower(UChar* destination, int32_t capacity, const UChar* source, int32_t length,
                       int32_t* status) const override;
    int32_t strToUpper(UChar* destination, int32_t capacity, const UChar* source, int32_t length,
                       int32_t* status) const override;

private:
    std::string mName;
};

// The locale factory that the binding installs into libzbase; the caller deletes it.
I_Locale* CreateLocale_icu(const char* name);

} // namespace qmx
