/*
 * Stores records of varying length in a file cut into equal segments, each with a small header and
 * a payload. A record is a doubly linked chain of segments, known by the number of its first one;
 * deleted segments form a second chain that starts at mFirstDeleted and is used up before the file
 * grows. The record methods share a cursor, mCurrent with its header copy mHeader: a walk begins
 * with LoadRecordStart, moves on with LoadNextOfRecord or AllocSegment, and stores header changes
 * only through WriteSegmentHeader. Deleting cuts deleted segments off the end of the file, and
 * Compact fills holes with segments from the end. The Diagnose and Dump methods read through local
 * headers and leave the cursor alone.
 */
#include "engine/storage/volumes/SegmentFile.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "base/errors/xException.h"
#include "base/io/I_Stream.h"
#include "base/sets/BitSet.h"
#include "base/sets/SetIterator.h"
#include "base/text/String.h"
#include "engine/diagnostics/DiagnoseReporter.h"

namespace qmx
{

namespace
{

constexpr uint32_t kErrInternal = 0x99000;         // ERR_INTERNAL_ERROR
constexpr uint32_t kErrInvalidParameter = 0x99513; // ERR_INTERNAL_INVALID_PARAMETER
constexpr uint32_t kErrEmbFileEof = 0x99518;       // ERR_INTERNAL_EMBFILE_EOF
constexpr uint32_t kErrWrongSegment = 0x9952B;     // ERR_INTERNAL_WRONG_SEGMENT

constexpr uint32_t kMinZeros = 4096;
// A segment is written whole and padded from one zero buffer, so its size bounds
// what a write allocates; a stored size above this is damage, not a choice.
constexpr uint32_t kMaxSegmentSize = 0x1000000;
constexpr uint32_t kWordNext = 0; // byte offsets of header words within a segment
constexpr uint32_t kWordPrev = 4;
constexpr uint32_t kWordFirst = 8;

uint32_t Swapped(uint32_t value)
{
    return __builtin_bswap32(value);
}

// Inside a catch block: writes the caught error's text as a diagnose line.
void ReportBrokenWalk(I_OStream& stream)
{
    try
    {
        // Rethrows the exception being handled to sort it by type; with none in flight this would
        // end the program.
        throw;
    }
    catch (const xException& e)
    {
        stream.put(e.get_ErrorString().c_str()).put("\n");
    }
    catch (...)
    {
        stream.put("Segment file - unknown error.\n");
    }
}

} // namespace

std::unique_ptr<char[]> SegmentFile::spBufferOfZeros(new char[kMinZeros]());
uint32_t SegmentFile::sZerosSize = kMinZeros;

// The buffer is static and shared, and growing it frees the old one, so a pointer from an earlier
// call is dead after a call with a larger n. Sizes are rounded up past n: 5000 gives 5000 / 1024 *
// 1024 + 1024 = 5120 bytes.
const char* SegmentFile::GetZeroBufferFor(uint32_t n)
{
    if (!spBufferOfZeros || sZerosSize < n)
    {
        const uint64_t size = uint64_t(std::max(n, kMinZeros)) / 1024 * 1024 + 1024;
        // Freed before the new allocation so the two never exist together. If that allocation
        // throws, the null pointer makes the next call allocate again, whatever sZerosSize says.
        spBufferOfZeros.reset();
        spBufferOfZeros.reset(new char[size]());
        sZerosSize = static_cast<uint32_t>(std::min<uint64_t>(size, UINT32_MAX));
    }
    return spBufferOfZeros.get();
}

SegmentFile::SegmentFile(const smart_ptr<I_File>& file, uint32_t segmentSize)
    : LogicalFile_Imp(file, 1), mSegmentSize(segmentSize)
{
}

// A segment must hold at least one payload byte; otherwise the divisions by the payload size would
// divide by zero.
bool SegmentFile::IsUsableSegmentSize(uint32_t size)
{
    return size > SegmentHeader::kSize && size <= kMaxSegmentSize;
}

void SegmentFile::Create()
{
    if (!IsUsableSegmentSize(mSegmentSize))
        throw xInternalError(kErrInternal);
    LogicalFile_Imp::Create();
    mFirstDeleted = 0;
    std::memset(mReserved, 0, sizeof(mReserved));
    WriteHeader();
    // Sets the length to the bare header, so a new file has no segments.
    put_Length(kFileHeaderSize, true);
    Flush();
}

void SegmentFile::Open()
{
    LogicalFile_Imp::Open();
    ReadHeader();
    if (!IsUsableSegmentSize(mSegmentSize))
    {
        // A caller may go on after the refusal (a table whose other files opened).
        LogicalFile_Imp::Close();
        throw xInternalError(kErrInternal);
    }
}

// Reads the fields in the order WriteHeader stores them. The reserved bytes are kept in memory so
// that a later WriteHeader puts them back unchanged.
void SegmentFile::ReadHeader()
{
    put_Pos(0);
    mSegmentSize = Read_ulong();
    mFirstDeleted = Read_ulong();
    std::memset(mReserved, 0, sizeof(mReserved));
    Read(mReserved, uint32_t(sizeof(mReserved)));
}

void SegmentFile::WriteHeader()
{
    put_Pos(0);
    Write_ulong(mSegmentSize);
    Write_ulong(mFirstDeleted);
    Write(mReserved, uint32_t(sizeof(mReserved)));
}

uint32_t SegmentFile::get_LastSegment() const
{
    // A header refused at Open holds no segment (its size may be 0).
    const uint64_t length = get_Length();
    if (length <= kFileHeaderSize || !IsUsableSegmentSize(mSegmentSize))
        return 0;
    // The division drops an incomplete segment at the end: two and a half segments after the
    // header count as 2.
    return static_cast<uint32_t>(std::min<uint64_t>((length - kFileHeaderSize) / mSegmentSize, UINT32_MAX));
}

// Segments are numbered from 1. The number is not checked, because a segment just allocated may
// still lie past the end of the file; numbers taken from stored links go through get_SegmentOffset
// or are checked before.
uint64_t SegmentFile::OffsetOf(uint32_t segment) const
{
    return kFileHeaderSize + (uint64_t(segment) - 1) * mSegmentSize;
}

uint64_t SegmentFile::get_SegmentOffset(uint32_t segment) const
{
    if (segment == 0 || segment > get_LastSegment())
        ThrowWrongSegment(segment);
    return OffsetOf(segment);
}

void SegmentFile::ThrowWrongSegment(uint32_t segment) const
{
    throw xInternalError(kErrWrongSegment, std::to_string(segment).c_str(), std::to_string(get_LastSegment()).c_str());
}

// Ends a walk along a looping chain: a sound chain cannot have more steps than the file has
// segments.
void SegmentFile::CountStep(uint32_t& steps, uint32_t segment) const
{
    if (++steps > get_LastSegment())
        ThrowWrongSegment(segment);
}

// Rounds up, but an empty record still owns its first segment. With a payload of 100, lengths 0
// and 100 give 1 and length 101 gives 2. The sum is taken in 64 bits because a length near the
// 32-bit limit would wrap.
uint32_t SegmentFile::SegmentsInRecord(uint32_t length) const
{
    if (length == 0)
        return 1;
    const uint32_t payload = get_PayloadSize();
    return static_cast<uint32_t>((uint64_t(length) + payload - 1) / payload);
}

// The first three words must stay in the order next, previous, first, since WriteWord callers
// patch them in place by the kWord offsets.
void SegmentFile::DecodeHeader(const char* bytes, SegmentHeader& header) const
{
    uint32_t words[9];
    std::memcpy(words, bytes, sizeof(words));
    if (get_NeedByteSwap())
        for (uint32_t& word : words)
            word = Swapped(word);
    header.mNextSegment = words[0];
    header.mPrevSegment = words[1];
    header.mFirstSegment = words[2];
    header.mIndex = words[3];
    header.mBytesInSegment = words[4];
    header.mDataLength = words[5];
    header.mUncompressedSize = words[6];
    header.mReserved[0] = words[7];
    header.mReserved[1] = words[8];
}

void SegmentFile::EncodeHeader(const SegmentHeader& header, char* bytes) const
{
    uint32_t words[9] = {header.mNextSegment,    header.mPrevSegment, header.mFirstSegment,     header.mIndex,
                         header.mBytesInSegment, header.mDataLength,  header.mUncompressedSize, header.mReserved[0],
                         header.mReserved[1]};
    if (get_NeedByteSwap())
        for (uint32_t& word : words)
            word = Swapped(word);
    std::memcpy(bytes, words, sizeof(words));
}

// Leaves the cursor alone, so neighbours can be inspected in the middle of a walk. A segment
// number outside the file throws before anything is read.
void SegmentFile::ReadSegmentHeader(uint32_t segment, SegmentHeader& header)
{
    char bytes[SegmentHeader::kSize] = {};
    Read(bytes, get_SegmentOffset(segment), SegmentHeader::kSize);
    DecodeHeader(bytes, header);
}

void SegmentFile::ReadSegmentHeader(uint32_t segment)
{
    // The header is decoded last, so a throw here leaves mHeader and mCurrent as they were, still
    // matching each other.
    ReadSegmentHeader(segment, mHeader);
    mCurrent = segment;
}

void SegmentFile::WriteSegmentHeader()
{
    char bytes[SegmentHeader::kSize];
    EncodeHeader(mHeader, bytes);
    // Uses the unchecked offset, because for a newly allocated segment this write may be the one
    // that lengthens the file.
    Write(bytes, OffsetOf(mCurrent), SegmentHeader::kSize);
}

// Patches one word in place without loading the header around it. If the word belongs to the
// current segment, mHeader does not see the change, and a later WriteSegmentHeader would store the
// old value again.
void SegmentFile::WriteWord(uint64_t position, uint32_t value)
{
    put_Pos(position);
    Write_ulong(value);
}

void SegmentFile::WriteZeros(uint64_t position, uint32_t count)
{
    if (count != 0)
        Write(GetZeroBufferFor(count), position, count);
}

// A record's first segment has index 1 and names itself as first. Deleted segments have index 0
// and later ones a higher index, so a number that is not the start of a record is refused here.
void SegmentFile::LoadRecordStart(uint32_t record)
{
    ReadSegmentHeader(record);
    if (mHeader.mIndex != 1 || mHeader.mFirstSegment != record)
        ThrowWrongSegment(record);
}

// Must be called with the cursor on a segment of `record`. A missing next segment is number 0,
// which get_SegmentOffset refuses.
void SegmentFile::LoadNextOfRecord(uint32_t record)
{
    const uint32_t next = mHeader.mNextSegment;
    const uint32_t index = mHeader.mIndex + 1;
    ReadSegmentHeader(next);
    // Indexes rise by one along a sound chain, so this check also ends any loop.
    if (mHeader.mFirstSegment != record || mHeader.mIndex != index)
        ThrowWrongSegment(next);
}

// Expects the cursor on the record's first segment, moves it to the segment holding `offset` and
// returns the position within that payload. With full payloads of 100, offset 250 gives 50 in the
// third segment. An offset exactly on a boundary stays at the end of the earlier segment: 100
// gives 100 in the first, so an append also finds its place when no next segment exists.
uint32_t SegmentFile::FindStartSegment(uint32_t offset)
{
    const uint32_t record = mCurrent;
    const uint32_t payload = get_PayloadSize();
    uint32_t rest = offset;
    while (rest > std::min(mHeader.mBytesInSegment, payload) && mHeader.mNextSegment != 0)
    {
        rest -= std::min(mHeader.mBytesInSegment, payload);
        LoadNextOfRecord(record);
    }
    // The chain ended before the offset was reached.
    if (rest > payload)
        throw xInternalError(kErrEmbFileEof);
    return rest;
}

// Takes a segment, links it behind the current one when `first` is not 0, and moves the cursor to
// it. The new header exists only in mHeader: the caller sets mBytesInSegment and must write it
// before the next allocation, because a number past the end of the file is given out again until
// something is written there.
uint32_t SegmentFile::AllocSegment(uint32_t first)
{
    const uint32_t before = mCurrent;
    const uint32_t beforeIndex = mHeader.mIndex;
    SegmentHeader fresh;
    uint32_t segment;
    if (mFirstDeleted != 0)
    {
        segment = mFirstDeleted;
        ReadSegmentHeader(segment, fresh);
        // Index 0 marks a deleted segment. Anything else in the deleted chain means it has run
        // into a record, whose data would be overwritten.
        if (fresh.mIndex != 0)
            ThrowWrongSegment(segment);
        const uint32_t next = fresh.mNextSegment;
        if (next != 0)
        {
            // The new head must lose its back link: a back link to a segment in use
            // would let TryTruncateFile rewrite that segment's chain.
            const uint64_t offset = get_SegmentOffset(next);
            WriteWord(offset + kWordPrev, 0);
            WriteWord(offset + kWordFirst, 0);
        }
        mFirstDeleted = next;
        WriteHeader();
    }
    else
    {
        segment = get_LastSegment() + 1;
    }

    fresh.mNextSegment = 0;
    fresh.mBytesInSegment = 0;
    fresh.mDataLength = 0;
    // The earlier segment's header is already stored without a successor, so its next link is
    // patched on disk. The new segment takes the following index, which LoadNextOfRecord checks.
    if (first != 0)
    {
        WriteWord(OffsetOf(before) + kWordNext, segment);
        fresh.mFirstSegment = first;
        fresh.mIndex = beforeIndex + 1;
        fresh.mPrevSegment = before;
    }
    else
    {
        fresh.mFirstSegment = segment;
        fresh.mIndex = 1;
        fresh.mPrevSegment = 0;
    }
    mHeader = fresh;
    mCurrent = segment;
    return segment;
}

void SegmentFile::DeleteCreatedRecord(uint32_t record) noexcept
{
    try
    {
        DeleteRecord(record);
    }
    catch (...)
    {
        // The caller gets the error that broke the write, not this one.
    }
}

// Raises the byte count to `used` but does not lower a valid one, so rewriting the front of a
// segment keeps the bytes behind it. With a payload of 100, a stored 80 stays 80 for used = 30,
// while a damaged 900 is first cut to 100.
void SegmentFile::CoverBytes(uint32_t used)
{
    mHeader.mBytesInSegment = std::max(std::min(mHeader.mBytesInSegment, get_PayloadSize()), used);
}

// Reuses the record's next segment if there is one, otherwise adds one. The header of the segment
// being left must already be written; the new current header is written by the caller.
void SegmentFile::StepToNextSegment(uint32_t record, uint32_t piece)
{
    if (mHeader.mNextSegment != 0)
    {
        LoadNextOfRecord(record);
        CoverBytes(piece);
    }
    else
    {
        AllocSegment(record);
        mHeader.mBytesInSegment = piece;
    }
}

// Writes the whole record from its start. Record 0 creates one, and the number returned is its
// first segment. Existing segments are reused in order, missing ones added and surplus ones freed.
// The uncompressed size is set only on creation; put_UncompressedSize changes it later.
uint32_t SegmentFile::WriteRecord(const char* data, uint32_t length, uint32_t record)
{
    const bool created = record == 0;
    uint32_t surplus = 0;
    if (created)
    {
        record = AllocSegment(0);
        mHeader.mUncompressedSize = length;
    }
    else
    {
        LoadRecordStart(record);
        // With a payload of 100, going from 350 to 120 bytes takes the chain from 4 segments to 2,
        // so 2 are freed. A longer record has none to spare.
        if (length <= mHeader.mDataLength)
            surplus = SegmentsInRecord(mHeader.mDataLength) - SegmentsInRecord(length);
    }
    // The first segment alone carries the record's length; the first pass of the loop stores it
    // with that segment's header.
    mHeader.mDataLength = length;
    try
    {
        const uint32_t payload = get_PayloadSize();
        uint32_t piece = std::min(length, payload);
        CoverBytes(piece);
        for (;;)
        {
            // Remembered because the last piece cuts the chain here, and the cut-off tail still
            // has to be freed. A length of 0 is a last piece at once and leaves one segment.
            const uint32_t oldNext = mHeader.mNextSegment;
            const bool lastPiece = piece == length;
            if (lastPiece)
                mHeader.mNextSegment = 0;
            WriteSegmentHeader();
            const uint64_t start = OffsetOf(mCurrent) + SegmentHeader::kSize;
            Write(data, start, piece);
            if (lastPiece)
            {
                // A new last segment is filled to its end, so the file length stays
                // a whole number of segments.
                WriteZeros(start + mHeader.mBytesInSegment, payload - mHeader.mBytesInSegment);
                // Comes after the shortened chain is written, so the record no longer links the
                // segments being freed. The call moves the cursor, so nothing may use mHeader
                // after it.
                if (surplus > 0 && oldNext != 0)
                    FreeSegments(oldNext, surplus);
                return record;
            }
            data += piece;
            length -= piece;
            piece = std::min(length, payload);
            StepToNextSegment(record, piece);
        }
    }
    catch (...)
    {
        // A record created by this call has no owner yet and is removed again. An existing record
        // is not put back to its earlier content.
        if (created)
            DeleteCreatedRecord(record);
        throw;
    }
}

// Overwrites or extends a record from `offset`. The offset may equal the record's length, which
// appends, but not exceed it, so no gap arises; a new record gets its first `offset` bytes as
// zeros instead. Nothing behind the written range is cut off.
uint32_t SegmentFile::WriteRecord(const char* data, uint32_t length, uint32_t record, uint32_t offset)
{
    const uint64_t end = uint64_t(offset) + length;
    if (end > UINT32_MAX)
        throw xInternalError(kErrInvalidParameter);
    const bool created = record == 0;
    if (created)
    {
        // Taken large enough for the padding as well, so that the buffer is not
        // replaced while it is the source of the write.
        const char* zeros = GetZeroBufferFor(std::max(offset, get_PayloadSize()));
        record = WriteRecord(zeros, offset, 0);
    }
    try
    {
        LoadRecordStart(record);
        if (mHeader.mDataLength < offset)
            throw xInternalError(kErrEmbFileEof);
        // The new length belongs in the first segment's header, so it is stored now, before
        // FindStartSegment moves the cursor away.
        if (mHeader.mDataLength < end)
        {
            mHeader.mDataLength = static_cast<uint32_t>(end);
            if (created)
                mHeader.mUncompressedSize = static_cast<uint32_t>(end);
            WriteSegmentHeader();
        }
        if (length == 0)
            return record;

        const uint32_t payload = get_PayloadSize();
        uint32_t within = FindStartSegment(offset);
        // With a payload of 100, 120 bytes at offset 250 give within = 50 and a first piece of 50;
        // the other 70 go to the start of the next segment. At a boundary the first piece is 0
        // bytes and the loop simply steps on.
        uint32_t piece = std::min(payload - within, length);
        CoverBytes(within + piece);
        for (;;)
        {
            WriteSegmentHeader();
            const uint64_t start = OffsetOf(mCurrent) + SegmentHeader::kSize;
            Write(data, start + within, piece);
            data += piece;
            length -= piece;
            within = 0;
            if (length == 0)
            {
                // CoverBytes has kept the byte count within the payload, so the subtraction cannot
                // wrap; a full segment writes nothing here.
                WriteZeros(start + mHeader.mBytesInSegment, payload - mHeader.mBytesInSegment);
                return record;
            }
            piece = std::min(length, payload);
            StepToNextSegment(record, piece);
        }
    }
    catch (...)
    {
        if (created)
            DeleteCreatedRecord(record);
        throw;
    }
}

// Fills the buffer completely or throws. For record 0 it returns at once and leaves the buffer
// untouched.
void SegmentFile::ReadRecord(char* data, uint32_t length, uint32_t record, uint32_t offset)
{
    if (record == 0)
        return;
    LoadRecordStart(record);
    // Never past the record's end: bytes there are left over from an earlier value.
    if (offset > mHeader.mDataLength || length > mHeader.mDataLength - offset)
        throw xInternalError(kErrEmbFileEof);
    if (length == 0)
        return;

    const uint32_t payload = get_PayloadSize();
    uint32_t within = FindStartSegment(offset);
    for (;;)
    {
        const uint32_t held = std::min(mHeader.mBytesInSegment, payload);
        // The position can equal the bytes held when the offset lies on a boundary; the piece is
        // then 0 and the data starts in the next segment.
        const uint32_t piece = within < held ? std::min(length, held - within) : 0;
        if (piece != 0)
        {
            const uint64_t start = OffsetOf(mCurrent) + SegmentHeader::kSize + within;
            if (Read(data, start, piece) != piece)
                throw xInternalError(kErrEmbFileEof);
            data += piece;
            length -= piece;
        }
        if (length == 0)
            return;
        if (mHeader.mNextSegment == 0)
            throw xInternalError(kErrEmbFileEof);
        LoadNextOfRecord(record);
        // Each further segment must supply bytes, so a short chain ends in an error and not in a
        // partly filled buffer.
        if (mHeader.mBytesInSegment == 0)
            throw xInternalError(kErrEmbFileEof);
        within = 0;
    }
}

uint32_t SegmentFile::get_RecordSize(uint32_t record)
{
    LoadRecordStart(record);
    return mHeader.mDataLength;
}

// Returns the size noted with the record; it is not compared with the stored bytes.
uint32_t SegmentFile::get_UncompressedSize(uint32_t record)
{
    LoadRecordStart(record);
    return mHeader.mUncompressedSize;
}

void SegmentFile::put_UncompressedSize(uint32_t record, uint32_t size)
{
    LoadRecordStart(record);
    mHeader.mUncompressedSize = size;
    WriteSegmentHeader();
}

// Cuts or extends the record without changing its number or the uncompressed size. Shrinking trims
// the last kept segment and frees the tail; growing fills the old last segment with zeros, then
// appends zeroed ones.
void SegmentFile::put_RecordSize(uint32_t record, uint32_t size)
{
    if (record == 0)
        return;
    LoadRecordStart(record);
    const uint32_t old = mHeader.mDataLength;
    if (size == old)
        return;
    const uint32_t payload = get_PayloadSize();
    const uint32_t oldCount = SegmentsInRecord(old);
    const uint32_t newCount = SegmentsInRecord(size);
    mHeader.mDataLength = size;

    // Down to the segment at `index`; the first one's new length is written on the way.
    const auto walkTo = [&](uint32_t index)
    {
        // The cursor is still on the first segment, which holds the length; after the first step
        // its changed header would be lost. If no step is needed, the writes after the walk store
        // it.
        if (mHeader.mIndex < index)
            WriteSegmentHeader();
        while (mHeader.mIndex < index)
        {
            if (mHeader.mNextSegment == 0)
                throw xInternalError(kErrEmbFileEof);
            LoadNextOfRecord(record);
        }
    };

    if (size < old)
    {
        // The last segment kept holds no bytes past the new end; a size of 0 keeps
        // the first segment, empty.
        walkTo(newCount);
        // With a payload of 100, shrinking 350 to 120 keeps 2 segments with 120 - 100 = 20 bytes
        // in the second.
        const uint32_t endInLast = size - payload * (newCount - 1);
        mHeader.mBytesInSegment = std::min(std::min(mHeader.mBytesInSegment, payload), endInLast);
        const uint32_t rest = mHeader.mNextSegment;
        // The chain is cut before the tail is freed, so the record never links a deleted segment.
        mHeader.mNextSegment = 0;
        WriteSegmentHeader();
        if (rest != 0)
            FreeSegments(rest, oldCount - newCount);
        return;
    }

    // Growing: the added bytes are zeroed, never left as an earlier value showed them.
    walkTo(oldCount);
    const uint64_t start = OffsetOf(mCurrent) + SegmentHeader::kSize;
    const uint32_t oldEndInLast = old - payload * (oldCount - 1);
    if (newCount == oldCount)
    {
        // Growing 120 to 180 with a payload of 100 stays in the second segment: its end moves from
        // 20 to 80 and 60 bytes are zeroed.
        const uint32_t newEndInLast = size - payload * (oldCount - 1);
        CoverBytes(newEndInLast);
        WriteSegmentHeader();
        WriteZeros(start + oldEndInLast, newEndInLast - oldEndInLast);
        return;
    }
    // Growing 120 to 350 instead fills the second segment by zeroing 80 bytes, then adds a third
    // with 100 bytes and a fourth with 350 - 300 = 50.
    mHeader.mBytesInSegment = payload;
    WriteSegmentHeader();
    WriteZeros(start + oldEndInLast, payload - oldEndInLast);
    for (uint32_t index = oldCount + 1; index <= newCount; ++index)
    {
        AllocSegment(record);
        mHeader.mBytesInSegment = index == newCount ? size - payload * (newCount - 1) : payload;
        WriteSegmentHeader();
        // The whole payload is zeroed, also in a partly used last segment, so the file still ends
        // on a segment boundary.
        WriteZeros(OffsetOf(mCurrent) + SegmentHeader::kSize, payload);
    }
}

// Record 0 and numbers past the end are ignored; a segment inside the file that does not start a
// record throws.
void SegmentFile::DeleteRecord(uint32_t record)
{
    if (record == 0 || record > get_LastSegment())
        return;
    LoadRecordStart(record);
    FreeSegments(record, SegmentsInRecord(mHeader.mDataLength));
}

// Puts up to `count` segments from `start` on at the front of the deleted chain. The freed
// segments keep their next links, and mFirstSegment becomes the back link. Freeing 5, 7, 9 while
// the head is 3 gives the chain 5, 7, 9, 3 with back links 0, 5, 7, 9.
void SegmentFile::FreeSegments(uint32_t start, uint32_t count)
{
    if (start == 0 || count == 0)
        return;
    const uint32_t oldHead = mFirstDeleted;
    uint32_t segment = start;
    uint32_t lastFreed = 0;
    uint32_t freed = 0;
    bool broken = false;
    while (freed < count && segment != 0)
    {
        // A deleted segment met here was freed by this walk (a loop) or lies in the
        // deleted chain: freeing it again would give it out twice.
        if (segment > get_LastSegment())
        {
            broken = true;
            break;
        }
        ReadSegmentHeader(segment);
        if (mHeader.mIndex == 0)
        {
            broken = true;
            break;
        }
        const uint32_t next = mHeader.mNextSegment;
        mHeader.mIndex = 0;
        mHeader.mBytesInSegment = 0;
        mHeader.mDataLength = 0;
        mHeader.mUncompressedSize = 0;
        mHeader.mPrevSegment = 0;
        mHeader.mFirstSegment = lastFreed;
        WriteSegmentHeader();
        lastFreed = segment;
        segment = next;
        ++freed;
    }
    // Nothing has been changed yet at this point, so the deleted chain stays as it was.
    if (freed == 0)
        ThrowWrongSegment(start);

    // The last freed segment may still name a segment that was not freed; its next link is
    // replaced by the old head.
    WriteWord(OffsetOf(lastFreed) + kWordNext, oldHead);
    if (oldHead != 0)
    {
        const uint64_t offset = get_SegmentOffset(oldHead);
        WriteWord(offset + kWordPrev, 0);
        WriteWord(offset + kWordFirst, lastFreed);
    }
    // The head must be set before the truncation, which compares it with segments it unlinks and
    // may move it; the file header is written after both, with the final value.
    mFirstDeleted = start;
    TryTruncateFile();
    WriteHeader();
    // A damaged chain is reported only now, when the segments already freed are properly linked
    // and stored.
    if (broken)
        ThrowWrongSegment(segment);
}

// Takes one segment out of the deleted chain by joining its neighbours. `header` is the segment's
// own header, already read. A changed mFirstDeleted stays in memory, so the caller must write the
// file header.
void SegmentFile::UnlinkDeleted(uint32_t segment, const SegmentHeader& header)
{
    const uint32_t back = header.mFirstSegment;
    SegmentHeader neighbour;
    // A segment that its neighbours do not link is not in the chain: nothing to undo.
    if (back == 0 && mFirstDeleted != segment)
        return;
    if (back != 0)
    {
        ReadSegmentHeader(back, neighbour);
        if (neighbour.mIndex != 0 || neighbour.mNextSegment != segment)
            return;
    }
    uint32_t next = header.mNextSegment;
    if (next != 0)
    {
        ReadSegmentHeader(next, neighbour);
        if (neighbour.mIndex != 0)
            next = 0; // the chain is broken there; what followed is not deleted space
        else
        {
            const uint64_t offset = OffsetOf(next);
            WriteWord(offset + kWordFirst, back);
            WriteWord(offset + kWordPrev, back);
        }
    }
    // Without a back link the segment was the head, so the head moves on to its successor.
    if (back == 0)
        mFirstDeleted = next;
    else
        WriteWord(OffsetOf(back) + kWordNext, next);
}

// Walks back from the last segment and stops at the first one in use. With segments 5 and 6 of 6
// deleted and 4 in use, both are unlinked and the file ends where 5 began. The length is set once,
// after the walk; the caller writes the file header.
void SegmentFile::TryTruncateFile()
{
    const uint64_t length = get_Length();
    uint64_t end = length;
    for (uint32_t segment = get_LastSegment(); segment >= 1; --segment)
    {
        SegmentHeader header;
        ReadSegmentHeader(segment, header);
        if (header.mIndex != 0)
            break;
        UnlinkDeleted(segment, header);
        end = OffsetOf(segment);
    }
    if (end < length)
        put_Length(end, true);
}

// The chain head is cleared before the file is cut, so the stored header does not name segments
// that are gone.
void SegmentFile::DeleteAllRecords()
{
    if (mFirstDeleted != 0)
    {
        mFirstDeleted = 0;
        WriteHeader();
    }
    put_Length(kFileHeaderSize, true);
}

// Moves segments from the end of the file into deleted ones and shortens the file, at most `moves`
// times. Moving a record's first segment changes the record's number, so the call stops there,
// returns the new number and puts the old one in oldNumber; the caller must correct its reference
// before going on. A result of 0 means no record was renumbered.
uint32_t SegmentFile::Compact(uint32_t moves, uint32_t& oldNumber)
{
    oldNumber = 0;
    uint32_t result = 0;
    const uint32_t headBefore = mFirstDeleted;
    const uint32_t payload = get_PayloadSize();
    uint32_t done = 0;
    while (done < moves && mFirstDeleted != 0)
    {
        const uint32_t last = get_LastSegment();
        if (last == 0)
        {
            mFirstDeleted = 0; // a chain in a file without segments names nothing
            break;
        }
        SegmentHeader moved;
        ReadSegmentHeader(last, moved);
        if (moved.mIndex == 0)
        {
            // A deleted segment at the end holds no data: it leaves the chain and
            // the file, and no move is counted.
            UnlinkDeleted(last, moved);
            put_Length(OffsetOf(last), true);
            continue;
        }

        const uint32_t head = mFirstDeleted;
        SegmentHeader freed;
        ReadSegmentHeader(head, freed);
        // The last segment is in use and the hole must be deleted, so the two cannot be the same
        // segment.
        if (freed.mIndex != 0)
            ThrowWrongSegment(head);

        std::vector<char> bytes(SegmentHeader::kSize + size_t(payload));
        Read(bytes.data() + SegmentHeader::kSize, OffsetOf(last) + SegmentHeader::kSize, payload);
        // Moving segment 6 of the record 6, 4 into hole 2 makes it the record 2, 4: segment 4 gets
        // 2 as previous and first, the file then ends after segment 5, and the call returns 2 with
        // oldNumber 6.
        const bool wasFirst = moved.mFirstSegment == last;
        if (wasFirst)
            moved.mFirstSegment = head;
        EncodeHeader(moved, bytes.data());
        Write(bytes.data(), get_SegmentOffset(head), static_cast<uint32_t>(bytes.size()));
        if (moved.mPrevSegment != 0)
            WriteWord(get_SegmentOffset(moved.mPrevSegment) + kWordNext, head);
        if (moved.mNextSegment != 0)
            WriteWord(get_SegmentOffset(moved.mNextSegment) + kWordPrev, head);
        if (wasFirst)
        {
            uint32_t steps = 0;
            // Every later segment names the record's first one, and LoadNextOfRecord would refuse
            // the chain if one kept the old number.
            for (uint32_t segment = moved.mNextSegment; segment != 0;)
            {
                CountStep(steps, segment);
                SegmentHeader header;
                ReadSegmentHeader(segment, header);
                WriteWord(OffsetOf(segment) + kWordFirst, head);
                segment = header.mNextSegment;
            }
        }

        mFirstDeleted = freed.mNextSegment;
        if (mFirstDeleted != 0)
        {
            const uint64_t offset = get_SegmentOffset(mFirstDeleted);
            WriteWord(offset + kWordPrev, 0);
            WriteWord(offset + kWordFirst, 0);
        }
        // Cut off only after the copy is written and the links lead to it.
        put_Length(OffsetOf(last), true);
        ++done;
        if (wasFirst)
        {
            oldNumber = last;
            result = head;
            break;
        }
    }
    if (mFirstDeleted != headBefore)
        WriteHeader();
    return result;
}

// Checks the records starting at the numbers in `starts`, then the deleted chain. One shared set
// marks segments already met, so one used twice is found across records and between records and
// deleted space. The check stops at the first broken chain, and the result is the same whether or
// not text is written.
bool SegmentFile::Diagnose(const smart_ptr<I_OStream>& stream, EVerboseLevel level, const smart_ptr<BitSet>& starts)
{
    DiagnoseReporter reporter(stream, level, kObjectLevel_Storage, String("SegmentFile:"));
    const bool write = stream && reporter.IsWriteAllowed() && level >= kVerbose_VeryHigh;
    const uint64_t length = get_Length();
    if (length < kFileHeaderSize || (length - kFileHeaderSize) % mSegmentSize != 0)
    {
        if (write)
            stream->put("\t\t\t\tLength of the segment file is not aligned to the segment size.\n");
        reporter.put_Result(false);
        return false;
    }

    const smart_ptr<BitSet> visited(new BitSet(get_LastSegment()));
    bool ok = true;
    if (starts)
    {
        const smart_ptr<SetIterator> it = starts->get_Iterator();
        for (uint32_t start = it ? it->FirstItem() : 0; ok && start != 0; start = it->NextItem())
            ok = Diagnose_ChainOfSegments(start, *visited, stream, write);
    }
    if (ok)
        ok = Diagnose_DeletedSegments(*visited, stream, write);
    reporter.put_Result(ok);
    return ok;
}

// Returns false for a number outside the file, where get_SegmentOffset would throw, so the walks
// can describe a bad link and stop.
bool SegmentFile::Diagnose_StartSegment(uint32_t segment, const smart_ptr<I_OStream>& stream, bool write)
{
    const uint64_t length = get_Length();
    if (segment == 0 || segment > get_LastSegment())
    {
        if (write)
            stream->put("\t\t\t\t\tSegment ").put(segment).put(" is not found. File length is ").put(length).put("\n");
        return false;
    }
    const uint64_t begin = OffsetOf(segment);
    const uint64_t end = begin + mSegmentSize - 1;
    bool ok = true;
    if (length < begin)
    {
        if (write)
            stream->put("\t\t\t\t\tSegment ")
                .put(segment)
                .put(" has beging after EOF file length is ")
                .put(length)
                .put(" but segment beging is ")
                .put(begin)
                .put("\n");
        ok = false;
    }
    if (end >= length)
    {
        if (write)
            stream->put("\t\t\t\t\tSegment ")
                .put(segment)
                .put(" has end after EOF file length is ")
                .put(length)
                .put(" but segment end is ")
                .put(end)
                .put("\n");
        ok = false;
    }
    return ok;
}

// Follows the next links from `start` and compares each header with what the walk expects: index
// rising from 1, `start` as first segment, and the segment just left as previous. The checks on
// one segment are all made before giving up, so the report lists everything wrong with it.
bool SegmentFile::Diagnose_ChainOfSegments(uint32_t start, BitSet& visited, const smart_ptr<I_OStream>& stream,
                                           bool write)
{
    const uint32_t payload = get_PayloadSize();
    const auto wrong = [&](uint32_t segment, const char* what, const char* must, uint32_t expected, uint32_t actual)
    {
        if (write)
            stream->put("\t\t\t\t\tSegment ")
                .put(segment)
                .put(what)
                .put(must)
                .put(expected)
                .put(" in fact ")
                .put(actual)
                .put("\n");
    };
    try
    {
        uint32_t index = 1;
        uint32_t previous = 0;
        for (uint32_t segment = start; segment != 0; ++index)
        {
            if (!Diagnose_StartSegment(segment, stream, write))
                return false;
            SegmentHeader header;
            ReadSegmentHeader(segment, header);
            bool ok = true;
            if (visited.Include(segment))
            {
                if (write)
                    stream->put("\t\t\t\t\tSegment ")
                        .put(segment)
                        .put(" already belongs to OTHER record.\n")
                        .put("Probably developer forget call SetBlank() before AddRecord().\n");
                ok = false;
            }
            if (header.mBytesInSegment > payload)
            {
                wrong(segment, " has wrong mBytesInSegment ", "must be <= ", payload, header.mBytesInSegment);
                ok = false;
            }
            if (header.mIndex != index)
            {
                wrong(segment, " has wrong mIndex ", "must be ", index, header.mIndex);
                ok = false;
            }
            if (header.mFirstSegment != start)
            {
                wrong(segment, " has wrong mFirstSegment ", "must be ", start, header.mFirstSegment);
                ok = false;
            }
            if (header.mPrevSegment != previous)
            {
                wrong(segment, " has wrong mPrevSegment ", "must be ", previous, header.mPrevSegment);
                ok = false;
            }
            if (!ok)
                return false;
            // Marked after the test above, so a chain that leads back to one of its own segments
            // is also caught, and the walk ends.
            visited.Append(segment);
            previous = segment;
            segment = header.mNextSegment;
        }
        return true;
    }
    catch (...)
    {
        if (write)
            ReportBrokenWalk(*stream);
    }
    return false;
}

// Runs after the record chains have filled `visited`, so a deleted segment that a record also uses
// shows up here; a loop in the deleted chain ends the same way.
bool SegmentFile::Diagnose_DeletedSegments(BitSet& visited, const smart_ptr<I_OStream>& stream, bool write)
{
    try
    {
        for (uint32_t segment = mFirstDeleted; segment != 0;)
        {
            if (!Diagnose_StartSegment(segment, stream, write))
                return false;
            if (visited.Include(segment))
            {
                if (write)
                    stream->put("\t\t\t\t\tDeleted Segment ").put(segment).put(" already belongs to OTHER record.\n");
                return false;
            }
            SegmentHeader header;
            ReadSegmentHeader(segment, header);
            visited.Append(segment);
            segment = header.mNextSegment;
        }
        return true;
    }
    catch (...)
    {
        if (write)
            ReportBrokenWalk(*stream);
    }
    return false;
}

void SegmentFile::DumpHeader(const smart_ptr<I_OStream>& stream)
{
    stream->put("\tSegmen size:\t").put(mSegmentSize).put("\n");
    stream->put("\tDeleted segment:\t").put(mFirstDeleted).put("\n");
    stream->put("===============================================\n\n");
}

void SegmentFile::DumpSegment(uint32_t segment, const smart_ptr<I_OStream>& stream)
{
    SegmentHeader header;
    ReadSegmentHeader(segment, header);
    stream->put("Segment: ").put(segment).put("\n");
    stream->put("\tIndex in record:\t").put(header.mIndex).put("\n");
    stream->put("\tFirst Segment:\t").put(header.mFirstSegment).put("\n");
    stream->put("\tPrev Segment:\t").put(header.mPrevSegment).put("\n");
    stream->put("\tNext Segment:\t").put(header.mNextSegment).put("\n");
    stream->put("\tData Lenght:\t").put(header.mDataLength).put("\n");
    stream->put("\tBytes in segment:\t").put(header.mBytesInSegment).put("\n");
    stream->put("___________________________________\n");
}

// Lists the segments in file order, deleted ones included, which show index 0; DumpRecord follows
// one chain instead.
void SegmentFile::Dump(const smart_ptr<I_OStream>& stream)
{
    DumpHeader(stream);
    const uint32_t last = get_LastSegment();
    for (uint32_t segment = 1; segment <= last; ++segment)
        DumpSegment(segment, stream);
}

void SegmentFile::DumpRecord(uint32_t record, const smart_ptr<I_OStream>& stream)
{
    if (record == 0 || record > get_LastSegment())
        return;
    DumpHeader(stream);
    uint32_t steps = 0;
    for (uint32_t segment = record; segment != 0;)
    {
        // A looping chain ends the dump with an exception, after the segments listed so far.
        CountStep(steps, segment);
        DumpSegment(segment, stream);
        SegmentHeader header;
        ReadSegmentHeader(segment, header);
        segment = header.mNextSegment;
    }
}

} // namespace qmx
