// The cost of the wire beside its floors, plain and under TLS, for three calls: the
// prepared INSERT with bound values, the same INSERT in the batch form (one request
// carries the values of 1,000 rows, by column) and the point look-up by the unique
// key, each in three ways:
//   zremote         through the client library against the engine-backed test
//                   server, a process of its own serving a database in memory;
//   raw_ping_pong   a raw TCP (or TLS) ping-pong over loopback of the call's own
//                   request and answer sizes, as many round trips as the call makes
//                   (the floor that any client and server stand on);
//   postgres        PostgreSQL through libpq with a prepared statement and binary
//                   values: the same look-up, the same single-row INSERT, and a
//                   1,000-row multi-row INSERT (postgres_peer.h says how the server
//                   runs); where it cannot be started, its rows say why.
// The client library is timed on a direct connection to the server; a second
// connection goes through a relay that counts round trips and bytes, and the
// counters of each zremote row (round trips, bytes of requests and answers a call)
// come from calls on that one after the timed loop. The CPU column is the calling
// thread's: the client's CPU a call.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "base/errors/ZsqlInterfaces.h"
#include "base/values/ValueFactory.h"
#include "bench/wire_ping_pong.h"
#include "examples/host/HostSql.h"
#include "examples/host/RemoteHost.h"
#include "tests/remote/support/EngineServerProcess.h"
#include "tests/remote/support/TestCertificates.h"
#include "tests/remote/support/WireRelay.h"
#ifdef ZK_WITH_LIBPQ
#include "bench/postgres_peer.h"
#endif

namespace
{

using qmx::test::EngineServerProcess;

// The rows the look-ups find, loaded once per server.
constexpr int32_t kRows = 10000;
// The rows of one batch and of one multi-row INSERT.
constexpr uint32_t kBatch = 1000;
// The calls on the relayed connection whose round trips and bytes a row reports
// (batches: fewer, as each takes as long as many single calls).
constexpr int kCountedCalls = 20;
constexpr int kCountedBatches = 4;

const char* const kInsert = "INSERT INTO n (id, k) VALUES (?, ?)";
const char* const kLookup = "SELECT id, k FROM n WHERE id = ?";

// The keys of the inserts: every run goes on after the keys of the runs before it,
// on every server (the batches far above the single rows).
int32_t gNextKey = kRows;
int32_t gNextBatchKey = 1 << 24;

// What one call puts on the wire: its round trips and the bytes of its requests and
// answers, on average.
struct CallShape
{
    double roundTrips = 0;
    double requestBytes = 0;
    double answerBytes = 0;
};

// The engine-backed server with the table n of kRows rows, a direct connection to
// it and one through a counting relay.
struct Wire
{
    explicit Wire(bool tls)
    {
        EngineServerProcess::Options options;
        zk_host::ServerAddress address;
        if (tls)
        {
            options.identity = &qmx::test::GetTestCertificates().trusted;
            address.caFile = qmx::test::GetTestCertificates().caFile;
        }
        else
            address.plainPasswords = true;
        address.user = "anna";
        address.password = "secret";
        server.reset(new EngineServerProcess(options));
        relay.reset(new qmx::test::WireRelay(server->get_Port()));
        address.port = server->get_Port();
        direct = zk_host::Connect(address);
        database = zk_host::ServedShopDatabase(direct);
        address.port = relay->get_Port();
        relayed = zk_host::Connect(address);
        counted = zk_host::ServedShopDatabase(relayed);
        zk_host::Execute(*database, "CREATE TABLE n (id INTEGER NOT NULL UNIQUE INDEXED, k INTEGER)");
        zk_host::Values values;
        values.Long(0).Long(0);
        for (int32_t i = 1; i <= kRows; ++i)
        {
            values.At(1).put_Long(i);
            values.At(2).put_Long(i % 7);
            zk_host::Execute(*database, kInsert, &values);
        }
    }

    // Runs `call` on the relayed connection once unseen, then `count` times counted.
    template <class Call> CallShape Measure(Call call, int count)
    {
        call(*counted);
        const uint64_t trips = relay->get_RoundTrips();
        const uint64_t requests = relay->get_ClientBytes();
        const uint64_t answers = relay->get_ServerBytes();
        for (int i = 0; i < count; ++i)
            call(*counted);
        return {double(relay->get_RoundTrips() - trips) / count, double(relay->get_ClientBytes() - requests) / count,
                double(relay->get_ServerBytes() - answers) / count};
    }

