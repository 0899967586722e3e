// What the stub tests share: test-only final classes over the stubs (the stubs
// leave AddRef, Release and QueryInterface to a final proxy), spy proxies that
// count their structure refreshes, and one session: a loopback test server, an
// opened connection to it and an SQL-database proxy with remote id 7.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "remote/connection/ZC_Connection.h"
#include "remote/objects/ZC_Connectable_Imp.h"
#include "remote/stubs/ZC_Gen_SqlConnection.h"
#include "remote/stubs/ZC_Gen_SqlDatabase.h"
#include "tests/remote/support/TestServer.h"
#include "tests/support/FakeDatabase.h"

namespace qmx
{
namespace test
{

class SqlDatabaseProxy : public zsql::ZC_Gen_SqlDatabase
{
    QMX_IMPLEMENT_UNKNOWN

public:
    const INTERFACE_ITEM* GetInterfaceTable() const
    {
        static const INTERFACE_ITEM table[] = {{IID_I_SqlDatabase, OffsetOf<zsql::I_SqlDatabase>(this)},
                                               {IID_I_Connectable, OffsetOf<I_Connectable>(this)},
                                               {0, 0}};
        return table;
    }
};

class SqlConnectionProxy : public zsql::ZC_Gen_SqlConnection
{
    QMX_IMPLEMENT_UNKNOWN

public:
    const INTERFACE_ITEM* GetInterfaceTable() const
    {
        static const INTERFACE_ITEM table[] = {{IID_I_SqlConnection, OffsetOf<zsql::I_SqlConnection>(this)},
                                               {IID_I_Connectable, OffsetOf<I_Connectable>(this)},
                                               {0, 0}};
        return table;
    }
};

// A proxy that offers I_Connectable only.
class ConnectableSpy : public ZC_Connectable_Imp
{
    QMX_IMPLEMENT_UNKNOWN

public:
    explicit ConnectableSpy(uint32_t id) { mRemoteID = id; }
    const INTERFACE_ITEM* GetInterfaceTable() const
    {
        static const INTERFACE_ITEM table[] = {{IID_I_Connectable, OffsetOf<I_Connectable>(this)}, {0, 0}};
        return table;
    }
    void RecvStructure() override { ++refreshes; }

    int refreshes = 0;
};

// A database proxy: the database double with a proxy part.
class DatabaseSpy : public FakeDatabase, public ZC_Connectable_Imp
{
public:
    explicit DatabaseSpy(uint32_t id);

    int32_t AddRef() const override { return FakeDatabase::AddRef(); }
    int32_t Release() const override { return FakeDatabase::Release(); }
    void* QueryInterface(uint32_t id) const override;
    void RecvStructure() override { ++refreshes; }

    int refreshes = 0;
};

class StubSession
{
public:
    // A server answering the version probe with `versionText`, a connection that
    // logged in (plain passwords allowed), and the proxy with remote id 7 on it.
    explicit StubSession(const std::string& versionText = "3.0");

    // The requests after the login.
    std::vector<ServerRequest> CallRequests() const;
    // Registers `proxy` under its remote id in the connection's registry.
    void Register(ZC_Connectable_Imp& proxy);

    std::unique_ptr<TestServer> server;
    smart_ptr<ZC_Connection> connection;
    smart_ptr<SqlDatabaseProxy> proxy;

private:
    size_t mSetUpRequests = 0;
};

// The command of each request, in order.
std::vector<uint32_t> Commands(const std::vector<ServerRequest>& requests);

// Bytes from hexadecimal pairs, spaces ignored: "F2 F2 00 07".
Bytes Hex(const std::string& pairs);
// The 8-bit string form: u32 count, flag 1, the text (count 0 alone when empty).
Bytes Text8(const std::string& text);
Bytes Join(std::initializer_list<Bytes> parts);

} // namespace test
} // namespace qmx
