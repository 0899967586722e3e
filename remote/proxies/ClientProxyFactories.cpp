#include "remote/proxies/ClientProxyFactories.h"

#include "remote/connection/ProtocolVersion.h"
#include "remote/proxies/ZC_Database.h"
#include "remote/stubs/ProxyFactories.h"

namespace qmx
{

smart_ptr<I_Database> Database_CreateInstance(uint32_t id, smart_ptr<I_Connection> connection)
{
    smart_ptr<ZC_Database> proxy(new ZC_Database);
    proxy->put_RemoteID(id);
    proxy->put_Connection(connection);
    if (connection && id != 0)
        if (ClientStubRegistry* registry = GetClientStubRegistry(*connection))
            registry->Register(proxy->get_Connectable());
    return smart_ptr<I_Database>(proxy.get());
}

void InstallClientProxyFactories()
{
    get_ProxyFactories().database = Database_CreateInstance;
}

} // namespace qmx
