// The readers of a server table's and a server-side cursor's answers: the
// structure answer (code 9: u16 visible and u16 system field counts, u32 record
// count, each field description with its remote id, looked up in the connection's
// registry) and the page answers (code 10: bool rows follow, u32 row count, each
// row's columns), as a table proxy or a server-side cursor receives them when it
// is made and walked.
//
// Input layout: one byte (even: a table proxy, remote id 0x40; odd: a server-side
// cursor, remote id 0x41), then the answers as they arrive after the login on a
// connection to a "3.5.2" server. The receive limit is 1 MiB.
#include <vector>

#include "base/errors/xException.h"
#include "base/object/I_Field.h"
#include "base/object/I_Table.h"
#include "base/values/I_Value.h"
#include "base/values/TypeCodes.h"
#include "remote/packets/Packet.h"
#include "remote/proxies/ClientProxyFactories.h"
#include "remote/proxies/ZC_Cursor.h"
#include "tests/fuzz/FuzzClient.h"
#include "tests/fuzz/FuzzHarness.h"

namespace
{

using qmx::smart_ptr;

constexpr uint32_t kTableID = 0x40;
constexpr uint32_t kCursorID = 0x41;
// Any location but the client's own keeps the rows on the server.
constexpr int kServerLocation = 2;

template <class Walked> void Walk(Walked& walked, uint16_t fields)
{
    const auto readRow = [&]
    {
        for (uint16_t i = 1; i <= fields; ++i)
            if (smart_ptr<qmx::I_Field> field = walked.get_Field(i))
                if (smart_ptr<qmx::I_Value> value = field->get_Value())
                    value->get_String(-1);
    };
    int rows = 0;
    for (bool more = walked.FirstRecord(); more && rows < 64; more = walked.NextRecord(), ++rows)
        readRow();
    if (walked.LastRecord())
        readRow();
    if (walked.PrevRecord())
        readRow();
}

void ReadServerRows(const uint8_t* data, size_t size)
{
    qmx::fuzz::InitializeEngine();
    if (size == 0)
        return;
    qmx::put_ReceiveLimit(1u << 20);
    const bool cursor = data[0] & 1;
    const smart_ptr<qmx::ZC_Connection> connection =
        qmx::fuzz::LoggedInConnection(qmx::fuzz::Bytes(data + 1, data + size));
    if (!connection)
        return;
    try
    {
        if (cursor)
        {
            smart_ptr<qmx::zsql::I_Cursor> made = qmx::zsql::Cursor_CreateInstance(
                kCursorID, connection.get(), nullptr,
                static_cast<qmx::zsql::ECursorLocation>(kServerLocation), nullptr);
            Walk(*made, made->get_FieldCount());
        }
        else
        {
            smart_ptr<qmx::I_Table> table = qmx::Table_CreateInstance(kTableID, connection.get());
            Walk(*table, table->get_FieldCount());
        }
    }
    catch (const qmx::xException&)
    {
    }
    connection->Close(false);
}

void PutDescription(qmx::PacketSnd& answer, uint32_t remoteID, const char* name, uint32_t type, uint32_t maxLength,
                    uint16_t fieldID)
{
    answer.put_ULongParam(remoteID);
    answer.put_StringParam(name, -1);
    answer.put_ULongParam(type);
    answer.put_BoolParam(type != qmx::kTypeRecID);
    answer.put_ULongParam(maxLength);
    answer.put_BoolParam(false);
    answer.put_BoolParam(type == qmx::kTypeRecID);
    answer.put_BoolParam(type == qmx::kTypeRecID);
    answer.put_UShortParam(fieldID);
    answer.put_ULLongParam(maxLength);
    answer.put_BoolParam(false);
    answer.put_BoolParam(false);
}

// A structure and the pages of a table of RecID, an integer and a VarChar, in the
// forms of the engine-backed test server: its first page, its last, one after.
std::vector<qmx::fuzz::Bytes> Answers()
{
    qmx::fuzz::InitializeEngine();
    using qmx::PacketSnd;
    std::vector<qmx::fuzz::Bytes> seeds;
    for (uint32_t records : {0u, 2u, 3u})
    {
        const qmx::fuzz::Bytes structure = qmx::fuzz::Answer(
            [&](PacketSnd& answer)
            {
                answer.put_UShortParam(2);
                answer.put_UShortParam(1);
                answer.put_ULongParam(records);
                PutDescription(answer, 0x100, "RecID", qmx::kTypeRecID, 4, 1);
                PutDescription(answer, 0x201, "amount", qmx::kTypeLong, 4, 2);
                PutDescription(answer, 0x202, "name", qmx::kTypeVarChar, 20, 3);
            },
            9);
        const auto page = [](uint32_t first, uint32_t count)
        {
            return qmx::fuzz::Answer(
                [&](PacketSnd& answer)
                {
                    answer.put_BoolParam(count != 0);
                    if (count == 0)
                        return;
                    answer.put_ULongParam(count);
                    for (uint32_t id = first; id < first + count; ++id)
                    {
                        answer.put_BoolParam(true);
                        answer.put_BoolParam(false);
                        answer.put_ULongParam(id);
                        answer.put_BoolParam(true);
                        answer.put_BoolParam(false);
                        answer.put_LongParam(static_cast<int32_t>(id * 10));
                        answer.put_BoolParam(true);
                        answer.put_BoolParam(id == 2);
                        if (id != 2)
                            answer.put_StringParam(id == 1 ? "anna" : "Kunde", -1);
                    }
                },
                10);
        };
        for (uint8_t kind : {uint8_t(0), uint8_t(1)})
        {
            qmx::fuzz::Bytes seed{kind};
            const qmx::fuzz::Bytes script = qmx::fuzz::Script({structure, page(1, records), page(records, 1)});
            seed.insert(seed.end(), script.begin(), script.end());
            seeds.push_back(seed);
        }
    }
    return seeds;
}

} // namespace

ZK_FUZZ_HARNESS(server_rows, ReadServerRows, Answers)
