// The host's side of a database server, through the client library: starting and
// stopping the client, and the SQL database a server serves, reached over one
// connection (plain or TLS) with a login. The engine never runs in such a host.
#pragma once

#include <cstdint>
#include <string>

#include "base/errors/ZsqlInterfaces.h"
#include "base/object/I_Connection.h"
#include "base/object/smart_ptr.h"

namespace zk_host
{

struct ServerAddress
{
    std::string host = "127.0.0.1";
    uint16_t port = 0;
    std::string user;
    std::string password;
    // A PEM file of the CA that signed the server's certificate: the connection
    // then goes over TLS and trusts that CA besides the platform's.
    std::string caFile;
    // How long the host waits for an answer before it gives the connection up.
    uint16_t answerSeconds = 60;
    // Lets the login send the password, or its unsalted digest, which a listener
    // can replay as well, over a plain connection: only for a server the host
    // reaches without anyone in between (one on this machine). Over TLS the
    // verified certificate is what lets it go.
    bool plainPasswords = false;
};

// Starts the client library, which binds its string services; throws
// std::runtime_error when it does not start.
void StartClient();
// Closes what is still open and stops the client library.
void StopClient();

// An open connection: connected, the version learned and logged in. Failures
// throw the connection's xConnectionError.
qmx::smart_ptr<qmx::I_Connection> Connect(const ServerAddress& address);
// The SQL database the server serves on that connection, with the shop's date
// format.
qmx::smart_ptr<qmx::zsql::I_SqlDatabase> ServedShopDatabase(const qmx::smart_ptr<qmx::I_Connection>& connection);

} // namespace zk_host
