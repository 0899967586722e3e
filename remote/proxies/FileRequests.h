// The requests of the database and table proxies that move a file beside their
// parameters (dumps, exports, imports). How the file travels depends on the
// protocol version the server offers (gHighestProtocolServerSupport):
//
//   direction           below 0x352                      from 0x352 on
//   file to the client  a file form in the final answer  chunk packets (command 15)
//                       (GetFile)                        right after the request,
//                                                        before the final answer
//   file to the server  a file form inside the request   chunk packets right after
//                       (PutFile)                        the request, before the
//                                                        final answer
//
// Both requests go to the proxy's remote id with version 0x300 and throw on an
// error answer (the engine's exception of the server's code,
// remote/core/ServerErrors.h). A location without a
// file path is refused with xInternalError 0x99513 before anything is sent. A
// chunk the server refuses ends the exchange with xConnectionError 0x82000; the
// connection is closed then, since what follows on the wire is unknown.
#pragma once

#include <cstdint>
#include <functional>

#include "base/io/I_Location.h"
#include "remote/objects/ZC_Connectable_Imp.h"
#include "base/io/I_Stream.h"
#include "base/object/InterfaceTypes.h"
#include "remote/packets/Packet.h"
#include "remote/stubs/StubMethod.h"

namespace qmx
{

// Whether files travel in chunk packets.
bool FilesTravelInChunks();

// `write` puts the parameters; the file is received into `target`; `readRest` reads
// what the final answer holds after the file form (below 0x352) or after 79.
void CallReceivingFile(const ZC_Connectable_Imp& proxy, uint32_t command, const smart_ptr<I_Location>& target,
                       const std::function<void(I_PacketSnd&)>& write,
                       const std::function<void(I_PacketRcv&)>& readRest = {});

// `write` puts the parameters and calls `putFile` where the file form belongs in
// the request (it puts nothing when the file goes in chunks); `read` reads the
// final answer after 79.
void CallSendingFile(const ZC_Connectable_Imp& proxy, uint32_t command, const smart_ptr<I_Location>& source,
                     const std::function<void(I_PacketSnd&, const std::function<void()>& putFile)>& write,
                     const std::function<void(I_PacketRcv&)>& read = {});

// A dump request: u8 kind, i16 what to dump, bool formatted, i16 line ends, the
// encoding name as an 8-bit string; the dump file received into `target`.
void CallDump(const ZC_Connectable_Imp& proxy, uint32_t command, const smart_ptr<I_Location>& target, uint8_t kind,
              EDumpData data, bool formatted, OS_Type lineEnds, const char* encoding);

// A diagnose request of `method`'s convention: i16 level, bool whether a report
// location is given; the answer's verdict, then, with a location, the report file
// received into it. An error answer gives false and no file.
bool CallDiagnose(const ZC_Connectable_Imp& proxy, const StubMethod& method, const smart_ptr<I_Location>& report,
                  EVerboseLevel level);

} // namespace qmx
