#include "tests/sqldiff/RemoteSide.h"

#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <filesystem>
#include <stdexcept>
#include <thread>

#include "tests/sqldiff/BoundInsert.h"

namespace zk_sqldiff
{
namespace
{

using Clock = std::chrono::steady_clock;

// The start covers the engine's start in the server and the login.
constexpr auto kStartLimit = std::chrono::seconds(60);
// Above the client's own answer time-out, so that the client gives up first and
// answers with its error.
constexpr auto kAnswerLimit = std::chrono::seconds(45);
constexpr auto kStopLimit = std::chrono::seconds(30);

// The name of the table a CREATE TABLE statement makes (or with `head` "CREATE
// VIEW ", of the view a CREATE VIEW makes), or empty.
std::string Created(const std::string& sql, const std::string& head = "CREATE TABLE ")
{
    if (sql.compare(0, head.size(), head) != 0)
        return std::string();
    const size_t end = sql.find_first_of(" (", head.size());
    return sql.substr(head.size(), end == std::string::npos ? std::string::npos : end - head.size());
}

} // namespace

RemoteSide::RemoteSide(const std::string& folder)
{
    std::filesystem::create_directories(folder);
    int pair[2];
    if (socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, pair) != 0)
        throw std::runtime_error("no socket pair for the client's process");
    std::string program = ZK_SQLDIFF_REMOTE;
    std::string option = "--folder";
    std::string path = folder;
    char* argv[] = {&program[0], &option[0], &path[0], nullptr};
    mPid = fork();
    if (mPid == 0)
    {
        dup2(pair[1], STDIN_FILENO);
        dup2(pair[1], STDOUT_FILENO);
        execv(argv[0], argv);
        _exit(127);
    }
    close(pair[1]);
    mSocket = pair[0];
    if (mPid < 0)
    {
        close(mSocket);
        throw std::runtime_error("the client's process cannot be started");
    }
    const std::string line = ReadLine(kStartLimit);
    if (line != "ready")
    {
        Kill();
        throw std::runtime_error("the client's process did not start: " + line);
    }
}

RemoteSide::~RemoteSide()
{
    if (mPid <= 0)
        return;
    // The end of its input stops the child, which stops its server.
    shutdown(mSocket, SHUT_WR);
    const auto deadline = Clock::now() + kStopLimit;
    int status = 0;
    while (waitpid(mPid, &status, WNOHANG) == 0)
    {
        if (Clock::now() >= deadline)
        {
            Kill();
            return;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    close(mSocket);
    mPid = -1;
}

void RemoteSide::Kill()
{
    // The child's server goes with it (it asks for a signal at its parent's death).
    kill(mPid, SIGKILL);
    waitpid(mPid, nullptr, 0);
    close(mSocket);
    mPid = -1;
    mSocket = -1;
}

void RemoteSide::Reset()
{
    // A table that a view reads cannot go before the view.
    for (auto v = mViews.rbegin(); v != mViews.rend(); ++v)
    {
        const ExactAnswer dropped = Ask("execute DROP VIEW " + *v);
        if (dropped.refused)
            throw std::runtime_error("the server did not drop the view " + *v + ": " + dropped.message);
    }
    mViews.clear();
    for (auto t = mTables.rbegin(); t != mTables.rend(); ++t)
    {
        const ExactAnswer dropped = Ask("execute DROP TABLE " + *t);
        if (dropped.refused)
            throw std::runtime_error("the server did not drop " + *t + ": " + dropped.message);
    }
    mTables.clear();
    // Which rows go bound depends on the set-up alone, so that a case replays as it ran.
    mInserts = 0;
}

ExactAnswer RemoteSide::Execute(const std::string& sql)
{
    BoundInsert bound;
    std::string request = "execute " + sql;
    if (BindInsert(sql, bound) && ++mInserts % 2 == 0)
    {
        request = "bind " + EscapeWord(bound.sql);
        for (const std::string& value : bound.values)
            request += " " + value;
    }
    ExactAnswer answer = Ask(request);
    const std::string table = Created(sql);
    const std::string view = Created(sql, "CREATE VIEW ");
    if (!answer.refused && !table.empty())
        mTables.push_back(table);
    if (!answer.refused && !view.empty())
        mViews.push_back(view);
    return answer;
}

ExactAnswer RemoteSide::Select(const std::string& sql)
{
    return Ask("select " + sql);
}

ExactAnswer RemoteSide::SelectOnServer(const std::string& sql)
{
    return Ask("select-server " + sql);
}

ExactAnswer RemoteSide::Ask(const std::string& request)
{
    if (mPid <= 0)
        throw std::runtime_error("the client's process has ended");
    if (request.find('\n') != std::string::npos)
        throw std::runtime_error("a request of more than one line: " + request);
    const std::string line = request + "\n";
    for (size_t sent = 0; sent < line.size();)
    {
        const ssize_t put = send(mSocket, line.data() + sent, line.size() - sent, MSG_NOSIGNAL);
        if (put <= 0)
        {
            Kill();
            throw std::runtime_error("the client's process took no request: " + request);
        }
        sent += size_t(put);
    }
    std::string text;
    for (std::string got; (got = ReadLine(kAnswerLimit)) != "end";)
        text += got + "\n";
    return ReadExact(text + "end\n");
}

std::string RemoteSide::ReadLine(std::chrono::seconds limit)
{
    const auto deadline = Clock::now() + limit;
    size_t end;
    while ((end = mReceived.find('\n')) == std::string::npos)
    {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
        pollfd waiting{mSocket, POLLIN, 0};
        const int ready = left > 0 ? poll(&waiting, 1, int(left)) : 0;
        if (ready < 0 && errno == EINTR)
            continue;
        if (ready == 0)
        {
            Kill();
            throw std::runtime_error("the client's process did not answer in time");
        }
        char buffer[65536];
        const ssize_t got = read(mSocket, buffer, sizeof buffer);
        if (got <= 0)
        {
            Kill();
            throw std::runtime_error("the client's process ended");
        }
        mReceived.append(buffer, size_t(got));
    }
    std::string line = mReceived.substr(0, end);
    mReceived.erase(0, end + 1);
    return line;
}

} // namespace zk_sqldiff
