// The byte layout of a database's rollback journal ("<description file>-journal",
// beside the description file), and its encoding and decoding. The journal holds
// the state of the database's volume files at their last commit (Create, Flush or
// Close): their lengths in the header, and the old bytes of every block of 4096
// bytes overwritten since, one record each.
//
// All numbers are unsigned and little-endian, whatever the volumes' byte order.
//
// Header, at byte 0, H bytes:
//
//   offset  width  field
//   0       8      magic "ZKJRNL\r\n"
//   8       4      H, the header's length: 32 (40 from version 3) + the entries,
//                  at most 4096
//   12      4      format version: 3; journals of versions 1 (which hold no
//                  records of type 3) and 2 (whose header has no field R) are
//                  still rolled back
//   16      8      salt: a new random number at every commit, mixed into each
//                  record's checksum, so that records of an earlier interval that
//                  still lie in the file never pass for this one's
//   24      2      entry count V, 1 to 4
//   26      2      0
//   28      8      version 3 only: R, the length of the records from byte H on
//                  that were synced before any volume byte they hold the old value
//                  of was overwritten; each sync of records is followed by this
//                  header with the new R, synced too, before the volumes change
//   28/36   ...    V entries, one per volume slot, slots ascending and distinct:
//                    0   2   slot: 0 description, 1 data, 2 BLOB, 3 index
//                    2   2   flags: bit 0 set when the file existed at the commit
//                    4   4   bytes 4 to 7 of the file (its segment size as the volume
//                            header stores it), 0 for a file that did not exist
//                    8   8   the file's length at the commit, 0 when it did not exist
//                    16  2   name length M, 1 to 255
//                    18  M   the file's name in the journal's folder (8-bit text,
//                            no '/', not "." or "..")
//   H - 4   4      CRC-32 of bytes 0 to H - 5
//
// Records, from byte H on, each 20 + N bytes:
//
//   offset  width  field
//   0       2      type: 1 old bytes of a region, 2 the file was created since,
//                  3 old bytes of a region with one run of zeros left out
//   2       2      slot, one of the header's entries
//   4       4      N: type 1: 1 to 4096; type 2: 0; type 3: 4 to 4100
//   8       8      types 1 and 3: the region's position in the file; position plus
//                  the region's length never exceeds the entry's length. Type 2: 0
//   16      N      type 1: the region's bytes at the commit (its length is N).
//                  Type 3: u16 Z0, u16 ZN, then the region's bytes at the commit
//                  without the ZN zeros from the region's byte Z0 on: the region's
//                  length is N - 4 + ZN, 1 to 4096, and Z0 is at most N - 4
//   16 + N  4      CRC-32 of the salt (8 bytes) followed by bytes 0 to 15 + N
//
// A page of a volume holds its free space as zeros, most often in one piece: a
// region whose longest run of zeros is long enough goes into a record of type 3.
//
// A journal is hot when its header is whole and its checksum holds. Its records
// count up to the first one that is cut short or fails its checksum: a crash can
// only have cut the records written after the last sync, whose regions the volumes
// had not been given yet. The first R bytes of records no crash can have cut: when
// they are not all there, whole and checked, the journal is damaged and rolling back
// would leave the volumes mixed.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace qmx
{

namespace journal
{

constexpr uint32_t kBlockSize = 4096;
constexpr uint16_t kSlotCount = 4;
constexpr uint32_t kMaxHeaderLength = 4096;
constexpr uint32_t kMinHeaderLength = 32;
constexpr uint32_t kRecordOverhead = 20;
constexpr uint32_t kRecordHeadLength = 16;
constexpr uint16_t kRecordOldBytes = 1;
constexpr uint16_t kRecordCreated = 2;
constexpr uint16_t kRecordOldBytesGapped = 3;
constexpr uint32_t kVersion = 3;

struct Entry
{
    uint16_t slot = 0;
    bool present = false;
    uint32_t segmentField = 0;
    uint64_t length = 0;
    std::string name;
};

struct Header
{
    uint32_t version = kVersion;
    uint64_t salt = 0;
    // R: version 3 only, 0 in headers of earlier versions.
    uint64_t syncedRecords = 0;
    std::vector<Entry> entries;

    // The entry of the slot, null when the header has none.
    const Entry* Find(uint16_t slot) const;
};

struct Record
{
    uint16_t type = 0;
    uint16_t slot = 0;
    uint32_t count = 0;
    uint64_t position = 0;
    // Types 1 and 3: the region's length, set by DecodeRegion.
    uint32_t length = 0;
};

// The CRC-32 that zlib computes (reflected polynomial 0xEDB88320, inverted before
// and after), continued from `crc` (0 to begin); `count` is below 4 GiB.
uint32_t Crc32(uint32_t crc, const void* bytes, size_t count);

std::string EncodeHeader(const Header& header);
// The header at the start of `bytes`; its length H, or 0 when `bytes` holds no
// whole header whose checksum and fields hold.
uint32_t DecodeHeader(const char* bytes, size_t size, Header& header);
// The length H that the header at the start of `bytes` declares (0 when fewer than
// 12 bytes or no magic): how much to read before DecodeHeader.
uint32_t DeclaredHeaderLength(const char* bytes, size_t size);

// Appends a record of `type` with the N bytes `bytes` to `out`.
void AppendRecord(std::string& out, uint64_t salt, uint16_t type, uint16_t slot, uint64_t position,
                  const char* bytes, uint32_t count);
// Appends the old bytes of a region of 1 to 4096 bytes: a record of type 3 when
// leaving out its longest run of zeros saves bytes enough, else of type 1.
void AppendOldBytes(std::string& out, uint64_t salt, uint16_t slot, uint64_t position, const char* bytes,
                    uint32_t count);
// The 16 bytes of a record's head in a journal of `version`: false when its fields
// cannot be a record's.
bool DecodeRecordHead(const char* head, Record& record, uint32_t version = kVersion);
// Whether the record's checksum holds; `body` holds its N bytes and the checksum.
bool CheckRecord(const char* head, const char* body, uint64_t salt, const Record& record);
// The region of a checked record of type 1 or 3 into `region` (kBlockSize bytes) and
// its length into record.length; false when a type 3 record's run does not fit.
bool DecodeRegion(const char* body, Record& record, char* region);

} // namespace journal

} // namespace qmx
