// qmx::ZC_IndexStyle: the client proxy of an index style on the server. Its ID,
// name and temporary flag are the stub's remote calls to the style's remote id; its
// property container stays on the client: what is added to it is seen through this
// proxy only and never sent. Made by the index-style proxy factory, which sets the
// remote id and connection and registers the proxy; nothing is sent when it is made
// or destroyed.
//
// Interface table: 301 I_Connectable, 901 I_IndexStyle, 1602 I_PropertyContainer.
#pragma once

#include <cstdint>

#include "base/io/PropertyContainer.h"
#include "base/object/noncopyable.h"
#include "remote/objects/ForeignPlugin_imp_NOUnk.h"
#include "remote/stubs/ZC_Gen_IndexStyle.h"

namespace qmx
{

class ZC_IndexStyle : public ZC_Gen_IndexStyle,
                      public PropertyContainer,
                      public ForeignPlugin_imp_NOUnk,
                      public noncopyable
{
public:
    // Remote id 0, no connection, an empty container, reference count 0.
    ZC_IndexStyle() = default;
    // The foreign plug-in slot is finalised and the properties released; the
    // proxy's entry leaves the stub registry with the connectable part.
    ~ZC_IndexStyle() override = default;

    int32_t AddRef() const override { return int32_t(++mRefCount); }
    // Destroys the proxy when the count reaches 0.
    int32_t Release() const override;
    void* QueryInterface(uint32_t id) const override;
    const INTERFACE_ITEM* GetInterfaceTable() const;
    // The stub's connectable part, under which the proxy is registered.
    I_Connectable* get_Connectable() { return this; }

private:
    mutable uint32_t mRefCount = 0;
};

} // namespace qmx
