/*
 * Runs remote calls that carry a file along with their parameters. Depending on the protocol
 * version, the file moves either in chunks over the proxy's cached streams, during the exchange,
 * or inside the request or answer packet itself. CallDump is a receiving call with a fixed set of
 * parameters, while CallDiagnose reads its report from the answer packet in either case.
 */
#include "remote/proxies/FileRequests.h"

#include "remote/connection/ProtocolVersion.h"
#include "remote/core/ClientErrors.h"
#include "remote/packets/FileTransfer.h"
#include "remote/packets/PacketParams.h"
#include "remote/stubs/RemoteCall.h"
#include "remote/stubs/StubForms.h"

namespace qmx
{

namespace
{

constexpr uint16_t kChunkedFilesVersion = 0x352;

} // namespace

bool FilesTravelInChunks()
{
    return gHighestProtocolServerSupport >= kChunkedFilesVersion;
}

void CallReceivingFile(const ZC_Connectable_Imp& proxy, uint32_t command, const smart_ptr<I_Location>& target,
                       const std::function<void(I_PacketSnd&)>& write,
                       const std::function<void(I_PacketRcv&)>& readRest)
{
    // Checked before the call object exists, so an unusable target fails before a request is
    // begun.
    CheckFileLocation(target);
    // Asked once and kept, so that the hook and the GetFile branch below cannot disagree and read
    // the file twice or not at all.
    const bool chunked = FilesTravelInChunks();
    RemoteCall call(proxy, command);
    write(call.get_Request());
    std::function<void()> receiveChunks;
    // Capturing by reference works because Exchange runs the hook while this frame is alive.
    // Without chunks the function stays empty.
    if (chunked)
        receiveChunks = [&]
        {
            ReceiveFile(target, *proxy.get_CachedOStream(), *proxy.get_CachedIStream(),
                        call.get_Connection()->get_Compressor());
        };
    call.Exchange(true, receiveChunks);
    // In the packet the file comes before the remaining results, so it must be read before
    // `readRest` runs.
    if (!chunked)
        GetFile(call.get_Response(), target);
    if (readRest)
        readRest(call.get_Response());
}

void CallSendingFile(const ZC_Connectable_Imp& proxy, uint32_t command, const smart_ptr<I_Location>& source,
                     const std::function<void(I_PacketSnd&, const std::function<void()>& putFile)>& write,
                     const std::function<void(I_PacketRcv&)>& read)
{
    CheckFileLocation(source);
    const bool chunked = FilesTravelInChunks();
    RemoteCall call(proxy, command);
    I_PacketSnd& request = call.get_Request();
    // The callback decides where in the request the file belongs by calling `putFile` at that
    // point. It can do so unconditionally, as the call writes nothing when chunks are used.
    write(request,
          [&]
          {
              if (!chunked)
                  PutFile(request, source);
          });
    std::function<void()> sendChunks;
    if (chunked)
        sendChunks = [&]
        {
            // A refusal is turned into an exception inside the exchange, so `read` is not reached.
            if (!SendFile(source, *proxy.get_CachedOStream(), *proxy.get_CachedIStream(),
                          call.get_Connection()->get_Compressor()))
                throw xConnectionError(kErrConnectionError, "the server refused a chunk of the file");
        };
    call.Exchange(true, sendChunks);
    if (read)
        read(call.get_Response());
}

void CallDump(const ZC_Connectable_Imp& proxy, uint32_t command, const smart_ptr<I_Location>& target, uint8_t kind,
              EDumpData data, bool formatted, OS_Type lineEnds, const char* encoding)
{
    // No reader for further results is passed, so the file is all that is taken from the answer.
    CallReceivingFile(proxy, command, target,
                      [&](I_PacketSnd& request)
                      {
                          request.put_UCharParam(kind);
                          request.put_ShortParam(static_cast<int16_t>(data));
                          request.put_BoolParam(formatted);
                          request.put_ShortParam(static_cast<int16_t>(lineEnds));
                          request.put_StringParam(encoding, -1);
                      });
}

bool CallDiagnose(const ZC_Connectable_Imp& proxy, const StubMethod& method, const smart_ptr<I_Location>& report,
                  EVerboseLevel level)
{
    return CallRemote<bool>(proxy, method,
                            [&](I_PacketSnd& request)
                            {
                                request.put_ShortParam(static_cast<int16_t>(level));
                                request.put_BoolParam(bool(report));
                            },
                            [&](I_PacketRcv& answer)
                            {
                                // The verdict precedes the report in the answer and must be read
                                // first. The file is read only if the request announced a report.
                                const bool verdict = ReadBool(answer);
                                if (report)
                                    GetFile(answer, report);
                                return verdict;
                            });
}

} // namespace qmx
