// zk_engine_server: the engine-backed loopback test server as a process of its own,
// as a database server is: the client's tests start it, read the port it listens
// on from its first output line ("port N"), talk to it through the client library,
// and end it with SIGTERM (or by closing its standard input, or by dying).
//
//   zk_engine_server --components DIR [--folder DIR] [--user NAME] [--password TEXT]
//                    [--version TEXT] [--certificate FILE --key FILE]
//
// With --folder the served SQL database is made on disk in that folder, or opened
// when the folder holds one from an earlier run, else in memory (named after a scratch folder that goes at the end). Exit status: 0 after
// a clean stop, 1 for bad arguments or a failed start, 2 when a connection did not
// end within the stop's time-out.
#include <pthread.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/prctl.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <exception>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <thread>

#include "base/errors/xException.h"
#include "base/object/I_Database.h"
#include "engine/sql/CreateSqlDatabase.h"
#include "examples/host/HostSql.h"
#include "examples/host/LocalEngine.h"
#include "tests/remote/support/engine/EngineServer.h"

namespace
{

struct Arguments
{
    std::string components;
    std::string folder;
    qmx::test::EngineServer::Options options;
};

bool Parse(int argc, char** argv, Arguments& arguments)
{
    for (int i = 1; i + 1 < argc; i += 2)
    {
        const std::string name = argv[i];
        const std::string value = argv[i + 1];
        if (name == "--components")
            arguments.components = value;
        else if (name == "--folder")
            arguments.folder = value;
        else if (name == "--user")
            arguments.options.login.user = value;
        else if (name == "--password")
            arguments.options.login.password = value;
        else if (name == "--version")
            arguments.options.login.versionText = value;
        else if (name == "--certificate")
            arguments.options.identity.certificate = value;
        else if (name == "--key")
            arguments.options.identity.key = value;
        else
            return false;
    }
    return argc % 2 == 1 && !arguments.components.empty();
}

// A folder that goes, with everything in it, when the server ends.
struct ScratchFolder
{
    ~ScratchFolder()
    {
        if (!path.empty())
            std::filesystem::remove_all(path);
    }
    std::string path;
};

// Returns once SIGTERM or SIGINT arrives or standard input ends.
void AwaitEnd(const sigset_t& signals)
{
    std::thread watcher(
        []
        {
            char byte;
            while (::read(STDIN_FILENO, &byte, 1) > 0)
            {
            }
            ::kill(::getpid(), SIGTERM);
        });
    watcher.detach();
    int received = 0;
    sigwait(&signals, &received);
}

} // namespace

int main(int argc, char** argv)
{
    Arguments arguments;
    if (!Parse(argc, argv, arguments))
    {
        std::fprintf(stderr, "usage: zk_engine_server --components DIR [--folder DIR] [--user NAME] "
                             "[--password TEXT] [--version TEXT] [--certificate FILE --key FILE]\n");
        return 1;
    }
    // The server goes with the test that started it.
    prctl(PR_SET_PDEATHSIG, SIGTERM);
    sigset_t signals;
    sigemptyset(&signals);
    sigaddset(&signals, SIGTERM);
    sigaddset(&signals, SIGINT);
    pthread_sigmask(SIG_BLOCK, &signals, nullptr);

    ScratchFolder scratchFolder;
    int status = 0;
    try
    {
        zk_host::StartEngine(arguments.components.c_str());
        const bool inMemory = arguments.folder.empty();
        if (inMemory)
        {
            char scratch[] = "/tmp/zk_engine_server_XXXXXX";
            if (!mkdtemp(scratch))
                throw std::runtime_error("no scratch folder");
            arguments.folder = scratch;
            scratchFolder.path = scratch;
        }
        qmx::smart_ptr<qmx::zsql::I_SqlDatabase> database =
            qmx::zsql::CreateSqlDatabase(inMemory ? qmx::kStorage_RAM : qmx::kStorage_Disk);
        const qmx::smart_ptr<qmx::I_Database> base = database->get_BaseDatabase();
        const std::string path = arguments.folder + "/served";
        base->put_Location(zk_host::DiskLocation(path));
        // The database's files are named after its location: "served.zdb" and others.
        if (!inMemory && std::filesystem::exists(path + ".zdb"))
            base->Open();
        else
            base->Create();
        {
            qmx::test::EngineServer server(arguments.options, database);
            database = nullptr;
            std::printf("port %u\n", static_cast<unsigned>(server.get_Port()));
            std::fflush(stdout);
            AwaitEnd(signals);
            if (!server.Stop())
            {
                std::fprintf(stderr, "zk_engine_server: a connection did not end\n");
                std::fflush(stderr);
                _exit(2);
            }
        }
        base->Close();
    }
    catch (const std::exception& error)
    {
        std::fprintf(stderr, "zk_engine_server: %s\n", error.what());
        status = 1;
    }
    catch (const qmx::xException& error)
    {
        std::fprintf(stderr, "zk_engine_server: error 0x%X: %s\n", error.get_ErrorCode(),
                     zk_host::Utf8(error.get_ErrorString()).c_str());
        status = 1;
    }
    zk_host::StopEngine();
    return status;
}
