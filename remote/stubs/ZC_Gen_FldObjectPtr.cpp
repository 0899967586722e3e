/*
 * Turns each call on a link field into one remote request and, for getters, one decoded answer. A
 * method hands its StubMethod constant to CallRemote or CallRemoteNoResult, with a lambda that
 * writes the parameters in wire order and, where there is a result, a reader for it. Tables and
 * fields leave as ids from ObjectArgumentID, and a table comes back through ReadObjectResult.
 * Nothing is cached here, so each read asks the remote side again.
 */
#include "remote/stubs/ZC_Gen_FldObjectPtr.h"

#include "base/object/I_Field.h"
#include "base/object/I_Table.h"
#include "remote/stubs/ObjectResults.h"
#include "remote/stubs/ProxyFactories.h"
#include "remote/stubs/StubForms.h"

namespace qmx
{

using M = ZC_Gen_FldObjectPtr::Methods;

const StubMethod M::kRegisterAsLink{"RegisterAsLink", 0x5A10D849, StubMethod::kThrows};
const StubMethod M::kGetTarget{"get_Target", 0xA7F4F749, StubMethod::kNoThrow};
// The one setter here marked kNoThrow: a failed call raises nothing, so the caller cannot tell it
// from a stored target.
const StubMethod M::kPutTarget{"put_Target", 0xF4B8536F, StubMethod::kNoThrow};
const StubMethod M::kGetOnDelete{"get_OnDelete", 0x84C087BE, StubMethod::kNoThrow};
const StubMethod M::kPutOnDelete{"put_OnDelete", 0x8056D8BA, StubMethod::kThrows};
const StubMethod M::kGetTargetValue{"get_TargetValue", 0x7B110C50, StubMethod::kNoThrow};
const StubMethod M::kPutTargetValue{"put_TargetValue", 0xDC1FCB37, StubMethod::kThrows};
const StubMethod M::kConvertFromRDB{"ConvertFromRDB", 0x911B4A10, StubMethod::kThrows};

void ZC_Gen_FldObjectPtr::RegisterAsLink()
{
    CallRemoteNoResult(*this, M::kRegisterAsLink, NoParameters);
}

smart_ptr<I_Table> ZC_Gen_FldObjectPtr::get_Target() const
{
    // The lambda captures this because ReadObjectResult needs the stub itself, besides the answer,
    // to produce the table.
    return CallRemote<smart_ptr<I_Table>>(*this, M::kGetTarget, NoParameters,
                                          [this](I_PacketRcv& answer)
                                          { return ReadObjectResult(answer, *this, TableResult()); });
}

void ZC_Gen_FldObjectPtr::put_Target(smart_ptr<I_Table> table)
{
    CallRemoteNoResult(*this, M::kPutTarget,
                      [&](I_PacketSnd& request) { request.put_ULongParam(ObjectArgumentID(table.get())); });
}

EOnDeletion ZC_Gen_FldObjectPtr::get_OnDelete() const
{
    // The cast checks no range, so callers must expect the default 0 before they switch on the
    // rule.
    return CallRemote<EOnDeletion>(*this, M::kGetOnDelete, NoParameters,
                                   [](I_PacketRcv& answer) { return static_cast<EOnDeletion>(ReadI16(answer)); });
}

void ZC_Gen_FldObjectPtr::put_OnDelete(EOnDeletion rule)
{
    CallRemoteNoResult(*this, M::kPutOnDelete, [&](I_PacketSnd& request) { PutEnum(request, rule); });
}

uint32_t ZC_Gen_FldObjectPtr::get_TargetValue() const
{
    // A result of 0 is ambiguous: it is the default of a failed call as well as a possible answer.
    return CallRemote<uint32_t>(*this, M::kGetTargetValue, NoParameters, ReadU32);
}

void ZC_Gen_FldObjectPtr::put_TargetValue(uint32_t recID)
{
    CallRemoteNoResult(*this, M::kPutTargetValue, [&](I_PacketSnd& request) { request.put_ULongParam(recID); });
}

void ZC_Gen_FldObjectPtr::ConvertFromRDB(smart_ptr<I_Field> keyField, smart_ptr<I_Field> targetKeyField)
{
    CallRemoteNoResult(*this, M::kConvertFromRDB,
                      [&](I_PacketSnd& request)
                      {
                          // Both ids are written alike, so swapping these lines would still
                          // compile and send the key fields in the wrong roles.
                          request.put_ULongParam(ObjectArgumentID(keyField.get()));
                          request.put_ULongParam(ObjectArgumentID(targetKeyField.get()));
                      });
}

} // namespace qmx
