/*
 * Drives a SegmentFile over an in-memory file and checks both what it returns and the bytes and
 * headers it leaves. The file is a 1024-byte header followed by segments numbered from 1; a record
 * is a chain of segments known by the number of its first one, and freed segments form a second
 * chain whose head is in the file header. The fixture creates an empty file for each test, and its
 * helpers write, read, list the deleted chain and run Diagnose. Damage is made by patching the
 * file behind the SegmentFile's back, and write failures by a countdown in the file.
 */
#include "engine/storage/volumes/SegmentFile.h"

#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "base/sets/BitSet.h"
#include "tests/engine/storage/StorageTestKit.h"
#include "tests/engine/storage/VolumeTestKit.h"
#include "tests/support/RecordingTextStream.h"
#include "tests/support/TestServices.h"

namespace qmx
{
namespace
{

constexpr uint32_t kS = 100;     // segment size
// Each segment starts with a 36-byte header, so 64 of its 100 bytes carry data; lengths around
// multiples of 64 are the edge cases used below.
constexpr uint32_t kU = kS - 36; // payload
constexpr uint32_t kErrInternal = 0x99000;
constexpr uint32_t kErrEof = 0x99518;
constexpr uint32_t kErrWrongSegment = 0x9952B;

// The bytes are in the host's order, which is what the fixture's plain file holds.
std::string U32(uint32_t value)
{
    return std::string(reinterpret_cast<const char*>(&value), 4);
}

// Segment 1 starts at 1024 and segment 2 at 1124. The product is taken in 64 bits, so it cannot
// wrap.
uint64_t SegmentAt(uint32_t segment)
{
    return 1024 + uint64_t(segment - 1) * kS;
}

// A file in memory whose `failAt`-th write from now (1 = the next) fails, once.
class FailingFile : public test::RecordingFile
{
public:
    int failAt = 0;

protected:
    uint32_t DoWrite(const char* buffer, uint64_t position, uint32_t count) override
    {
        // The countdown rests at 0 after the failure, so the writes that clean up afterwards go
        // through.
        if (failAt > 0 && --failAt == 0)
            throw xOSFileError(28u);
        return test::RecordingFile::DoWrite(buffer, position, count);
    }
};

class SegmentFileTest : public testing::Test
{
protected:
    SegmentFileTest()
    {
        test::InstallTestServices();
        // The fixture keeps its own pointer to the same file object, so that tests can look at raw
        // bytes and patch them.
        segments = new SegmentFile(smart_ptr<I_File>(file.get()), kS);
        segments->Create();
    }

    // Record 0 asks for a new record; the result is the record's number. With an existing record
    // the whole value is replaced, and a shorter one shortens the record.
    uint32_t Write(const std::string& value, uint32_t record = 0)
    {
        return segments->WriteRecord(value.data(), static_cast<uint32_t>(value.size()), record);
    }

    std::string Read(uint32_t record, uint32_t length, uint32_t offset = 0)
    {
        std::string value(length, '\0');
        segments->ReadRecord(&value[0], length, record, offset);
        return value;
    }

    std::string Value(uint32_t record) { return Read(record, segments->get_RecordSize(record)); }

    SegmentHeader Header(uint32_t segment)
    {
        SegmentHeader header;
        segments->ReadSegmentHeader(segment, header);
        return header;
    }

    // The deleted chain from its head, following mNextSegment.
    std::vector<uint32_t> DeletedChain()
    {
        std::vector<uint32_t> chain;
        // The cap ends the walk if the chain should loop; the comparison with the expected list
        // then fails instead of the test hanging.
        for (uint32_t segment = segments->get_FirstDeleted(); segment != 0 && chain.size() <= 100;
             segment = Header(segment).mNextSegment)
            chain.push_back(segment);
        return chain;
    }

