// qmx::ZC_ZObjectPtr<P>: an ObjectPtr field, which on the server is also a link of
// kind 0, as one proxy that is the ObjectPtr stub, a link proxy (ZC_Link_imp) and
// a field proxy (ZC_Field_imp over P) at once, all under the same remote id:
//
//   ZC_ZObjectPtr<ZC_ObjectPtr_BufferedPolicy>       made for a field of type 30
//   ZC_ZObjectPtr<ZC_ObjectPtr_DataBufferedPolicy>   made for a link of kind 0
//
// Interface table, in this order: 301 the ObjectPtr stub's I_Connectable (also id
// 1), 604 I_FldObjectPtr, 1001 I_Link, 1002 I_Link2, 601 I_Field (the field
// layer's I_Buffered_Field), 502 I_Encryptable. No row for 608, 1902 or 1008.
//
// Identity. The three groups keep their own setters: the ObjectPtr stub's
// I_Connectable sets that stub only, a link stub's the three link stubs, the field
// or encryptable stub's the field layer's stubs.
//
// Registry. The link part registers first, so the entry is the link stub's
// I_Connectable (the field layer finds the id taken and enters nothing); the
// destructor takes it out before anything else is torn down.
//
// Without a server object (remote id 0, a field of a client-side cursor) the link
// and ObjectPtr requests are refused before anything is sent: those that record
// errors give their empty result, the others throw xInternalError 0x99513. The
// field side is guarded by its local flag.
//
// get_ForeignPlugin hands out the proxy's own counted qmx::ForeignPlugin, which a
// host may keep after the proxy is gone; the field layer's slot is not handed out.
#pragma once

#include <cstdint>

#include "base/object/ForeignPlugin.h"
#include "base/object/I_Connection.h"
#include "base/object/I_TypedFields.h"
#include "base/object/I_Unknown.h"
#include "base/object/smart_ptr.h"
#include "remote/fields/ZC_Field_imp.h"
#include "remote/fields/ZC_Link.h"
#include "remote/fields/ZC_ObjectPtrPolicies.h"
#include "remote/stubs/ZC_Gen_FldObjectPtr.h"

namespace qmx
{

template <class P> class ZC_ZObjectPtr final : public ZC_Gen_FldObjectPtr, public ZC_Link_imp, public ZC_Field_imp<P>
{
    QMX_IMPLEMENT_UNKNOWN

public:
    // A null connection throws xInternalError 0x99513 before anything is
    // registered.
    ZC_ZObjectPtr(uint32_t remoteID, smart_ptr<I_Connection> connection)
        : ZC_Link_imp(remoteID, connection), ZC_Field_imp<P>(remoteID, connection), mPlugin(new ForeignPlugin)
    {
        ZC_Gen_FldObjectPtr::put_RemoteID(remoteID);
        ZC_Gen_FldObjectPtr::put_Connection(connection);
        for (ZC_Connectable_Imp* part : {static_cast<ZC_Connectable_Imp*>(static_cast<ZC_Gen_FldObjectPtr*>(this)),
                                         static_cast<ZC_Connectable_Imp*>(static_cast<ZC_Gen_Link*>(this)),
                                         static_cast<ZC_Connectable_Imp*>(static_cast<ZC_Gen_Link2*>(this)),
                                         static_cast<ZC_Connectable_Imp*>(static_cast<ZC_Gen_Storage*>(this))})
            part->put_NeedsServerObject(true);
    }
    ~ZC_ZObjectPtr() override { LeaveRegistry(); }

    const INTERFACE_ITEM* GetInterfaceTable() const
    {
        const ZC_Gen_FldObjectPtr* pointer = this;
        const ZC_Gen_Field* field = this;
        static const INTERFACE_ITEM table[] = {
            {IID_I_Connectable, OffsetOfPart(this, static_cast<const I_Connectable*>(pointer))},
            {IID_I_FldObjectPtr, OffsetOfPart(this, static_cast<const I_FldObjectPtr*>(this))},
            {IID_I_Link, OffsetOfPart(this, static_cast<const I_Link*>(this))},
            {IID_I_Link2, OffsetOfPart(this, static_cast<const I_Link2*>(this))},
            {IID_I_Field, OffsetOfPart(this, static_cast<const I_Field*>(field))},
            {IID_I_Encryptable, OffsetOfPart(this, static_cast<const I_Encryptable*>(this))},
            {0, 0}};
        return table;
    }

    // The proxy's own plug-in, with a reference that counts on the plug-in.
    smart_ptr<I_ForeignPlugin> get_ForeignPlugin() override { return mPlugin; }

private:
    smart_ptr<I_ForeignPlugin> mPlugin;
};

extern template class ZC_ZObjectPtr<ZC_ObjectPtr_BufferedPolicy>;
extern template class ZC_ZObjectPtr<ZC_ObjectPtr_DataBufferedPolicy>;

} // namespace qmx
