/*
 * Runs the engine server as a child process and ties its life to one object. The constructor
 * builds the argument list, forks, and reads the child's standard output until a line such as
 * "port 40123" gives the port. A second pipe holds the child's standard input open for as long as
 * the object keeps its write end. Stop ends and reaps the child, then resets the process id, so
 * the destructor may call it again without effect.
 */
#include "tests/remote/support/EngineServerProcess.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <stdexcept>
#include <thread>
#include <vector>

namespace qmx
{
namespace test
{

namespace
{

constexpr auto kStartLimit = std::chrono::seconds(30);

} // namespace

EngineServerProcess::EngineServerProcess(const Options& options)
{
    std::vector<std::string> arguments{ZK_ENGINE_SERVER, "--components", ZK_COMPONENTS_DIR};
    const auto add = [&arguments](const char* name, const std::string& value)
    {
        arguments.push_back(name);
        arguments.push_back(value);
    };
    add("--user", options.user);
    add("--password", options.password);
    add("--version", options.versionText);
    if (!options.folder.empty())
        add("--folder", options.folder);
    if (options.identity)
    {
        add("--certificate", options.identity->certificate);
        add("--key", options.identity->key);
    }
    // argv only points into the strings of arguments, so that vector must not change from here
    // until execv.
    std::vector<char*> argv;
    for (std::string& argument : arguments)
        argv.push_back(&argument[0]);
    argv.push_back(nullptr);

    int output[2];
    int input[2];
    // Close-on-exec keeps the pipe ends out of other children; dup2 clears the flag on the two
    // copies the server needs.
    if (pipe2(output, O_CLOEXEC) != 0)
        throw std::runtime_error("no pipe for the engine server");
    if (pipe2(input, O_CLOEXEC) != 0)
    {
        close(output[0]);
        close(output[1]);
        throw std::runtime_error("no pipe for the engine server");
    }
    mPid = fork();
    if (mPid == 0)
    {
        dup2(input[0], STDIN_FILENO);
        dup2(output[1], STDOUT_FILENO);
        execv(argv[0], argv.data());
        // _exit skips the exit handlers and the unwritten buffers copied from the test process.
        _exit(127);
    }
    close(input[0]);
    // With the parent's copy closed, a child that dies early gives end of file here instead of a
    // wait until the deadline.
    close(output[1]);
    mInput = input[1];
    if (mPid < 0)
    {
        close(output[0]);
        close(mInput);
        throw std::runtime_error("the engine server cannot be started");
    }

    std::string line;
    const auto deadline = std::chrono::steady_clock::now() + kStartLimit;
    while (line.find('\n') == std::string::npos && std::chrono::steady_clock::now() < deadline)
    {
        pollfd waiting{output[0], POLLIN, 0};
        if (poll(&waiting, 1, 100) != 1)
            continue;
        char buffer[64];
        const ssize_t got = read(output[0], buffer, sizeof buffer);
        if (got <= 0)
            break;
        line.append(buffer, static_cast<size_t>(got));
    }
    close(output[0]);
    unsigned port = 0;
    if (std::sscanf(line.c_str(), "port %u", &port) != 1 || port == 0 || port > 0xFFFF)
    {
        // A throwing constructor runs no destructor, so the child is reaped here.
        Stop(5);
        throw std::runtime_error("the engine server did not start: " + line);
    }
    mPort = static_cast<uint16_t>(port);
}

EngineServerProcess::~EngineServerProcess()
{
    Stop();
}

int EngineServerProcess::Stop(int seconds)
{
    if (mPid <= 0)
        return mStatus;
    kill(mPid, SIGTERM);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
    int status = 0;
    pid_t ended = 0;
    while ((ended = waitpid(mPid, &status, WNOHANG)) == 0 && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    if (ended == 0)
    {
        kill(mPid, SIGKILL);
        waitpid(mPid, &status, 0);
        mStatus = -1;
    }
    else
    {
        // A server ended by a signal has no exit code and counts as -1 too.
        mStatus = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }
    close(mInput);
    mPid = -1;
    return mStatus;
}

} // namespace test
} // namespace qmx
