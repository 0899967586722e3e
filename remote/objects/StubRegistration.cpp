/*
 * Ties one proxy to its registry entry: Enter records where it was made, and Leave, also run on
 * destruction, undoes it.
 */
#include "remote/objects/StubRegistration.h"

#include "remote/objects/StubRegistry.h"

namespace qmx
{

void StubRegistration::Enter(I_Connectable& part, const smart_ptr<I_Connection>& connection)
{
    // The fields remember a single registration, so an earlier one is taken out before they are
    // overwritten.
    Leave();
    ClientStubRegistry* registry = connection ? connection->get_ClientStubRegistry() : nullptr;
    if (!registry)
        return;
    registry->Register(&part);
    mKey = part.get_RemoteID();
    mPart = &part;
    mConnection = connection;
}

void StubRegistration::Leave() noexcept
{
    if (mConnection && mKey != 0)
    {
        if (ClientStubRegistry* registry = mConnection->get_ClientStubRegistry())
            registry->Erase(mKey, mPart);
    }
    mKey = 0;
    mPart = nullptr;
    mConnection = nullptr;
}

} // namespace qmx
