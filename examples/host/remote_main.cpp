// Example host of a database server: the job of the example host, done a second
// time through the client library. It connects to the server (TLS when given the
// CA that signed the server's certificate; without one, a plain connection to a
// server on this machine, over which the host lets the login's password go) and
// logs in, creates the tables in the
// SQL database the server serves, loads the customers through one prepared INSERT
// with bound values and their orders, queries them, changes a subset, closes the
// connection, connects again and asks the same questions. It ends with status 1
// when an answer after reconnecting differs from the one before, or on any error.
//
//   zk_host_remote --port N [--host ADDRESS] [--ca FILE] [--user NAME]
//                  [--password TEXT] [--rows N] [--answers FILE]
//
// --answers writes every answer to FILE, in the order the example host writes its
// own, so that the two runs can be compared.
#include <cstdio>
#include <stdexcept>
#include <string>

#include "examples/host/RemoteHost.h"
#include "examples/host/ShopJob.h"

namespace
{

zk_host::ServerAddress AddressFromArguments(int argc, char** argv)
{
    zk_host::ServerAddress address;
    const std::string host = zk_host::Argument(argc, argv, "--host");
    if (!host.empty())
        address.host = host;
    const std::string port = zk_host::Argument(argc, argv, "--port");
    const unsigned long number = port.empty() ? 0 : std::stoul(port);
    if (number == 0 || number > 0xFFFF)
        throw std::invalid_argument("--port takes the server's port");
    address.port = static_cast<uint16_t>(number);
    address.caFile = zk_host::Argument(argc, argv, "--ca");
    address.plainPasswords = address.caFile.empty();
    address.user = zk_host::Argument(argc, argv, "--user");
    address.password = zk_host::Argument(argc, argv, "--password");
    return address;
}

} // namespace

int main(int argc, char** argv)
{
    zk_host::ServerAddress address;
    qmx::smart_ptr<qmx::I_Connection> connection;
    zk_host::ShopHost host;
    host.title = "zelkova host example, through a server";
    host.again = "reconnecting";
    host.start = [&]
    {
        address = AddressFromArguments(argc, argv);
        zk_host::StartClient();
        std::printf("server: %s:%u%s\n", address.host.c_str(), unsigned(address.port),
                    address.caFile.empty() ? "" : " over TLS");
    };
    host.open = [&](bool)
    {
        connection = zk_host::Connect(address);
        return zk_host::ServedShopDatabase(connection);
    };
    host.close = [&](qmx::zsql::I_SqlDatabase&)
    {
        connection->Close(true);
        connection = nullptr;
    };
    host.between = [] { std::printf("\nclosed; connected again\n"); };
    host.stop = [] { zk_host::StopClient(); };
    return zk_host::RunShopJob(argc, argv, host);
}
