// qmx::zsql::ZC_Gen_ClientInfo: the stub of I_ClientInfo, one client of a server.
// Only Refresh is remote; the getters are placeholders that the final proxy
// replaces.
//
//   method            command     answer after 79
//   get_Address       local       a String of the process holding "0"
//   get_Login         local       a String of the process holding "0"
//   get_Port          local       0
//   get_ConnectionID  local       0
//   get_CursorCount   local       0
//   Refresh           0x2D1713CD  -        throws
#pragma once

#include "base/errors/ZsqlInterfaces.h"
#include "remote/objects/ZC_Connectable_Imp.h"
#include "remote/stubs/StubMethod.h"

namespace qmx
{
namespace zsql
{

class ZC_Gen_ClientInfo : public I_ClientInfo, public ZC_Connectable_Imp
{
public:
    struct Methods
    {
        static const StubMethod kGetAddress;
        static const StubMethod kGetLogin;
        static const StubMethod kGetPort;
        static const StubMethod kGetConnectionID;
        static const StubMethod kGetCursorCount;
        static const StubMethod kRefresh;
    };

    const String& get_Address() const override;
    const String& get_Login() const override;
    uint16_t get_Port() const override;
    uint32_t get_ConnectionID() const override;
    int32_t get_CursorCount() const override;
    void Refresh() override;
};

} // namespace zsql
} // namespace qmx
