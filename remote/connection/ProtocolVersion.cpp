/*
 * Learns which protocol version a server speaks and keeps it for later requests. Both probes run
 * through Exchange, and Learned stores the result in the process-wide variable and, for a
 * ZC_Connection, in the connection itself. GetConnectionProtocol reads it back by the same test of
 * the connection's type. The probe has to come before any request whose form depends on the
 * version.
 */
#include "remote/connection/ProtocolVersion.h"

#include <functional>

#include "base/io/Compressor.h"
#include "base/io/I_Stream.h"
#include "base/object/I_Connection.h"
#include "base/text/String.h"
#include "remote/connection/ZC_Connection.h"
#include "remote/core/ClientErrors.h"
#include "remote/packets/Packet.h"

namespace qmx
{

uint16_t gHighestProtocolServerSupport = kProtocolUnknown;
uint32_t gLastClientError = 0;

uint32_t GetLastClientError()
{
    return gLastClientError;
}

void SetLastClientError(uint32_t code)
{
    gLastClientError = code;
}

namespace
{

// Sends `command` without parameters (version 0x300) and hands the answer to
// `read` once it is 79; an error answer throws through the connection.
void Exchange(I_Connection& connection, uint32_t command, const std::function<void(PacketRcv&)>& read)
{
    smart_ptr<I_OStream> out = connection.get_OStream();
    smart_ptr<I_IStream> in = connection.get_IStream();
    if (!out || !in)
        throw xConnectionError(kErrConnectionError, "the connection has no stream");
    smart_ptr<I_Compressor> compressor = connection.get_Compressor();
    // The server's version is not known yet, so the probe goes out in the 0x300 form.
    PacketSnd request(*out, connection.get_ID(), command, nullptr, compressor, kProtocol30);
    request.Send();
    PacketRcv answer(*in, nullptr, compressor);
    answer.Recieve();
    // An error answer throws here, before read runs, so a failed probe leaves the versions learned
    // earlier unchanged.
    connection.VerifyResponse(answer, true, kCommandSuccess);
    read(answer);
}

String ProbeVersionText(I_Connection& connection)
{
    String text;
    Exchange(connection, kCommandVersionProbe, [&](PacketRcv& answer) { answer.get_StringParam(text); });
    return text;
}

uint16_t Learned(I_Connection& connection, uint16_t version)
{
    gHighestProtocolServerSupport = version;
    if (auto* client = dynamic_cast<ZC_Connection*>(&connection))
        client->put_ProtocolVersion(version);
    return version;
}

} // namespace

uint16_t GetHighestSupportedProtocol(I_Connection& connection)
{
    const String text = ProbeVersionText(connection);
    // Stands for every text not matched below: "3.1" gives 0x310, while "3.5.2" gives 0x352.
    uint16_t version = kProtocol31;
    if (text.caseCompare("3.0") == 0)
        version = kProtocol30;
    else if (text.caseCompare("3.5.2") == 0)
        version = kProtocol352;
    return Learned(connection, version);
}

uint16_t GetHighestSupportedProtocol_AvailSince353(I_Connection& connection)
{
    uint16_t version = 0;
    // The version is taken from the answer's header as it is, without the mapping to three values
    // that the text probe makes.
    Exchange(connection, kCommandVersionProbe353, [&](PacketRcv& answer) { version = answer.get_Version(); });
    return Learned(connection, version);
}

bool IsServerVersion_30(I_Connection& connection)
{
    return ProbeVersionText(connection).caseCompare("3.0") == 0;
}

uint16_t GetConnectionProtocol(const I_Connection& connection)
{
    // The connection's own version comes first because a probe on another connection, perhaps to a
    // different server, overwrites the process-wide one.
    if (const auto* client = dynamic_cast<const ZC_Connection*>(&connection))
        return client->get_ProtocolVersion();
    return gHighestProtocolServerSupport;
}

ClientStubRegistry* GetClientStubRegistry(I_Connection& connection)
{
    return connection.get_ClientStubRegistry();
}

} // namespace qmx
