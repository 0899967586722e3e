// Result readers and request writers that the stub methods share, one per wire
// form, so that a method row turns into a CallRemote with two named pieces.
//
// Search selections travel in the bit-set form: bool present (0 for a null
// selection, nothing follows), then the set's own form. Set results are read into
// a result that starts null, so an answer that marks its set absent gives null.
#pragma once

#include <cstdint>
#include <utility>

#include "base/object/I_Packet.h"
#include "base/object/smart_ptr.h"
#include "base/sets/ArraySet.h"
#include "base/sets/BitSet.h"
#include "base/text/String.h"
#include "remote/packets/PacketParams.h"
#include "remote/stubs/RemoteCall.h"

namespace qmx
{
namespace stubforms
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

inline uint32_t ReadU32(I_PacketRcv& answer)
{
    return answer.get_ULongParam();
}

inline uint64_t ReadU64(I_PacketRcv& answer)
{
    return answer.get_ULLongParam();
}

inline smart_ptr<BitSet> ReadBitSet(I_PacketRcv& answer)
{
    smart_ptr<BitSet> result;
    GetBitSet(answer, result);
    return result;
}

inline smart_ptr<ArraySet> ReadArraySet(I_PacketRcv& answer)
{
    smart_ptr<ArraySet> result;
    GetArraySet(answer, result);
    return result;
}

// The set writers take a changeable set; they only read it.
inline void PutSelection(I_PacketSnd& request, const BitSet* selection)
{
    PutBitSet(request, smart_ptr<BitSet>(const_cast<BitSet*>(selection)));
}

// A call whose answer carries nothing after 79, by the method's convention.
template <class Write> void CallRemoteCommand(const ZC_Connectable_Imp& proxy, const StubMethod& method, Write&& write)
{
    CallRemote<bool>(proxy, method, std::forward<Write>(write), [](I_PacketRcv&) { return true; });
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

// Enumerations travel as i16, written from the value as a short.
template <class Enumeration> void PutEnum(I_PacketSnd& request, Enumeration value)
{
    request.put_ShortParam(static_cast<int16_t>(value));
}

} // namespace stubforms
} // namespace qmx
