// qmx::DatabaseHeader: the 80-byte header of a database, carried by its description
// file right behind the volume header, and the probes that read it from a file
// without opening a database.
//
// Layout at byte 1024 of the description file:
//
//   OFFSET  SIZE  FIELD                 BYTE ORDER
//        0     4  magic "ZLKV"          never swapped
//        4     2  Bits                  volume's
//        6     2  FormatVersion         volume's
//        8     2  SchemaVersion         volume's
//       10     2  Mode (DbMode)         volume's
//       12     2  IsStructureEncrypted  volume's
//       14     2  key-check length      volume's
//       16    64  key-check text        never swapped, zero-padded
//
// "Volume's" order is little-endian unless the volume is big-endian (its first
// 16-bit word is 0xFFFF); the volume layer then passes swap = true and the two bytes
// of each 16-bit field are exchanged.
//
// Format versions: 608 (0x260) is current; 512, 560, 576 and 592 are earlier formats
// of the same layout that opening upgrades. Files of an earlier generation are
// recognised by the 32-bit word at byte 4 of the file (see Read_DB_CustomHeader).
#pragma once

#include <cstdint>

#include "base/object/Enumerations.h"
#include "base/object/smart_ptr.h"
#include "engine/storage/volumes/I_VolumeHeader.h"

namespace qmx
{

class I_Location;

class DatabaseHeader : public I_VolumeHeaderCustom
{
    QMX_IMPLEMENT_UNKNOWN

public:
    static constexpr uint32_t kSize = 80;
    static constexpr uint32_t kKeyCheckSize = 64;
    static constexpr uint16_t kCurrentVersion = 608;
    // The offset of the header in the description file.
    static constexpr uint64_t kFileOffset = 1024;

    DatabaseHeader() = default;

    const INTERFACE_ITEM* GetInterfaceTable() const;

    // Reads 80 bytes at the file's position. Fewer bytes or another magic: FormatVersion
    // is 0 and xOSFileError ERR_OS_FILE_NOT_ZELKOVA_DATABASE (0x59509) is thrown with the
    // file's path. A key-check length of 0 forces IsStructureEncrypted to 0.
    void Read(const smart_ptr<I_File>& file, bool swap) override;
    // Writes the 80 bytes at the file's position in one write; the object is unchanged.
    void Write(const smart_ptr<I_File>& file, bool swap) override;

    uint16_t get_FormatVersion() const { return mFormatVersion; }
    void put_FormatVersion(uint16_t version) { mFormatVersion = version; }
    uint16_t get_Bits() const { return mBits; }
    void put_Bits(uint16_t bits) { mBits = bits; }
    uint16_t get_SchemaVersion() const { return mSchemaVersion; }
    void put_SchemaVersion(uint16_t version) { mSchemaVersion = version; }
    DbMode get_Mode() const { return static_cast<DbMode>(mMode); }
    void put_Mode(DbMode mode) { mMode = static_cast<uint16_t>(mode); }
    uint16_t get_IsStructureEncrypted() const { return mIsStructureEncrypted; }
    void put_IsStructureEncrypted(uint16_t encrypted) { mIsStructureEncrypted = encrypted; }

    // The 64 bytes of the key-check text.
    const char* get_EncryptionString() const { return mKeyCheck; }
    // Clears the 64 bytes, then copies at most min(length, 64) bytes, stopping early at
    // a zero byte; the stored length is min(length, 64) even when the copy stopped.
    void put_EncryptionString(const char* bytes, uint16_t length);

private:
    uint16_t mBits = 32;
    uint16_t mFormatVersion = kCurrentVersion;
    uint16_t mSchemaVersion = 1;
    uint16_t mMode = kDsc_Dat_Blb_Ind;
    uint16_t mIsStructureEncrypted = 0;
    uint16_t mKeyCheckLength = 0;
    char mKeyCheck[kKeyCheckSize] = {};
};

// Opens the description file at `location`, reads its version and closes it again,
// also when reading fails (the failure is passed on). A file of an earlier generation
// answers its generation number (1, 18, 289, 292, 384, 390, 393 or 400) and `header`
// is not read; any other file answers the FormatVersion of the header read into
// `header`. A file too short for its first 8 bytes, or whose header is short or has
// another magic, throws xOSFileError ERR_OS_FILE_NOT_ZELKOVA_DATABASE (0x59509) with
// the path.
uint16_t Read_DB_CustomHeader(const smart_ptr<I_Location>& location, DatabaseHeader* header);

// The probes. Each reads the header through Read_DB_CustomHeader; a version 0 throws
// ERR_OS_FILE_NOT_ZELKOVA_DATABASE with the location's path.
uint16_t GetDatabaseVersion(const smart_ptr<I_Location>& location);
// These three answer from the header of a file of version 512 or later; an earlier
// version throws xDBError ERR_DB_VERSION (0x51502) with the version and 608 as text.
uint16_t GetSchemaVersion(const smart_ptr<I_Location>& location);
DbMode GetDatabaseMode(const smart_ptr<I_Location>& location);
bool GetIsStructureEncrypted(const smart_ptr<I_Location>& location);

} // namespace qmx
