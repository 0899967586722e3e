// qmx::zsql::ZC_Gen_DatabaseInfo: the stub of I_DatabaseInfo, one database
// registered on a server. Only Refresh is remote; the getters are placeholders
// that the final proxy replaces.
//
//   method            command     answer after 79
//   get_Name          local       a String of the process holding "0"
//   get_Path          local       a String of the process holding "0"
//   get_ClientCount   local       0
//   get_CursorCount   local       0
//   get_ClientInfo    local       null
//   Refresh           0xD55D60DE  -        throws
#pragma once

#include "base/errors/ZsqlInterfaces.h"
#include "remote/objects/ZC_Connectable_Imp.h"
#include "remote/stubs/StubMethod.h"

namespace qmx
{
namespace zsql
{

class ZC_Gen_DatabaseInfo : public I_DatabaseInfo, public ZC_Connectable_Imp
{
public:
    struct Methods
    {
        static const StubMethod kGetName;
        static const StubMethod kGetPath;
        static const StubMethod kGetClientCount;
        static const StubMethod kGetCursorCount;
        static const StubMethod kGetClientInfo;
        static const StubMethod kRefresh;
    };

    const String& get_Name() const override;
    const String& get_Path() const override;
    uint16_t get_ClientCount() const override;
    int32_t get_CursorCount() const override;
    smart_ptr<I_ClientInfo> get_ClientInfo(uint16_t index) override;
    void Refresh() override;
};

} // namespace zsql
} // namespace qmx
