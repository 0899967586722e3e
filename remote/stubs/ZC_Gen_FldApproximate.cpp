/*
 * Forwards precision and scale of approximate-number fields to the remote side, one request per
 * call, and keeps no copy here. Each method joins its command entry with a parameter writer, a
 * result reader or both.
 */
#include "remote/stubs/ZC_Gen_FldApproximate.h"

#include "remote/stubs/StubForms.h"

namespace qmx
{

using M = ZC_Gen_FldApproximate::Methods;

// Getters throw here as well as setters, so a failed read can't pass for a precision or scale of
// 0.
const StubMethod M::kGetPrecision{"get_Precision", 0xA6085363, StubMethod::kThrows};
const StubMethod M::kPutPrecision{"put_Precision", 0xFB63DC05, StubMethod::kThrows};
const StubMethod M::kGetScale{"get_Scale", 0xCD55861E, StubMethod::kThrows};
const StubMethod M::kPutScale{"put_Scale", 0xE3A9CD30, StubMethod::kThrows};

uint16_t ZC_Gen_FldApproximate::get_Precision() const
{
    return CallRemote<uint16_t>(*this, M::kGetPrecision, NoParameters, ReadU16);
}

void ZC_Gen_FldApproximate::put_Precision(uint16_t precision)
{
    CallRemoteNoResult(*this, M::kPutPrecision, [&](I_PacketSnd& request) { request.put_UShortParam(precision); });
}

uint16_t ZC_Gen_FldApproximate::get_Scale() const
{
    return CallRemote<uint16_t>(*this, M::kGetScale, NoParameters, ReadU16);
}

void ZC_Gen_FldApproximate::put_Scale(uint16_t scale)
{
    CallRemoteNoResult(*this, M::kPutScale, [&](I_PacketSnd& request) { request.put_UShortParam(scale); });
}

} // namespace qmx
