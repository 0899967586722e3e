/*
 * Keeps a proxy's remote id, connection and streams; put_Connection caches the streams that
 * ReadRemoteID and WriteRemoteID later use.
 */
#include "remote/objects/ZC_Connectable_Imp.h"

#include "remote/objects/StubRegistry.h"

namespace qmx
{

ZC_Connectable_Imp::~ZC_Connectable_Imp()
{
    // Remote id 0 is never entered (a client-side result's parts, record buffers).
    if (mConnection && mRemoteID != 0)
    {
        // Must happen while mConnection is still held. Erase compares the proxy pointer, so
        // another proxy entered under the same id stays.
        if (ClientStubRegistry* registry = mConnection->get_ClientStubRegistry())
            registry->Erase(mRemoteID, this);
    }
    mOut = nullptr;
    mIn = nullptr;
    mConnection = nullptr;
}

void ZC_Connectable_Imp::ReadRemoteID()
{
    if (mIn)
        mIn->get(mRemoteID);
}

void ZC_Connectable_Imp::WriteRemoteID() const
{
    if (mOut)
        mOut->put(mRemoteID);
}

void ZC_Connectable_Imp::put_Connection(smart_ptr<I_Connection> connection)
{
    mConnection = std::move(connection);
    if (mConnection)
    {
        mIn = mConnection->get_IStream();
        mOut = mConnection->get_OStream();
    }
}

} // namespace qmx
