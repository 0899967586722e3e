/*
 * Builds the client's locale, a new object on each call.
 */
#include "remote/text/ClientLocale.h"

namespace qmx
{

I_Locale* CreateLocale_client(const char*)
{
    return new Locale_wchar();
}

} // namespace qmx
