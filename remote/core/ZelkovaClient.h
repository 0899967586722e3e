// The client library's entry points for a host of a database server: start-up and
// shut-down, a connection to a server, and the proxy of the SQL database it serves.
// A host of the client links libzbase and libzremote, never libzcore: the engine
// and the client each bind libzbase's string services and export symbols of the
// same names, so a process holds one of them.
//
//   qmx::ZelkovaInitC(bytes);                                 // once, before anything else
//   smart_ptr<I_Connection> connection = qmx::CreateConnection(host, user, password, "UTF-8", port);
//   connection->UseSSL();                                     // before Open
//   connection->Open();                                       // connects and logs in
//   smart_ptr<zsql::I_SqlDatabase> database = qmx::zsql::CreateSqlDatabase(connection);
//   ...                                                       // SQL as on the engine
//   qmx::ZelkovaShutDownC();                                  // after every object is let go
//
// Every failure is a qmx::xException; the client's own classes and codes are in
// remote/core/ClientErrors.h.
#pragma once

#include <cstdint>

#include "base/errors/ZsqlInterfaces.h"
#include "base/object/I_Connection.h"
#include "base/object/smart_ptr.h"
#include "base/text/String.h"
#include "remote/core/ClientErrors.h"

namespace qmx
{

// The port a server listens on unless told otherwise; a connection to it that
// finds nothing there tries 15433 once.
constexpr uint16_t kDefaultServerPort = 15432;

// Counted start-up. The first call records the cache size (kept, not used), runs
// the platform step, binds libzremote into libzbase through the loader (nothing is
// bound while another library's string factory is installed) and registers the
// standard value classes; every call answers the new count, or 0 when the platform
// step fails (then nothing is counted). No qmx::String, connection or proxy may be
// made before it.
uint32_t ZelkovaInitC(uint32_t cacheSize);
// Counted shut-down; nothing without a start-up. The last one closes and
// unregisters every remote database of the database manager and then clears the
// string factory: no qmx::String may be used until the next start-up.
void ZelkovaShutDownC();

// A new, unopened connection with a reference; no traffic until its Open. `host`
// is a name or an address (a name containing "._tcp." is a DNS-SD service name,
// resolved here to its IPv4 address and port, which replaces `port`; discovery
// failures throw xBonjourError). `encoding` names the encoding of the server's
// texts ("UTF-8"; null sends none). `timeout` seconds bound the connect, the TLS
// handshake (0: 5 seconds each) and then each request and the whole wait for its
// answer (0: without a limit); one that does not finish in time fails with
// xStreamError and closes the connection. `extraLogin` is sent unchanged with the
// login. UseSSL before Open asks for TLS: the server's certificate is verified
// against the platform's trusted certificates (OpenSSL's default places, which the
// environment variables SSL_CERT_FILE and SSL_CERT_DIR replace) and its name
// against `host`. A connect that fails throws xConnectionError 0x82000; a refused
// login throws xConnectionError with the server's code and message.
smart_ptr<I_Connection> CreateConnection(const String& host, const String& user, const String& password,
                                         const char* encoding = nullptr, uint16_t port = kDefaultServerPort,
                                         uint16_t timeout = 5, const char* extraLogin = nullptr);

namespace zsql
{

// The proxy of the SQL database that the connection's server serves; a connection
// that is not open is opened first. Unlike the engine's factory it answers a plain
// pointer without a reference: hold it in a smart_ptr at once, which takes the
// first (`smart_ptr<I_SqlDatabase> database = CreateSqlDatabase(connection);`). A
// null connection throws xFeatureError ERR_FEATURE_NOT_SUPPORTED_EMPTY_CONNECTION.
I_SqlDatabase* CreateSqlDatabase(smart_ptr<I_Connection> connection);

} // namespace zsql
} // namespace qmx
