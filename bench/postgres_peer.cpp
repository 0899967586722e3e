/*
 * Runs a throwaway PostgreSQL server for a benchmark and talks to it through libpq. Constructing
 * the server finds its programs, makes a temporary folder, picks a port, creates a database
 * cluster and starts it; the destructor undoes this in reverse. The shell commands for that go
 * through one runner, which records the first words of a failure for the caller to read. Clients
 * connect with the string the server object builds, so it must have started first and must outlive
 * them. A statement has to be prepared on a connection before it is run there.
 */
#include "bench/postgres_peer.h"

#include <arpa/inet.h>
#include <glob.h>
#include <netinet/in.h>
#include <pwd.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <stdexcept>

#include <libpq-fe.h>

#include "tests/remote/support/LoopbackPeer.h"

namespace bench
{
namespace
{

// The first line the command prints, without its line end; empty when it fails.
std::string FirstLine(const std::string& command)
{
    FILE* pipe = ::popen((command + " 2>/dev/null").c_str(), "r");
    if (!pipe)
        return {};
    char line[512] = "";
    const bool got = std::fgets(line, sizeof line, pipe) != nullptr;
    ::pclose(pipe);
    std::string text = got ? line : "";
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r'))
        text.pop_back();
    return text;
}

bool Executable(const std::string& path)
{
    return ::access(path.c_str(), X_OK) == 0;
}

// The folder of the server's programs: pg_config's, else the newest of the
// packages' folders; empty when there is none.
std::string ServerPrograms()
{
    const std::string configured = FirstLine("pg_config --bindir");
    // Both programs are checked because pg_config can be installed, and name a folder, without the
    // server's programs being in it.
    if (!configured.empty() && Executable(configured + "/initdb") && Executable(configured + "/pg_ctl"))
        return configured;
    std::string found;
    // Zeroed so that globfree below is harmless even when glob matched nothing.
    glob_t matches{};
    if (::glob("/usr/lib/postgresql/*/bin/initdb", 0, nullptr, &matches) == 0)
    {
        for (size_t i = 0; i < matches.gl_pathc; ++i)
        {
            const std::string folder = std::filesystem::path(matches.gl_pathv[i]).parent_path().string();
            if (Executable(folder + "/pg_ctl"))
                found = folder; // glob sorts by name: the last one is taken
        }
    }
    ::globfree(&matches);
    return found;
}

// A port of 127.0.0.1 that was free a moment ago; 0 when none.
uint16_t FreePort()
{
    const int probe = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    uint16_t port = 0;
    // The port in the address is still 0, which asks the kernel to choose a free one; getsockname
    // then reads back which it chose.
    if (probe >= 0 && ::bind(probe, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0 &&
        ::getsockname(probe, reinterpret_cast<sockaddr*>(&address), &length) == 0)
        port = ntohs(address.sin_port);
    if (probe >= 0)
        ::close(probe);
    return port;
}

bool CopyFile(const std::string& from, const std::string& to)
{
    std::error_code error;
    std::filesystem::copy_file(from, to, std::filesystem::copy_options::overwrite_existing, error);
    // PostgreSQL refuses a private key that group or others can read, so the mode is set here
    // whatever the source file had.
    return !error && ::chmod(to.c_str(), 0600) == 0;
}

} // namespace

PostgresServer::PostgresServer(const qmx::test::PeerIdentity* identity)
{
    mRunning = Start(identity);
    if (!mRunning && !mFolder.empty())
    {
        // A server that pg_ctl started but did not see come up; the failure stays the first one.
        const std::string failure = mFailure;
        // The pid file shows that a postmaster got going, for instance when pg_ctl's wait ran out.
        // It has to stop before its data folder is deleted.
        if (std::filesystem::exists(mFolder + "/data/postmaster.pid"))
            Run(mBinaries + "/pg_ctl -D " + mFolder + "/data -m immediate -w -t 30 stop", "pg_ctl stop");
        mFailure = failure;
        std::error_code error;
        std::filesystem::remove_all(mFolder, error);
        // The destructor still runs after a failed start; the empty name makes it skip the
        // removal.
        mFolder.clear();
    }
}

PostgresServer::~PostgresServer()
{
    // Fast mode disconnects remaining clients instead of waiting for them, and -w holds the
    // removal back until the server has shut down or 30 seconds have passed.
    if (mRunning)
        Run(mBinaries + "/pg_ctl -D " + mFolder + "/data -m fast -w -t 30 stop", "pg_ctl stop");
    if (!mFolder.empty())
    {
        std::error_code error;
        std::filesystem::remove_all(mFolder, error);
    }
}

std::string PostgresServer::get_ConnectionInfo(bool tls) const
{
    // With "require", libpq fails rather than falling back to plain text, so a TLS measurement
    // cannot silently run unencrypted.
    return "host=127.0.0.1 port=" + std::to_string(mPort) + " user=bench dbname=postgres connect_timeout=10 " +
           "gssencmode=disable sslmode=" + (tls ? "require" : "disable");
}

bool PostgresServer::Start(const qmx::test::PeerIdentity* identity)
{
    mBinaries = ServerPrograms();
    if (mBinaries.empty())
    {
        mFailure = "no PostgreSQL server programs (initdb, pg_ctl) found";
        return false;
    }
    mVersion = FirstLine(mBinaries + "/postgres --version");
    // Set before the first Run, which reads it to decide whether to switch user.
    mAsUser = ::geteuid() == 0;
    const passwd* user = mAsUser ? ::getpwnam("postgres") : nullptr;
    if (mAsUser && !user)
    {
        mFailure = "running as root, and there is no unprivileged \"postgres\" user to run the server";
        return false;
    }
    if (mAsUser && !Executable("/usr/sbin/runuser") && !Executable("/sbin/runuser"))
    {
        mFailure = "running as root, and there is no runuser to start the server as \"postgres\"";
        return false;
    }
    char pattern[] = "/tmp/zk_postgres_XXXXXX";
    if (!::mkdtemp(pattern))
    {
        mFailure = "no temporary folder";
        return false;
    }
    // Kept only once mkdtemp has made the folder, so clean-up never touches a path that was not
    // created here.
    mFolder = pattern;
    mPort = FreePort();
    if (mPort == 0)
    {
        mFailure = "no free port on 127.0.0.1";
        return false;
    }
    std::string tlsOptions;
    if (identity)
    {
        if (!CopyFile(identity->certificate, mFolder + "/server.crt") ||
            !CopyFile(identity->key, mFolder + "/server.key"))
        {
            mFailure = "the TLS certificate or key could not be copied";
            return false;
        }
        tlsOptions = " -c ssl=on -c ssl_cert_file=" + mFolder + "/server.crt -c ssl_key_file=" + mFolder +
                     "/server.key";
    }
    if (mAsUser)
    {
        // The empty name stands for the folder itself, which mkdtemp leaves open to its owner
        // alone; without the change of owner the server's user could not enter it. Without an
        // identity the two files don't exist and are passed over.
        for (const char* name : {"", "/server.crt", "/server.key"})
        {
            const std::string path = mFolder + name;
            if (::access(path.c_str(), F_OK) == 0 && ::chown(path.c_str(), user->pw_uid, user->pw_gid) != 0)
            {
                mFailure = "the temporary folder could not be given to \"postgres\"";
                return false;
            }
        }
    }
    // The cluster's superuser is "bench" and no password is asked, which is what the connection
    // string relies on.
    if (!Run(mBinaries + "/initdb -D " + mFolder + "/data -A trust -U bench -E UTF8 --no-locale --no-sync", "initdb"))
        return false;
    // The single quotes carry all server settings through the shell as the one value of -o. With
    // -w, success means the server already accepts connections. The socket goes into the temporary
    // folder, which the server's user can write to.
    return Run(mBinaries + "/pg_ctl -D " + mFolder + "/data -l " + mFolder + "/server.log -w -t 30 -o '" +
                   "-c listen_addresses=127.0.0.1 -c port=" + std::to_string(mPort) +
                   " -c unix_socket_directories=" + mFolder +
                   " -c fsync=off -c synchronous_commit=off -c full_page_writes=off" + tlsOptions + "' start",
               "pg_ctl start");
}

bool PostgresServer::Run(const std::string& command, const char* what)
{
    const std::string log = mFolder.empty() ? std::string("/dev/null") : mFolder + "/commands.log";
    const std::string line = (mAsUser ? "runuser -u postgres -- " : "") + command + " >>" + log + " 2>&1";
    // Zero means that the shell ran and the command exited with 0; a failure to launch also lands
    // below.
    if (std::system(line.c_str()) == 0)
        return true;
    mFailure = std::string(what) + " failed (its output: " + log + ", the server's: " + mFolder + "/server.log)";
    return false;
}

PostgresClient::PostgresClient(const std::string& connectionInfo) : mConnection(PQconnectdb(connectionInfo.c_str()))
{
    if (PQstatus(mConnection) != CONNECTION_OK)
    {
        // The message is copied first because PQfinish frees it, and PQfinish is needed here since
        // a throwing constructor gets no destructor call.
        const std::string message = PQerrorMessage(mConnection);
        PQfinish(mConnection);
        throw std::runtime_error("libpq: " + message);
    }
}

PostgresClient::~PostgresClient()
{
    PQfinish(mConnection);
}

void PostgresClient::Execute(const char* sql)
{
    PGresult* result = PQexec(mConnection, sql);
    const ExecStatusType status = PQresultStatus(result);
    PQclear(result);
    if (status != PGRES_COMMAND_OK && status != PGRES_TUPLES_OK)
        throw std::runtime_error(std::string("libpq: ") + sql + ": " + PQerrorMessage(mConnection));
}

void PostgresClient::Prepare(const char* name, const char* sql, int parameters)
{
    // Declaring the types keeps the server from inferring a wider one, such as int8, which would
    // not match the four bytes RunPrepared sends for each value.
    const std::vector<Oid> types(static_cast<size_t>(parameters), Oid(23)); // int4
    PGresult* result = PQprepare(mConnection, name, sql, parameters, types.data());
    const ExecStatusType status = PQresultStatus(result);
    PQclear(result);
    if (status != PGRES_COMMAND_OK)
        throw std::runtime_error(std::string("libpq: prepare ") + sql + ": " + PQerrorMessage(mConnection));
}

int64_t PostgresClient::RunPrepared(const char* name, const int32_t* values, int count)
{
    const size_t size = static_cast<size_t>(count);
    // The buffers only grow. Lengths (4 bytes) and formats (1, binary) are the same for every
    // value, so they are filled just on growth; after a call with 2000 values, one with 2 uses the
    // first two entries.
    if (mValues.size() < size)
    {
        mValues.resize(size);
        mPointers.resize(size);
        mLengths.assign(size, 4);
        mFormats.assign(size, 1);
    }
    for (size_t i = 0; i < size; ++i)
    {
        // Binary int4 travels in network byte order: 1 is sent as the bytes 0, 0, 0, 1.
        mValues[i] = htonl(static_cast<uint32_t>(values[i]));
        mPointers[i] = reinterpret_cast<const char*>(&mValues[i]);
    }
    PGresult* result = PQexecPrepared(mConnection, name, count, mPointers.data(), mLengths.data(), mFormats.data(), 1);
    int64_t rows = -1;
    // A SELECT reports its row count as tuples, an INSERT as text such as "1000", which belongs to
    // the result and so is converted before PQclear.
    const ExecStatusType status = PQresultStatus(result);
    if (status == PGRES_TUPLES_OK)
        rows = PQntuples(result);
    else if (status == PGRES_COMMAND_OK)
        rows = std::atoll(PQcmdTuples(result));
    PQclear(result);
    return rows;
}

} // namespace bench
