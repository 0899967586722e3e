// The client-side cursor's reader of a whole result: a packet received from a
// stream in memory, whose parameters are read as the result that follows a
// query answer's cursor flag (u16 field count, u32 record count, the field
// descriptions, the rows), then walked from the first record to the last.
//
// Input layout: the bytes that arrive on the stream (a plain packet or an
// envelope). The receive limit is 1 MiB.
#include <vector>

#include "base/errors/xException.h"
#include "base/object/I_Field.h"
#include "base/values/I_Value.h"
#include "remote/packets/Packet.h"
#include "remote/proxies/ZC_Cursor.h"
#include "tests/fuzz/FuzzClient.h"
#include "tests/fuzz/FuzzHarness.h"
#include "tests/support/MemoryBinaryStream.h"

namespace
{

using qmx::smart_ptr;

void ReadClientResult(const uint8_t* data, size_t size)
{
    qmx::fuzz::InitializeEngine();
    const smart_ptr<qmx::I_Connection> connection = qmx::fuzz::UnopenedClientConnection();
    qmx::put_ReceiveLimit(1u << 20);
    smart_ptr<qmx::test::MemoryBinaryStream> in(
        new qmx::test::MemoryBinaryStream(std::vector<uint8_t>(data, data + size)));
    qmx::PacketRcv packet(*in, nullptr, nullptr);
    try
    {
        packet.Recieve();
        smart_ptr<qmx::zsql::I_Cursor> cursor = qmx::zsql::Cursor_CreateInstance(
            0, connection, nullptr, qmx::zsql::kCursorLocation_Client, &packet);
        for (bool more = cursor->FirstRecord(); more; more = cursor->NextRecord())
            for (uint16_t i = 1; i <= cursor->get_FieldCount(); ++i)
                cursor->get_Field(i)->get_Value();
    }
    catch (const qmx::xException&)
    {
    }
}

// Results written with the client's own packet writer: u32 and u16 columns.
std::vector<qmx::fuzz::Bytes> Results()
{
    qmx::fuzz::InitializeEngine();
    std::vector<qmx::fuzz::Bytes> seeds;
    for (uint32_t rows : {0u, 1u, 3u})
    {
        smart_ptr<qmx::test::MemoryBinaryStream> out(new qmx::test::MemoryBinaryStream());
        qmx::PacketSnd packet(*out, 0, 79, nullptr, nullptr, 0x352);
        packet.put_UShortParam(2);
        packet.put_ULongParam(rows);
        uint16_t id = 1;
        for (uint32_t type : {9u, 5u})
        {
            packet.put_StringParam(id == 1 ? "amount" : "code", -1);
            packet.put_ULongParam(type);
            packet.put_BoolParam(id == 2);
            packet.put_ULongParam(0);
            packet.put_BoolParam(false);
            packet.put_BoolParam(false);
            packet.put_BoolParam(false);
            packet.put_UShortParam(id++);
            packet.put_ULLongParam(4);
            packet.put_BoolParam(false);
            packet.put_BoolParam(false);
        }
        for (uint32_t r = 1; r <= rows; ++r)
        {
            packet.put_BoolParam(true);
            packet.put_BoolParam(false);
            packet.put_ULongParam(r * 100);
            packet.put_BoolParam(true);
            packet.put_BoolParam(r == 2);
            if (r != 2)
                packet.put_UShortParam(static_cast<uint16_t>(r));
        }
        packet.Send();
        seeds.push_back(out->get_Bytes());
    }
    return seeds;
}

} // namespace

ZK_FUZZ_HARNESS(client_result, ReadClientResult, Results)
