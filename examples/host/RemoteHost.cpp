/*
 * Starts and stops the client library, opens a connection to a server and makes the database
 * object that works over it. StartClient comes first, then Connect, whose result
 * ServedShopDatabase takes.
 */
#include "examples/host/RemoteHost.h"

#include <stdexcept>

#include "examples/host/HostSql.h"
#include "examples/host/Shop.h"
#include "remote/connection/ZC_Connection.h"
#include "remote/core/ClientStartup.h"
#include "remote/net/SSL_SOCK_Stream.h"
#include "remote/proxies/ZC_SqlDatabase.h"

namespace zk_host
{
namespace
{

// The cache size the start-up records; the client keeps no pages of its own.
constexpr uint32_t kCacheBytes = 8u * 1024u * 1024u;
} // namespace

void StartClient()
{
    if (qmx::ZelkovaInitC(kCacheBytes) == 0)
        throw std::runtime_error("the client library did not start");
}

void StopClient()
{
    qmx::ZelkovaShutDownC();
}

qmx::smart_ptr<qmx::I_Connection> Connect(const ServerAddress& address)
{
    // A non-empty caFile is what selects TLS, here and at UseSSL below.
    if (!address.caFile.empty())
        qmx::internal::AddTrustedCertificates(address.caFile.c_str());
    const qmx::smart_ptr<qmx::I_Connection> connection = qmx::CreateConnection(
        Text(address.host), Text(address.user), Text(address.password), "UTF-8", address.port, address.answerSeconds);
    if (!address.caFile.empty())
        connection->UseSSL();
    // The reference cast throws std::bad_cast if the connection is of another class.
    if (address.plainPasswords)
        dynamic_cast<qmx::ZC_Connection&>(*connection).put_PlainPasswordsAllowed(true);
    // Open connects and logs in, so the TLS and password choices must be made before it.
    connection->Open();
    return connection;
}

qmx::smart_ptr<qmx::zsql::I_SqlDatabase> ServedShopDatabase(const qmx::smart_ptr<qmx::I_Connection>& connection)
{
    const qmx::smart_ptr<qmx::zsql::I_SqlDatabase> database(qmx::zsql::CreateSqlDatabase(connection));
    // Unlike NewShopDatabase, this sets no location: the connection leads to the database.
    PutShopDateFormat(*database->get_BaseDatabase());
    return database;
}

} // namespace zk_host
