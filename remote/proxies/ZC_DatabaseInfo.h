// qmx::zsql::ZC_DatabaseInfo and qmx::zsql::ZC_ClientInfo: what a server reports
// about one database it serves and about one client connection. Both address the
// server proxy's remote object, the connection's id on the server; a database-info
// request names its database, a client-info request its client's connection id.
// Made only by the requests that answer them, with reference count 0, and never
// entered in the stub registry; nothing is sent when they are made or destroyed.
//
//   ZC_DatabaseInfo     command     request              answer after 79
//   get_Name            local       -                    the name it was made with
//   get_Path            0xEBF318CF  String name          String        default: as it was
//   get_ClientCount     0x1491D445  String name          u16           default 0
//   get_CursorCount     0x30D7FBFF  String name          i32           default 0
//   get_ClientInfo      0x5AF551E3  String name, u16     u32 client connection id (0: null)  throws
//   Refresh             local, nothing
//
//   ZC_ClientInfo       command     request              answer after 79
//   get_CursorCount     0xC51CDA74  u32 connection id    i32           default 0
//   get_Address         0xBC2F1827  u32 connection id    String        default: as it was
//   get_Login           0x1BAB95C7  u32 connection id    String        default: as it was
//   get_Port            0x391CFD73  u32 connection id    u16           default 0
//   get_ConnectionID    local       -                    the id it was made with
//   Refresh             local, nothing
//
// The path, the address and the login each live in one String of the process that
// every object of the kind shares, "0" until an answer replaces it: a getter
// returns a reference to it, which the next call of that getter on any object
// overwrites. A failing getter leaves its string as it was and records the
// server's error as the last client error.
//
// Interface tables: 301 I_Connectable, 403 I_DatabaseInfo; 301 I_Connectable,
// 304 I_ClientInfo.
#pragma once

#include <cstdint>

#include "base/object/noncopyable.h"
#include "base/text/String.h"
#include "remote/objects/ForeignPlugin_imp_NOUnk.h"
#include "remote/stubs/ZC_Gen_ClientInfo.h"
#include "remote/stubs/ZC_Gen_DatabaseInfo.h"

namespace qmx
{
namespace zsql
{

class ZC_DatabaseInfo : public ZC_Gen_DatabaseInfo, public ForeignPlugin_imp_NOUnk, public noncopyable
{
    QMX_IMPLEMENT_UNKNOWN

public:
    struct Requests
    {
        static const StubMethod kGetPath;
        static const StubMethod kGetClientCount;
        static const StubMethod kGetCursorCount;
        static const StubMethod kGetClientInfo;
    };

    ZC_DatabaseInfo(smart_ptr<I_Connection> connection, uint32_t remoteID, const String& name);

    const INTERFACE_ITEM* GetInterfaceTable() const;

    const String& get_Name() const override { return mName; }
    const String& get_Path() const override;
    uint16_t get_ClientCount() const override;
    int32_t get_CursorCount() const override;
    smart_ptr<I_ClientInfo> get_ClientInfo(uint16_t index) override;
    void Refresh() override {}

private:
    String mName;
};

class ZC_ClientInfo : public ZC_Gen_ClientInfo, public ForeignPlugin_imp_NOUnk, public noncopyable
{
    QMX_IMPLEMENT_UNKNOWN

public:
    struct Requests
    {
        static const StubMethod kGetCursorCount;
        static const StubMethod kGetAddress;
        static const StubMethod kGetLogin;
        static const StubMethod kGetPort;
    };

    ZC_ClientInfo(smart_ptr<I_Connection> connection, uint32_t remoteID, uint32_t connectionID);

    const INTERFACE_ITEM* GetInterfaceTable() const;

    const String& get_Address() const override;
    const String& get_Login() const override;
    uint16_t get_Port() const override;
    uint32_t get_ConnectionID() const override { return mConnectionID; }
    int32_t get_CursorCount() const override;
    void Refresh() override {}

private:
    const uint32_t mConnectionID;
};

} // namespace zsql
} // namespace qmx
