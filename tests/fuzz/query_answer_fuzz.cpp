// The reader of a query answer's value, as the SQL connection proxy decodes an
// answer that names no database: a packet received from a stream in memory, whose
// parameters are read as i32 kind, u16 flags and the kind's value (a cursor flag
// and a client-side result for kind 1), then, for a packet of version 0x352 or
// later, the format flag and the date/time format. A cursor that came is walked.
//
// Input layout: the bytes that arrive on the stream (a plain packet or an
// envelope). The receive limit is 1 MiB.
#include <vector>

#include "base/errors/QueryResult.h"
#include "base/errors/xException.h"
#include "base/object/I_Field.h"
#include "base/values/I_Value.h"
#include "remote/packets/Packet.h"
#include "remote/packets/PacketParams.h"
#include "remote/proxies/SqlRequests.h"
#include "remote/proxies/ZC_Cursor.h"
#include "tests/fuzz/FuzzClient.h"
#include "tests/fuzz/FuzzHarness.h"
#include "tests/support/MemoryBinaryStream.h"

namespace
{

using qmx::smart_ptr;

void ReadQueryAnswer(const uint8_t* data, size_t size)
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
        smart_ptr<qmx::zsql::QueryResult> result = qmx::zsql::ReadQueryValue(
            packet,
            [&]() -> smart_ptr<qmx::zsql::I_Cursor>
            {
                if (!packet.get_BoolParam())
                    return nullptr;
                return qmx::zsql::Cursor_CreateInstance(
                    0, connection, nullptr, qmx::zsql::kCursorLocation_Client,
                    &packet);
            });
        if (packet.get_Version() >= qmx::zsql::kQueryWithFormatVersion && packet.get_BoolParam())
        {
            qmx::DTFormat format;
            qmx::GetDTFormat(packet, format);
            result->put_DTFormat(format);
        }
        if (smart_ptr<qmx::zsql::I_Cursor> cursor = result->get_AsCursor())
            for (bool more = cursor->FirstRecord(); more; more = cursor->NextRecord())
                for (uint16_t i = 1; i <= cursor->get_FieldCount(); ++i)
                    cursor->get_Field(i)->get_Value();
    }
    catch (const qmx::xException&)
    {
    }
}

// Answers written with the client's own packet writer: each plain kind, and a
// cursor of one u32 column, at 0x300 and at 0x352 with a format.
std::vector<qmx::fuzz::Bytes> Answers()
{
    qmx::fuzz::InitializeEngine();
    std::vector<qmx::fuzz::Bytes> seeds;
    for (uint16_t version : {uint16_t(0x300), uint16_t(0x352)})
        for (int32_t kind : {1, 2, 3, 4, 0})
        {
            smart_ptr<qmx::test::MemoryBinaryStream> out(new qmx::test::MemoryBinaryStream());
            qmx::PacketSnd packet(*out, 0, 79, nullptr, nullptr, version);
            packet.put_LongParam(kind);
            packet.put_UShortParam(1);
            if (kind == 1)
            {
                packet.put_BoolParam(true);
                packet.put_UShortParam(1);
                packet.put_ULongParam(2);
                packet.put_StringParam("n", -1);
                packet.put_ULongParam(9);
                packet.put_BoolParam(false);
                packet.put_ULongParam(0);
                packet.put_BoolParam(false);
                packet.put_BoolParam(false);
                packet.put_BoolParam(false);
                packet.put_UShortParam(1);
                packet.put_ULLongParam(4);
                packet.put_BoolParam(false);
                packet.put_BoolParam(false);
                for (uint32_t row : {7u, 8u})
                {
                    packet.put_BoolParam(true);
                    packet.put_BoolParam(false);
                    packet.put_ULongParam(row);
                }
            }
            else if (kind == 2)
                packet.put_BoolParam(true);
            else if (kind == 3)
                packet.put_ULongParam(41);
            else if (kind == 4)
                packet.put_StringParam("done", -1);
            if (version >= 0x352)
            {
                packet.put_BoolParam(true);
                qmx::PutDTFormat(packet, qmx::DTFormat());
            }
            packet.Send();
            seeds.push_back(out->get_Bytes());
        }
    return seeds;
}

} // namespace

ZK_FUZZ_HARNESS(query_answer, ReadQueryAnswer, Answers)
