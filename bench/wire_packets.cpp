// The client's own work on one call, without a socket: building and sending the
// request of a prepared INSERT (its text and two bound values), the batch form of
// it (1,000 rows by column, which leaves compressed in the envelope), receiving
// and reading an answer of the point look-up's size, and the look-up's own answer
// made into the client-side cursor that the host reads (its field proxies, record
// buffer and values, and their teardown). The stream is the client's socket stream
// over memory: sends are kept, receives replay an answer.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstring>
#include <vector>

#include "base/errors/ZsqlInterfaces.h"
#include "base/io/Compressor.h"
#include "base/object/I_Unknown.h"
#include "base/text/String.h"
#include "base/values/TypeCodes.h"
#include "base/values/ValueFactory.h"
#include "remote/connection/ZC_Connection.h"
#include "remote/core/ClientStartup.h"
#include "remote/net/Binary_Socket_Stream.h"
#include "remote/packets/Packet.h"
#include "remote/packets/PacketParams.h"
#include "remote/proxies/ZC_Cursor.h"

namespace
{

using namespace qmx;

constexpr uint32_t kCommand = 0x2F539B1A;
constexpr uint16_t kVersion = 0x300;
const char* const kInsert = "INSERT INTO n (id, k) VALUES (?, ?)";

// The socket stream over memory: what is sent is kept in `sent`, receives take
// `incoming` from `taken` on.
class MemoryWire : public Binary_Socket_Stream
{
    QMX_IMPLEMENT_UNKNOWN

public:
    MemoryWire() : Binary_Socket_Stream(1440) {}

    const INTERFACE_ITEM* GetInterfaceTable() const
    {
        static const INTERFACE_ITEM table[] = {
            {IID_I_IStream, OffsetOf<I_IStream>(this)}, {IID_I_OStream, OffsetOf<I_OStream>(this)}, {0, 0}};
        return table;
    }
    void Close() override {}

    std::vector<uint8_t> sent;
    std::vector<uint8_t> incoming;
    size_t taken = 0;

protected:
    int Descriptor() const override { return -1; }
    ptrdiff_t SendAll(const void* data, size_t size) override
    {
        const auto* bytes = static_cast<const uint8_t*>(data);
        sent.insert(sent.end(), bytes, bytes + size);
        return static_cast<ptrdiff_t>(size);
    }
    ptrdiff_t ReceiveSome(void* buffer, size_t, size_t most) override
    {
        const size_t size = std::min(most, incoming.size() - taken);
        std::memcpy(buffer, incoming.data() + taken, size);
        taken += size;
        return static_cast<ptrdiff_t>(size);
    }
    void StartTransferTime() override {}
    bool TransferTimedOut() const override { return false; }
    bool TransferTimeOver() override { return false; }
};

struct Started
{
    Started() { ZelkovaInitC(0); }
};

smart_ptr<ArrayOfValues> LongValues(uint32_t count, int32_t first)
{
    smart_ptr<ArrayOfValues> values(new ArrayOfValues(count, true));
    for (uint32_t i = 0; i < count; ++i)
    {
        smart_ptr<I_Value> value(CreateValueLong(true));
        value->put_Long(first + static_cast<int32_t>(i));
        values->AddItem(value);
    }
    return values;
}

// Sends the INSERT's request, its text and then what `put` adds, into memory once
// an iteration.
template <class Put> void SendRequests(benchmark::State& state, const smart_ptr<I_Compressor>& compressor, Put put)
{
    smart_ptr<MemoryWire> wire(new MemoryWire);
    const String text(kInsert);
    for (auto _ : state)
    {
        wire->sent.clear();
        PacketSnd request(*wire, 7, kCommand, nullptr, compressor, kVersion);
        request.put_StringParam(text);
        put(request);
        request.Send();
    }
    state.counters["request_bytes"] = static_cast<double>(wire->sent.size());
}

void BM_SendPreparedInsert(benchmark::State& state)
{
    static Started started;
    const smart_ptr<ArrayOfValues> values = LongValues(2, 1);
    SendRequests(state, smart_ptr<I_Compressor>(new ZipCompressor(9, 32768)),
                 [&](PacketSnd& request) { PutArrayOfValues(request, values.get()); });
}
BENCHMARK(BM_SendPreparedInsert);

// Argument 1: the compressor keeps zlib's state between packets, as a
// connection's does; 0: each packet builds it anew.
void BM_SendBatchInsert(benchmark::State& state)
{
    static Started started;
    smart_ptr<ArrayOfValueArrays> columns(new ArrayOfValueArrays(2, true));
    columns->AddItem(LongValues(1000, 1));
    columns->AddItem(LongValues(1000, 0));
    SendRequests(state, smart_ptr<I_Compressor>(new ZipCompressor(9, 32768, state.range(0) != 0)),
                 [&](PacketSnd& request) { PutArrayOfValueArrays(request, columns.get()); });
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * 1000);
}
BENCHMARK(BM_SendBatchInsert)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

