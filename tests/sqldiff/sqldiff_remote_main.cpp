// zk_sqldiff_remote: the differential tester's third side, the engine reached
// through the client library, as a process of its own (the engine and the client
// library never share one). It starts the engine-backed test server over a served
// database in a folder, connects to it and logs in, prints "ready" (or "failed
// <why>" and exits 1), then answers each request line of its standard input on its
// standard output in ExactAnswer's line form:
//
//   execute <statement>      SqlExecute
//   bind <statement> <value>...  SqlExecute of a statement with parameter markers and
//                            its values (BoundInsert's words; the statement escaped
//                            as one word)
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
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "base/errors/xException.h"
#include "base/values/TypeCodes.h"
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

// The words of a bind request as the statement's values.
zk_host::Values BoundValues(const std::vector<std::string>& words)
{
    zk_host::Values values;
    for (size_t i = 2; i < words.size(); ++i)
    {
        const std::string& word = words[i];
        const std::string datum = word.size() > 2 ? word.substr(2) : std::string();
        if (word == "n")
            values.Null(qmx::kTypeLong);
        else if (word.compare(0, 2, "i:") == 0)
            values.Long(int32_t(std::stol(datum)));
        else if (word.compare(0, 2, "r:") == 0)
            values.Double(std::stod(datum));
        else if (word.compare(0, 2, "s:") == 0)
            values.Text(zk_sqldiff::UnescapeWord(datum));
        else
            throw std::runtime_error("not a bound value: " + word);
    }
    return values;
}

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
        if (request.compare(0, 5, "bind ") == 0)
        {
            std::vector<std::string> words;
            std::istringstream split(request);
            for (std::string word; split >> word;)
                words.push_back(word);
            if (words.size() < 2)
                throw std::runtime_error("a bind request without its statement");
            const zk_host::Values values = BoundValues(words);
            ExactAnswer answer;
            answer.changed = zk_host::Execute(database, zk_sqldiff::UnescapeWord(words[1]), &values);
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
    // The server runs on this machine, over plain TCP.
    address.plainPasswords = true;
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
