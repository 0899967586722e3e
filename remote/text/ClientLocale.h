// The client's locale: the client makes no collator and maps no case through a
// locale, so its locale has no name, no collator and no case mapping of its own.
// (Its converters are the engine's ICU converters, icu/Converter_ICU.h.)
#pragma once

#include <cstdint>

#include "base/text/I_Localizable.h"

namespace qmx
{

class Locale_wchar final : public I_Locale
{
public:
    const char* getName() const override { return nullptr; }
    I_Collator* CreateCollator() const override { return nullptr; }
    // Map nothing, write nothing and answer 0.
    int32_t strToLower(UChar*, int32_t, const UChar*, int32_t, int32_t*) const override { return 0; }
    int32_t strToUpper(UChar*, int32_t, const UChar*, int32_t, int32_t*) const override { return 0; }
    // No underlying locale object.
    virtual void* getImp() const { return nullptr; }
};

// The locale factory that init_client_factories installs; it answers a new object
// that the caller deletes, and ignores the name it is given.
I_Locale* CreateLocale_client(const char* name);

} // namespace qmx
