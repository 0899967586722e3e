/*
 * Starts a test server, connects to it as one of its users and makes the server proxy, in that
 * order because each step needs the one before. The constructor then notes how many requests have
 * arrived, and CallRequests leaves that many out.
 */
#include "tests/remote/support/AdminSession.h"

namespace qmx
{
namespace test
{

AdminSession::AdminSession(const std::string& versionText, const PeerIdentity* identity)
{
    TestServer::Options options;
    options.versionText = versionText;
    options.identity = identity;
    options.administration.users = {{"anna", Md5Hex("secret"), true}, {"bob", Md5Hex("old"), false}};
    options.administration.databases = {{"sales", "/srv/sales.zdb"}, {"staff", "/srv/staff.zdb"}};
    server = std::make_unique<TestServer>(options);
    connection = smart_ptr<ZC_Connection>(new ZC_Connection(String("127.0.0.1"), String("anna"), String("secret"),
                                                            nullptr, server->get_Port(), 5, nullptr));
    // The plain-text forms of a "3.0" server go over verified TLS, or else with the
    // host's permission.
    if (identity)
        connection->UseSSL();
    else
        connection->put_PlainPasswordsAllowed(true);
    proxy = smart_ptr<zsql::ZC_Server>(new zsql::ZC_Server(connection.get()));
    mSetUpRequests = server->get_Requests().size();
}

std::vector<ServerRequest> AdminSession::CallRequests() const
{
    // A single copy supplies both iterators. With 3 set-up requests and 5 in all, the last 2 are
    // returned.
    const std::vector<ServerRequest> all = server->get_Requests();
    return std::vector<ServerRequest>(all.begin() + static_cast<std::ptrdiff_t>(mSetUpRequests), all.end());
}

} // namespace test
} // namespace qmx
