// A segment file opened from an image: every record found by its first segment
// read through, the file diagnosed, then a record written, one deleted, the file
// compacted and diagnosed again.
//
// Input: the whole segment file as it lies on disk. Seeds: a file of 128-byte
// segments made by the segment file's own code, with records of several lengths
// and a deleted one.
#include <algorithm>
#include <string>
#include <vector>

#include "base/errors/xException.h"
#include "base/object/Enumerations.h"
#include "base/sets/BitSet.h"
#include "engine/storage/volumes/SegmentFile.h"
#include "tests/fuzz/FuzzStorage.h"

namespace
{

using qmx::smart_ptr;

constexpr uint32_t kSegmentSize = 128;
// The most bytes read of one record.
constexpr uint32_t kReadLimit = 1 << 16;

// The records: every segment that says it is the first of its record.
smart_ptr<qmx::BitSet> RecordStarts(qmx::SegmentFile& segments)
{
    const uint32_t last = segments.get_LastSegment();
    smart_ptr<qmx::BitSet> starts(new qmx::BitSet(last));
    qmx::SegmentHeader header;
    for (uint32_t segment = 1; segment <= last; ++segment)
    {
        segments.ReadSegmentHeader(segment, header);
        if (header.mIndex == 1 && header.mFirstSegment == segment)
            starts->Append(segment);
    }
    return starts;
}

void ReadRecords(qmx::SegmentFile& segments, qmx::BitSet& starts)
{
    std::vector<char> buffer(kReadLimit);
    for (uint32_t record = 1; record <= segments.get_LastSegment(); ++record)
    {
        if (!starts.Include(record))
            continue;
        try
        {
            const uint32_t length = std::min(segments.get_RecordSize(record), kReadLimit);
            segments.ReadRecord(buffer.data(), length, record);
        }
        catch (const qmx::xException&)
        {
        }
    }
}

void WalkSegments(const uint8_t* data, size_t size)
{
    qmx::fuzz::InitializeEngine();
    const smart_ptr<qmx::File_RAM> file = qmx::fuzz::RamFile(data, size);
    try
    {
        smart_ptr<qmx::SegmentFile> segments(new qmx::SegmentFile(smart_ptr<qmx::I_File>(file.get()), kSegmentSize));
        segments->Open();
        const smart_ptr<qmx::BitSet> starts = RecordStarts(*segments);
        ReadRecords(*segments, *starts);
        qmx::String report;
        (void)segments->Diagnose(qmx::fuzz::ReportTo(report), qmx::kVerbose_VeryHigh, starts);
        const std::string bytes(300, 'n');
        const uint32_t made = segments->WriteRecord(bytes.data(), static_cast<uint32_t>(bytes.size()), 0);
        segments->DeleteRecord(made);
        uint32_t oldNumber = 0;
        (void)segments->Compact(4, oldNumber);
        (void)segments->Diagnose(qmx::fuzz::ReportTo(report), qmx::kVerbose_VeryHigh, RecordStarts(*segments));
        segments->Close();
    }
    catch (const qmx::xException&)
    {
    }
}

std::vector<qmx::fuzz::Bytes> SegmentFiles()
{
    const smart_ptr<qmx::File_RAM> file = qmx::fuzz::MemoryFile();
    {
        smart_ptr<qmx::SegmentFile> segments(new qmx::SegmentFile(smart_ptr<qmx::I_File>(file.get()), kSegmentSize));
        segments->Create();
        uint32_t second = 0;
        for (const uint32_t length : {0u, 50u, 92u, 93u, 400u, 1000u})
        {
            const std::string bytes(length, static_cast<char>('a' + length % 26));
            const uint32_t record = segments->WriteRecord(bytes.data(), length, 0);
            if (length == 50)
                second = record;
        }
        segments->DeleteRecord(second);
        segments->Close();
    }
    return {qmx::fuzz::ImageOf(file)};
}

} // namespace

ZK_FUZZ_HARNESS(segment_file, WalkSegments, SegmentFiles)