// An answer of about the look-up's 113 bytes: a flag, counts, a name and two rows
// of two values; the reader takes every parameter back.
void BM_ReceiveAnswer(benchmark::State& state)
{
    static Started started;
    smart_ptr<MemoryWire> wire(new MemoryWire);
    const smart_ptr<ArrayOfValues> row = LongValues(2, 1);
    {
        PacketSnd answer(*wire, 0, kCommandSuccess, nullptr, nullptr, kVersion);
        answer.put_BoolParam(true);
        answer.put_ULongParam(2);
        answer.put_StringParam("id", -1);
        answer.put_StringParam("k", -1);
        PutArrayOfValues(answer, row.get());
        PutArrayOfValues(answer, row.get());
        answer.Send();
    }
    wire->incoming = wire->sent;
    for (auto _ : state)
    {
        wire->taken = 0;
        PacketRcv answer(*wire, nullptr, nullptr);
        answer.Recieve();
        benchmark::DoNotOptimize(answer.get_BoolParam());
        benchmark::DoNotOptimize(answer.get_ULongParam());
        String name;
        answer.get_StringParam(name);
        answer.get_StringParam(name);
        smart_ptr<ArrayOfValues> values;
        GetArrayOfValues(answer, values);
        GetArrayOfValues(answer, values);
        benchmark::DoNotOptimize(values.get());
    }
    state.counters["answer_bytes"] = static_cast<double>(wire->incoming.size());
}
BENCHMARK(BM_ReceiveAnswer);

// The point look-up's answer, a client-side result of the fields id (NOT NULL)
// and k (nullable), both Long, and one row, made into its cursor and read as the
// host reads it: the names, then each value of the row cloned. The proxies take a
// connection that was never opened: nothing is sent.
void BM_ReceiveClientCursor(benchmark::State& state)
{
    static Started started;
    smart_ptr<MemoryWire> wire(new MemoryWire);
    {
        PacketSnd answer(*wire, 0, kCommandSuccess, nullptr, nullptr, kVersion);
        answer.put_BoolParam(true);
        answer.put_UShortParam(2);
        answer.put_ULongParam(1);
        for (const char* name : {"id", "k"})
        {
            answer.put_StringParam(String(name));
            answer.put_ULongParam(kTypeLong);
            answer.put_BoolParam(name[0] == 'k');
            answer.put_ULongParam(4);
            answer.put_BoolParam(false);
            answer.put_BoolParam(name[0] == 'i');
            answer.put_BoolParam(name[0] == 'i');
            answer.put_UShortParam(name[0] == 'i' ? 1 : 2);
            answer.put_ULLongParam(4);
            answer.put_BoolParam(false);
            PutValueParam(answer, nullptr);
        }
        const smart_ptr<ArrayOfValues> row = LongValues(2, 41);
        for (uint32_t i = 1; i <= row->get_Count(); ++i)
            PutValueParam_Simple(answer, row->get_ItemAt(i).get());
        answer.Send();
    }
    wire->incoming = wire->sent;
    const smart_ptr<I_Connection> connection(
        new ZC_Connection(String("127.0.0.1"), String("anna"), String("secret"), nullptr, 15432, 60, nullptr));
    for (auto _ : state)
    {
        wire->taken = 0;
        PacketRcv answer(*wire, nullptr, nullptr);
        answer.Recieve();
        if (!answer.get_BoolParam())
        {
            state.SkipWithError("the answer carries no cursor");
            return;
        }
        const smart_ptr<zsql::I_Cursor> cursor = zsql::Cursor_CreateInstance(
            0, connection, nullptr, zsql::kCursorLocation_Client, &answer);
        const uint16_t columns = cursor->get_FieldCount();
        for (uint16_t c = 1; c <= columns; ++c)
            benchmark::DoNotOptimize(cursor->get_Field(c)->get_Name().length());
        for (bool more = cursor->FirstRecord(); more; more = cursor->NextRecord())
            for (uint16_t c = 1; c <= columns; ++c)
                benchmark::DoNotOptimize(cursor->get_Field(c)->get_Value()->Clone(true));
    }
    state.counters["answer_bytes"] = static_cast<double>(wire->incoming.size());
}
BENCHMARK(BM_ReceiveClientCursor);

} // namespace
