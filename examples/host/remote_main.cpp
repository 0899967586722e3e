// Example host of a database server: the job of the example host, done a second
// time through the client library. It connects to the server (TLS when given the
// CA that signed the server's certificate) and logs in, creates the tables in the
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
#include <chrono>
#include <cstdio>
#include <stdexcept>
#include <string>

#include "base/errors/xException.h"
#include "examples/host/HostSql.h"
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
    address.user = zk_host::Argument(argc, argv, "--user");
    address.password = zk_host::Argument(argc, argv, "--password");
    return address;
}

} // namespace

int main(int argc, char** argv)
{
    const auto start = std::chrono::steady_clock::now();
    std::printf("zelkova host example, through a server\n");
    bool same = false;
    try
    {
        const zk_host::ShopSize size = zk_host::SizeFromArguments(argc, argv);
        const zk_host::ServerAddress address = AddressFromArguments(argc, argv);
        zk_host::StartClient();
        std::printf("server: %s:%u%s\n", address.host.c_str(), unsigned(address.port),
                    address.caFile.empty() ? "" : " over TLS");
        std::string answers;
        std::string before;
        {
            const qmx::smart_ptr<qmx::I_Connection> connection = zk_host::Connect(address);
            const qmx::smart_ptr<qmx::zsql::I_SqlDatabase> database = zk_host::ServedShopDatabase(connection);
            zk_host::LoadShop(*database, size);
            answers = zk_host::AskShop(*database, size);
            answers += zk_host::ChangeShop(*database, size);
            before = zk_host::AskShop(*database, size);
            connection->Close(true);
        }
        std::printf("\nclosed; connected again\n");
        {
            const qmx::smart_ptr<qmx::I_Connection> connection = zk_host::Connect(address);
            const qmx::smart_ptr<qmx::zsql::I_SqlDatabase> database = zk_host::ServedShopDatabase(connection);
            const std::string after = zk_host::AskShop(*database, size);
            same = after == before;
            answers += before + after;
            connection->Close(true);
        }
        zk_host::WriteAnswers(argc, argv, answers);
        zk_host::StopClient();
    }
    catch (const qmx::xException& error)
    {
        std::printf("error 0x%X: %s\n", unsigned(error.get_ErrorCode()), zk_host::Utf8(error.get_ErrorString()).c_str());
        return 1;
    }
    catch (const std::exception& error)
    {
        std::printf("error: %s\n", error.what());
        return 1;
    }
    std::printf("\nanswers after reconnecting: %s\ndone in %.1f s\n", same ? "the same" : "DIFFERENT",
                std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
    return same ? 0 : 1;
}
