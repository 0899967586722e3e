// PostgreSQL from the machine's packages as the client/server peer a user would
// pick beside the engine's server: a server that the bench starts itself in a
// temporary folder (initdb, pg_ctl), listening on 127.0.0.1 only, run by the
// unprivileged "postgres" user when the bench runs as root (the server refuses
// root), and stopped with its folder removed at the end; and a libpq client that
// runs prepared statements with binary integer parameters and results.
//
// The server waits for no disk (fsync=off, synchronous_commit=off,
// full_page_writes=off), as the engine's test server serves a database in memory.
// With an identity it also takes TLS (ssl=on with that certificate and key).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

typedef struct pg_conn PGconn;

namespace qmx
{
namespace test
{
struct PeerIdentity;
}
} // namespace qmx

namespace bench
{

class PostgresServer
{
public:
    // Starts the server; where it cannot, get_Failure says why and nothing is left.
    explicit PostgresServer(const qmx::test::PeerIdentity* identity);
    // Stops the server and removes its folder.
    ~PostgresServer();

    PostgresServer(const PostgresServer&) = delete;
    PostgresServer& operator=(const PostgresServer&) = delete;

    bool get_Running() const { return mRunning; }
    const std::string& get_Failure() const { return mFailure; }
    // The server's version line, as its postgres program gives it.
    const std::string& get_Version() const { return mVersion; }
    // The libpq connection string of the superuser "bench", plain or requiring TLS.
    std::string get_ConnectionInfo(bool tls) const;

private:
    bool Start(const qmx::test::PeerIdentity* identity);
    // Runs the command (as the unprivileged user when the bench is root), its
    // output appended to the folder's log; false, with the failure set, when it fails.
    bool Run(const std::string& command, const char* what);

    std::string mFolder;
    std::string mBinaries;
    std::string mFailure;
    std::string mVersion;
    uint16_t mPort = 0;
    bool mAsUser = false;
    bool mRunning = false;
};

// One libpq connection; throws std::runtime_error when it fails.
class PostgresClient
{
public:
    explicit PostgresClient(const std::string& connectionInfo);
    ~PostgresClient();

    PostgresClient(const PostgresClient&) = delete;
    PostgresClient& operator=(const PostgresClient&) = delete;

    // A statement without parameters.
    void Execute(const char* sql);
    void Prepare(const char* name, const char* sql, int parameters);
    // Runs the prepared statement with these int4 values, sent in binary, results
    // asked in binary: the rows it answered or changed, -1 when it failed.
    int64_t RunPrepared(const char* name, const int32_t* values, int count);

private:
    PGconn* mConnection = nullptr;
    // The parameters' buffers, kept from call to call.
    std::vector<uint32_t> mValues;
    std::vector<const char*> mPointers;
    std::vector<int> mLengths;
    std::vector<int> mFormats;
};

} // namespace bench
