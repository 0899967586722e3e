// qmx::VolumeOnFileHeader: the 20-byte header at byte 0 of every volume file, and
// the owner's custom header that it reads and writes at byte 1024.
//
//   offset  width  field              meaning
//   0       2      byte order         0xFFFF: the volume is big-endian; else (0 is
//                                     written) the machine's order
//   2       2      open flag          1 while the volume is open; always 0 in a
//                                     big-endian volume
//   4       4      SegmentSize        bytes per segment (32768 by default)
//   8       4      MapSize            segments, from segment 1, holding the segment map
//   12      4      FilesInTable       used records of the files table, its own included
//   16      4      BeginOfFilesTable  volume segment of the files table's first segment
//
// All fields are unsigned. In a machine-order volume every field is little-endian;
// in a big-endian volume the four 4-byte fields are big-endian (the byte-order
// field reads alike both ways). Bytes 20 to 1023 are unused; the custom header
// lives from 1024 and ends before 4096, where segment 1 begins.
#pragma once

#include <cstdint>

#include "engine/storage/volumes/I_VolumeHeader.h"

namespace qmx
{

class VolumeOnFileHeader : public I_VolumeHeader
{
    QMX_IMPLEMENT_UNKNOWN

public:
    static constexpr uint32_t kHeaderSize = 20;
    static constexpr uint64_t kOpenFlagOffset = 2;
    static constexpr uint64_t kCustomHeaderOffset = 1024;
    static constexpr uint16_t kBigEndianMark = 0xFFFF;
    static constexpr uint32_t kDefaultSegmentSize = 0x8000;

    // `file` is not counted: the volume owns both.
    explicit VolumeOnFileHeader(I_File* file);
    ~VolumeOnFileHeader() override;

    const INTERFACE_ITEM* GetInterfaceTable() const;

    // A new volume: MapSize 1, FilesInTable 1, BeginOfFilesTable 2, open.
    void OnCreate(uint32_t segmentSize, bool bigEndian);
    bool get_NeedSwap() const { return mNeedSwap; }

    bool DetectIfSwap() override;
    // Reads the 20 bytes at position 0, then the custom header. A file shorter than
    // the header, or a header with SegmentSize, MapSize or BeginOfFilesTable 0, is no
    // volume: xOSFileError ERR_OS_FILE_NOT_ZELKOVA_DATABASE (0x59509) with the file's
    // path, and the header keeps its old values.
    void Read() override;
    // Writes the header at position 0, then the custom header; nothing at all on a
    // read-only file.
    void Write() override;
    // Writes the open flag alone (bytes 2 and 3), keeping the file's position, as
    // it may come in the middle of another write of the file; nothing on a read-only
    // file, nor for a big-endian volume, which stores 0 there always.
    void WriteOpenFlag();

    I_VolumeHeaderCustom* get_CustomHeader() const override { return mCustom; }
    void put_CustomHeader(I_VolumeHeaderCustom* custom) override { mCustom = custom; }
    bool get_BigEndian() const override { return mByteOrder == kBigEndianMark; }
    // Takes effect for the needs-swap flag at the next OnCreate or Read.
    void put_BigEndian(bool bigEndian) override { mByteOrder = bigEndian ? kBigEndianMark : 0; }
    uint32_t get_SegmentSize() const override { return mSegmentSize; }
    void put_SegmentSize(uint32_t size) override { mSegmentSize = size; }
    uint32_t get_MapSize() const override { return mMapSize; }
    void put_MapSize(uint32_t count) override { mMapSize = count; }
    uint32_t get_FilesInTable() const override { return mFilesInTable; }
    void put_FilesInTable(uint32_t count) override { mFilesInTable = count; }
    bool get_IsOpenFlag() const override { return mOpenFlag != 0; }
    void put_IsOpenFlag(bool open) override { mOpenFlag = open ? 1 : 0; }
    uint32_t get_BeginOfFilesTable() const override { return mBeginOfFilesTable; }
    void put_BeginOfFilesTable(uint32_t segment) override { mBeginOfFilesTable = segment; }

private:
    I_File* mFile;
    bool mNeedSwap = false;
    I_VolumeHeaderCustom* mCustom = nullptr;
    uint16_t mByteOrder = 0;
    uint16_t mOpenFlag = 0;
    uint32_t mSegmentSize = kDefaultSegmentSize;
    uint32_t mMapSize = 0;
    uint32_t mFilesInTable = 0;
    uint32_t mBeginOfFilesTable = 0;
};

} // namespace qmx
