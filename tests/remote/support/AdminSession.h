// What the administration proxy tests share: a loopback test server with a small
// table of users (anna, an administrator, and bob) and databases (sales, staff), a
// connection that logged in at the version that `versionText` gives (under TLS
// when the server has an identity, else with plain passwords allowed), and the
// server proxy on it.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "remote/connection/ZC_Connection.h"
#include "remote/proxies/ZC_Server.h"
#include "tests/remote/support/TestServer.h"

namespace qmx
{
namespace test
{

class AdminSession
{
public:
    explicit AdminSession(const std::string& versionText = "3.5.2", const PeerIdentity* identity = nullptr);

    // The requests after the server proxy was made.
    std::vector<ServerRequest> CallRequests() const;

    std::unique_ptr<TestServer> server;
    smart_ptr<ZC_Connection> connection;
    smart_ptr<zsql::ZC_Server> proxy;

private:
    size_t mSetUpRequests = 0;
};

} // namespace test
} // namespace qmx
