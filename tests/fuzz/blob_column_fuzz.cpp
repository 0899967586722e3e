// The BLOB column form of the client's field proxies: a fetch answer received from
// a stream in memory and read record by record into the page of a BLOB or Picture
// column, then every record loaded, read back, decoded as a picture and written
// into a request again.
//
// Input layout:
//   byte 0   the record count of the page, (byte % 16) + 1
//   byte 1   bit 0 a nullable column, bit 1 a client-side field, bit 2 a Picture
//            column (else BLOB)
//   rest     the bytes that arrive on the stream: one packet or envelope
//
// The receive limit is 1 MiB, so a claimed length beyond the packet's bytes is the
// column's own check to make before it allocates.
#include <memory>
#include <type_traits>
#include <vector>

#include "base/errors/xException.h"
#include "base/values/ValueFactory.h"
#include "remote/fields/ZC_BinaryPolicies.h"
#include "remote/packets/Packet.h"
#include "tests/fuzz/FuzzHarness.h"
#include "tests/remote/support/PolicyColumn.h"
#include "tests/support/MemoryBinaryStream.h"

namespace
{

using qmx::smart_ptr;

template <class Policy> void ReadColumn(qmx::PacketRcv& packet, uint32_t records, bool nullable, bool local)
{
    const auto column = qmx::test::MakePolicyColumn<Policy>(nullable, local);
    column->Allocate(records);
    column->MoveTo(0);
    try
    {
        for (uint32_t i = 0; i < records; ++i)
            column->GetData(packet, true);
    }
    catch (const qmx::xException&)
    {
    }
    smart_ptr<qmx::test::MemoryBinaryStream> out(new qmx::test::MemoryBinaryStream());
    qmx::PacketSnd request(*out, 1, 42, nullptr, nullptr, 0x300);
    for (uint32_t i = 0; i < records; ++i)
    {
        column->MoveTo(i);
        column->LoadValue();
        std::vector<char> bytes(column->get_DataSize());
        column->ReadData(bytes.data(), static_cast<uint32_t>(bytes.size()));
        if constexpr (std::is_same_v<Policy, qmx::ZC_Picture_BufferedPolicy>)
            std::unique_ptr<uint8_t[]> picture(column->ReadPicture());
        column->PutData(request);
    }
}

void ReadBlobColumn(const uint8_t* data, size_t size)
{
    qmx::fuzz::InitializeEngine();
    if (size < 2)
        return;
    const uint32_t records = data[0] % 16 + 1;
    const bool nullable = data[1] & 1;
    const bool local = data[1] & 2;
    const bool picture = data[1] & 4;
    qmx::put_ReceiveLimit(1u << 20);
    smart_ptr<qmx::test::MemoryBinaryStream> in(
        new qmx::test::MemoryBinaryStream(std::vector<uint8_t>(data + 2, data + size)));
    qmx::PacketRcv packet(*in, nullptr, nullptr);
    try
    {
        packet.Recieve();
    }
    catch (const qmx::xException&)
    {
        return;
    }
    if (picture)
        ReadColumn<qmx::ZC_Picture_BufferedPolicy>(packet, records, nullable, local);
    else
        ReadColumn<qmx::ZC_Blob_BufferedPolicy>(packet, records, nullable, local);
}

// Fetch answers written with the client's own packet writer in the BLOB form.
std::vector<qmx::fuzz::Bytes> Answers()
{
    qmx::fuzz::InitializeEngine();
    std::vector<qmx::fuzz::Bytes> seeds;
    const auto seed = [&](uint8_t records, uint8_t flags, const std::vector<std::vector<uint8_t>>& values)
    {
        smart_ptr<qmx::test::MemoryBinaryStream> out(new qmx::test::MemoryBinaryStream());
        qmx::PacketSnd packet(*out, 0, 79, nullptr, nullptr, 0x300);
        for (const auto& value : values)
        {
            packet.put_BoolParam(value.empty());
            if (value.empty())
                continue;
            packet.put_ULongParam(static_cast<uint32_t>(value.size()));
            packet.put_BinaryParam(value.data(), static_cast<uint32_t>(value.size()));
        }
        packet.Send();
        qmx::fuzz::Bytes input{records, flags};
        input.insert(input.end(), out->get_Bytes().begin(), out->get_Bytes().end());
        seeds.push_back(input);
    };
    seed(2, 1, {{0xDE, 0xAD}, {}});
    seed(0, 2, {{0x41, 0x42, 0x43}});
    seed(1, 5, {{0xFF, 0xD8, 0xFF, 0xE0, 0x00, 0x10}});
    seed(3, 0, {std::vector<uint8_t>(2000, 0x5A), {1}, {}});
    return seeds;
}

} // namespace

ZK_FUZZ_HARNESS(blob_column, ReadBlobColumn, Answers)
