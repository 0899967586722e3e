/*
 * Answers the getters from fixed values without using the connection, and sends a request only for
 * Refresh, through CallRemote.
 */
#include "remote/stubs/ZC_Gen_ClientInfo.h"

#include "remote/stubs/RemoteCall.h"

namespace qmx
{
namespace zsql
{

using M = ZC_Gen_ClientInfo::Methods;

const StubMethod M::kGetAddress{"get_Address", 0, StubMethod::kLocal};
const StubMethod M::kGetLogin{"get_Login", 0, StubMethod::kLocal};
const StubMethod M::kGetPort{"get_Port", 0, StubMethod::kLocal};
const StubMethod M::kGetConnectionID{"get_ConnectionID", 0, StubMethod::kLocal};
const StubMethod M::kGetCursorCount{"get_CursorCount", 0, StubMethod::kLocal};
const StubMethod M::kRefresh{"Refresh", 0x2D1713CD, StubMethod::kThrows};

namespace
{

// Distinct tag types give the address and the login a string each; they need no definition, as
// they serve only as template arguments.
struct AddressTag;
struct LoginTag;

} // namespace

const String& ZC_Gen_ClientInfo::get_Address() const
{
    return StaticResultString<AddressTag>();
}

const String& ZC_Gen_ClientInfo::get_Login() const
{
    return StaticResultString<LoginTag>();
}

uint16_t ZC_Gen_ClientInfo::get_Port() const
{
    return 0;
}

uint32_t ZC_Gen_ClientInfo::get_ConnectionID() const
{
    return 0;
}

int32_t ZC_Gen_ClientInfo::get_CursorCount() const
{
    return 0;
}

// There is no result to test, so a failure reaches the caller only as an exception.
void ZC_Gen_ClientInfo::Refresh()
{
    CallRemote<void>(*this, M::kRefresh, NoParameters, NoResult);
}

} // namespace zsql
} // namespace qmx
