// qmx::StubRegistry: a connection's map from remote object id to the live proxy
// that stands for that server object, so that one server object has one proxy at a
// time and an id named in an answer finds its proxy again.
//
// The map holds no references: a proxy lives as long as its users hold it and takes
// its own entry out when it is destroyed. Every Open of the connection makes a new,
// empty registry; Close empties the current one.
#pragma once

#include <cstddef>
#include <cstdint>
#include <map>

#include "base/object/I_Connectable.h"
#include "base/object/I_Unknown.h"

namespace qmx
{

template <class Key, class Value> class StubRegistry : public I_Unknown
{
    QMX_IMPLEMENT_UNKNOWN

public:
    StubRegistry() = default;
    StubRegistry(const StubRegistry&) = delete;
    StubRegistry& operator=(const StubRegistry&) = delete;

    // Answers no interface beyond I_Unknown.
    const INTERFACE_ITEM* GetInterfaceTable() const
    {
        static const INTERFACE_ITEM table[] = {{IID_I_Unknown, OffsetOf<I_Unknown>(this)}, {0, 0}};
        return table;
    }

    // Enters the proxy under its remote id. A null proxy and remote id 0 (no
    // server object) are ignored; an id that is already present keeps the proxy it
    // has. No reference is taken.
    void Register(Value proxy)
    {
        if (!proxy)
            return;
        const Key key = static_cast<Key>(proxy->get_RemoteID());
        if (key != Key())
            mMap.emplace(key, proxy);
    }

    // The live proxy of `id`, or null.
    Value Find(Key id) const
    {
        const auto found = mMap.find(id);
        return found == mMap.end() ? Value() : found->second;
    }

    // Takes the entry of `id` out only when it maps to `proxy`: a second proxy of the
    // same id, or one left from the registry of an earlier Open, leaves the entry of
    // the live proxy alone.
    void Erase(Key id, Value proxy)
    {
        const auto found = mMap.find(id);
        if (found != mMap.end() && found->second == proxy)
            mMap.erase(found);
    }

    void Clear() { mMap.clear(); }
    bool empty() const { return mMap.empty(); }
    size_t size() const { return mMap.size(); }

private:
    std::map<Key, Value> mMap;
};

using ClientStubRegistry = StubRegistry<uint32_t, I_Connectable*>;

} // namespace qmx
