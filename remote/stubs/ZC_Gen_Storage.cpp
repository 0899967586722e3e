/*
 * Forwards storage operations to the server as requests without parameters. The public methods
 * only pick a table entry; AskFlag, Command or get_Size then makes the exchange, and the entry
 * decides whether a failure throws.
 */
#include "remote/stubs/ZC_Gen_Storage.h"

#include "remote/stubs/RemoteCall.h"

namespace qmx
{

using M = ZC_Gen_Storage::Methods;

const StubMethod M::kGetExists{"get_Exists", 0x20AB33D9, StubMethod::kNoThrow};
const StubMethod M::kGetIsOpen{"get_IsOpen", 0x39FAD6B7, StubMethod::kThrows};
const StubMethod M::kGetIsReadOnly{"get_IsReadOnly", 0x28880717, StubMethod::kThrows};
const StubMethod M::kGetSize{"get_Size", 0x91F0FCA3, StubMethod::kNoThrow};
const StubMethod M::kCreate{"Create", 0x62604270, StubMethod::kThrows};
const StubMethod M::kOpen{"Open", 0x21D23452, StubMethod::kThrows};
const StubMethod M::kClose{"Close", 0xC161314B, StubMethod::kThrows};
const StubMethod M::kFlush{"Flush", 0x48C7236D, StubMethod::kThrows};
const StubMethod M::kThrowOut{"ThrowOut", 0x5BD27680, StubMethod::kThrows};

// Serves both policies: a failure gives false for get_Exists but an exception for get_IsOpen and
// get_IsReadOnly.
bool ZC_Gen_Storage::AskFlag(const StubMethod& method) const
{
    return CallRemote<bool>(*this, method, NoParameters, [](I_PacketRcv& answer) { return answer.get_BoolParam(); });
}

// No answer value is read, so failure reaches the caller only as an exception; entries passed here
// should be kThrows.
void ZC_Gen_Storage::Command(const StubMethod& method)
{
    CallRemote<void>(*this, method, NoParameters, NoResult);
}

bool ZC_Gen_Storage::get_Exists() const
{
    return AskFlag(M::kGetExists);
}

bool ZC_Gen_Storage::get_IsOpen() const
{
    return AskFlag(M::kGetIsOpen);
}

bool ZC_Gen_Storage::get_IsReadOnly() const
{
    return AskFlag(M::kGetIsReadOnly);
}

// A 0 can mean an empty storage or a failed call.
uint64_t ZC_Gen_Storage::get_Size() const
{
    return CallRemote<uint64_t>(*this, M::kGetSize, NoParameters,
                                [](I_PacketRcv& answer) { return answer.get_ULLongParam(); });
}

void ZC_Gen_Storage::Create()
{
    Command(M::kCreate);
}

void ZC_Gen_Storage::Open()
{
    Command(M::kOpen);
}

void ZC_Gen_Storage::Close()
{
    Command(M::kClose);
}

void ZC_Gen_Storage::Flush()
{
    Command(M::kFlush);
}

void ZC_Gen_Storage::ThrowOut()
{
    Command(M::kThrowOut);
}

} // namespace qmx
