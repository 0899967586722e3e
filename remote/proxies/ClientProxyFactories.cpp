/*
 * Makes client proxies through one shared template and publishes the factories in the table that
 * get_ProxyFactories returns. Id and connection are set before registration, so the registry
 * receives a proxy that already has both. Only the table factory here does further work before
 * returning.
 */
#include "remote/proxies/ClientProxyFactories.h"

#include "remote/connection/ProtocolVersion.h"
#include "remote/fields/FieldFactory.h"
#include "remote/proxies/ZC_Database.h"
#include "remote/proxies/ZC_IndexStyle.h"
#include "remote/proxies/ZC_Table.h"
#include "remote/stubs/ProxyFactories.h"

namespace qmx
{

namespace
{

// Construction, remote id and connection on every part, registration.
template <class Proxy> smart_ptr<Proxy> MadeAndRegistered(uint32_t id, const smart_ptr<I_Connection>& connection)
{
    smart_ptr<Proxy> proxy(new Proxy);
    proxy->put_RemoteID(id);
    proxy->put_Connection(connection);
    // With no connection, id 0 or no registry the proxy is returned all the same, just not
    // registered.
    if (connection && id != 0)
        if (ClientStubRegistry* registry = GetClientStubRegistry(*connection))
            registry->Register(proxy->get_Connectable());
    return proxy;
}

} // namespace

smart_ptr<I_Database> Database_CreateInstance(uint32_t id, smart_ptr<I_Connection> connection)
{
    return smart_ptr<I_Database>(MadeAndRegistered<ZC_Database>(id, connection).get());
}

smart_ptr<I_Table> Table_CreateInstance(uint32_t id, smart_ptr<I_Connection> connection)
{
    const smart_ptr<ZC_Table> proxy = MadeAndRegistered<ZC_Table>(id, connection);
    // Has to follow MadeAndRegistered, because the exchange needs the remote id and connection set
    // there.
    proxy->HandleResultSet();
    return smart_ptr<I_Table>(proxy.get());
}

smart_ptr<I_IndexStyle> IndexStyle_CreateInstance(uint32_t id, smart_ptr<I_Connection> connection)
{
    return smart_ptr<I_IndexStyle>(MadeAndRegistered<ZC_IndexStyle>(id, connection).get());
}

void InstallClientProxyFactories()
{
    get_ProxyFactories().database = Database_CreateInstance;
    get_ProxyFactories().table = Table_CreateInstance;
    get_ProxyFactories().link = Link_CreateInstance;
    get_ProxyFactories().indexStyle = IndexStyle_CreateInstance;
}

} // namespace qmx
