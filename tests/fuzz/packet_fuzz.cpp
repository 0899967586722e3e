// The client's packet reader: a packet or envelope received from a stream in
// memory, then read parameter by parameter with the readers the input chooses.
//
// Input layout:
//   byte 0       n, the number of reads (0 to 255)
//   bytes 1..n   the reader of each read, taken modulo the number of readers
//                (scalars, the string readers, the composite readers)
//   rest         the bytes that arrive on the stream
//
// The receive limit is 1 MiB, so that a claimed length beyond it is refused
// before any allocation rather than allocated.
#include <memory>
#include <vector>

#include "base/errors/xException.h"
#include "base/io/I_Property.h"
#include "base/object/EncryptionKey.h"
#include "base/sets/ArraySet.h"
#include "base/sets/BitSet.h"
#include "base/sets/Range.h"
#include "base/text/String.h"
#include "base/values/DTFormat.h"
#include "base/values/I_Value.h"
#include "base/values/ValueFactory.h"
#include "remote/packets/Packet.h"
#include "remote/packets/PacketParams.h"
#include "tests/fuzz/FuzzHarness.h"
#include "tests/support/MemoryBinaryStream.h"

namespace
{

using qmx::smart_ptr;

// Turns bytes into a received packet and reads parameters from it in an order that the same bytes
// dictate. ReadPacket splits the input, receives one packet from a stream in memory and calls
// ReadOne once per reader byte, with the one packet shared by these calls. ReadOne maps the byte
// to a reader by its remainder modulo 20, so a byte of 27 picks reader 7, and drops what was read.
// Packets builds inputs in the same layout, so that a run can start from reads that match what was
// written.
void ReadOne(qmx::PacketRcv& packet, uint8_t reader)
{
    switch (reader % 20)
    {
    case 0:
        packet.get_ULLongParam();
        break;
    case 1:
        packet.get_UShortParam();
        break;
    case 2:
    {
        qmx::String text;
        packet.get_StringParam(text);
        break;
    }
    case 3:
    {
        char text[8];
        // The same byte also gives the length, 0 to 8, which never exceeds the buffer: 3 asks for
        // 3 characters, 23 for 5 and 63 for 0. A larger buffer needs a larger modulus to be used
        // in full, and a smaller one must lower it.
        packet.get_StringParam(text, reader % 9);
        break;
    }
    case 4:
    {
        qmx::UChar text[8];
        packet.get_StringParam(text, reader % 9);
        break;
    }
    case 5:
        // The reader hands over an array that the caller owns, so it is released here.
        delete[] packet.get_CharStrParam();
        break;
    case 6:
        delete[] packet.get_UCharStrParam();
        break;
    case 7:
    {
        smart_ptr<qmx::I_Value> value;
        qmx::GetValueParam(packet, value);
        break;
    }
    case 8:
    {
        smart_ptr<qmx::ArrayOfValues> values;
        qmx::GetArrayOfValues(packet, values);
        break;
    }
    case 9:
    {
        smart_ptr<qmx::ArrayOfValueArrays> arrays;
        qmx::GetArrayOfValueArrays(packet, arrays);
        break;
    }
    case 10:
    {
        smart_ptr<qmx::Range> range;
        qmx::GetRange(packet, range);
        break;
    }
    case 11:
    {
        smart_ptr<qmx::ArrayOfRanges> ranges;
        qmx::GetArrayOfRanges(packet, ranges);
        break;
    }
    case 12:
    {
        smart_ptr<qmx::Set> set;
        qmx::GetSet(packet, set);
        break;
    }
    case 13:
    {
        smart_ptr<qmx::BitSet> set;
        qmx::GetBitSet(packet, set);
        break;
    }
    case 14:
    {
        smart_ptr<qmx::ArraySet> set;
        qmx::GetArraySet(packet, set);
        break;
    }
    case 15:
    {
        smart_ptr<qmx::EncryptionKey> key;
        qmx::GetEncryptionKey(packet, key);
        break;
    }
    case 16:
    {
        smart_ptr<qmx::I_Property> property;
        qmx::GetProperty(packet, property);
        break;
    }
    case 17:
    {
        smart_ptr<qmx::I_PropertyContainer> properties;
        qmx::GetProperties(packet, properties);
        break;
    }
    case 18:
    {
        qmx::DTFormat format;
        qmx::GetDTFormat(packet, format);
        break;
    }
    default:
    {
        // Only remainder 19 gets here. Unlike reader 7, which starts from an empty pointer, this
        // one is handed an existing long value.
        smart_ptr<qmx::I_Value> value(qmx::CreateValueLong(true));
        qmx::GetValueParam_Simple(packet, value);
        break;
    }
    }
}

void ReadPacket(const uint8_t* data, size_t size)
{
    qmx::fuzz::InitializeEngine();
    // The first test keeps data[0] from being read in an empty input. The second requires all the
    // reader bytes: with n = 3 at least 4 bytes, and exactly 4 leave the stream empty.
    if (size < 1 || size < 1u + data[0])
        return;
    const size_t reads = data[0];
    qmx::put_ReceiveLimit(1u << 20);
    smart_ptr<qmx::test::MemoryBinaryStream> in(
        new qmx::test::MemoryBinaryStream(std::vector<uint8_t>(data + 1 + reads, data + size)));
    qmx::PacketRcv packet(*in, nullptr, nullptr);
    // One try spans the receipt and the loop, so the first xException ends the run and the
    // remaining reader bytes go unused. Exceptions of other types pass through.
    try
    {
        packet.Recieve();
        for (size_t i = 0; i < reads; ++i)
            ReadOne(packet, data[1 + i]);
    }
    catch (const qmx::xException&)
    {
    }
}

// Packets made by the client's own writers, read with the matching readers.
std::vector<qmx::fuzz::Bytes> Packets()
{
    qmx::fuzz::InitializeEngine();
    std::vector<qmx::fuzz::Bytes> seeds;
    // Lays out one input as ReadPacket splits it: the count, the readers, then the sent bytes.
    // Readers 2, 3, 4 give 3, 2, 3, 4 and the packet. The count is one byte, so a seed can name at
    // most 255 readers.
    const auto seed = [&](std::vector<uint8_t> readers, uint32_t filler, const auto& write)
    {
        smart_ptr<qmx::test::MemoryBinaryStream> out(new qmx::test::MemoryBinaryStream());
        qmx::PacketSnd packet(*out, 1, 79, nullptr, nullptr, 0x352);
        write(packet);
        // The filler follows the written values, so the listed readers meet those first and the
        // filler only adds length.
        if (filler > 0)
        {
            const std::vector<uint8_t> bytes(filler, 0x41);
            packet.put_BinaryParam(bytes.data(), filler);
        }
        packet.Send();
        qmx::fuzz::Bytes input{static_cast<uint8_t>(readers.size())};
        input.insert(input.end(), readers.begin(), readers.end());
        input.insert(input.end(), out->get_Bytes().begin(), out->get_Bytes().end());
        seeds.push_back(input);
    };
    // Reader bytes 3 and 4 are also lengths here: 3 is asked of a string of ten characters, 4 of
    // one that has exactly four.
    seed({2, 3, 4}, 0,
         [](qmx::PacketSnd& p)
         {
             p.put_StringParam("text", -1);
             p.put_StringParam("abcdefghij", -1);
             p.put_StringParam(u"wide", -1);
         });
    // Reader 12 takes the ArraySet through the general GetSet instead of GetArraySet, which is
    // reader 14.
    seed({7, 12, 18}, 0,
         [](qmx::PacketSnd& p)
         {
             smart_ptr<qmx::I_Value> value(qmx::CreateValueLong());
             value->put_Long(12);
             qmx::PutValueParam(p, value.get());
             smart_ptr<qmx::ArraySet> ids(new qmx::ArraySet(2));
             ids->Append(5);
             qmx::PutArraySet(p, ids);
             qmx::PutDTFormat(p, qmx::DTFormat());
         });
    // Above 1024 bytes: the envelope.
    seed({0, 13}, 2000,
         [](qmx::PacketSnd& p)
         {
             p.put_ULLongParam(1);
             smart_ptr<qmx::BitSet> bits(new qmx::BitSet(64));
             bits->Append(9);
             qmx::PutBitSet(p, bits);
         });
    return seeds;
}

} // namespace

ZK_FUZZ_HARNESS(packet, ReadPacket, Packets)
