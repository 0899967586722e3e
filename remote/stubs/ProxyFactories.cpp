/*
 * Turns the remote id in a server's answer into a new proxy, for ids that ReadObjectResult does
 * not find registered. Four of the adapters look up their slot in one shared factory set when a
 * result arrives, so a factory installed after the adapter was made still counts.
 */
#include "remote/stubs/ProxyFactories.h"

#include "remote/core/ClientErrors.h"

namespace qmx
{

namespace
{


// An empty slot throws with `kind` as the message; otherwise the slot itself is returned by
// reference, not a copy.
template <class Factory> const Factory& Installed(const Factory& factory, const char* kind)
{
    if (!factory)
        throw xConnectionError(kErrFeatureNotSupported, kind);
    return factory;
}

} // namespace

ProxyFactories& get_ProxyFactories()
{
    // Built on the first call and shared by later callers, who can change it through the
    // reference.
    static ProxyFactories factories;
    return factories;
}

smart_ptr<I_Localizable> Localyzable_CreateInstance(uint32_t, smart_ptr<I_Connection>)
{
    // Null for any id, so an unregistered localizable reaches the caller as no object.
    return nullptr;
}

smart_ptr<zsql::QueryResult> QueryResult_CreateInstance(uint32_t, smart_ptr<I_Connection>)
{
    return nullptr;
}

ObjectResultFactory<I_Database> DatabaseResult()
{
    return [](uint32_t id, I_PacketRcv&, smart_ptr<I_Connection> connection)
    { return Installed(get_ProxyFactories().database, "no database proxy factory")(id, connection); };
}

ObjectResultFactory<I_Table> TableResult()
{
    return [](uint32_t id, I_PacketRcv&, smart_ptr<I_Connection> connection)
    { return Installed(get_ProxyFactories().table, "no table proxy factory")(id, connection); };
}

ObjectResultFactory<I_Link> LinkResult()
{
    return [](uint32_t id, I_PacketRcv& answer, smart_ptr<I_Connection> connection)
    {
        // Read before the slot is checked: the i16 leaves the answer even when no link factory is
        // installed.
        const auto kind = static_cast<ELinkKind>(answer.get_ShortParam());
        return Installed(get_ProxyFactories().link, "no link proxy factory")(id, connection, kind);
    };
}

ObjectResultFactory<I_IndexStyle> IndexStyleResult()
{
    return [](uint32_t id, I_PacketRcv&, smart_ptr<I_Connection> connection)
    { return Installed(get_ProxyFactories().indexStyle, "no index-style proxy factory")(id, connection); };
}

ObjectResultFactory<I_Localizable> LocalizableResult()
{
    return [](uint32_t id, I_PacketRcv&, smart_ptr<I_Connection> connection)
    { return Localyzable_CreateInstance(id, connection); };
}

ObjectResultFactory<zsql::QueryResult> QueryResultResult()
{
    return [](uint32_t id, I_PacketRcv&, smart_ptr<I_Connection> connection)
    { return QueryResult_CreateInstance(id, connection); };
}

} // namespace qmx
