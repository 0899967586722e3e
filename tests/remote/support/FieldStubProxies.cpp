/*
 * Answers interface queries for the test proxies and installs factories that build proxies for a
 * remote id and connection. Each factory call bumps its counter, then goes through MakeRegistered,
 * which hands back the proxy as the wanted interface.
 */
#include "tests/remote/support/FieldStubProxies.h"

#include "remote/connection/ProtocolVersion.h"
#include "remote/stubs/ProxyFactories.h"

namespace qmx
{
namespace test
{

const INTERFACE_ITEM* FieldProxy::GetInterfaceTable() const
{
    // Built on the first call and shared by later ones, so the offsets must hold for every object
    // that gets here.
    static const INTERFACE_ITEM table[] = {
        {IID_I_Field, OffsetOf<I_Field>(this)}, {IID_I_Connectable, OffsetOf<I_Connectable>(this)}, {0, 0}};
    return table;
}

void* LocalizableFieldProxy::QueryInterface(uint32_t id) const
{
    // Tested before the base lookup because the answer points to a member, not a base subobject.
    if (id == IID_I_Localizable)
        return const_cast<TestLocalizable*>(&mLocalizable);
    return FieldProxy::QueryInterface(id);
}

TableSpy::TableSpy(uint32_t id) : FakeTable(u"spy")
{
    mRemoteID = id;
}

void* TableSpy::QueryInterface(uint32_t id) const
{
    static const INTERFACE_ITEM table[] = {
        {IID_I_Table, OffsetOf<I_Table>(this)}, {IID_I_Connectable, OffsetOf<I_Connectable>(this)}, {0, 0}};
    return InterfaceTableQueryInterface(this, table, id);
}

namespace
{

template <class Proxy, class Wanted>
smart_ptr<Wanted> MakeRegistered(Proxy* proxy, uint32_t id, const smart_ptr<I_Connection>& connection)
{
    smart_ptr<Wanted> result(proxy);
    proxy->put_RemoteID(id);
    proxy->put_Connection(connection);
    // Comes last so the registry receives a proxy that already has its id and connection.
    GetClientStubRegistry(*connection)->Register(proxy);
    return result;
}

} // namespace

CountingFactories::CountingFactories()
{
    // Captures a raw this, so the object must outlive the installed factories.
    get_ProxyFactories().table = [this](uint32_t id, smart_ptr<I_Connection> connection)
    {
        ++tablesMade;
        return MakeRegistered<TableSpy, I_Table>(new TableSpy(id), id, connection);
    };
    get_ProxyFactories().indexStyle = [this](uint32_t id, smart_ptr<I_Connection> connection)
    {
        ++stylesMade;
        return MakeRegistered<IndexStyleProxy, I_IndexStyle>(new IndexStyleProxy, id, connection);
    };
}

} // namespace test
} // namespace qmx
