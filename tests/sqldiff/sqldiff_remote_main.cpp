// zk_sqldiff_remote: the differential tester's third side, the engine reached
// through the client library, as a process of its own (the engine and the client
// library never share one). It starts the engine-backed test server over a served
// database in a folder, connects to it and logs in, prints "ready" (or "failed
// <why>" and exits 1), then answers each request line of its standard input on its
// standard output in ExactAnswer's line form:
//
//   execute <statement>      SqlExecute
//   select <query>           SqlSelect with a client-side cursor (the whole result in
//                            the answer), read first to last
//   select-server <query>    the same with a server-side cursor, whose structure and
//                            pages of records come by requests of their own
//
//   zk_sqldiff_remote --folder DIR
//
// It ends, stopping the server, when its input ends.
#include <cstdio>
#include <exception>
#include <iostream>
#include <string>

#include "base/errors/xException.h"
#include "examples/host/HostSql.h"
#include "examples/host/RemoteHost.h"
#include "remote/proxies/ZC_SqlDatabase.h"
#include "tests/remote/support/EngineServerProcess.h"
#include "tests/sqldiff/ExactAnswer.h"

namespace
{

using zk_sqldiff::ExactAnswer;

// Longer than any statement of a differential case takes on the server.
constexpr uint16_t kAnswerSeconds = 30;

ExactAnswer Answer(qmx::zsql::I_SqlDatabase& database, const std::string& request)
{
    try
    {
        if (request.compare(0, 8, "execute ") == 0)
        {
            ExactAnswer answer;
            answer.changed = zk_host::Execute(database, request.substr(8));
            return answer;
        }
        if (request.compare(0, 7, "select ") == 0)
            return zk_sqldiff::ExactRows(zk_host::Select(database, request.substr(7)));
        if (request.compare(0, 14, "select-server ") == 0)
        {
            const qmx::smart_ptr<qmx::zsql::I_Cursor> cursor =
                database.SqlSelect(zk_host::Text(request.substr(14)), qmx::zsql::kCursorLocation_Server,
                                   qmx::zsql::kLockType_None, qmx::zsql::kCursorDirection_Forward, nullptr);
            if (!cursor)
                return zk_sqldiff::ExactRefusal(0, "no cursor for: " + request);
            return zk_sqldiff::ExactRows(zk_host::ReadCursor(*cursor));
        }
        return zk_sqldiff::ExactRefusal(0, "not a request: " + request);
    }
    catch (const qmx::xException& e)
    {
        return zk_sqldiff::ExactRefusal(e.get_ErrorCode(), zk_host::Utf8(e.get_ErrorString()));
    }
    catch (const std::exception& e)
    {
        // Code 0 tells a fault of the client's own from every error of the engine.
        return zk_sqldiff::ExactRefusal(0, std::string("a foreign exception left the client: ") + e.what());
    }
}

void Serve(const std::string& folder)
{
    qmx::test::EngineServerProcess::Options options;
    options.folder = folder;
    qmx::test::EngineServerProcess server(options);
    zk_host::ServerAddress address;
    address.port = server.get_Port();
    address.user = options.user;
    address.password = options.password;
    address.answerSeconds = kAnswerSeconds;
    zk_host::StartClient();
    {
        const qmx::smart_ptr<qmx::I_Connection> connection = zk_host::Connect(address);
        const qmx::smart_ptr<qmx::zsql::I_SqlDatabase> database(qmx::zsql::CreateSqlDatabase(connection));
        std::printf("ready\n");
        std::fflush(stdout);
        for (std::string request; std::getline(std::cin, request);)
        {
            const std::string answer = zk_sqldiff::WriteExact(Answer(*database, request));
            std::fwrite(answer.data(), 1, answer.size(), stdout);
            std::fflush(stdout);
        }
    }
    zk_host::StopClient();
    server.Stop();
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 3 || std::string(argv[1]) != "--folder")
    {
        std::fprintf(stderr, "usage: zk_sqldiff_remote --folder DIR\n");
        return 2;
    }
    try
    {
        Serve(argv[2]);
        return 0;
    }
    catch (const qmx::xException& e)
    {
        std::printf("failed error 0x%X: %s\n", e.get_ErrorCode(), zk_host::Utf8(e.get_ErrorString()).c_str());
    }
    catch (const std::exception& e)
    {
        std::printf("failed %s\n", e.what());
    }
    return 1;
}
