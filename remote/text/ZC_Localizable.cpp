/*
 * Provides the client's process-wide localizable and installs the functions that libzbase reaches
 * through its internal pointers. init_client_factories should run before the first call of
 * GetLocalizableSys_client, because that call fetches its converter, once, through a pointer set
 * there.
 */
#include "remote/text/ZC_Localizable.h"

#include "base/text/TextRoutines.h"
#include "icu/Converter_ICU.h"
#include "remote/text/ClientLocale.h"

namespace qmx
{

ZC_Localizable::ZC_Localizable(I_Converter* ioConverter)
{
    mIOConverter = ioConverter;
}

ZC_Localizable::~ZC_Localizable()
{
    delete mIOConverter;
}

int32_t ZC_Localizable::Release() const
{
    if (--mRefCount == 0)
    {
        delete this;
        return 0;
    }
    return int32_t(mRefCount);
}

void* ZC_Localizable::QueryInterface(uint32_t id) const
{
    return InterfaceTableQueryInterface(this, GetInterfaceTable(), id);
}

const INTERFACE_ITEM* ZC_Localizable::GetInterfaceTable() const
{
    static const INTERFACE_ITEM table[] = {{IID_I_Localizable, OffsetOf<I_Localizable>(this)}, {0, 0}};
    return table;
}

smart_ptr<I_Localizable> GetLocalizableSys_client()
{
    // The static's own reference keeps the count above 0 while callers take and drop theirs.
    static const smart_ptr<I_Localizable> sSystem(new ZC_Localizable(internal::pCreateConverter_void()));
    return sSystem;
}

void init_client_factories()
{
    internal::pGetLocalizableSys = GetLocalizableSys_client;
    internal::pCreateConverter_void = CreateConverter_void_icu;
    internal::pCreateConverter_a = CreateConverter_a_icu;
    internal::pCreateLocale = CreateLocale_client;
}

} // namespace qmx