    std::unique_ptr<EngineServerProcess> server;
    std::unique_ptr<qmx::test::WireRelay> relay;
    qmx::smart_ptr<qmx::I_Connection> direct;
    qmx::smart_ptr<qmx::zsql::I_SqlDatabase> database;
    qmx::smart_ptr<qmx::I_Connection> relayed;
    qmx::smart_ptr<qmx::zsql::I_SqlDatabase> counted;
};

Wire& WireOf(bool tls)
{
    static struct Started
    {
        Started() { zk_host::StartClient(); }
    } started;
    static Wire plain(false);
    static Wire secure(true);
    return tls ? secure : plain;
}

// ---------------------------------------------------------------- the calls

void InsertCall(qmx::zsql::I_SqlDatabase& database, zk_host::Values& values)
{
    ++gNextKey;
    values.At(1).put_Long(gNextKey);
    values.At(2).put_Long(gNextKey % 7);
    benchmark::DoNotOptimize(zk_host::Execute(database, kInsert, &values));
}

// The columns of the next batch of kBatch rows.
qmx::smart_ptr<qmx::zsql::ValueLists> NextBatch()
{
    qmx::smart_ptr<qmx::zsql::ValueLists> columns(new qmx::zsql::ValueLists(2, true));
    for (int column = 0; column < 2; ++column)
    {
        qmx::smart_ptr<qmx::zsql::ValueList> values(new qmx::zsql::ValueList(kBatch, true));
        for (uint32_t row = 0; row < kBatch; ++row)
        {
            qmx::smart_ptr<qmx::I_Value> value(qmx::CreateValueLong(true));
            value->put_Long(column == 0 ? gNextBatchKey + static_cast<int32_t>(row) : static_cast<int32_t>(row % 7));
            values->AddItem(value);
        }
        columns->AddItem(values);
    }
    gNextBatchKey += kBatch;
    return columns;
}

bool BatchCall(qmx::zsql::I_SqlDatabase& database, const qmx::smart_ptr<qmx::zsql::ValueLists>& columns)
{
    return database.SqlExecute(qmx::String(kInsert), columns) == kBatch;
}

bool LookupCall(qmx::zsql::I_SqlDatabase& database, zk_host::Values& key, int32_t id)
{
    key.At(1).put_Long(id);
    return zk_host::Select(database, kLookup, &key).size() == 1;
}

void ReportShape(benchmark::State& state, const CallShape& shape)
{
    state.counters["round_trips"] = shape.roundTrips;
    state.counters["request_bytes"] = shape.requestBytes;
    state.counters["answer_bytes"] = shape.answerBytes;
}

// The shape of each call on the plain wire: the bytes the ping-pongs send, under
// TLS too (the TLS relay sees the records, not the call's own bytes).
enum class Call
{
    kInsert,
    kBatch,
    kLookup
};

CallShape MeasureShape(Wire& wire, Call call)
{
    zk_host::Values values;
    values.Long(0).Long(0);
    int32_t id = 0;
    switch (call)
    {
    case Call::kInsert:
        return wire.Measure([&](qmx::zsql::I_SqlDatabase& database) { InsertCall(database, values); },
                            kCountedCalls);
    case Call::kBatch:
        return wire.Measure([&](qmx::zsql::I_SqlDatabase& database) { BatchCall(database, NextBatch()); },
                            kCountedBatches);
    case Call::kLookup:
        break;
    }
    zk_host::Values key;
    key.Long(0);
    return wire.Measure([&](qmx::zsql::I_SqlDatabase& database) { LookupCall(database, key, id++ % kRows + 1); },
                        kCountedCalls);
}

const CallShape& PlainShape(Call call)
{
    static const CallShape insert = MeasureShape(WireOf(false), Call::kInsert);
    static const CallShape batch = MeasureShape(WireOf(false), Call::kBatch);
    static const CallShape lookup = MeasureShape(WireOf(false), Call::kLookup);
    return call == Call::kInsert ? insert : call == Call::kBatch ? batch : lookup;
}

// ---------------------------------------------------------------- the floor

// The call's round trips, each of an equal share of its request and answer bytes.
void PingPong(benchmark::State& state, Call call)
{
    const bool tls = state.range(0) != 0;
    const CallShape& shape = PlainShape(call);
    const int trips = std::max(1, static_cast<int>(shape.roundTrips + 0.5));
    const auto share = [trips](double bytes) { return std::max<size_t>(1, size_t(bytes / trips + 0.5)); };
    std::unique_ptr<bench::PingPongPeer> peer;
    try
    {
        peer.reset(new bench::PingPongPeer(share(shape.requestBytes), share(shape.answerBytes),
                                           tls ? &qmx::test::GetTestCertificates().trusted : nullptr));
    }
    catch (const std::exception& error)
    {
        state.SkipWithError(error.what());
        return;
    }
    for (auto _ : state)
    {
        for (int trip = 0; trip < trips; ++trip)
        {
            if (!peer->RoundTrip())
            {
                state.SkipWithError("the ping-pong peer went away");
                return;
            }
        }
    }
    ReportShape(state, {double(trips), double(share(shape.requestBytes) * trips),
                        double(share(shape.answerBytes) * trips)});
}

// ---------------------------------------------------------------- PostgreSQL

#ifdef ZK_WITH_LIBPQ
// The server, started on first use, with the table n of kRows rows; null, with a
// line on stderr, where it cannot be started.
bench::PostgresServer* Postgres()
{
    static std::unique_ptr<bench::PostgresServer> server = [] {
        std::unique_ptr<bench::PostgresServer> made(
            new bench::PostgresServer(&qmx::test::GetTestCertificates().trusted));
        if (!made->get_Running())
        {
            std::fprintf(stderr, "remote_wire: PostgreSQL not started: %s; its rows are skipped\n",
                         made->get_Failure().c_str());
            return made;
        }
        std::fprintf(stderr, "remote_wire: %s on 127.0.0.1 beside the engine's server\n",
                     made->get_Version().c_str());
        bench::PostgresClient client(made->get_ConnectionInfo(false));
        client.Execute("CREATE TABLE n (id integer PRIMARY KEY, k integer)");
        client.Execute("INSERT INTO n SELECT i, i % 7 FROM generate_series(1, 10000) AS i");
        client.Execute("VACUUM ANALYZE n");
        return made;
    }();
    return server->get_Running() ? server.get() : nullptr;
}

// A client of the server with the statement prepared; null, with the state's error,
// where there is none.
std::unique_ptr<bench::PostgresClient> PostgresPrepared(benchmark::State& state, const char* sql, int parameters)
{
    try
    {
        bench::PostgresServer* server = Postgres();
        if (!server)
        {
            state.SkipWithError("PostgreSQL could not be started (see stderr)");
            return nullptr;
        }
        std::unique_ptr<bench::PostgresClient> client(
            new bench::PostgresClient(server->get_ConnectionInfo(state.range(0) != 0)));
        client->Prepare("call", sql, parameters);
        return client;
    }
    catch (const std::exception& error)
    {
        state.SkipWithError(error.what());
        return nullptr;
    }
}

// "INSERT INTO n (id, k) VALUES ($1, $2), ($3, $4), ..." of `rows` rows.
std::string MultiRowInsert(uint32_t rows)
{
    std::string sql = "INSERT INTO n (id, k) VALUES ";
    for (uint32_t row = 0; row < rows; ++row)
        sql += (row ? ", ($" : "($") + std::to_string(2 * row + 1) + ", $" + std::to_string(2 * row + 2) + ")";
    return sql;
}
#else
void BM_postgres_not_built(benchmark::State& state)
{
    for (auto _ : state)
    {
    }
    state.SkipWithError("remote_wire was built without libpq (libpq-dev): no PostgreSQL rows");
}
BENCHMARK(BM_postgres_not_built);
#endif

// ---------------------------------------------------------------- the benchmarks

void BM_PreparedInsert_zremote(benchmark::State& state)
{
    Wire& wire = WireOf(state.range(0) != 0);
    zk_host::Values values;
    values.Long(0).Long(0);
    for (auto _ : state)
        InsertCall(*wire.database, values);
    ReportShape(state, MeasureShape(wire, Call::kInsert));
}
BENCHMARK(BM_PreparedInsert_zremote)->ArgName("tls")->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

void BM_PreparedInsert_raw_ping_pong(benchmark::State& state)
{
    PingPong(state, Call::kInsert);
}
BENCHMARK(BM_PreparedInsert_raw_ping_pong)->ArgName("tls")->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

#ifdef ZK_WITH_LIBPQ
void BM_PreparedInsert_postgres(benchmark::State& state)
{
    const std::unique_ptr<bench::PostgresClient> client =
        PostgresPrepared(state, "INSERT INTO n (id, k) VALUES ($1, $2)", 2);
    if (!client)
        return;
    for (auto _ : state)
    {
        ++gNextKey;
        const int32_t values[2] = {gNextKey, gNextKey % 7};
        if (client->RunPrepared("call", values, 2) != 1)
        {
            state.SkipWithError("PostgreSQL inserted another count of rows");
            return;
        }
    }
}
BENCHMARK(BM_PreparedInsert_postgres)->ArgName("tls")->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);
#endif

