// The cost of the wire: the prepared INSERT with bound values and the point look-up
// of the example host, through the client library against the engine-backed test
// server over loopback, plain and under TLS, and the same INSERT in the batch form
// (one request carries the values of many rows, by column). Each run reports the
// time per statement (per row for the batch) and the round trips per statement,
// counted by a relay between the client and the server. The engine and the client never share a process: the
// server runs as its own.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <memory>
#include <string>

#include "base/errors/ZsqlInterfaces.h"
#include "base/values/ValueFactory.h"
#include "examples/host/HostSql.h"
#include "examples/host/RemoteHost.h"
#include "tests/remote/support/EngineServerProcess.h"
#include "tests/remote/support/TestCertificates.h"
#include "tests/remote/support/WireRelay.h"

namespace
{

using qmx::test::EngineServerProcess;

// The rows the look-ups find, loaded once per connection kind.
constexpr int32_t kRows = 10000;

// A server, a relay and a connection to it with a table of kRows rows.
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
        server.reset(new EngineServerProcess(options));
        relay.reset(new qmx::test::WireRelay(server->get_Port()));
        address.port = relay->get_Port();
        address.user = "anna";
        address.password = "secret";
        connection = zk_host::Connect(address);
        database = zk_host::ServedShopDatabase(connection);
        zk_host::Execute(*database, "CREATE TABLE n (id INTEGER NOT NULL UNIQUE INDEXED, k INTEGER)");
        zk_host::Values values;
        values.Long(0).Long(0);
        for (int32_t i = 1; i <= kRows; ++i)
        {
            values.At(1).put_Long(i);
            values.At(2).put_Long(i % 7);
            zk_host::Execute(*database, "INSERT INTO n (id, k) VALUES (?, ?)", &values);
        }
    }

    std::unique_ptr<EngineServerProcess> server;
    std::unique_ptr<qmx::test::WireRelay> relay;
    qmx::smart_ptr<qmx::I_Connection> connection;
    qmx::smart_ptr<qmx::zsql::I_SqlDatabase> database;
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

void ReportRoundTrips(benchmark::State& state, const Wire& wire, uint64_t before)
{
    state.counters["round_trips"] = benchmark::Counter(static_cast<double>(wire.relay->get_RoundTrips() - before),
                                                       benchmark::Counter::kAvgIterations);
}

void BM_RemotePreparedInsert(benchmark::State& state)
{
    Wire& wire = WireOf(state.range(0) != 0);
    zk_host::Values values;
    values.Long(0).Long(0);
    // Every run of the benchmark goes on after the keys of the runs before it.
    static int32_t next = kRows;
    const uint64_t before = wire.relay->get_RoundTrips();
    for (auto _ : state)
    {
        values.At(1).put_Long(++next);
        values.At(2).put_Long(next % 7);
        benchmark::DoNotOptimize(zk_host::Execute(*wire.database, "INSERT INTO n (id, k) VALUES (?, ?)", &values));
    }
    ReportRoundTrips(state, wire, before);
}
BENCHMARK(BM_RemotePreparedInsert)->ArgName("tls")->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

// The batch form: kBatch rows a request, given as one list of values per column.
void BM_RemoteBatchedInsert(benchmark::State& state)
{
    constexpr uint32_t kBatch = 1000;
    Wire& wire = WireOf(state.range(0) != 0);
    // Keys after those of every other insert run.
    static int32_t next = 1 << 24;
    const uint64_t before = wire.relay->get_RoundTrips();
    for (auto _ : state)
    {
        state.PauseTiming();
        qmx::smart_ptr<qmx::zsql::ValueLists> columns(new qmx::zsql::ValueLists(2, true));
        for (int column = 0; column < 2; ++column)
        {
            qmx::smart_ptr<qmx::zsql::ValueList> values(new qmx::zsql::ValueList(kBatch, true));
            for (uint32_t row = 0; row < kBatch; ++row)
            {
                qmx::smart_ptr<qmx::I_Value> value(qmx::CreateValueLong(true));
                value->put_Long(column == 0 ? next + static_cast<int32_t>(row) : static_cast<int32_t>(row % 7));
                values->AddItem(value);
            }
            columns->AddItem(values);
        }
        next += kBatch;
        state.ResumeTiming();
        if (wire.database->SqlExecute(qmx::String("INSERT INTO n (id, k) VALUES (?, ?)"), columns) != kBatch)
            state.SkipWithError("the batch inserted another count of rows");
    }
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * kBatch);
    state.counters["rows_per_round_trip"] =
        benchmark::Counter(static_cast<double>(state.iterations()) * kBatch /
                           static_cast<double>(std::max<uint64_t>(1, wire.relay->get_RoundTrips() - before)));
}
BENCHMARK(BM_RemoteBatchedInsert)->ArgName("tls")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_RemotePointLookup(benchmark::State& state)
{
    Wire& wire = WireOf(state.range(0) != 0);
    zk_host::Values key;
    key.Long(0);
    int32_t next = 0;
    const uint64_t before = wire.relay->get_RoundTrips();
    for (auto _ : state)
    {
        key.At(1).put_Long(next++ % kRows + 1);
        const zk_host::Rows rows = zk_host::Select(*wire.database, "SELECT id, k FROM n WHERE id = ?", &key);
        if (rows.size() != 1)
            state.SkipWithError("the look-up found no row");
    }
    ReportRoundTrips(state, wire, before);
}
BENCHMARK(BM_RemotePointLookup)->ArgName("tls")->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

} // namespace
