// A host of a server, as the example host of a server is: the client library
// started as a host starts it, connections to the engine-backed test server (a
// process of its own, on an ephemeral port) and the shop's job through them. The
// engine's own answers come from the example host run as a child process, since
// the engine and the client never share one.
#include <gtest/gtest.h>

#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

#include "base/errors/xException.h"
#include "examples/host/HostSql.h"
#include "examples/host/RemoteHost.h"
#include "examples/host/Shop.h"
#include "examples/host/ShopJob.h"
#include "remote/core/ClientErrors.h"
#include "tests/examples/host/EngineAgreement.h"
#include "tests/remote/support/EngineServerProcess.h"
#include "tests/remote/support/TestCertificates.h"
#include "tests/remote/support/Watchdog.h"
#include "tests/remote/support/WireRelay.h"

namespace
{

using qmx::test::EngineServerProcess;
using Clock = std::chrono::steady_clock;

// The road is short for a test; the orders need 3,000 customers.
constexpr int32_t kCustomers = 3000;

class RemoteHostTest : public ::testing::Test
{
protected:
    static void SetUpTestSuite() { zk_host::StartClient(); }
    static void TearDownTestSuite() { zk_host::StopClient(); }

    static zk_host::ServerAddress Address(const EngineServerProcess& server)
    {
        zk_host::ServerAddress address;
        address.port = server.get_Port();
        address.user = "anna";
        address.password = "secret";
        // The test server runs on this machine, over plain TCP unless a test asks
        // for TLS.
        address.plainPasswords = true;
        return address;
    }

