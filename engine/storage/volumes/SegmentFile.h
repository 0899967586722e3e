// qmx::SegmentFile: variable-length records as chains of fixed-size segments in one
// logical file. A record is named by the number of its first segment; that number is
// what BLOB, Text and Picture fields keep as a value.
//
// File layout (S = segment size; every number a u32 in the byte order of the volume
// that holds the file, converted word by word):
//   bytes 0-3      segment size S
//   bytes 4-7      first deleted segment (0 = none)
//   bytes 8-31     reserved, read and written unchanged (zeros in new files)
//   bytes 32-1023  unused
//   1024 + (N-1)·S segment N, N = 1 .. (file length - 1024) / S
//
// Segment: a 36-byte qmx::SegmentHeader, then U = S - 36 payload bytes. Every segment
// of a record but its last is full; a record of n bytes has 1 segment for n = 0, else
// ceil(n / U). A segment is deleted exactly when its mIndex is 0; deleted segments form
// one chain linked forwards by mNextSegment and backwards by mFirstSegment, whose head
// (mFirstSegment 0) the file header names. Deleted segments at the end of the file are
// cut off at every free, so a file never ends in free space, and a new segment written
// at the end always fills S bytes, so the length stays 1024 + k·S.
//
// Every operation loads the headers it needs into the current header first, so the
// object is a cursor over one segment at a time: two operations must not interleave.
// Chains read from the file are never trusted: a walk that leaves the file, meets a
// segment of another record or a deleted one, or would visit more segments than the
// file has, throws xInternalError ERR_INTERNAL_WRONG_SEGMENT (0x9952B) with the segment
// number and the last segment number in decimal.
#pragma once

#include <cstdint>
#include <memory>

#include "base/object/Enumerations.h"
#include "engine/storage/files/LogicalFile_Imp.h"

namespace qmx
{

class BitSet;
class I_OStream;

// Nine u32 words at the start of every segment.
struct SegmentHeader
{
    static constexpr uint32_t kSize = 36;

    uint32_t mNextSegment = 0;      // next of the record / next deleted; 0 for the last
    uint32_t mPrevSegment = 0;      // previous of the record (0 for the first); 0 when deleted
    uint32_t mFirstSegment = 0;     // the record's first segment / previous deleted (0 for the head)
    uint32_t mIndex = 0;            // position in the record from 1; 0 when deleted
    uint32_t mBytesInSegment = 0;   // payload bytes written to this segment, at most U
    uint32_t mDataLength = 0;       // first segment: the record's length; else 0
    uint32_t mUncompressedSize = 0; // first segment: the record's uncompressed size
    uint32_t mReserved[2] = {0, 0}; // kept as found
};

class SegmentFile : public LogicalFile_Imp
{
public:
    static constexpr uint32_t kFileHeaderSize = 1024;
    // The bytes of the file header that are read and written.
    static constexpr uint32_t kStoredHeaderSize = 32;

    // Zero bytes shared by every segment file for padding; see GetZeroBufferFor.
    static std::unique_ptr<char[]> spBufferOfZeros;
    static uint32_t sZerosSize;
    // At least `n` zero bytes, valid until the next call with a larger `n`: a buffer
    // too small is replaced by one of (max(n, 4096) rounded down to 1024) + 1024 bytes.
    static const char* GetZeroBufferFor(uint32_t n);

    // A read-write iterator over `file`; `segmentSize` is used by Create and replaced
    // by the stored one on Open.
    SegmentFile(const smart_ptr<I_File>& file, uint32_t segmentSize);

    // A segment has payload (more than 36 bytes) and at most 16 MiB.
    static bool IsUsableSegmentSize(uint32_t size);

    // A new 1024-byte file. A segment size that is not usable throws xInternalError
    // ERR_INTERNAL_ERROR (0x99000) before anything is created.
    void Create() override;
    // Reads the header; a stored segment size that is not usable throws
    // xInternalError ERR_INTERNAL_ERROR (0x99000) before anything else is read.
    void Open() override;
    // The file holds no segment.
    bool get_IsEmpty() const override { return get_Length() <= kFileHeaderSize; }

    bool get_IsCompact() const { return mFirstDeleted == 0; }
    uint32_t get_FirstDeleted() const { return mFirstDeleted; }
    uint32_t get_SegmentSize() const { return mSegmentSize; }
    // U: the payload bytes of one segment.
    uint32_t get_PayloadSize() const { return mSegmentSize - SegmentHeader::kSize; }
    uint32_t get_LastSegment() const;
    // 1024 + (N-1)·S; N = 0 or above the last segment throws ERR_INTERNAL_WRONG_SEGMENT.
    uint64_t get_SegmentOffset(uint32_t segment) const;
    uint32_t SegmentsInRecord(uint32_t length) const;

    void ReadHeader();
    void WriteHeader();
    // Segment N's header becomes the current one; the position is then at its payload.
    void ReadSegmentHeader(uint32_t segment);
    void ReadSegmentHeader(uint32_t segment, SegmentHeader& header);
    // The current header at its segment; the position is then at its payload.
    void WriteSegmentHeader();
    const SegmentHeader& get_CurrentHeader() const { return mHeader; }

