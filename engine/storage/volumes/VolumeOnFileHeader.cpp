/*
 * Turns the 20-byte header of a volume file into fields and back, byte by byte, so that the result
 * does not depend on the machine's own byte order. Read derives the byte order from the first two
 * bytes, decodes the rest by it and sets the swap flag; Write encodes by that flag. OnCreate fills
 * the fields for a new volume but touches no file, so a Write must follow to store them. The
 * owner's custom header, when attached, is read or written after the 20 bytes.
 */
#include "engine/storage/volumes/VolumeOnFileHeader.h"

#include "base/errors/xException.h"
#include "base/io/I_Location.h"
#include "base/text/String.h"

namespace qmx
{

namespace
{

constexpr uint32_t kErrNotADatabase = 0x59509; // ERR_OS_FILE_NOT_ZELKOVA_DATABASE

// Takes no byte order: the mark 0xFFFF reads alike both ways, and the open flag is stored as 0 in
// a swapped volume.
uint16_t Load16(const uint8_t* bytes)
{
    return static_cast<uint16_t>(bytes[0] | bytes[1] << 8);
}

uint32_t Load32(const uint8_t* bytes, bool bigEndian)
{
    if (bigEndian)
        return uint32_t(bytes[0]) << 24 | uint32_t(bytes[1]) << 16 | uint32_t(bytes[2]) << 8 | bytes[3];
    return uint32_t(bytes[3]) << 24 | uint32_t(bytes[2]) << 16 | uint32_t(bytes[1]) << 8 | bytes[0];
}

void Store16(uint16_t value, uint8_t* bytes)
{
    bytes[0] = static_cast<uint8_t>(value);
    bytes[1] = static_cast<uint8_t>(value >> 8);
}

// The lowest byte goes first, or last when bigEndian is set: 32768 (0x8000) is stored as 00 80 00
// 00, or as 00 00 80 00 in a big-endian volume.
void Store32(uint32_t value, uint8_t* bytes, bool bigEndian)
{
    for (int i = 0; i < 4; ++i)
        bytes[bigEndian ? 3 - i : i] = static_cast<uint8_t>(value >> (8 * i));
}

[[noreturn]] void ThrowNotAVolume(const I_File* file)
{
    // A file may have no location, or a location no path; the error is then thrown without one.
    const smart_ptr<I_Location> location = file->get_Location();
    const String* path = location ? location->get_Path() : nullptr;
    if (path)
        throw xOSFileError(kErrNotADatabase, path->getBuffer());
    throw xOSFileError(kErrNotADatabase);
}

} // namespace

VolumeOnFileHeader::VolumeOnFileHeader(I_File* file) : mFile(file) {}

VolumeOnFileHeader::~VolumeOnFileHeader() = default;

const INTERFACE_ITEM* VolumeOnFileHeader::GetInterfaceTable() const
{
    static const INTERFACE_ITEM table[] = {{IID_I_VolumeHeader, OffsetOf<I_VolumeHeader>(this)}, {0, 0}};
    return table;
}

void VolumeOnFileHeader::OnCreate(uint32_t segmentSize, bool bigEndian)
{
    put_BigEndian(bigEndian);
    mSegmentSize = segmentSize;
    mMapSize = 1;
    mFilesInTable = 1;
    // Segment 1 holds the new map, so the files table starts in segment 2, and its own record is
    // the one counted above.
    mBeginOfFilesTable = 2;
    mOpenFlag = 1;
    DetectIfSwap();
}

bool VolumeOnFileHeader::DetectIfSwap()
{
    if (mByteOrder == kBigEndianMark)
        mNeedSwap = true;
    return mNeedSwap;
}

void VolumeOnFileHeader::Read()
{
    // Files in memory read whole pages, so their length says what they hold.
    uint8_t bytes[kHeaderSize];
    if (mFile->get_Length() < kHeaderSize || mFile->Read(reinterpret_cast<char*>(bytes), 0, kHeaderSize) != kHeaderSize)
        ThrowNotAVolume(mFile);
    const uint16_t byteOrder = Load16(bytes);
    const bool bigEndian = byteOrder == kBigEndianMark;
    const uint32_t segmentSize = Load32(bytes + 4, bigEndian);
    const uint32_t mapSize = Load32(bytes + 8, bigEndian);
    const uint32_t beginOfFilesTable = Load32(bytes + 16, bigEndian);
    // The volume divides by the segment size and walks the map from segment 1 to
    // MapSize; a header that would break either is not a volume's.
    if (segmentSize == 0 || mapSize == 0 || beginOfFilesTable == 0)
        ThrowNotAVolume(mFile);

    // Fields change only from here on, after the checks, so a refused header leaves the earlier
    // values whole.
    mByteOrder = byteOrder;
    mOpenFlag = Load16(bytes + 2);
    mSegmentSize = segmentSize;
    mMapSize = mapSize;
    mFilesInTable = Load32(bytes + 12, bigEndian);
    mBeginOfFilesTable = beginOfFilesTable;
    DetectIfSwap();

    if (mCustom)
    {
        // The custom header gets the file but no offset, so the position must be set first.
        mFile->put_Pos(kCustomHeaderOffset);
        mCustom->Read(smart_ptr<I_File>(mFile), mNeedSwap);
    }
}

void VolumeOnFileHeader::Write()
{
    if (mFile->get_IsReadOnly())
        return;
    uint8_t bytes[kHeaderSize];
    Store16(mByteOrder, bytes);
    Store16(mNeedSwap ? 0 : mOpenFlag, bytes + 2);
    Store32(mSegmentSize, bytes + 4, mNeedSwap);
    Store32(mMapSize, bytes + 8, mNeedSwap);
    Store32(mFilesInTable, bytes + 12, mNeedSwap);
    Store32(mBeginOfFilesTable, bytes + 16, mNeedSwap);
    mFile->Write(reinterpret_cast<const char*>(bytes), 0, kHeaderSize);

    if (mCustom)
    {
        mFile->put_Pos(kCustomHeaderOffset);
        mCustom->Write(smart_ptr<I_File>(mFile), mNeedSwap);
    }
}

void VolumeOnFileHeader::WriteOpenFlag()
{
    if (mFile->get_IsReadOnly() || mNeedSwap)
        return;
    uint8_t bytes[2];
    Store16(mOpenFlag, bytes);
    const uint64_t at = mFile->get_Pos();
    mFile->Write(reinterpret_cast<const char*>(bytes), kOpenFlagOffset, sizeof bytes);
    mFile->put_Pos(at);
}

} // namespace qmx