void BM_BatchInsert_zremote(benchmark::State& state)
{
    Wire& wire = WireOf(state.range(0) != 0);
    for (auto _ : state)
    {
        state.PauseTiming();
        const qmx::smart_ptr<qmx::zsql::ValueLists> columns = NextBatch();
        state.ResumeTiming();
        if (!BatchCall(*wire.database, columns))
        {
            state.SkipWithError("the batch inserted another count of rows");
            return;
        }
    }
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * kBatch);
    ReportShape(state, MeasureShape(wire, Call::kBatch));
}
BENCHMARK(BM_BatchInsert_zremote)->ArgName("tls")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_BatchInsert_raw_ping_pong(benchmark::State& state)
{
    PingPong(state, Call::kBatch);
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * kBatch);
}
BENCHMARK(BM_BatchInsert_raw_ping_pong)->ArgName("tls")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime();

#ifdef ZK_WITH_LIBPQ
// The 1,000-row multi-row INSERT, one prepared statement of 2,000 parameters.
void BM_BatchInsert_postgres(benchmark::State& state)
{
    const std::unique_ptr<bench::PostgresClient> client = PostgresPrepared(state, MultiRowInsert(kBatch).c_str(),
                                                                           int(2 * kBatch));
    if (!client)
        return;
    std::vector<int32_t> values(2 * kBatch);
    for (auto _ : state)
    {
        for (uint32_t row = 0; row < kBatch; ++row)
        {
            values[2 * row] = gNextBatchKey + static_cast<int32_t>(row);
            values[2 * row + 1] = static_cast<int32_t>(row % 7);
        }
        gNextBatchKey += kBatch;
        if (client->RunPrepared("call", values.data(), int(values.size())) != kBatch)
        {
            state.SkipWithError("PostgreSQL inserted another count of rows");
            return;
        }
    }
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * kBatch);
}
BENCHMARK(BM_BatchInsert_postgres)->ArgName("tls")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime();
#endif

