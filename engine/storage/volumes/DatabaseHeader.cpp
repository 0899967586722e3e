/*
 * Reads and writes the custom header of a database file and answers questions about version,
 * schema, mode and encryption from it. A probe opens the file, and ReadVersion uses its first 8
 * bytes to tell the earlier generation from the current one; only for the current one does it go
 * on to fill the header object. GetDatabaseVersion reports both generations, while the other Get
 * functions go through ReadCurrentHeader, which refuses the earlier one. Once open, the file is
 * closed on success and on error alike.
 */
#include "engine/storage/volumes/DatabaseHeader.h"

#include <algorithm>
#include <cstring>
#include <iterator>

#include "base/errors/xException.h"
#include "base/io/File_Posix.h"
#include "base/io/I_Location.h"
#include "base/text/String.h"
#include "engine/diagnostics/EngineErrors.h"

namespace qmx
{

namespace
{

constexpr uint32_t kErrNotADatabase = 0x59509; // ERR_OS_FILE_NOT_ZELKOVA_DATABASE
constexpr uint32_t kErrDbVersion = 0x51502;    // ERR_DB_VERSION

constexpr char kMagic[4] = {'Z', 'L', 'K', 'V'};
// The 4 magic bytes and six 16-bit fields come first: 4 + 6 * 2 = 16.
constexpr uint32_t kKeyCheckOffset = 16;
// The first version of the current generation: every version below it belongs to a
// file that only the generation word recognises.
constexpr uint16_t kFirstCurrentVersion = 512;
// The low 16 bits of the word at byte 4 of files of the earlier generation.
constexpr uint16_t kEarlierGenerations[] = {0x1, 0x12, 0x121, 0x124, 0x180, 0x186, 0x189, 0x190};

// `swap` means big-endian in the file, whatever the host's order, because the value is built byte
// by byte: the bytes 12 34 (hex) give 0x1234 with it and 0x3412 without.
uint16_t Load16(const unsigned char* bytes, bool swap)
{
    return swap ? uint16_t(bytes[0] << 8 | bytes[1]) : uint16_t(bytes[1] << 8 | bytes[0]);
}

void Store16(uint16_t value, unsigned char* bytes, bool swap)
{
    // The low byte goes second when `swap` is set, so Load16 with the same flag gives the value
    // back.
    bytes[swap ? 1 : 0] = static_cast<unsigned char>(value);
    bytes[swap ? 0 : 1] = static_cast<unsigned char>(value >> 8);
}

[[noreturn]] void ThrowNotADatabase(const smart_ptr<I_Location>& location)
{
    const String* path = location ? location->get_Path() : nullptr;
    if (path)
        throw xOSFileError(kErrNotADatabase, path->c_str());
    throw xOSFileError(kErrNotADatabase);
}

// The version of the file, and `header` filled for files of the current generation.
uint16_t ReadVersion(const smart_ptr<I_File>& file, const smart_ptr<I_Location>& location, DatabaseHeader* header)
{
    unsigned char start[8] = {};
    if (file->Read(reinterpret_cast<char*>(start), sizeof start) < sizeof start)
        ThrowNotADatabase(location);
    // The generation word is little-endian only when the second byte is 2.
    const bool littleEndian = start[1] == 2;
    // Takes the low half of the 32-bit word at byte 4, which lies in bytes 4-5 when little-endian
    // and in bytes 6-7 when big-endian: both 90 01 00 00 and 00 00 01 90 give 0x190.
    const uint16_t generation = littleEndian ? Load16(start + 4, false) : uint16_t(start[6] << 8 | start[7]);
    // On a match `header` stays unfilled and the generation itself serves as the version. The
    // largest, 0x190 = 400, is below kFirstCurrentVersion, so ReadCurrentHeader can tell these
    // files apart.
    if (std::find(std::begin(kEarlierGenerations), std::end(kEarlierGenerations), generation) !=
        std::end(kEarlierGenerations))
        return generation;

    const bool bigEndianVolume = start[0] == 0xFF && start[1] == 0xFF;
    // DatabaseHeader::Read starts at the file's current position, so the position is set first.
    file->put_Pos(DatabaseHeader::kFileOffset);
    header->Read(file, bigEndianVolume);
    return header->get_FormatVersion();
}

// Reads the header of a current file into `header`, after the version checks that
// every probe of its fields shares.
void ReadCurrentHeader(const smart_ptr<I_Location>& location, DatabaseHeader& header)
{
    const uint16_t version = Read_DB_CustomHeader(location, &header);
    if (version == 0)
        ThrowNotADatabase(location);
    if (version < kFirstCurrentVersion)
    {
        String found;
        found.setInt(version);
        String current;
        current.setInt(DatabaseHeader::kCurrentVersion);
        throw xDBError(kErrDbVersion, found.c_str(), current.c_str());
    }
}

} // namespace

const INTERFACE_ITEM* DatabaseHeader::GetInterfaceTable() const
{
    static const INTERFACE_ITEM table[] = {{IID_I_VolumeHeaderCustom, OffsetOf<I_VolumeHeaderCustom>(this)}, {0, 0}};
    return table;
}

void DatabaseHeader::Read(const smart_ptr<I_File>& file, bool swap)
{
    // Cleared first so that a failed read leaves version 0 and not that of an earlier read.
    mFormatVersion = 0;
    unsigned char bytes[kSize];
    if (file->Read(reinterpret_cast<char*>(bytes), kSize) < kSize || std::memcmp(bytes, kMagic, sizeof kMagic) != 0)
        ThrowNotADatabase(file->get_Location());

    mBits = Load16(bytes + 4, swap);
    mFormatVersion = Load16(bytes + 6, swap);
    mSchemaVersion = Load16(bytes + 8, swap);
    mMode = Load16(bytes + 10, swap);
    mIsStructureEncrypted = Load16(bytes + 12, swap);
    mKeyCheckLength = Load16(bytes + 14, swap);
    std::memcpy(mKeyCheck, bytes + kKeyCheckOffset, kKeyCheckSize);
    // Without a key check the encryption flag is dropped, whatever the file holds.
    if (mKeyCheckLength == 0)
        mIsStructureEncrypted = 0;
}

void DatabaseHeader::Write(const smart_ptr<I_File>& file, bool swap)
{
    // Writes at the file's current position, so the caller places the file first, as ReadVersion
    // does for Read.
    unsigned char bytes[kSize];
    std::memcpy(bytes, kMagic, sizeof kMagic);
    Store16(mBits, bytes + 4, swap);
    Store16(mFormatVersion, bytes + 6, swap);
    Store16(mSchemaVersion, bytes + 8, swap);
    Store16(mMode, bytes + 10, swap);
    Store16(mIsStructureEncrypted, bytes + 12, swap);
    Store16(mKeyCheckLength, bytes + 14, swap);
    std::memcpy(bytes + kKeyCheckOffset, mKeyCheck, kKeyCheckSize);
    file->Write(reinterpret_cast<const char*>(bytes), kSize);
}

void DatabaseHeader::put_EncryptionString(const char* bytes, uint16_t length)
{
    // Clearing the whole buffer keeps the tail of a longer earlier value from remaining behind a
    // shorter one.
    std::memset(mKeyCheck, 0, kKeyCheckSize);
    mKeyCheckLength = std::min<uint16_t>(length, kKeyCheckSize);
    // Copying stops at a zero byte, but mKeyCheckLength keeps the given length, capped at
    // kKeyCheckSize. A null `bytes` leaves the buffer all zero.
    for (uint16_t i = 0; bytes && i < mKeyCheckLength && bytes[i] != '\0'; ++i)
        mKeyCheck[i] = bytes[i];
}

uint16_t Read_DB_CustomHeader(const smart_ptr<I_Location>& location, DatabaseHeader* header)
{
    const smart_ptr<I_File> file(new File_Posix);
    file->put_Location(location);
    file->Open();
    try
    {
        const uint16_t version = ReadVersion(file, location, header);
        file->Close();
        return version;
    }
    catch (...)
    {
        file->Close();
        throw;
    }
}

uint16_t GetDatabaseVersion(const smart_ptr<I_Location>& location)
{
    DatabaseHeader header;
    const uint16_t version = Read_DB_CustomHeader(location, &header);
    if (version == 0)
        ThrowNotADatabase(location);
    // An earlier-generation file gets its generation word here, such as 400 for 0x190, where the
    // functions below throw.
    return version;
}

uint16_t GetSchemaVersion(const smart_ptr<I_Location>& location)
{
    DatabaseHeader header;
    ReadCurrentHeader(location, header);
    return header.get_SchemaVersion();
}

DbMode GetDatabaseMode(const smart_ptr<I_Location>& location)
{
    DatabaseHeader header;
    ReadCurrentHeader(location, header);
    return header.get_Mode();
}

bool GetIsStructureEncrypted(const smart_ptr<I_Location>& location)
{
    DatabaseHeader header;
    ReadCurrentHeader(location, header);
    // Also false for a file whose flag is set but whose key check length is 0, since Read clears
    // the flag then.
    return header.get_IsStructureEncrypted() != 0;
}

} // namespace qmx
