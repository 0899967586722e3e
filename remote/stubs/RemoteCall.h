// The remote-call frame shared by every generated stub. One remote call sends one
// request and reads one answer, which belongs to the request only because it is
// the next packet on the connection:
//
//   1  the proxy's connection and its compressor
//   2  a request on the proxy's cached output stream: the proxy's remote id, the
//      method's command id, no converter, version 0x300 whatever the connection
//      agreed with the server
//   3  the parameters, in the order of the method's table
//   4  Send
//   5  an answer reader on the cached input stream with the connection's compressor
//   6  Recieve
//   7  VerifyResponse(answer, throws, 79): an error answer is recorded on the
//      connection and, for a throwing method, thrown as the engine's exception
//      of its code (remote/core/ServerErrors.h)
//   8  after 79 the results, in the order of the method's table
//   9  the reader and then the request are destroyed
//
// A request that carries a secret (an encryption key) goes in the same form, but
// the request's buffers, its compressed copy and the socket stream's send buffer
// are wiped before they are freed or reused. The traffic log holds sizes only.
//
// A part that needs its server object (get_NeedsServerObject) but has remote id 0
// fails with xInternalError 0x99513 before anything is built or sent.
// A proxy without a connection, without cached streams or on a closed connection
// fails with xConnectionError 0x82000 before anything is built or sent; on a
// connection whose stream failed (a time-out, a lost peer) with that stream error.
// A failure of Send or Recieve may leave part of a packet in the socket, so it
// closes the connection before it passes on: later calls then fail at once instead
// of reading stale bytes as their answer.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <type_traits>

#include "base/object/I_Connection.h"
#include "base/object/smart_ptr.h"
#include "base/text/String.h"
#include "remote/core/ClientFailure.h"
#include "remote/objects/ZC_Connectable_Imp.h"
#include "remote/packets/Packet.h"
#include "remote/stubs/StubMethod.h"

namespace qmx
{

constexpr uint16_t kStubRequestVersion = 0x300;

class RemoteCall
{
public:
    // Steps 1 and 2; throws xConnectionError 0x82000 when the proxy has no usable
    // connection or streams, and the stream's xStreamError when its stream failed. A request that carries a secret wipes every copy of
    // its bytes when it goes; a hand-written proxy may stamp a request with another
    // version where its form depends on the server's, and address another object
    // than the proxy's own (a request to the connection itself).
    RemoteCall(const ZC_Connectable_Imp& proxy, uint32_t command, bool carriesSecret = false,
               uint16_t version = kStubRequestVersion, std::optional<uint32_t> target = std::nullopt);
    ~RemoteCall();

    RemoteCall(const RemoteCall&) = delete;
    RemoteCall& operator=(const RemoteCall&) = delete;

    I_PacketSnd& get_Request() { return *mRequest; }
    // Steps 4 to 7. True when the answer is `expected` (79 but for the few
    // requests answered by a code of their own); false after an error answer that
    // was recorded and not thrown. `afterSend` runs between Send and Recieve, for
    // the chunk packets of a file that travels beside the request; its failure
    // closes the connection like a failure of the exchange.
    bool Exchange(bool doThrow, const std::function<void()>& afterSend = {},
                  uint32_t expected = kCommandSuccess);
    // Steps 4 to 6 alone: the answer is read and not verified.
    void Transfer(const std::function<void()>& afterSend = {});
    // The answer after Exchange.
    I_PacketRcv& get_Response() { return *mResponse; }
    const smart_ptr<I_Connection>& get_Connection() const { return mConnection; }

private:
    smart_ptr<I_Connection> mConnection;
    smart_ptr<I_IStream> mIn;
    smart_ptr<I_OStream> mOut;
    bool mCarriesSecret;
    // Declared in this order so that the answer goes before the request.
    std::optional<PacketSnd> mRequest;
    std::optional<PacketRcv> mResponse;
};

constexpr uint32_t kCommandRelease = 12;

// The release of the proxy's server object: command 12 at version 0x300 without
// parameters; the one answer read goes to CheckResponsePacket only, so a refusal
// is never recorded on the connection. Failures pass on.
void ReleaseServerObject(const ZC_Connectable_Imp& proxy);

// What a no-throw method answers on any failure: 0, false, null, or "0" for a
// String by value.
template <class Result> Result DefaultResult()
{
    if constexpr (std::is_same_v<Result, String>)
        return String("0");
    else
        return Result();
}

// The text a method that answers `const String&` hands out: one string per method
// (per tag type), shared by every object, "0" until a call succeeds.
template <class MethodTag> String& StaticResultString()
{
    static String text("0");
    return text;
}

// The remote id an object argument travels as: 0 for null (the protocol's "no
// object"); an object that is not a proxy of this library (it does not answer
// I_Connectable) throws xInternalError 0x99513 ERR_INTERNAL_INVALID_PARAMETER.
uint32_t ObjectArgumentID(const I_Unknown* object);
// Refuses an argument before anything is sent: xInternalError 0x99513
// ERR_INTERNAL_INVALID_PARAMETER with `why`.
[[noreturn]] void RefuseArgument(const char* why);

// The remote id of the `Stub` part of an object argument, for the arguments that
// travel as the id of one particular stub part of a proxy: 0 for null; an object
// without such a part throws xInternalError 0x99513, like ObjectArgumentID.
template <class Stub, class Interface> uint32_t StubPartID(const Interface* object)
{
    if (!object)
        return 0;
    const auto* part = dynamic_cast<const Stub*>(object);
    if (!part)
        RefuseArgument("an object argument without its stub part");
    return part->get_RemoteID();
}

// One remote call of `method` by its convention: `write(I_PacketSnd&)` puts the
// parameters, `read(I_PacketRcv&)` reads the results after 79. A throwing method
// lets every failure out, those of the libraries below as the system's own
// (RethrowAsClientFailure); a no-throw method answers `fallback` on any failure.
template <class Result, class Write, class Read>
Result CallRemote(const ZC_Connectable_Imp& proxy, const StubMethod& method, Result fallback, Write&& write,
                  Read&& read)
{
    if (method.convention == StubMethod::kThrows)
    {
        try
        {
            RemoteCall call(proxy, method.command, method.carriesSecret);
            write(call.get_Request());
            call.Exchange(true);
            return read(call.get_Response());
        }
        catch (...)
        {
            RethrowAsClientFailure();
        }
    }
    try
    {
        RemoteCall call(proxy, method.command, method.carriesSecret);
        write(call.get_Request());
        if (!call.Exchange(false))
            return fallback;
        return read(call.get_Response());
    }
    catch (...)
    {
        // A no-throw method never lets a failure out; the failing part recorded
        // whatever it records.
        return fallback;
    }
}

// The same with the method's default result; a void method reads no result.
template <class Result, class Write, class Read>
Result CallRemote(const ZC_Connectable_Imp& proxy, const StubMethod& method, Write&& write, Read&& read)
{
    if constexpr (std::is_void_v<Result>)
    {
        struct Nothing
        {
        };
        CallRemote<Nothing>(proxy, method, Nothing(), std::forward<Write>(write),
                            [&](I_PacketRcv& answer)
                            {
                                read(answer);
                                return Nothing();
                            });
    }
    else
    {
        return CallRemote<Result>(proxy, method, DefaultResult<Result>(), std::forward<Write>(write),
                                  std::forward<Read>(read));
    }
}

// Reads no result.
inline void NoResult(I_PacketRcv&) {}

// Writes no parameter.
inline void NoParameters(I_PacketSnd&) {}

} // namespace qmx