    // Takes the first segment of every live record, since Diagnose checks the file against that
    // set; a record left out would make the set untrue. Segments count from 1, hence the extra
    // bit.
    bool Sound(std::initializer_list<uint32_t> starts)
    {
        smart_ptr<BitSet> set(new BitSet(segments->get_LastSegment() + 1));
        for (uint32_t start : starts)
            set->Append(start);
        return segments->Diagnose(nullptr, kVerbose_VeryHigh, set);
    }

    // Writes straight to the file, so the SegmentFile is not told of the change and meets it as
    // damage on its next read.
    void Patch(uint64_t position, const std::string& bytes)
    {
        file->File::Write(bytes.data(), position, static_cast<uint32_t>(bytes.size()));
    }

    // Declared before the segment file, so it exists when the constructor's body uses it and is
    // released after it.
    smart_ptr<FailingFile> file{new FailingFile};
    smart_ptr<SegmentFile> segments;
};

TEST_F(SegmentFileTest, ANewFileIsItsHeaderAlone)
{
    EXPECT_EQ(1024u, file->get_Length());
    // The header holds the segment size, then the head of the deleted chain (0 for none), then
    // zeros: 4 + 4 + 1016 = 1024 bytes.
    EXPECT_EQ(U32(kS) + U32(0) + std::string(1016, '\0'), file->Bytes(0, 1024));
    EXPECT_TRUE(segments->get_IsEmpty());
    EXPECT_TRUE(segments->get_IsCompact());
    EXPECT_EQ(0u, segments->get_LastSegment());
}

TEST_F(SegmentFileTest, ARecordTakesWholeSegments)
{
    struct Row
    {
        uint32_t length;
        uint32_t segments;
    };
    // The lengths sit on both sides of a segment's end: 64 bytes fit in one segment, 65 need two,
    // and even 0 bytes take one.
    const Row rows[] = {{0, 1}, {1, 1}, {kU, 1}, {kU + 1, 2}, {3 * kU, 3}, {3 * kU + 1, 4}};
    uint32_t total = 0;
    for (const Row& row : rows)
    {
        SCOPED_TRACE(row.length);
        const std::string value = test::Pattern(row.length, row.length);
        const uint32_t record = Write(value);
        // Nothing is deleted in this test, so each record starts right after the segments used so
        // far: 1, 2, 3, 4, 6 and 9.
        EXPECT_EQ(total + 1, record);
        total += row.segments;
        EXPECT_EQ(row.segments, segments->SegmentsInRecord(row.length));
        EXPECT_EQ(1024u + total * kS, file->get_Length());
        EXPECT_EQ(row.length, Header(record).mDataLength);
        EXPECT_EQ(row.length, segments->get_UncompressedSize(record));
        EXPECT_EQ(value, Value(record));
    }
}

TEST_F(SegmentFileTest, ThePieceOfANewLastSegmentIsPaddedWithZeros)
{
    // 65 bytes put 64 in the first segment and 1 in the second, which leaves 63 bytes to pad.
    const uint32_t record = Write(test::Pattern(kU + 1));
    const SegmentHeader first = Header(record);
    const SegmentHeader second = Header(2);
    EXPECT_EQ(2u, first.mNextSegment);
    EXPECT_EQ(kU, first.mBytesInSegment);
    EXPECT_EQ(1u, second.mBytesInSegment);
    EXPECT_EQ(2u, second.mIndex);
    EXPECT_EQ(record, second.mFirstSegment);
    EXPECT_EQ(record, second.mPrevSegment);
    // The record's length is kept in its first segment alone; later ones hold 0.
    EXPECT_EQ(0u, second.mDataLength);
    EXPECT_EQ(test::Pattern(kU + 1).substr(kU) + std::string(kU - 1, '\0'), file->Bytes(SegmentAt(2) + 36, kU));
}

TEST_F(SegmentFileTest, ARecordOfLengthZeroKeepsOneSegment)
{
    const uint32_t record = Write("");
    EXPECT_EQ(1024u + kS, file->get_Length());
    EXPECT_EQ(0u, Header(record).mDataLength);
    // The index is what tells a live empty record from a deleted segment, whose index is 0.
    EXPECT_EQ(1u, Header(record).mIndex);
    EXPECT_EQ("", Value(record));
}

TEST_F(SegmentFileTest, ShorterValuesFreeTheirSurplusSegments)
{
    const uint32_t a = Write(test::Pattern(3 * kU, 1)); // segments 1-3
    const uint32_t b = Write("b");                      // segment 4
    // The record keeps its first segment and so its number; segments 2 and 3 become free but stay
    // in the file because b lies behind them.
    Write("x", a);
    EXPECT_EQ(1024u + 4 * kS, file->get_Length());
    EXPECT_EQ((std::vector<uint32_t>{2, 3}), DeletedChain());
    EXPECT_EQ(0u, Header(2).mIndex);
    EXPECT_EQ(0u, Header(1).mNextSegment);
    EXPECT_EQ("x", Value(a));
    EXPECT_TRUE(Sound({a, b}));

    // The deleted head goes first; the next one loses its back link.
    const uint32_t c = Write("c");
    EXPECT_EQ(2u, c);
    EXPECT_EQ(1024u + 4 * kS, file->get_Length());
    EXPECT_EQ((std::vector<uint32_t>{3}), DeletedChain());
    // The back link of a deleted segment is looked for in mFirstSegment; 0 makes segment 3 the
    // head.
    EXPECT_EQ(0u, Header(3).mFirstSegment);
    EXPECT_TRUE(Sound({a, b, c}));

    // Segments freed at the end of the file are cut off, with the deleted one before.
    Write(test::Pattern(2 * kU), b); // segments 4, 3
    EXPECT_TRUE(segments->get_IsCompact());
    // Segment 3 is free again, but the file cannot shrink while b still holds segment 4 at its
    // end.
    Write("b", b);
    EXPECT_EQ(1024u + 4 * kS, file->get_Length());
    EXPECT_EQ((std::vector<uint32_t>{3}), DeletedChain());
    segments->DeleteRecord(b);
    EXPECT_EQ(1024u + 2 * kS, file->get_Length());
    EXPECT_TRUE(segments->get_IsCompact());
    EXPECT_EQ("x", Value(a));
    EXPECT_EQ("c", Value(c));
}

TEST_F(SegmentFileTest, WritesAtAnOffsetChangeOnlyTheirBytes)
{
    const std::string ten = test::Pattern(10, 3);
    const uint32_t record = Write(ten);
    // Giving an offset, even 0, overwrites in place and keeps the length of 10; leaving it out
    // would cut the record to 2 bytes.
    segments->WriteRecord("ab", 2, record, 0);
    EXPECT_EQ("ab" + ten.substr(2), Value(record));

    const std::string more = test::Pattern(2 * kU, 5);
    // Starting exactly at the end is allowed and extends the record: 10 + 128 = 138 bytes, which
    // take three segments.
    segments->WriteRecord(more.data(), 2 * kU, record, 10);
    EXPECT_EQ(2 * kU + 10, segments->get_RecordSize(record));
    EXPECT_EQ("ab" + ten.substr(2) + more, Value(record));
    // Bytes 54 to 83 cross from the first segment into the second at byte 64. They begin at byte
    // 44 of the added text, as that starts at 10.
    EXPECT_EQ(more.substr(kU - 20, 30), Read(record, 30, kU - 10));
    EXPECT_EQ(1024u + 3 * kS, file->get_Length());

    // A new record may start with a gap, which is filled with zeros; on an existing record a write
    // beyond the end is refused.
    const uint32_t fresh = segments->WriteRecord("xyz", 3, 0, kU + 2);
    EXPECT_EQ(std::string(kU + 2, '\0') + "xyz", Value(fresh));
    EXPECT_EQ(kU + 5, segments->get_UncompressedSize(fresh));
    EXPECT_TRUE(Sound({record, fresh}));
}

TEST_F(SegmentFileTest, TheUncompressedSizeIsKeptApart)
{
    const uint32_t record = Write(test::Pattern(kU + 3));
    segments->put_UncompressedSize(record, 5000);
    // Replacing the value changes the stored length to 5 but must leave the size set by hand
    // alone.
    Write("short", record);
    EXPECT_EQ(5000u, segments->get_UncompressedSize(record));
    EXPECT_EQ(5u, segments->get_RecordSize(record));
}

TEST_F(SegmentFileTest, ReadsAndWritesPastTheEndAreRefused)
{
    const uint32_t record = Write(test::Pattern(kU + 5));
    char buffer[3 * kU];
    struct Row
    {
        const char* what;
        std::function<void()> action;
    };
    // The record has 69 bytes and each row reaches just past that: a length of 70, an offset of
    // 70, 3 bytes from 67, and a write at 70.
    const Row rows[] = {
        {"read past the end", [&] { segments->ReadRecord(buffer, kU + 6, record); }},
        {"read at an offset past the end", [&] { segments->ReadRecord(buffer, 1, record, kU + 6); }},
        {"read running past the end", [&] { segments->ReadRecord(buffer, 3, record, kU + 3); }},
        {"write starting past the end", [&] { segments->WriteRecord("z", 1, record, kU + 6); }},
    };
    for (const Row& row : rows)
        EXPECT_EQ(kErrEof, test::ErrorCodeOf(row.action)) << row.what;
    // The refused write must not have changed or lengthened the record.
    EXPECT_EQ(test::Pattern(kU + 5), Value(record));
}

TEST_F(SegmentFileTest, SegmentNumbersOutsideTheFileNameBothNumbers)
{
    Write(test::Pattern(2 * kU));
    try
    {
        segments->get_SegmentOffset(3);
        FAIL() << "segment 3 of 2";
    }
    catch (const xInternalError& e)
    {
        EXPECT_EQ(kErrWrongSegment, e.get_ErrorCode());
        // The first parameter is the number asked for, the second the last segment of the file.
        EXPECT_EQ("3", test::Utf8(e.get_Param(1)));
        EXPECT_EQ("2", test::Utf8(e.get_Param(2)));
    }
    // Numbering starts at 1, so 0 is outside the file as well.
    const test::ThrownError zero = test::ErrorOf([&] { segments->get_SegmentOffset(0); });
    EXPECT_EQ(kErrWrongSegment, zero.code);
    EXPECT_EQ("0", zero.param);
    EXPECT_EQ(SegmentAt(2), segments->get_SegmentOffset(2));
}

TEST_F(SegmentFileTest, CompactionMovesAFirstSegmentAndStops)
{
    const uint32_t a = Write("a");
    const uint32_t b = Write("b");
    const uint32_t c = Write("c");
    segments->DeleteRecord(a);
    // A value no call here would return, so the test sees that Compact sets it.
    uint32_t old = 77;
    // The last segment, 3, moves into the hole at 1. As it begins a record, that record's number
    // changes, and Compact returns the new number and sets the old one so that the caller can
    // update its references.
    EXPECT_EQ(a, segments->Compact(10, old));
    EXPECT_EQ(c, old);
    EXPECT_EQ(1024u + 2 * kS, file->get_Length());
    EXPECT_TRUE(segments->get_IsCompact());
    EXPECT_EQ("c", Value(a));
    EXPECT_EQ("b", Value(b));
    EXPECT_TRUE(Sound({a, b}));
    // With no hole left, both numbers come back as 0.
    EXPECT_EQ(0u, segments->Compact(10, old));
    EXPECT_EQ(0u, old);
}

TEST_F(SegmentFileTest, CompactionRelinksAMovedInnerSegment)
{
    const uint32_t a = Write("a");
    const std::string value = test::Pattern(2 * kU, 9);
    const uint32_t b = Write(value); // segments 2, 3
    segments->DeleteRecord(a);
    uint32_t old = 77;
    // Segment 3 moves to 1, but it is the second piece of b. The record keeps its number, so there
    // is nothing to report and only b's next link changes.
    EXPECT_EQ(0u, segments->Compact(10, old));
    EXPECT_EQ(0u, old);
    EXPECT_EQ(1024u + 2 * kS, file->get_Length());
    EXPECT_EQ(1u, Header(b).mNextSegment);
    EXPECT_EQ(value, Value(b));
    EXPECT_TRUE(Sound({b}));
}

TEST_F(SegmentFileTest, CompactionUnlinksADeletedLastSegmentThatIsNotTheHead)
{
    uint32_t records[4];
    // The index comes from the element's address, giving "a" to "d" in segments 1 to 4. "d" stays
    // at the end, so the deletes below leave holes instead of cutting the file.
    for (uint32_t& record : records)
        record = Write(std::string(1, char('a' + (&record - records))));
    segments->DeleteRecord(records[2]);
    segments->DeleteRecord(records[1]);
    segments->DeleteRecord(records[0]); // chain 1, 2, 3
    uint32_t old = 0;
    EXPECT_EQ(1u, segments->Compact(1, old)); // "d" moves to 1; 2 is the head, 3 the last
    EXPECT_EQ((std::vector<uint32_t>{2, 3}), DeletedChain());
    EXPECT_EQ(3u, segments->get_LastSegment());

    // Only deleted segments follow "d" now. Segment 3 is last but 2 is the head, so 3 has to be
    // taken out of the middle of the chain before the file is cut; no record moves and the result
    // is 0.
    EXPECT_EQ(0u, segments->Compact(10, old));
    EXPECT_EQ(1024u + kS, file->get_Length());
    EXPECT_TRUE(segments->get_IsCompact());
    EXPECT_EQ("d", Value(1));
    EXPECT_TRUE(Sound({1}));
}

TEST_F(SegmentFileTest, DeleteAllRecordsEmptiesTheFile)
{
    const uint32_t a = Write(test::Pattern(3 * kU));
    Write("b");
    segments->DeleteRecord(a);
    segments->DeleteAllRecords();
    EXPECT_EQ(1024u, file->get_Length());
    EXPECT_TRUE(segments->get_IsEmpty());
    EXPECT_TRUE(segments->get_IsCompact());
    // The head of the deleted chain must be cleared in the file too, or the next record would be
    // sent to a segment that is gone.
    EXPECT_EQ(U32(0), file->Bytes(4, 4));
}

TEST_F(SegmentFileTest, DiagnoseReportsAnUnalignedLength)
{
    const uint32_t record = Write("a");
    EXPECT_TRUE(Sound({record}));
    // One byte more than a whole segment: 101 bytes after the header are no multiple of 100.
    segments->put_Length(1024 + kS + 1, true);
    smart_ptr<test::RecordingTextStream> stream(new test::RecordingTextStream);
    smart_ptr<BitSet> starts(new BitSet(1));
    starts->Append(record);
    EXPECT_FALSE(segments->Diagnose(smart_ptr<I_OStream>(stream.get()), kVerbose_VeryHigh, starts));
    EXPECT_NE(std::string::npos,
              stream->get_Text().find("\t\t\t\tLength of the segment file is not aligned to the segment size.\n"))
        << stream->get_Text();
}

TEST_F(SegmentFileTest, DiagnoseFindsSegmentsOfTwoRecords)
{
    const uint32_t a = Write(test::Pattern(2 * kU));
    const uint32_t b = Write("b");
    // The record a holds segments 1 and 2 and b holds 3, so after the patch both chains lead to
    // segment 2.
    Patch(SegmentAt(b), U32(2)); // b's next is a's second segment
    smart_ptr<test::RecordingTextStream> stream(new test::RecordingTextStream);
    smart_ptr<BitSet> starts(new BitSet(3));
    starts->Append(a);
    starts->Append(b);
    EXPECT_FALSE(segments->Diagnose(smart_ptr<I_OStream>(stream.get()), kVerbose_VeryHigh, starts));
    EXPECT_NE(std::string::npos, stream->get_Text().find("\t\t\t\t\tSegment 2 already belongs to OTHER record.\n"))
        << stream->get_Text();
}

TEST_F(SegmentFileTest, DumpRecordShowsItsChain)
{
    const uint32_t record = Write(test::Pattern(kU + 1));
    smart_ptr<test::RecordingTextStream> stream(new test::RecordingTextStream);
    segments->DumpRecord(record, smart_ptr<I_OStream>(stream.get()));
    // The text is compared letter by letter, so the labels are spelt as the dump prints them. The
    // 65 bytes show as 64 in segment 1 and 1 in segment 2, with the total only in the first.
    const std::string expected = "\tSegmen size:\t100\n\tDeleted segment:\t0\n"
                                 "===============================================\n\n"
                                 "Segment: 1\n\tIndex in record:\t1\n\tFirst Segment:\t1\n\tPrev Segment:\t0\n"
                                 "\tNext Segment:\t2\n\tData Lenght:\t65\n\tBytes in segment:\t64\n"
                                 "___________________________________\n"
                                 "Segment: 2\n\tIndex in record:\t2\n\tFirst Segment:\t1\n\tPrev Segment:\t1\n"
                                 "\tNext Segment:\t0\n\tData Lenght:\t0\n\tBytes in segment:\t1\n"
                                 "___________________________________\n";
    EXPECT_EQ(expected, stream->get_Text());
}

TEST_F(SegmentFileTest, NumbersFollowTheVolumesByteOrder)
{
    // The embedded file takes its byte order from its volume, here one that stores the high byte
    // first.
    smart_ptr<test::FakeEmbeddedFile> embedded(
        new test::FakeEmbeddedFile(smart_ptr<I_Volume>(new test::FakeVolume(true))));
    smart_ptr<SegmentFile> swapped(new SegmentFile(smart_ptr<I_File>(embedded.get()), kS));
    swapped->Create();
    const uint32_t record = swapped->WriteRecord("\x01\x02\x03", 3, 0);
    // The segment size 100 is 0x64. The lengths are given because a string literal would otherwise
    // end at its first zero byte.
    EXPECT_EQ(std::string("\x00\x00\x00\x64", 4), embedded->Bytes(0, 4));
    EXPECT_EQ(std::string("\x00\x00\x00\x01", 4), embedded->Bytes(SegmentAt(1) + 8, 4));  // mFirstSegment
    EXPECT_EQ(std::string("\x00\x00\x00\x03", 4), embedded->Bytes(SegmentAt(1) + 20, 4)); // mDataLength
    // Only the numbers in headers are swapped; the record's own bytes stay in order.
    EXPECT_EQ("\x01\x02\x03", embedded->Bytes(SegmentAt(1) + 36, 3));
    char value[3];
    swapped->ReadRecord(value, 3, record);
    EXPECT_EQ("\x01\x02\x03", std::string(value, 3));
}

// Sizes without payload, and sizes whose padding would be a huge allocation (as
// 0x40004000, found in a damaged file).
TEST(SegmentFileHeader, AnUnusableSegmentSizeIsRefused)
{
    test::InstallTestServices();
    // 36 leaves no byte for data after the segment header, and 0x1000001 is one above the largest
    // size accepted.
    for (uint32_t size : {0u, 36u, 0x1000001u, 0x40004000u, UINT32_MAX})
    {
        SCOPED_TRACE(size);
        smart_ptr<test::RecordingFile> file(new test::RecordingFile);
        smart_ptr<SegmentFile> made(new SegmentFile(smart_ptr<I_File>(file.get()), size));
        EXPECT_EQ(kErrInternal, test::ErrorCodeOf([&] { made->Create(); }));
        EXPECT_FALSE(file->get_IsOpen());

        // A full 1024-byte header and room for a segment of 100 follow the same layout as a good
        // file, so the size itself is the reason for the refusal.
        file->Fill(U32(size) + std::string(1020 + kS, '\0'));
        file->Close();
        smart_ptr<SegmentFile> opened(new SegmentFile(smart_ptr<I_File>(file.get()), kS));
        EXPECT_EQ(kErrInternal, test::ErrorCodeOf([&] { opened->Open(); }));
        EXPECT_FALSE(file->get_IsOpen());
        // Read on regardless, as by a table whose other files opened.
        EXPECT_EQ(kErrWrongSegment, test::ErrorCodeOf([&] { opened->get_RecordSize(1); }));
    }
}

TEST(SegmentFileHeader, TheSmallestAndLargestUsableSizesReopen)
{
    test::InstallTestServices();
    // 37 leaves a single byte of data per segment; the other is the upper limit.
    for (uint32_t size : {37u, 0x1000000u})
    {
        SCOPED_TRACE(size);
        smart_ptr<test::RecordingFile> file(new test::RecordingFile);
        smart_ptr<SegmentFile> made(new SegmentFile(smart_ptr<I_File>(file.get()), size));
        made->Create();
        made->Close();
        // Built with 100 on purpose: Open has to take the size from the file's header instead.
        smart_ptr<SegmentFile> opened(new SegmentFile(smart_ptr<I_File>(file.get()), kS));
        opened->Open();
        EXPECT_EQ(size, opened->get_SegmentSize());
    }
}

TEST_F(SegmentFileTest, ALoopInAChainIsAWrongSegment)
{
    const uint32_t record = Write(test::Pattern(3 * kU)); // 1, 2, 3
    // Holds the end of the file, so that the segments freed by the delete stay on the chain
    // instead of being cut off.
    const uint32_t other = Write("o");                    // 4
    Patch(SegmentAt(3), U32(2));                          // 3 goes back to 2
    // The data length lies 20 bytes into the segment header. At 640 bytes it calls for ten
    // segments, while the chain runs 1, 2, 3, 2, 3 and so on.
    Patch(SegmentAt(1) + 20, U32(10 * kU));               // a length that walks on
    char buffer[10 * kU] = {};
    smart_ptr<test::RecordingTextStream> stream(new test::RecordingTextStream);
    struct Row
    {
        const char* what;
        std::function<void()> action;
    };
    // The rows share one damaged record, so the delete comes last: it frees the record the others
    // need.
    const Row rows[] = {
        {"read", [&] { segments->ReadRecord(buffer, 10 * kU, record); }},
        {"read at an offset", [&] { segments->ReadRecord(buffer, 1, record, 5 * kU); }},
        {"write at an offset", [&] { segments->WriteRecord("z", 1, record, 5 * kU); }},
        {"whole write", [&] { segments->WriteRecord(buffer, 10 * kU, record); }},
        {"cut", [&] { segments->put_RecordSize(record, 5 * kU); }},
        {"dump", [&] { segments->DumpRecord(record, smart_ptr<I_OStream>(stream.get())); }},
        {"delete", [&] { segments->DeleteRecord(record); }},
    };
    for (const Row& row : rows)
        EXPECT_EQ(kErrWrongSegment, test::ErrorCodeOf(row.action)) << row.what;
    // The delete freed each segment of the loop once.
    EXPECT_EQ((std::vector<uint32_t>{1, 2, 3}), DeletedChain());
    EXPECT_TRUE(Sound({other}));
    EXPECT_EQ("o", Value(other));
}

TEST_F(SegmentFileTest, ASegmentOfAnotherRecordIsNeverWritten)
{
    const uint32_t a = Write("a");
    const uint32_t b = Write("b");
    segments->DeleteRecord(a);
    // Segment 1 is on the deleted chain, so the old number no longer names a record that can be
    // written.
    EXPECT_EQ(kErrWrongSegment, test::ErrorCodeOf([&] { Write("x", a); }));
    Patch(SegmentAt(b), U32(1)); // b now points into deleted space
    // With a length of 128 the record claims two segments, which makes the write follow the bad
    // link to segment 1.
    Patch(SegmentAt(b) + 20, U32(2 * kU));
    const std::string value = test::Pattern(2 * kU);
    EXPECT_EQ(kErrWrongSegment, test::ErrorCodeOf([&] { Write(value, b); }));
    // The refused write neither took segment 1 from the chain nor put one of b's on it.
    EXPECT_EQ((std::vector<uint32_t>{1}), DeletedChain());
}

TEST_F(SegmentFileTest, AFailedWriteKeepsAnExistingRecord)
{
    const std::string value = test::Pattern(2 * kU, 4);
    const uint32_t record = Write(value);
    const uint64_t length = file->get_Length();
    // The very first write fails, so nothing of the new value reaches the file and the old one
    // reads back whole.
    file->failAt = 1;
    EXPECT_EQ(28u, test::ErrorCodeOf([&] { Write(test::Pattern(3 * kU, 6), record); }));
    EXPECT_EQ(value, Value(record));

    file->failAt = 2; // the first header goes, its payload fails
    EXPECT_EQ(28u, test::ErrorCodeOf([&] { Write(test::Pattern(3 * kU, 6), record); }));
    // The contents are no longer promised here, only the structure: the record is still live, and
    // the third segment the longer value needed is not left behind.
    EXPECT_EQ(1u, Header(record).mIndex);
    EXPECT_TRUE(segments->get_IsCompact());
    EXPECT_EQ(length, file->get_Length());
    EXPECT_TRUE(Sound({record}));

    file->failAt = 4; // fails at the new record's second header
    EXPECT_EQ(28u, test::ErrorCodeOf([&] { Write(test::Pattern(3 * kU, 7)); }));
    // A new record that fails half way gives back the segments it took: the file is no longer than
    // before and none is left on the deleted chain.
    EXPECT_EQ(length, file->get_Length());
    EXPECT_TRUE(segments->get_IsCompact());
    EXPECT_TRUE(Sound({record}));
}

TEST_F(SegmentFileTest, SizeZeroKeepsTheFirstSegment)
{
    const uint32_t record = Write(test::Pattern(3 * kU));
    const uint32_t other = Write("o");
    // The first segment stays because its number is the record's number, which callers still hold.
    segments->put_RecordSize(record, 0);
    EXPECT_EQ(0u, segments->get_RecordSize(record));
    EXPECT_EQ(1u, Header(record).mIndex);
    EXPECT_EQ(0u, Header(record).mNextSegment);
    EXPECT_EQ((std::vector<uint32_t>{2, 3}), DeletedChain());
    EXPECT_TRUE(Sound({record, other}));
    Write("again", record);
    EXPECT_EQ("again", Value(record));
    // Five bytes fit in the segment that was kept, so none is taken from the chain.
    EXPECT_EQ((std::vector<uint32_t>{2, 3}), DeletedChain());
}

TEST_F(SegmentFileTest, GrownBytesReadAsZeros)
{
    const uint32_t record = Write(test::Pattern(40, 2));
    Write("abc", record); // bytes 3..39 of the segment still hold the old value
    // Growing within the segment has to clear bytes 3 to 39, or the old value would show through.
    segments->put_RecordSize(record, 40);
    EXPECT_EQ("abc" + std::string(37, '\0'), Value(record));

    // 133 bytes need three segments; 3 of them are "abc" and the other 130 must read as zeros.
    segments->put_RecordSize(record, 2 * kU + 5);
    EXPECT_EQ(3u, segments->get_LastSegment());
    EXPECT_EQ("abc" + std::string(2 * kU + 2, '\0'), Value(record));
    EXPECT_EQ(1024u + 3 * kS, file->get_Length());

    // 65 bytes need two segments, and the third, being last in the file, is cut off instead of
    // joining the deleted chain.
    segments->put_RecordSize(record, kU + 1);
    EXPECT_EQ(2u, segments->get_LastSegment());
    EXPECT_EQ("abc" + std::string(kU - 2, '\0'), Value(record));
    EXPECT_TRUE(Sound({record}));
}

} // namespace
} // namespace qmx