    qmx::test::Watchdog mWatchdog{"RemoteHostTest", 150};
};

std::string ReadFile(const std::string& path)
{
    std::ifstream file(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
}

// The shop's job on the engine in a process of its own: every answer it gave.
std::string EngineAnswers(const zk_host::ShopSize& size)
{
    const std::string path = std::filesystem::temp_directory_path() /
                             ("zk_remote_host_answers_" + std::to_string(::getpid()) + ".txt");
    const std::string command = std::string(ZK_HOST_EXAMPLE) + " --rows " + std::to_string(size.customers) +
                                " --answers " + path + " > /dev/null";
    EXPECT_EQ(0, std::system(command.c_str())) << command;
    const std::string answers = ReadFile(path);
    std::filesystem::remove(path);
    return answers;
}

TEST_F(RemoteHostTest, TheShopsJobThroughTheServerGivesTheEnginesOwnAnswers)
{
    const zk_host::ShopSize size = zk_host::SizeOf(kCustomers);
    const std::string expected = EngineAnswers(size);
    ASSERT_FALSE(expected.empty());

    const qmx::test::TestCertificates& certificates = qmx::test::GetTestCertificates();
    ASSERT_TRUE(certificates.made) << "the openssl command could not make the test certificates";
    EngineServerProcess::Options options;
    options.identity = &certificates.trusted;
    EngineServerProcess server(options);
    zk_host::ServerAddress address = Address(server);
    address.caFile = certificates.caFile;
    address.plainPasswords = false;

    std::string answers;
    {
        const qmx::smart_ptr<qmx::I_Connection> connection = zk_host::Connect(address);
        const qmx::smart_ptr<qmx::zsql::I_SqlDatabase> database = zk_host::ServedShopDatabase(connection);
        zk_host::LoadShop(*database, size);
        answers = zk_host::AskShop(*database, size);
        answers += zk_host::ChangeShop(*database, size);
        answers += zk_host::AskShop(*database, size);
        connection->Close(true);
    }
    const qmx::smart_ptr<qmx::I_Connection> connection = zk_host::Connect(address);
    answers += zk_host::AskShop(*zk_host::ServedShopDatabase(connection), size);
    EXPECT_EQ(expected, answers);
}

// The host's texts are Strings made from UTF-8, which the client library keeps as
// bytes when they are ASCII and as units otherwise: a bound text reaches the server
// as its text either way.
TEST_F(RemoteHostTest, TextsBoundByTheHostReachTheServedDatabaseAsTheirText)
{
    EngineServerProcess server;
    const qmx::smart_ptr<qmx::I_Connection> connection = zk_host::Connect(Address(server));
    const qmx::smart_ptr<qmx::zsql::I_SqlDatabase> database = zk_host::ServedShopDatabase(connection);
    zk_host::Execute(*database, "CREATE TABLE d (id INTEGER, name VARCHAR(20))");
    const char* const texts[] = {"anna", "Kunde \xE2\x82\xAC", "\xE6\x97\xA5\xE6\x9C\xAC\xE8\xAA\x9E"};
    int32_t id = 0;
    for (const char* text : texts)
    {
        zk_host::Values values;
        values.Long(++id).Text(text);
        zk_host::Execute(*database, "INSERT INTO d (id, name) VALUES (?, ?)", &values);
    }
    const zk_host::Rows rows = zk_host::Select(*database, "SELECT id, name FROM d ORDER BY id");
    ASSERT_EQ(3u, rows.size());
    for (size_t row = 0; row < 3; ++row)
        EXPECT_EQ(texts[row], rows.text(row, 1));
    const zk_host::Rows found = zk_host::Select(*database, "SELECT id FROM d WHERE name LIKE '%\xE2\x82\xAC%'");
    ASSERT_EQ(1u, found.size());
    EXPECT_EQ("2", found.text(0, 0));
}

// The lines that the engine's own process (zk_engine_reference) gives for a table
// of EngineAgreement.h.
std::vector<std::string> EngineLines(const char* table)
{
    const std::string command = std::string(ZK_ENGINE_REFERENCE) + " " + table;
    std::vector<std::string> lines;
    FILE* output = popen(command.c_str(), "r");
    if (!output)
    {
        ADD_FAILURE() << "cannot run " << command;
        return lines;
    }
    std::string line;
    for (int c = std::fgetc(output); c != EOF; c = std::fgetc(output))
    {
        if (c != '\n')
        {
            line += char(c);
            continue;
        }
        lines.push_back(line);
        line.clear();
    }
    EXPECT_EQ(0, pclose(output)) << command << (lines.empty() ? std::string() : ": " + lines.back());
    return lines;
}

void ExpectSameLines(const std::vector<std::string>& engine, const std::vector<std::string>& client)
{
    ASSERT_FALSE(engine.empty());
    ASSERT_EQ(engine.size(), client.size());
    for (size_t i = 0; i < engine.size(); ++i)
        EXPECT_EQ(engine[i], client[i]) << "the engine's line, then the client's";
}

// UTF-16 to an encoding and back, for each spelling of an encoding's name, in a
// process of the client as in one of the engine: the client library once wrote
// each unit's low byte whatever the encoding (U+00DC as 0xDC) and read every byte
// as Latin-1, and its Strings counted bytes.
TEST_F(RemoteHostTest, TextsConvertInAHostOfAServerAsInAHostOfTheEngine)
{
    ExpectSameLines(EngineLines("--texts"), zk_host_test::TextConversionLines());
}

// A host catches the same class, code and message whether the statement failed in
// its own process or behind a server: every error answer was an xConnectionError.
TEST_F(RemoteHostTest, AStatementThatFailsOnTheServerRaisesTheEnginesOwnException)
{
    const std::vector<std::string> engine = EngineLines("--errors");
    EngineServerProcess server;
    const qmx::smart_ptr<qmx::I_Connection> connection = zk_host::Connect(Address(server));
    ExpectSameLines(engine, zk_host_test::FailingStatementLines(*zk_host::ServedShopDatabase(connection)));
}

TEST_F(RemoteHostTest, TheShopsDateFormatIsTheServedDatabasesInAnswersAndInSqlText)
{
    EngineServerProcess server;
    const qmx::smart_ptr<qmx::I_Connection> connection = zk_host::Connect(Address(server));
    const qmx::smart_ptr<qmx::zsql::I_SqlDatabase> database = zk_host::ServedShopDatabase(connection);
    zk_host::Execute(*database, "CREATE TABLE d (id INTEGER, since DATE)");
    zk_host::Values values;
    values.Long(1).Date(2001, 2, 3);
    zk_host::Execute(*database, "INSERT INTO d (id, since) VALUES (?, ?)", &values);
    const zk_host::Rows rows = zk_host::Select(*database, "SELECT id, since FROM d WHERE since = '2001-02-03'");
    ASSERT_EQ(1u, rows.size());
    EXPECT_EQ("2001-02-03", rows.text(0, 1));
}

// A table of numbers the fault cases ask about: enough rows that a three-way join
// runs for minutes and a full SELECT answers with many packets' worth of bytes.
void FillNumbers(qmx::zsql::I_SqlDatabase& database)
{
    zk_host::Execute(database, "CREATE TABLE n (id INTEGER, k INTEGER)");
    zk_host::Values values;
    values.Long(0).Long(0);
    for (int32_t i = 1; i <= 2000; ++i)
    {
        values.At(1).put_Long(i);
        values.At(2).put_Long(i % 7);
        zk_host::Execute(database, "INSERT INTO n (id, k) VALUES (?, ?)", &values);
    }
}

constexpr const char* kSlowQuery = "SELECT COUNT(*) FROM n a JOIN n b ON a.k = b.k JOIN n c ON b.k = c.k";

// A fault ends the call that met it with the error of the layer that saw it: the
// stream's when the peer went away, the connection's for what the peer sent.
struct FaultCase
{
    const char* name;
    // Does the fault's work on a connected database; the server and the relay
    // the connection goes through are at hand.
    std::function<void(qmx::zsql::I_SqlDatabase&, EngineServerProcess&, qmx::test::WireRelay&)> run;
    uint32_t code;
};

// How long the host waits for an answer, and how long a fault may take to reach it.
constexpr uint16_t kAnswerSeconds = 2;
constexpr auto kFaultLimit = std::chrono::seconds(kAnswerSeconds + 3);

TEST_F(RemoteHostTest, FaultsOnTheWireEndTheCallWithTheirErrorWithoutAHangOrALostRow)
{
    const FaultCase cases[] = {
        {"the server killed in the middle of a query",
         [](qmx::zsql::I_SqlDatabase& database, EngineServerProcess& server, qmx::test::WireRelay&)
         {
             std::thread killer(
                 [&server]
                 {
                     std::this_thread::sleep_for(std::chrono::milliseconds(300));
                     server.Stop(0);
                 });
             struct Joined
             {
                 std::thread& thread;
                 ~Joined() { thread.join(); }
             } joined{killer};
             zk_host::Select(database, kSlowQuery);
         },
         qmx::kErrStreamEof},
        {"the connection cut in the middle of an answer",
         [](qmx::zsql::I_SqlDatabase& database, EngineServerProcess&, qmx::test::WireRelay& relay)
         {
             relay.CutAfter(100);
             zk_host::Select(database, "SELECT id, k FROM n ORDER BY id");
         },
         qmx::kErrStreamPartialData},
        {"a server that stops answering",
         [](qmx::zsql::I_SqlDatabase& database, EngineServerProcess&, qmx::test::WireRelay& relay)
         {
             relay.Silence();
             zk_host::Select(database, "SELECT COUNT(*) FROM n");
         },
         qmx::kErrStreamRead},
    };
    for (const FaultCase& fault : cases)
    {
        SCOPED_TRACE(fault.name);
        char pattern[] = "/tmp/zk_remote_host_faults_XXXXXX";
        ASSERT_TRUE(mkdtemp(pattern));
        EngineServerProcess::Options options;
        options.folder = pattern;
        {
            EngineServerProcess server(options);
            qmx::test::WireRelay relay(server.get_Port());
            zk_host::ServerAddress address = Address(server);
            address.port = relay.get_Port();
            address.answerSeconds = kAnswerSeconds;
            const qmx::smart_ptr<qmx::I_Connection> connection = zk_host::Connect(address);
            const qmx::smart_ptr<qmx::zsql::I_SqlDatabase> database = zk_host::ServedShopDatabase(connection);
            FillNumbers(*database);
            database->get_BaseDatabase()->Flush();
            const Clock::time_point start = Clock::now();
            try
            {
                fault.run(*database, server, relay);
                ADD_FAILURE() << "no error";
            }
            catch (const qmx::xException& error)
            {
                EXPECT_EQ(fault.code, error.get_ErrorCode()) << zk_host::Utf8(error.get_ErrorString());
            }
            EXPECT_LT(Clock::now() - start, kFaultLimit);
            EXPECT_FALSE(connection->get_IsConnected());
        }
        // The rows flushed before the fault are there for the next server.
        EngineServerProcess again(options);
        const qmx::smart_ptr<qmx::I_Connection> connection = zk_host::Connect(Address(again));
        EXPECT_EQ("2000", zk_host::Select(*zk_host::ServedShopDatabase(connection), "SELECT COUNT(*) FROM n").text(0, 0));
        connection->Close(true);
        again.Stop();
        std::filesystem::remove_all(pattern);
    }
}

TEST_F(RemoteHostTest, ALoginThatCannotBeMadeIsRefusedWithItsCode)
{
    struct LoginCase
    {
        const char* name;
        std::function<void(zk_host::ServerAddress&, qmx::test::WireRelay&)> arrange;
        uint32_t code;
    };
    const LoginCase cases[] = {
        {"a wrong password", [](zk_host::ServerAddress& address, qmx::test::WireRelay&) { address.password = "not it"; },
         0x82503u},
        {"a server of a newer protocol version",
         [](zk_host::ServerAddress&, qmx::test::WireRelay& relay) { relay.StampFirstAnswer(0x353); },
         qmx::kErrInconsistentPacketVersion},
    };
    for (const LoginCase& login : cases)
    {
        SCOPED_TRACE(login.name);
        EngineServerProcess server;
        qmx::test::WireRelay relay(server.get_Port());
        zk_host::ServerAddress address = Address(server);
        address.port = relay.get_Port();
        login.arrange(address, relay);
        try
        {
            zk_host::Connect(address);
            ADD_FAILURE() << "connected";
        }
        catch (const qmx::xConnectionError& error)
        {
            EXPECT_EQ(login.code, error.get_ErrorCode()) << zk_host::Utf8(error.get_ErrorString());
        }
    }
}

// Eight hosts, each with its own connection, insert and count their rows on the same
// served table for a minute.
TEST_F(RemoteHostTest, HostsAtOnceEachFindEveryRowTheyAddedAndSeeNoErrorOfAnother)
{
    constexpr int kHosts = 8;
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    EngineServerProcess server;
    const zk_host::ServerAddress address = Address(server);
    {
        const qmx::smart_ptr<qmx::I_Connection> connection = zk_host::Connect(address);
        zk_host::Execute(*zk_host::ServedShopDatabase(connection),
                         "CREATE TABLE shared (host INTEGER INDEXED, n INTEGER)");
        connection->Close(true);
    }
    std::string failures[kHosts];
    int32_t inserted[kHosts] = {};
    std::vector<std::thread> hosts;
    for (int host = 0; host < kHosts; ++host)
        hosts.emplace_back(
            [&, host]
            {
                try
                {
                    const qmx::smart_ptr<qmx::I_Connection> connection = zk_host::Connect(address);
                    const qmx::smart_ptr<qmx::zsql::I_SqlDatabase> database = zk_host::ServedShopDatabase(connection);
                    zk_host::Values values;
                    values.Long(host).Long(0);
                    const std::string mine = "SELECT COUNT(*) FROM shared WHERE host = " + std::to_string(host);
                    for (int32_t n = 1; std::chrono::steady_clock::now() < until; ++n)
                    {
                        values.At(2).put_Long(n);
                        zk_host::Execute(*database, "INSERT INTO shared (host, n) VALUES (?, ?)", &values);
                        inserted[host] = n;
                        if (n % 50 == 0 && zk_host::Select(*database, mine).text(0, 0) != std::to_string(n))
                            failures[host] += "after " + std::to_string(n) + " rows its count was " +
                                              zk_host::Select(*database, mine).text(0, 0) + "; ";
                    }
                    connection->Close(true);
                }
                catch (const qmx::xException& error)
                {
                    char code[16];
                    std::snprintf(code, sizeof code, "0x%X", unsigned(error.get_ErrorCode()));
                    failures[host] += "error " + std::string(code) + ": " + zk_host::Utf8(error.get_ErrorString());
                }
            });
    for (std::thread& host : hosts)
        host.join();
    for (int host = 0; host < kHosts; ++host)
    {
        EXPECT_EQ("", failures[host]) << "host " << host;
        EXPECT_GT(inserted[host], 0) << "host " << host;
    }

    const qmx::smart_ptr<qmx::I_Connection> connection = zk_host::Connect(address);
    const zk_host::Rows rows = zk_host::Select(*zk_host::ServedShopDatabase(connection),
                                               "SELECT host, COUNT(*), MIN(n), MAX(n) FROM shared GROUP BY host "
                                               "ORDER BY host");
    ASSERT_EQ(size_t(kHosts), rows.size());
    for (int host = 0; host < kHosts; ++host)
    {
        EXPECT_EQ(std::to_string(host), rows.text(host, 0));
        EXPECT_EQ(std::to_string(inserted[host]), rows.text(host, 1));
        EXPECT_EQ("1", rows.text(host, 2));
        EXPECT_EQ(std::to_string(inserted[host]), rows.text(host, 3));
    }
}

} // namespace
