// qmx::ZC_Localizable: the client's system localizable, the object that
// qmx::GetLocalizableSys answers in a process that runs the client. It has no
// connection and remote id 0, so it has no locale and no collator; its I/O
// converter is the default code page's (ICU's default converter).
#pragma once

#include <cstdint>

#include "base/object/smart_ptr.h"
#include "remote/proxies/ZC_Localizable_Imp.h"

namespace qmx
{

class ZC_Localizable final : public ZC_Localizable_Imp
{
public:
    // Takes ownership of the converter.
    explicit ZC_Localizable(I_Converter* ioConverter);
    ~ZC_Localizable() override;

    int32_t AddRef() const override { return int32_t(++mRefCount); }
    // Deletes the object when the count reaches 0.
    int32_t Release() const override;
    void* QueryInterface(uint32_t id) const override;
    const INTERFACE_ITEM* GetInterfaceTable() const;

private:
    mutable uint32_t mRefCount = 0;
};

// The process-wide ZC_Localizable, made on the first call (its converter from
// qmx::internal::pCreateConverter_void, the default one: ICU knows no converter of
// the empty name) and held until the process exits; answers a new reference.
smart_ptr<I_Localizable> GetLocalizableSys_client();

// Stores the client's localizable, converter (the engine's ICU converters) and
// locale factories into libzbase's qmx::internal pointers.
void init_client_factories();

} // namespace qmx
