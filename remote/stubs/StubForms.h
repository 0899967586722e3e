// What the stub classes share beyond the call frame: the readers of scalar
// results and the writers of one-parameter requests, one per wire form, the call
// of a method that answers nothing or a shared string, and the check of a location
// argument that a file is read from or written to.
//
// Search selections travel in the bit-set form: bool present (0 for a null
// selection, nothing follows), then the set's own form. Set results are read into
// a result that starts null, so an answer that marks its set absent gives null.
#pragma once

#include <cstdint>
#include <utility>

#include "base/io/I_Location.h"
#include "base/object/Enumerations.h"
#include "base/object/I_Packet.h"
#include "base/object/smart_ptr.h"
#include "base/sets/ArraySet.h"
#include "base/sets/BitSet.h"
#include "base/text/String.h"
#include "remote/packets/PacketParams.h"
#include "remote/stubs/RemoteCall.h"

namespace qmx
{

inline bool ReadBool(I_PacketRcv& answer)
{
    return answer.get_BoolParam();
}

inline int16_t ReadI16(I_PacketRcv& answer)
{
    return answer.get_ShortParam();
}

inline uint16_t ReadU16(I_PacketRcv& answer)
{
    return answer.get_UShortParam();
}

inline int32_t ReadI32(I_PacketRcv& answer)
{
    return answer.get_LongParam();
}

inline uint32_t ReadU32(I_PacketRcv& answer)
{
    return answer.get_ULongParam();
}

inline int64_t ReadI64(I_PacketRcv& answer)
{
    return answer.get_LLongParam();
}

inline uint64_t ReadU64(I_PacketRcv& answer)
{
    return answer.get_ULLongParam();
}

// A string result into `text`, which changes only once the whole string was read.
inline auto ReadStringInto(String& text)
{
    return [&text](I_PacketRcv& answer)
    {
        String read;
        answer.get_StringParam(read);
        text = read;
        return true;
    };
}

// A bit set or array set result; null when the answer marks it absent.
smart_ptr<BitSet> ReadBitSet(I_PacketRcv& answer);
smart_ptr<ArraySet> ReadArraySet(I_PacketRcv& answer);

// Writers of a request of one parameter.
inline auto BoolParameter(bool value)
{
    return [value](I_PacketSnd& request) { request.put_BoolParam(value); };
}

inline auto I16Parameter(int16_t value)
{
    return [value](I_PacketSnd& request) { request.put_ShortParam(value); };
}

inline auto U16Parameter(uint16_t value)
{
    return [value](I_PacketSnd& request) { request.put_UShortParam(value); };
}

inline auto I32Parameter(int32_t value)
{
    return [value](I_PacketSnd& request) { request.put_LongParam(value); };
}

inline auto U32Parameter(uint32_t value)
{
    return [value](I_PacketSnd& request) { request.put_ULongParam(value); };
}

inline auto I64Parameter(int64_t value)
{
    return [value](I_PacketSnd& request) { request.put_LLongParam(value); };
}

// The text is read when the request is written: it must outlive the call.
inline auto StringParameter(const String& text)
{
    return [&text](I_PacketSnd& request) { request.put_StringParam(text); };
}

// An object argument as its remote id (ObjectArgumentID).
inline auto IDParameter(const I_Unknown* object)
{
    return [object](I_PacketSnd& request) { request.put_ULongParam(ObjectArgumentID(object)); };
}

// A remote call whose answer holds nothing after 79; a no-throw one just returns
// on any failure.
template <class Write> void CallRemoteNoResult(const ZC_Connectable_Imp& proxy, const StubMethod& method, Write&& write)
{
    CallRemote<void>(proxy, method, std::forward<Write>(write), NoResult);
}

inline void CallRemoteNoResult(const ZC_Connectable_Imp& proxy, const StubMethod& method)
{
    CallRemoteNoResult(proxy, method, NoParameters);
}

// A string answer into the method's shared result string (StaticResultString of
// `Tag`), which changes only when the whole string was read; any failure answers
// it as it stood.
template <class Tag> const String& CallRemoteSharedString(const ZC_Connectable_Imp& proxy, const StubMethod& method)
{
    String& shared = StaticResultString<Tag>();
    return CallRemote<const String&>(proxy, method, shared, NoParameters,
                                     [&shared](I_PacketRcv& answer) -> const String&
                                     {
                                         String read;
                                         answer.get_StringParam(read);
                                         shared = read;
                                         return shared;
                                     });
}

// The set writers take a changeable set; they only read it.
inline void PutSelection(I_PacketSnd& request, const BitSet* selection)
{
    PutBitSet(request, smart_ptr<BitSet>(const_cast<BitSet*>(selection)));
}

// Enumerations travel as i16, written from the value as a short.
template <class Enumeration> void PutEnum(I_PacketSnd& request, Enumeration value)
{
    request.put_ShortParam(static_cast<int16_t>(value));
}

// A location that names a file: not null, with a path that is not empty. Anything
// else throws xInternalError 0x99513 ERR_INTERNAL_INVALID_PARAMETER, which a stub
// raises before it sends anything.
void CheckFileLocation(const smart_ptr<I_Location>& location);

// The remote Diagnose of the proxy's server object under `command`:
//
//   request   i16   the verbose level's low 16 bits
//             bool  1 when a report location is given, else 0
//   after 79  bool  the server's answer
//             file  with a location only: u64 length n, then n bytes (GetFile)
//
// With a location the report replaces the file there (an empty one for n = 0). An
// error answer is recorded on the connection and answers false, reading nothing
// more and leaving the location alone. A proxy with remote id 0 has no server
// object: false at once, nothing sent. A location without a path throws
// xInternalError 0x99513 before anything is sent; transport and packet failures
// (xConnectionError) and file errors pass through, the location then as it was.
bool CallRemoteDiagnose(const ZC_Connectable_Imp& proxy, uint32_t command, const smart_ptr<I_Location>& location,
                        EVerboseLevel level);

} // namespace qmx
