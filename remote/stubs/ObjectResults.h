// Object results of remote calls: the server answers a u32 remote id, and the
// client hands out the one proxy that stands for that server object.
//
//   id 0                  null; nothing more is read (no link kind either)
//   id registered         the registered proxy as the wanted interface (null when
//                         it does not offer it), after its RecvStructure ran once
//   any other id          a new proxy from the kind's factory, which registers it
//
// The creating form skips the registry: a non-zero id always goes to the factory.
// A factory gets the id, the answer (the link factory reads its i16 link kind
// from it) and the proxy's connection.
#pragma once

#include <cstdint>
#include <functional>
#include <type_traits>

#include "base/object/I_Connectable.h"
#include "base/object/I_Connection.h"
#include "base/object/I_Packet.h"
#include "base/object/smart_ptr.h"
#include "remote/connection/ProtocolVersion.h"
#include "remote/objects/ZC_Connectable_Imp.h"

namespace qmx
{

template <class Wanted>
using ObjectResultFactory =
    std::function<smart_ptr<Wanted>(uint32_t id, I_PacketRcv& answer, smart_ptr<I_Connection> connection)>;

// The registered proxy as `Wanted`, with a reference; null when it is not one.
template <class Wanted> smart_ptr<Wanted> CastRegisteredProxy(I_Connectable& proxy)
{
    if constexpr (detail::HasInterfaceId<Wanted>::value)
        return smart_ptr<Wanted>(static_cast<Wanted*>(proxy.QueryInterface(Wanted::kIID)));
    else
        return smart_ptr<Wanted>(dynamic_cast<Wanted*>(&proxy));
}

// What a failed refresh of a registered proxy does to the result: a throwing
// method passes the failure on; a no-throw method still answers that proxy.
enum class RefreshFailure
{
    kPassOn,
    kKeepProxy
};

template <class Wanted>
smart_ptr<Wanted> ReadObjectResult(I_PacketRcv& answer, const ZC_Connectable_Imp& proxy,
                                   const ObjectResultFactory<Wanted>& factory,
                                   RefreshFailure onRefreshFailure = RefreshFailure::kPassOn)
{
    const uint32_t id = answer.get_ULongParam();
    if (id == 0)
        return nullptr;
    smart_ptr<I_Connection> connection = proxy.get_Connection();
    ClientStubRegistry* registry = connection ? GetClientStubRegistry(*connection) : nullptr;
    if (I_Connectable* registered = registry ? registry->Find(id) : nullptr)
    {
        // Held for the refresh: a proxy whose last holder lets go meanwhile stays.
        smart_ptr<I_Connectable> held(registered);
        smart_ptr<Wanted> result = CastRegisteredProxy<Wanted>(*registered);
        try
        {
            registered->RecvStructure();
        }
        catch (...)
        {
            if (onRefreshFailure == RefreshFailure::kPassOn)
                throw;
        }
        return result;
    }
    return factory(id, answer, connection);
}

template <class Wanted>
smart_ptr<Wanted> ReadNewObjectResult(I_PacketRcv& answer, const ZC_Connectable_Imp& proxy,
                                      const ObjectResultFactory<Wanted>& factory)
{
    const uint32_t id = answer.get_ULongParam();
    if (id == 0)
        return nullptr;
    return factory(id, answer, proxy.get_Connection());
}

} // namespace qmx
