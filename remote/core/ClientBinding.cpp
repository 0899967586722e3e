// Entry through which the base library's loader binds the client library: it installs
// the client's string factory, text routines, localisation factories and proxy
// factories. Calling it
// again stores the same values again.
#include "base/text/String.h"
#include "remote/proxies/ClientProxyFactories.h"
#include "remote/text/ClientTextRoutines.h"
#include "remote/text/ZC_Localizable.h"
#include "remote/text/ZC_String_Custom.h"

extern "C" void InitBackpointers()
{
    qmx::String::sFactory = qmx::GetStringFactory();
    qmx::init_ustdio_pointers();
    qmx::init_client_factories();
    qmx::InstallClientProxyFactories();
}
