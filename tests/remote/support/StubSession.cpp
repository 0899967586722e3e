/*
 * Brings up a client session against a loopback server and builds the bytes that tests compare
 * with what the stubs send. The constructor starts the server, opens a connection to its port and
 * only then binds the proxy, so a test begins with the login done. The requests recorded up to
 * that point are counted once, and CallRequests skips that many, which leaves those the test
 * itself caused. Hex, Text8 and Join compose the expected parameter bytes.
 */
#include "tests/remote/support/StubSession.h"

#include <stdexcept>

#include "remote/connection/ProtocolVersion.h"

namespace qmx
{
namespace test
{

DatabaseSpy::DatabaseSpy(uint32_t id) : FakeDatabase(u"spy")
{
    mRemoteID = id;
}

void* DatabaseSpy::QueryInterface(uint32_t id) const
{
    // The offsets are the same in every DatabaseSpy, so one static table serves all objects; the
    // zero entry ends it.
    static const INTERFACE_ITEM table[] = {
        {IID_I_Database, OffsetOf<I_Database>(this)}, {IID_I_Connectable, OffsetOf<I_Connectable>(this)}, {0, 0}};
    return InterfaceTableQueryInterface(this, table, id);
}

StubSession::StubSession(const std::string& versionText)
{
    TestServer::Options options;
    options.versionText = versionText;
    server = std::make_unique<TestServer>(options);
    // User and password equal the defaults of TestServer::Options, or the login would be refused.
    connection = smart_ptr<ZC_Connection>(new ZC_Connection(String("127.0.0.1"), String("anna"), String("secret"),
                                                            nullptr, server->get_Port(), 5, nullptr));
    // The scripted server stands for servers of every version, "3.0" included.
    connection->put_PlainPasswordsAllowed(true);
    connection->Open();
    mSetUpRequests = server->get_Requests().size();
    proxy = smart_ptr<SqlDatabaseProxy>(new SqlDatabaseProxy);
    proxy->put_RemoteID(7);
    proxy->put_Connection(connection);
}

std::vector<ServerRequest> StubSession::CallRequests() const
{
    // One copy, because both iterators must come from the same vector.
    const std::vector<ServerRequest> all = server->get_Requests();
    return std::vector<ServerRequest>(all.begin() + static_cast<std::ptrdiff_t>(mSetUpRequests), all.end());
}

void StubSession::Register(ZC_Connectable_Imp& registered)
{
    GetClientStubRegistry(*connection)->Register(&registered);
}

std::vector<uint32_t> Commands(const std::vector<ServerRequest>& requests)
{
    std::vector<uint32_t> commands;
    for (const ServerRequest& request : requests)
        commands.push_back(request.command);
    return commands;
}

Bytes Hex(const std::string& pairs)
{
    // Spaces are dropped before pairing, so "F2F2 07" gives three bytes, while "F2 0" leaves three
    // digits and throws.
    Bytes bytes;
    std::string digits;
    for (char c : pairs)
        if (c != ' ')
            digits += c;
    if (digits.size() % 2 != 0)
        throw std::invalid_argument("odd hex text");
    for (size_t i = 0; i < digits.size(); i += 2)
        bytes.push_back(static_cast<uint8_t>(std::stoul(digits.substr(i, 2), nullptr, 16)));
    return bytes;
}

Bytes Text8(const std::string& text)
{
    // "ab" becomes 00 00 00 02 01 61 62.
    const auto count = static_cast<uint32_t>(text.size());
    Bytes bytes{static_cast<uint8_t>(count >> 24), static_cast<uint8_t>(count >> 16), static_cast<uint8_t>(count >> 8),
                static_cast<uint8_t>(count)};
    if (!text.empty())
    {
        bytes.push_back(1);
        bytes.insert(bytes.end(), text.begin(), text.end());
    }
    return bytes;
}

Bytes Join(std::initializer_list<Bytes> parts)
{
    Bytes all;
    for (const Bytes& part : parts)
        all.insert(all.end(), part.begin(), part.end());
    return all;
}

} // namespace test
} // namespace qmx