void BM_PointLookup_zremote(benchmark::State& state)
{
    Wire& wire = WireOf(state.range(0) != 0);
    zk_host::Values key;
    key.Long(0);
    int32_t next = 0;
    for (auto _ : state)
    {
        if (!LookupCall(*wire.database, key, next++ % kRows + 1))
        {
            state.SkipWithError("the look-up found no row");
            return;
        }
    }
    ReportShape(state, MeasureShape(wire, Call::kLookup));
}
BENCHMARK(BM_PointLookup_zremote)->ArgName("tls")->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

void BM_PointLookup_raw_ping_pong(benchmark::State& state)
{
    PingPong(state, Call::kLookup);
}
BENCHMARK(BM_PointLookup_raw_ping_pong)->ArgName("tls")->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

#ifdef ZK_WITH_LIBPQ
void BM_PointLookup_postgres(benchmark::State& state)
{
    const std::unique_ptr<bench::PostgresClient> client =
        PostgresPrepared(state, "SELECT id, k FROM n WHERE id = $1", 1);
    if (!client)
        return;
    int32_t next = 0;
    for (auto _ : state)
    {
        const int32_t id = next++ % kRows + 1;
        if (client->RunPrepared("call", &id, 1) != 1)
        {
            state.SkipWithError("PostgreSQL found no row");
            return;
        }
    }
}
BENCHMARK(BM_PointLookup_postgres)->ArgName("tls")->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);
#endif

} // namespace
