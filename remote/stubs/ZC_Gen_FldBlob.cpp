/*
 * Turns blob field calls into remote requests: a method pairs its command entry with code that
 * writes the parameters and, where a result comes back, code that reads it. ReadData, WriteData
 * and Dump send nothing. In both file methods the file arrives in the answer: ToFile hands it to
 * GetFile for the location, while FromFile drains it through DropFile.
 */
#include "remote/stubs/ZC_Gen_FldBlob.h"

#include "base/io/I_Location.h"
#include "remote/packets/FileTransfer.h"
#include "remote/stubs/StubForms.h"

namespace qmx
{

using M = ZC_Gen_FldBlob::Methods;

// With kNoThrow a failed call yields the default, so a caller can't tell it from a real 0 or
// false. get_DataSize throws instead, so its 0 is a size the remote side sent.
const StubMethod M::kGetSegmentSize{"get_SegmentSize", 0x50D2D3BC, StubMethod::kNoThrow};
const StubMethod M::kPutSegmentSize{"put_SegmentSize", 0x0C3B315E, StubMethod::kThrows};
const StubMethod M::kGetCompressed{"get_Compressed", 0xEDB7C341, StubMethod::kNoThrow};
const StubMethod M::kPutCompressed{"put_Compressed", 0x496C0077, StubMethod::kThrows};
const StubMethod M::kGetDataSize{"get_DataSize", 0x4D4D3F19, StubMethod::kThrows};
const StubMethod M::kPutDataSize{"put_DataSize", 0x1EE92118, StubMethod::kThrows};
const StubMethod M::kGetFirstSegment{"get_FirstSegment", 0xD1928DA5, StubMethod::kNoThrow};
const StubMethod M::kDeleteData{"DeleteData", 0x0F6520E8, StubMethod::kThrows};
// Local entries carry command 0 because their methods build no request.
const StubMethod M::kReadData{"ReadData", 0, StubMethod::kLocal};
const StubMethod M::kWriteData{"WriteData", 0, StubMethod::kLocal};
const StubMethod M::kToFile{"ToFile", 0xDE68D261, StubMethod::kThrows};
const StubMethod M::kFromFile{"FromFile", 0x5D6A8E5F, StubMethod::kThrows};
const StubMethod M::kCompact{"Compact", 0x865C44AD, StubMethod::kThrows};
const StubMethod M::kDefragment{"Defragment", 0x8E405287, StubMethod::kThrows};
const StubMethod M::kDump{"Dump", 0, StubMethod::kLocal};

namespace
{

// Reads the file form and keeps nothing of it: the bytes pass through a small
// buffer, so the length read from the answer allocates nothing.
bool DropFile(I_PacketRcv& answer)
{
    const uint64_t length = answer.get_ULLongParam();
    // Neither an empty file nor a value from kFileLengthAlone up is followed by a read, so such a
    // large value is never used as a byte count.
    if (length == 0 || length >= kFileLengthAlone)
        return true;
    char piece[4096];
    for (uint64_t left = length; left > 0;)
    {
        // The minimum is taken in 64 bits before narrowing; a length of 2^32 cut to 32 bits first
        // would give 0 and the loop would never end. A length of 10000 is read as 4096, 4096 and
        // 1808.
        const auto size = static_cast<uint32_t>(left < sizeof piece ? left : sizeof piece);
        answer.get_BinaryParam(piece, size);
        left -= size;
    }
    return true;
}

} // namespace

uint32_t ZC_Gen_FldBlob::get_SegmentSize() const
{
    return CallRemote<uint32_t>(*this, M::kGetSegmentSize, NoParameters, ReadU32);
}

void ZC_Gen_FldBlob::put_SegmentSize(uint32_t size)
{
    CallRemoteNoResult(*this, M::kPutSegmentSize, [&](I_PacketSnd& request) { request.put_ULongParam(size); });
}

bool ZC_Gen_FldBlob::get_Compressed() const
{
    return CallRemote<bool>(*this, M::kGetCompressed, NoParameters, ReadBool);
}

void ZC_Gen_FldBlob::put_Compressed(bool compressed)
{
    CallRemoteNoResult(*this, M::kPutCompressed, [&](I_PacketSnd& request) { request.put_BoolParam(compressed); });
}

uint32_t ZC_Gen_FldBlob::get_DataSize() const
{
    return CallRemote<uint32_t>(*this, M::kGetDataSize, NoParameters, ReadU32);
}

void ZC_Gen_FldBlob::put_DataSize(uint32_t size)
{
    CallRemoteNoResult(*this, M::kPutDataSize, [&](I_PacketSnd& request) { request.put_ULongParam(size); });
}

uint32_t ZC_Gen_FldBlob::get_FirstSegment() const
{
    return CallRemote<uint32_t>(*this, M::kGetFirstSegment, NoParameters, ReadU32);
}

void ZC_Gen_FldBlob::DeleteData()
{
    CallRemoteNoResult(*this, M::kDeleteData, NoParameters);
}

uint32_t ZC_Gen_FldBlob::ReadData(char*, uint32_t) const
{
    return 0;
}

void ZC_Gen_FldBlob::WriteData(const char*, uint32_t) {}

void ZC_Gen_FldBlob::ToFile(smart_ptr<I_Disk_Location> location)
{
    // The bool only gives CallRemote a result to return and is ignored; the reader is there for
    // its effect on the answer.
    CallRemote<bool>(*this, M::kToFile, NoParameters,
                     [&location](I_PacketRcv& answer)
                     {
                         // This makes a second smart_ptr from the raw pointer, which relies on the
                         // reference count living in the object itself.
                         GetFile(answer, smart_ptr<I_Location>(location.get()));
                         return true;
                     });
}

void ZC_Gen_FldBlob::FromFile(smart_ptr<I_Disk_Location>)
{
    CallRemote<bool>(*this, M::kFromFile, NoParameters, DropFile);
}

bool ZC_Gen_FldBlob::Compact(uint32_t steps)
{
    return CallRemote<bool>(
        *this, M::kCompact, [&](I_PacketSnd& request) { request.put_ULongParam(steps); }, ReadBool);
}

void ZC_Gen_FldBlob::Defragment()
{
    CallRemoteNoResult(*this, M::kDefragment, NoParameters);
}

void ZC_Gen_FldBlob::Dump(I_OStream&) {}

} // namespace qmx
