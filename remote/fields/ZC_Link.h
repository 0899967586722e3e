// qmx::ZC_Link_imp: the storage, link and Link2 stubs of a remote link joined into
// one proxy under one remote id and connection; qmx::ZC_Link: the final proxy of
// every link kind but 0 (ObjectPtr) and 3 (on key values).
//
// Identity. put_RemoteID and put_Connection, reached through the I_Connectable
// of any of the three stubs, set the link, Link2 and storage stubs in this order.
// The link stub's connectable is the one registered in the connection's stub
// registry and the one Diagnose addresses.
//
// The nine storage operations of I_Link go to the storage stub's remote calls,
// so I_Link and the storage stub send the same requests. Diagnose into a location
// is the remote call 0x635ABBAD (CallRemoteDiagnose: i16 level, bool location;
// after 79 a bool and, with a location, the report file); an error answer is
// recorded and gives false; a link without a server object (remote id 0) answers
// false without traffic. Diagnose into a stream answers false, nothing sent.
//
// Registry. Construction enters the link stub under the remote id (nothing for id
// 0 or an id already taken); destruction first takes out that entry of the
// connection it was made in, only while it names this proxy (StubRegistration),
// then finalizes the plug-in slot: the host's callback never finds the dying
// proxy. Nothing is sent to the server.
//
// ZC_Link answers, in this order: 301 the link stub's I_Connectable (also id 1),
// 1001 I_Link, 1002 I_Link2. No row for I_Storage (1902) or I_ForeignPlugin (608);
// get_ForeignPlugin hands out the embedded slot, counted on the proxy.
#pragma once

#include <cstdint>

#include "base/io/I_Location.h"
#include "base/object/Enumerations.h"
#include "base/object/ForeignPlugin.h"
#include "base/object/I_Connection.h"
#include "base/object/I_Link.h"
#include "base/object/noncopyable.h"
#include "base/object/smart_ptr.h"
#include "remote/objects/ForeignPlugin_imp_NOUnk.h"
#include "remote/objects/StubRegistration.h"
#include "remote/stubs/ZC_Gen_Link.h"
#include "remote/stubs/ZC_Gen_Link2.h"
#include "remote/stubs/ZC_Gen_Storage.h"

namespace qmx
{

constexpr uint32_t kLinkDiagnoseCommand = 0x635ABBAD;

class ZC_Link_imp : public ZC_Gen_Storage, public ZC_Gen_Link, public ZC_Gen_Link2, public noncopyable
{
public:
    ~ZC_Link_imp() override { LeaveRegistry(); }

    bool get_Exists() const override { return ZC_Gen_Storage::get_Exists(); }
    bool get_IsOpen() const override { return ZC_Gen_Storage::get_IsOpen(); }
    bool get_IsReadOnly() const override { return ZC_Gen_Storage::get_IsReadOnly(); }
    uint64_t get_Size() const override { return ZC_Gen_Storage::get_Size(); }
    void Create() override { ZC_Gen_Storage::Create(); }
    void Open() override { ZC_Gen_Storage::Open(); }
    void Close() override { ZC_Gen_Storage::Close(); }
    void Flush() override { ZC_Gen_Storage::Flush(); }
    void ThrowOut() override { ZC_Gen_Storage::ThrowOut(); }

    using ZC_Gen_Link::Diagnose;
    bool Diagnose(smart_ptr<I_Location> report, EVerboseLevel level) override;

    void put_RemoteID(uint32_t id) override;
    void put_Connection(smart_ptr<I_Connection> connection) override;

protected:
    // The proxy of server link `remoteID` on `connection`, entered in the
    // connection's registry. A null connection throws xInternalError 0x99513
    // before anything is registered.
    ZC_Link_imp(uint32_t remoteID, smart_ptr<I_Connection> connection);

    // The link stub's I_Connectable: the registered part, the object's identity.
    ZC_Connectable_Imp& LinkStub() { return static_cast<ZC_Gen_Link&>(*this); }
    const ZC_Connectable_Imp& LinkStub() const { return static_cast<const ZC_Gen_Link&>(*this); }
    // Takes out the registry entry; the final classes call it before their plug-in
    // slot is finalized.
    void LeaveRegistry() noexcept { mRegistration.Leave(); }

private:
    StubRegistration mRegistration;
};

class ZC_Link final : public ZC_Link_imp, public ForeignPlugin_imp_NOUnk
{
    QMX_IMPLEMENT_UNKNOWN

public:
    ZC_Link(uint32_t remoteID, smart_ptr<I_Connection> connection);
    ~ZC_Link() override { LeaveRegistry(); }

    const INTERFACE_ITEM* GetInterfaceTable() const;
    smart_ptr<I_ForeignPlugin> get_ForeignPlugin() override;
};

} // namespace qmx
