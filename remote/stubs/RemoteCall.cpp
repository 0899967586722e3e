/*
 * Carries one request to the server and reads the next packet as its answer. The constructor
 * checks the proxy, its connection and its streams before it starts the request; the caller then
 * writes the parameters and runs Transfer, or Exchange, which adds the check of the answer code.
 * Only these two fill mResponse, so get_Response may be called only after one of them.
 */
#include "remote/stubs/RemoteCall.h"

#include "base/errors/xException.h"
#include "base/object/I_Connectable.h"
#include "remote/core/ClientErrors.h"
#include "remote/net/Binary_Socket_Stream.h"

namespace qmx
{

RemoteCall::RemoteCall(const ZC_Connectable_Imp& proxy, uint32_t command, bool carriesSecret, uint16_t version,
                       std::optional<uint32_t> target)
    : mConnection(proxy.get_Connection()), mIn(proxy.get_CachedIStream()), mOut(proxy.get_CachedOStream()),
      mCarriesSecret(carriesSecret)
{
    if (proxy.get_NeedsServerObject() && proxy.get_RemoteID() == 0)
        throw xInternalError(kErrInvalidParameter, "a request to an object that the server does not have");
    if (!mConnection)
        throw xConnectionError(kErrConnectionError, "the proxy has no connection");
    // A connection whose stream failed answers every later call with that failure.
    if (const auto* stream = dynamic_cast<const Binary_Socket_Stream*>(mIn.get()))
        if (const uint32_t failure = stream->get_Failure())
            throw xStreamError(failure);
    // Tested after the stream's own failure, so that a time-out is reported as itself and not as a
    // connection that is not open.
    if (!mIn || !mOut || mConnection->get_ID() == 0)
        throw xConnectionError(kErrConnectionError, "the proxy's connection is not open");
    // An explicit target of 0 is kept: value_or takes the proxy's id only when no target was
    // given.
    mRequest.emplace(*mOut, target.value_or(proxy.get_RemoteID()), command, nullptr, mConnection->get_Compressor(), version);
    mRequest->put_HoldsSecret(carriesSecret);
}

// The body runs before the members are destroyed, so mOut still holds the stream here.
RemoteCall::~RemoteCall()
{
    if (!mCarriesSecret)
        return;
    // The packet's own blocks wipe themselves when they go; what stays behind is
    // the copy in the stream's send buffer.
    if (auto* stream = dynamic_cast<Binary_Socket_Stream*>(mOut.get()))
        stream->WipeSendBuffer();
}

bool RemoteCall::Exchange(bool doThrow, const std::function<void()>& afterSend, uint32_t expected)
{
    Transfer(afterSend);
    return mConnection->VerifyResponse(*mResponse, doThrow, expected) == expected;
}

void RemoteCall::Transfer(const std::function<void()>& afterSend)
{
    try
    {
        mRequest->Send();
        if (afterSend)
            afterSend();
        mResponse.emplace(*mIn, nullptr, mConnection->get_Compressor());
        mResponse->Recieve();
    }
    catch (...)
    {
        try
        {
            mConnection->Close(false);
        }
        catch (...)
        {
            // The failure of the exchange is the one to report.
        }
        // The inner handler has ended, so this rethrows the failure of the exchange and not one
        // from Close.
        throw;
    }
}

void ReleaseServerObject(const ZC_Connectable_Imp& proxy)
{
    RemoteCall call(proxy, kCommandRelease);
    call.Transfer();
    CheckResponsePacket(call.get_Response());
}

uint32_t ObjectArgumentID(const I_Unknown* object)
{
    if (!object)
        return 0;
    const auto* proxy = static_cast<const I_Connectable*>(object->QueryInterface(IID_I_Connectable));
    if (!proxy)
        RefuseArgument("an object argument that is not a client proxy");
    // A proxy whose remote id is 0 gives the same value as a null argument.
    return proxy->get_RemoteID();
}

void RefuseArgument(const char* why)
{
    throw xInternalError(kErrInvalidParameter, why);
}

} // namespace qmx
