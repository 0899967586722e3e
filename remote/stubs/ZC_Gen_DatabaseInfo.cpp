/*
 * Answers the getters of a registered database with fixed values and sends a single command,
 * Refresh, through CallRemote with neither parameters nor a result.
 */
#include "remote/stubs/ZC_Gen_DatabaseInfo.h"

#include "remote/stubs/RemoteCall.h"

namespace qmx
{
namespace zsql
{

using M = ZC_Gen_DatabaseInfo::Methods;

// A kLocal row has command 0 because it is never put on the wire by the getters below.
const StubMethod M::kGetName{"get_Name", 0, StubMethod::kLocal};
const StubMethod M::kGetPath{"get_Path", 0, StubMethod::kLocal};
const StubMethod M::kGetClientCount{"get_ClientCount", 0, StubMethod::kLocal};
const StubMethod M::kGetCursorCount{"get_CursorCount", 0, StubMethod::kLocal};
const StubMethod M::kGetClientInfo{"get_ClientInfo", 0, StubMethod::kLocal};
const StubMethod M::kRefresh{"Refresh", 0xD55D60DE, StubMethod::kThrows};

namespace
{

// Declared but never defined: the tags serve just as template arguments, so that each getter names
// its own StaticResultString instantiation.
struct NameTag;
struct PathTag;

} // namespace

const String& ZC_Gen_DatabaseInfo::get_Name() const
{
    return StaticResultString<NameTag>();
}

const String& ZC_Gen_DatabaseInfo::get_Path() const
{
    return StaticResultString<PathTag>();
}

uint16_t ZC_Gen_DatabaseInfo::get_ClientCount() const
{
    return 0;
}

int32_t ZC_Gen_DatabaseInfo::get_CursorCount() const
{
    return 0;
}

smart_ptr<I_ClientInfo> ZC_Gen_DatabaseInfo::get_ClientInfo(uint16_t)
{
    return nullptr;
}

void ZC_Gen_DatabaseInfo::Refresh()
{
    CallRemote<void>(*this, M::kRefresh, NoParameters, NoResult);
}

} // namespace zsql
} // namespace qmx
