// The lists in which a database or table proxy keeps the proxies that went through
// it: each entry holds one reference, so a proxy looked up once stays alive (and
// in the connection's stub registry) until its keeper dies, and a second look-up
// finds the same object. Entries are compared by pointer identity.
#pragma once

#include "base/object/Array.h"
#include "base/object/smart_ptr.h"

namespace qmx
{

template <class Interface> using ProxyList = ArrayOfSmartPtrs<smart_ptr<Interface>>;

template <class Interface> smart_ptr<ProxyList<Interface>> MakeProxyList()
{
    return smart_ptr<ProxyList<Interface>>(new ProxyList<Interface>(10, true));
}

// Appends a proxy that is not null and not yet listed (a look-up's result); the
// proxy is handed back.
template <class Interface> smart_ptr<Interface> KeepProxy(ProxyList<Interface>& list, smart_ptr<Interface> proxy)
{
    if (proxy && list.FindIndex(proxy) == 0)
        list.AddItem(proxy);
    return proxy;
}

// Appends a proxy that is not null without looking for it (a creation's result).
template <class Interface> smart_ptr<Interface> AppendProxy(ProxyList<Interface>& list, smart_ptr<Interface> proxy)
{
    if (proxy)
        list.AddItem(proxy);
    return proxy;
}

// Takes a listed proxy out (its reference is released); an unlisted one changes
// nothing.
template <class Interface> void DropProxy(ProxyList<Interface>& list, const smart_ptr<Interface>& proxy)
{
    if (const uint32_t position = list.FindIndex(proxy))
        list.RemoveItemAt(position);
}

} // namespace qmx
