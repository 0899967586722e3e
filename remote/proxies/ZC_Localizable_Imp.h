// qmx::ZC_Localizable_Imp: the I_Localizable layer of the client proxies that carry
// localisation settings (database, table and string-field proxies, and the client's
// system localizable). The carrier sets the layer's remote id and connection to its
// own, so the settings are asked from and sent to the carrier's server object
// through the stub's remote calls. What needs a locale, a collator or a converter of
// its own is answered here: the client has none.
//
//   method          command     request  answer after 79
//   get_LocaleName  0x69F3E0B1  -        8-bit string   errors recorded
#pragma once

#include "remote/stubs/StubMethod.h"
#include "remote/stubs/ZC_Gen_Localizable.h"

namespace qmx
{

class ZC_Localizable_Imp : public ZC_Gen_Localizable
{
public:
    struct Methods
    {
        static const StubMethod kGetLocaleName;
    };

    // The server's locale name, kept in one text shared by every layer of the
    // process: a successful answer replaces it (an empty answer empties it), an
    // error answer or any failure of the exchange leaves it as it was and nothing is
    // thrown. So after a failed request the text answered may be the locale of
    // whichever object last answered, on any connection. The pointer stays valid
    // until the next get_LocaleName of any layer.
    const char* get_LocaleName() const override;

    I_Locale* get_Locale() const override { return nullptr; }
    I_Collator* get_Collator() const override { return nullptr; }
    I_Converter* get_StorageConverter() const override { return nullptr; }
    I_Converter* get_IOConverter() const override { return mIOConverter; }
    // Convert nothing, leave the destination untouched and answer null.
    UChar* ConvertToUnicode(const char*, int32_t, UChar*, int32_t, I_Converter*) override { return nullptr; }
    char* ConvertFromUnicode(const UChar*, int32_t, char*, int32_t, I_Converter*) override { return nullptr; }
    void AddLocalizable(I_Localizable*) override {}
    void RemoveLocalizable(I_Localizable*) override {}

protected:
    // Not owned; null in the layers of proxies.
    I_Converter* mIOConverter = nullptr;
};

} // namespace qmx
