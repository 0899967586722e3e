/*
 * Joins the storage, link and Link2 stubs into one proxy for a server link. Construction gives all
 * three the same id and connection, then registers the link stub, through which Diagnose also
 * goes. The final class adds the interface table and the plug-in slot.
 */
#include "remote/fields/ZC_Link.h"

#include <utility>

#include "base/errors/xException.h"
#include "remote/core/ClientErrors.h"
#include "remote/stubs/StubForms.h"

namespace qmx
{

namespace
{
} // namespace

ZC_Link_imp::ZC_Link_imp(uint32_t remoteID, smart_ptr<I_Connection> connection)
{
    if (!connection)
        throw xInternalError(kErrInvalidParameter, "a link proxy without a connection");
    // Identity comes before Enter, which files the link stub under the remote id it carries by
    // then.
    ZC_Link_imp::put_RemoteID(remoteID);
    ZC_Link_imp::put_Connection(connection);
    mRegistration.Enter(LinkStub(), connection);
}

bool ZC_Link_imp::Diagnose(smart_ptr<I_Location> report, EVerboseLevel level)
{
    return CallRemoteDiagnose(LinkStub(), kLinkDiagnoseCommand, report, level);
}

void ZC_Link_imp::put_RemoteID(uint32_t id)
{
    // The cast picks one of three ZC_Connectable_Imp bases, and the qualified name turns off
    // virtual dispatch. A plain virtual call would come back to this override and recurse without
    // end.
    static_cast<ZC_Gen_Link&>(*this).ZC_Connectable_Imp::put_RemoteID(id);
    static_cast<ZC_Gen_Link2&>(*this).ZC_Connectable_Imp::put_RemoteID(id);
    static_cast<ZC_Gen_Storage&>(*this).ZC_Connectable_Imp::put_RemoteID(id);
}

void ZC_Link_imp::put_Connection(smart_ptr<I_Connection> connection)
{
    static_cast<ZC_Gen_Link&>(*this).ZC_Connectable_Imp::put_Connection(connection);
    static_cast<ZC_Gen_Link2&>(*this).ZC_Connectable_Imp::put_Connection(connection);
    static_cast<ZC_Gen_Storage&>(*this).ZC_Connectable_Imp::put_Connection(connection);
}

ZC_Link::ZC_Link(uint32_t remoteID, smart_ptr<I_Connection> connection) : ZC_Link_imp(remoteID, std::move(connection))
{
}

const INTERFACE_ITEM* ZC_Link::GetInterfaceTable() const
{
    // With three I_Connectable parts a direct cast would be ambiguous; going through the link stub
    // picks the registered one.
    const ZC_Gen_Link* link = this;
    static const INTERFACE_ITEM table[] = {
        {IID_I_Connectable, OffsetOfPart(this, static_cast<const I_Connectable*>(link))},
        {IID_I_Link, OffsetOfPart(this, static_cast<const I_Link*>(this))},
        {IID_I_Link2, OffsetOfPart(this, static_cast<const I_Link2*>(this))},
        {0, 0}};
    return table;
}

smart_ptr<I_ForeignPlugin> ZC_Link::get_ForeignPlugin()
{
    return smart_ptr<I_ForeignPlugin>(static_cast<I_ForeignPlugin*>(this));
}

} // namespace qmx