    // Replaces the whole record by `length` bytes; record 0 makes a new record. The
    // record's number. Surplus segments are freed. When an error interrupts the write,
    // a record made by this call is deleted; an existing one stays allocated.
    uint32_t WriteRecord(const char* data, uint32_t length, uint32_t record);
    // Writes `length` bytes at `offset` of the record, extending it when needed;
    // record 0 makes a new record whose first `offset` bytes are zero. An offset past
    // the record's end throws xInternalError ERR_INTERNAL_EMBFILE_EOF (0x99518), an
    // end past 4 GiB ERR_INTERNAL_INVALID_PARAMETER (0x99513). Errors as above.
    uint32_t WriteRecord(const char* data, uint32_t length, uint32_t record, uint32_t offset);
    // `length` bytes from `offset` of the record; record 0 reads nothing. Bytes past
    // the record's length, or a chain that ends early, throw ERR_INTERNAL_EMBFILE_EOF.
    void ReadRecord(char* data, uint32_t length, uint32_t record, uint32_t offset = 0);

    uint32_t get_RecordSize(uint32_t record);
    uint32_t get_UncompressedSize(uint32_t record);
    void put_UncompressedSize(uint32_t record, uint32_t size);
    // Cuts or extends the record without writing data: bytes a size cut frees are
    // given back, bytes it adds read as zeros. Size 0 keeps the empty first segment.
    void put_RecordSize(uint32_t record, uint32_t size);
    // Frees every segment of the record; nothing for 0 or a number past the end.
    void DeleteRecord(uint32_t record);
    // Back to a file without segments.
    void DeleteAllRecords();
    // Moves up to `moves` segments from the end of the file into deleted places, the
    // file shrinking by a segment each time; deleted segments met at the end are cut
    // off on the way. When a record's first segment moves, the step is the last one:
    // `oldNumber` is set to its old number and the new one is returned, for the owner
    // to update its references. Otherwise `oldNumber` is 0 and 0 is returned.
    uint32_t Compact(uint32_t moves, uint32_t& oldNumber);

    // `starts` holds the first segment of every record (null: there are none). Detail
    // lines go to `stream` at verbose level 4 only. True when the file is sound.
    bool Diagnose(const smart_ptr<I_OStream>& stream, EVerboseLevel level, const smart_ptr<BitSet>& starts);

    void Dump(const smart_ptr<I_OStream>& stream);
    void DumpHeader(const smart_ptr<I_OStream>& stream);
    void DumpSegment(uint32_t segment, const smart_ptr<I_OStream>& stream);
    void DumpRecord(uint32_t record, const smart_ptr<I_OStream>& stream);

private:
    uint64_t OffsetOf(uint32_t segment) const;
    [[noreturn]] void ThrowWrongSegment(uint32_t segment) const;
    // Counts one step of a walk; more steps than segments throw for `segment`.
    void CountStep(uint32_t& steps, uint32_t segment) const;
    void DecodeHeader(const char* bytes, SegmentHeader& header) const;
    void EncodeHeader(const SegmentHeader& header, char* bytes) const;
    void WriteWord(uint64_t position, uint32_t value);
    void WriteZeros(uint64_t position, uint32_t count);

    // Loads the record's first segment, which must name itself as its record's first.
    void LoadRecordStart(uint32_t record);
    // Loads the current segment's next, which must be segment `record`'s next in order.
    void LoadNextOfRecord(uint32_t record);
    // From the loaded first segment to the one holding byte `offset`; the offset
    // within that segment (past its payload: ERR_INTERNAL_EMBFILE_EOF).
    uint32_t FindStartSegment(uint32_t offset);
    // Makes the current header that of a segment for a record, not yet written: the
    // deleted head, else a new one at the end. With `first` the segment follows the
    // current one in record `first`, whose next is set to it; with 0 it starts a new
    // record.
    uint32_t AllocSegment(uint32_t first);
    // The current segment's used bytes cover its first `used` bytes and keep what it
    // used before, within its payload.
    void CoverBytes(uint32_t used);
    // For the next `piece` bytes of record `record`: the current segment's next when
    // it has one, else a new segment appended to the record.
    void StepToNextSegment(uint32_t record, uint32_t piece);
    // Frees up to `count` segments of the chain from `start` into the deleted chain,
    // then cuts the file's deleted tail and writes the header. A segment on the way
    // that is already deleted or past the end stops the walk: what was freed joins the
    // chain, then ERR_INTERNAL_WRONG_SEGMENT is thrown.
    void FreeSegments(uint32_t start, uint32_t count);
    // Takes deleted segment N out of the deleted chain.
    void UnlinkDeleted(uint32_t segment, const SegmentHeader& header);
    // Cuts deleted segments off the end of the file. The file header is the caller's
    // to write.
    void TryTruncateFile();
    // Deletes a record that a failed write made; a second failure is dropped so that
    // the first one reaches the caller.
    void DeleteCreatedRecord(uint32_t record) noexcept;

    bool Diagnose_StartSegment(uint32_t segment, const smart_ptr<I_OStream>& stream, bool write);
    bool Diagnose_ChainOfSegments(uint32_t start, BitSet& visited, const smart_ptr<I_OStream>& stream, bool write);
    bool Diagnose_DeletedSegments(BitSet& visited, const smart_ptr<I_OStream>& stream, bool write);

    uint32_t mSegmentSize;
    uint32_t mFirstDeleted = 0;
    char mReserved[kStoredHeaderSize - 8] = {};
    SegmentHeader mHeader;
    uint32_t mCurrent = 0; // the segment of mHeader
};

} // namespace qmx
