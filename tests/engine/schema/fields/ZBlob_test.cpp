// The BLOB field over the table fixture: segment sizes, values of 0, 1, payload,
// segment-size and many-segment lengths plain and compressed (the stored chain and
// its zlib stream), who owns which chain through a change (no chain leaked or freed
// early), copied buffers, deletion and undo, compression of stored values, file
// import and export, catalogue items, compaction, diagnosis and the NULL searches.
#include "engine/schema/fields/ZBlob.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "base/errors/xException.h"
#include "base/io/Compressor.h"
#include "base/io/I_Location.h"
#include "base/io/NamedProperties.h"
#include "base/io/PropertyContainer.h"
#include "base/sets/BitSet.h"
#include "engine/interfaces/I_Record.h"
#include "engine/schema/fields/BLOBStorage.h"
#include "engine/schema/fields/FieldFlags.h"
#include "engine/schema/fields/MakeNewField.h"
#include "engine/storage/volumes/SegmentFile.h"
#include "tests/engine/schema/fields/FieldStorageFixture.h"
#include "tests/support/RecordingTextStream.h"

namespace qmx
{
namespace
{

constexpr uint32_t kBlob = 23;
// 92 payload bytes a segment.
constexpr uint32_t kSegmentSize = 128;

// Repeats after 251 bytes, a prime that shares no factor with the 92-byte payload, so swapped or
// repeated segments show up. Pattern(3) is 13, 20, 27; another seed shifts the start, which tells
// the values of different records apart.
std::string Pattern(uint32_t length, uint32_t seed = 1)
{
    std::string bytes(length, '\0');
    for (uint32_t i = 0; i < length; ++i)
        bytes[i] = static_cast<char>((i * 7 + seed * 13) % 251);
    return bytes;
}

// A zlib stream inflated by the base library's compressor, which knows nothing of
// the field: at most `size` bytes.
std::string Inflate(const std::string& stream, uint32_t size)
{
    ZipCompressor compressor(9, 0x8000);
    std::string out(size, '\0');
    // The output goes straight into `out`, which must keep its size and address until the stream
    // is finished.
    compressor.PrepareUncompress(out.data(), size);
    // Feeds the stream in pieces as large as the compressor's buffer; the last piece may be
    // smaller.
    for (size_t at = 0; at < stream.size(); at += compressor.get_BufferSize())
    {
        const uint32_t piece = static_cast<uint32_t>(std::min<size_t>(compressor.get_BufferSize(), stream.size() - at));
        std::memcpy(compressor.get_Buffer(), stream.data() + at, piece);
        compressor.Uncompress(piece);
        compressor.ResetBuffer(false);
    }
    // Trims to what really came out, so a stream that holds less than `size` bytes does not
    // compare equal. The total is read before the compressor is finalized.
    out.resize(static_cast<size_t>(compressor.get_TotalUncompressed()));
    compressor.FinalizeUncompress();
    return out;
}

// Segments of the file that belong to a record.
uint32_t UsedSegments(SegmentFile& file)
{
    uint32_t used = 0;
    // Segment numbers start at 1, since 0 stands for no chain.
    for (uint32_t segment = 1; segment <= file.get_LastSegment(); ++segment)
    {
        SegmentHeader header;
        file.ReadSegmentHeader(segment, header);
        // A header with mIndex 0 is a free segment. Counting the others shows both a leaked chain,
        // as too many, and one freed too early, as too few.
        used += header.mIndex != 0 ? 1 : 0;
    }
    return used;
}

// The column of a BLOB holds the number of the first segment, and the bytes lie in a chain in the
// segment file. Tests move the current record with GoTo, load it with ReadValue, change the field
// and store it with WriteValue. They then check the bytes and the number of used segments.
class ZBlobTest : public test::FieldStorageFixture
{
protected:
    // References from NewField must not be used once this has run.
    void ReleaseFields() override { fields.clear(); }

    // A fourth volume is needed beside data, index and temporary ones: it holds the segments.
    void UseVolumes()
    {
        table->get_TestStorage().UseVolumes(AddVolume("data.dat"), AddVolume("index.ind"), AddVolume("temp.tmp"),
                                            AddVolume("blob.blb"));
    }

    // Creates a nullable BLOB column over `records` records, which read as NULL until they are
    // written.
    ZBlob& NewField(uint16_t flags = 0, uint32_t segmentSize = kSegmentSize, uint32_t records = 4)
    {
        const smart_ptr<PropertyContainer> properties(new PropertyContainer());
        // The segment size is passed as a property at creation, because it can no longer change
        // once the segment file exists.
        properties->Add(smart_ptr<I_Property>(new Prop_SegmentSize(segmentSize)));
        smart_ptr<ZBlob> field(dynamic_cast<ZBlob*>(MakeNewField(String("b"), kBlob)));
        field->FinishCreate(smart_ptr<I_Table>(table.get()), kBlob, flags, properties);
        field->get_Storage()->Create();
        table->put_RecordCount(records);
        fields.push_back(field);
        return *field;
    }

    // Moves the current record of the table. The field treats this record differently from others,
    // for example in OnDeleteRecord, so it has to match the number passed to ReadValue and
    // WriteValue.
    void GoTo(uint32_t recId) { table->get_Record()->put_RecID(recId); }

    // The record's value as the field reads it back; "<NULL>" for NULL.
    std::string Read(ZBlob& field, uint32_t recId)
    {
        GoTo(recId);
        field.ReadValue(recId);
        if (field.get_IsNull())
            return "<NULL>";
        // Asks for exactly the stored size, since a request for more throws. An empty value gives
        // an empty string, not "<NULL>".
        std::string bytes(field.get_DataSize(), '\0');
        EXPECT_EQ(bytes.size(), field.ReadData(bytes.data(), static_cast<uint32_t>(bytes.size())));
        return bytes;
    }

    // Runs a whole change of one record: load, replace the bytes, store.
    void Write(ZBlob& field, uint32_t recId, const std::string& bytes)
    {
        GoTo(recId);
        // Loads the old value first, so that the field knows the chain of this record and can free
        // it when the new one is stored.
        field.ReadValue(recId);
        field.WriteData(bytes.data(), static_cast<uint32_t>(bytes.size()));
        field.WriteValue(recId);
        // Clears the change mark, so that the next ReadValue starts from an unchanged field.
        field.put_IsDirty(false);
    }

    // The raw bytes of a record's chain.
    static std::string Chain(ZBlob& field, uint32_t first)
    {
        // Bypasses the field, so a compressed value comes back as its zlib stream and not as the
        // original bytes. `first` must be the first segment of a chain, not 0.
        SegmentFile& file = *field.get_SegmentFile();
        std::string bytes(file.get_RecordSize(first), '\0');
        file.ReadRecord(bytes.data(), static_cast<uint32_t>(bytes.size()), first);
        return bytes;
    }

    std::vector<smart_ptr<ZBlob>> fields;
};

TEST_F(ZBlobTest, SegmentSizeTypeAndFlags)
{
    UseVolumes();
    // 128 is the smallest segment size. Lower values, 0 included, are raised to it, and 129 is
    // kept as given.
    const struct
    {
        uint32_t given;
        uint32_t kept;
    } sizes[] = {{0, 128}, {100, 128}, {127, 128}, {128, 128}, {129, 129}};
    for (const auto& size : sizes)
    {
        const std::unique_ptr<ZBlob> field(new ZBlob(String("b"), size.given));
        EXPECT_EQ(size.kept, field->get_SegmentSize()) << size.given;
    }
    // Asks for flags that a BLOB column does not take. They are dropped without an error, and the
    // field is nullable although that flag was not passed.
    ZBlob& field = NewField(kFldIndexed | kFldUnique | kFldIdentity | kFldTemporary, 200);
    EXPECT_EQ(kBlob, field.get_Type());
    EXPECT_EQ(u"BLOB", std::u16string(field.get_TypeString("de_DE").c_str()));
    EXPECT_TRUE(field.get_Nullable());
    EXPECT_FALSE(field.get_Indexed());
    EXPECT_FALSE(field.get_Unique());
    EXPECT_FALSE(field.get_Identity());
    EXPECT_FALSE(field.get_IsTemporary());
    EXPECT_EQ(200u, field.get_SegmentFile()->get_SegmentSize());
    // Once the segment file exists the size stays.
    field.put_SegmentSize(512);
    // The later put_SegmentSize is ignored without an exception; existing chains are laid out in
    // segments of 200 bytes.
    EXPECT_EQ(200u, field.get_SegmentSize());
    EXPECT_NE(nullptr, field.QueryInterface(IID_I_FldBlob));
    EXPECT_EQ(200, field.get_Properties()->get_Property(String("segmentSize"))->get_Long());
}

TEST_F(ZBlobTest, ValuesOfEveryLengthReadBackPlainAndCompressed)
{
    // Picked around the 92-byte payload: 92 fills one segment, 128 needs two (92 + 36), 5000 needs
    // 55 and 70000 needs 761. 70000 also exceeds what 16 bits can count.
    const uint32_t lengths[] = {0, 1, 92, 128, 5000, 70000};
    for (const bool compressed : {false, true})
    {
        Restart();
        UseVolumes();
        ZBlob& field = NewField(compressed ? kFldCompressed : 0, kSegmentSize, 6);
        EXPECT_EQ(compressed, field.get_Compressed());
        for (uint32_t i = 0; i < 6; ++i)
            Write(field, i + 1, Pattern(lengths[i], i));
        // Reads start after all writes are done, so a write that damaged the chain of an earlier
        // record is noticed.
        for (uint32_t i = 0; i < 6; ++i)
        {
            EXPECT_EQ(Pattern(lengths[i], i), Read(field, i + 1)) << lengths[i] << " compressed " << compressed;
            // Belongs to the record that Read has just loaded.
            const uint32_t first = field.get_FirstSegment();
            ASSERT_NE(0u, first) << "an empty value is not NULL";
            SegmentFile& file = *field.get_SegmentFile();
            // An empty value is stored as a plain chain of length 0 even in a compressed column,
            // so there is no stream to check.
            if (!compressed || lengths[i] == 0)
            {
                EXPECT_EQ(lengths[i], file.get_RecordSize(first));
                EXPECT_EQ(Pattern(lengths[i], i), Chain(field, first));
                continue;
            }
            // One zlib stream at level 9 of the whole value.
            EXPECT_EQ(lengths[i], file.get_UncompressedSize(first));
            const std::string stream = Chain(field, first);
            // Stops here if the two header bytes read below are not there.
            ASSERT_GE(stream.size(), 2u);
            // 0x78 is the zlib header for deflate with a 32 KB window, and 0xDA marks the highest
            // compression level. Together they make 30938 = 31 * 998, the multiple of 31 that zlib
            // demands.
            EXPECT_EQ(0x78, static_cast<uint8_t>(stream[0]));
            EXPECT_EQ(0xDA, static_cast<uint8_t>(stream[1]));
            EXPECT_EQ(Pattern(lengths[i], i), Inflate(stream, lengths[i]));
        }
        // A null stream is allowed: the result alone tells whether the chains are sound.
        EXPECT_TRUE(field.Diagnose(smart_ptr<I_OStream>(), kVerbose_VeryHigh));
    }
}

// Follows the number of used segments through each stage of a change. At most two chains exist for
// the record at a time: the stored one and the latest unwritten one.
TEST_F(ZBlobTest, AChangeOwnsOnlyItsNewChainUntilTheRecordIsWritten)
{
    UseVolumes();
    ZBlob& field = NewField();
    SegmentFile& file = *field.get_SegmentFile();
    Write(field, 1, Pattern(200)); // 3 segments
    ASSERT_EQ(3u, UsedSegments(file));

    // Two writes before WriteValue: the first new chain goes at the second, the
    // stored chain stays until the record is written.
    GoTo(1);
    field.ReadValue(1);
    field.WriteData("first", 5);
    field.WriteData("second", 6);
    // 3 stored segments and 1 for "second"; the chain of "first" is already free.
    EXPECT_EQ(4u, UsedSegments(file));
    field.WriteValue(1);
    field.put_IsDirty(false);
    // WriteValue has put the new chain in the column and freed the 3 old segments.
    EXPECT_EQ(1u, UsedSegments(file));
    EXPECT_EQ("second", Read(field, 1));

    // An abandoned change: reading again frees the unwritten chain.
    field.WriteData(Pattern(300).data(), 300);
    // 300 bytes take 4 segments (3 * 92 + 24), beside the 1 that is stored.
    EXPECT_EQ(5u, UsedSegments(file));
    EXPECT_EQ("second", Read(field, 1));
    EXPECT_EQ(1u, UsedSegments(file));

    // Writing the record unchanged (another column changed) keeps its chain.
    const uint32_t first = field.get_FirstSegment();
    field.WriteValue(1);
    EXPECT_EQ(first, field.get_FirstSegment());
    EXPECT_EQ(1u, UsedSegments(file));

    // NULL: false leaves NULL alone; true frees the chain when the record is written.
    field.put_IsNull(true, EValueAccess(2));
    EXPECT_TRUE(field.get_IsNull());
    // Clearing NULL has no effect, because there is no data that the field could show instead.
    field.put_IsNull(false, EValueAccess(2));
    EXPECT_TRUE(field.get_IsNull());
    field.WriteValue(1);
    // The old chain is released by this write, not by put_IsNull, so the change could still have
    // been abandoned before it.
    EXPECT_EQ(0u, UsedSegments(file));
    EXPECT_EQ("<NULL>", Read(field, 1));
    // A separate value of the column's own type. ReadValue with this argument loads the bare
    // column content, here to prove that the stored number itself is NULL.
    const smart_ptr<I_Value> raw = field.get_Value()->Clone(false);
    field.ReadValue(1, raw);
    EXPECT_TRUE(raw->get_IsNull());
}

// Two records must not share a chain, or freeing one would destroy the other. WriteValue therefore
// copies the chain when the buffer was read from a different record.
TEST_F(ZBlobTest, ACopiedBufferGivesTheRecordItsOwnChain)
{
    UseVolumes();
    for (const bool compressed : {false, true})
    {
        Restart();
        UseVolumes();
        ZBlob& field = NewField(compressed ? kFldCompressed : 0);
        Write(field, 1, Pattern(500));
        GoTo(1);
        field.ReadValue(1);
        const uint32_t source = field.get_FirstSegment();
        // Record 2 written from record 1's buffer.
        GoTo(2);
        // The buffer still names the chain of record 1 at this point.
        field.WriteValue(2);
        field.ReadValue(2);
        EXPECT_NE(source, field.get_FirstSegment());
        // The copy keeps its form: a compressed chain stays compressed with the same original
        // length, and for a plain one both sides are 0.
        EXPECT_EQ(field.get_SegmentFile()->get_UncompressedSize(source),
                  field.get_SegmentFile()->get_UncompressedSize(field.get_FirstSegment()));
        // Changing record 2 leaves record 1 alone.
        Write(field, 2, "two");
        // Replacing the value of record 2 freed only its own copy.
        EXPECT_EQ(Pattern(500), Read(field, 1)) << compressed;
        EXPECT_EQ("two", Read(field, 2));
        // Assigning a BLOB field copies its data, not its segment number.
        GoTo(2);
        field.ReadValue(2);
        // Source and target are the same field, the hardest case: the data must be read before the
        // old value is given up.
        field.Assign(field);
        field.WriteValue(2);
        EXPECT_EQ("two", Read(field, 2));
        EXPECT_TRUE(field.Diagnose(smart_ptr<I_OStream>(), kVerbose_VeryHigh));
    }
}

// Counts segments again: 100 bytes take 2 and 10 bytes take 1, so the three records start with 5.
TEST_F(ZBlobTest, DeletingAndUndoingRecordsFreesTheirChains)
{
    UseVolumes();
    ZBlob& field = NewField();
    SegmentFile& file = *field.get_SegmentFile();
    Write(field, 1, Pattern(100));
    Write(field, 2, Pattern(100, 2));
    Write(field, 3, Pattern(10, 3));
    ASSERT_EQ(5u, UsedSegments(file));

    // Another record than the current one.
    GoTo(1);
    field.ReadValue(1);
    // Record 1 is loaded while record 2 is deleted, so the field has to find the chain through the
    // column and not through its buffer. 5 - 2 leaves 3.
    field.OnDeleteRecord(2);
    EXPECT_EQ(3u, UsedSegments(file));
    EXPECT_EQ("<NULL>", Read(field, 2));
    // The current record, with a change in progress.
    GoTo(1);
    field.ReadValue(1);
    field.WriteData("x", 1);
    // Both chains of record 1 must go, the 2 stored segments and the unwritten one for "x". What
    // remains is the segment of record 3.
    field.OnDeleteRecord(1);
    EXPECT_EQ(1u, UsedSegments(file));
    EXPECT_EQ("<NULL>", Read(field, 1));

    // Undoing an insertion: the column is NULL again and the chain stays with the
    // field, to be written again or freed.
    GoTo(4);
    field.ReadValue(4);
    field.WriteData("new", 3);
    field.WriteValue(4);
    field.UndoInsert(4);
    const smart_ptr<I_Value> raw = field.get_Value()->Clone(false);
    field.ReadValue(4, raw);
    EXPECT_TRUE(raw->get_IsNull());
    // One segment for record 3 and one for "new", which no column names at this moment.
    EXPECT_EQ(2u, UsedSegments(file));
    // Stores the chain that the field kept. The count stays 2 below, so it was used again and not
    // copied.
    field.WriteValue(4);
    EXPECT_EQ("new", Read(field, 4));
    EXPECT_EQ(2u, UsedSegments(file));
    EXPECT_EQ(Pattern(10, 3), Read(field, 3));
}

// Switching compression rewrites the values already stored, in both directions, and updates the
// catalogue item with them.
TEST_F(ZBlobTest, CompressionOfStoredValuesKeepsThemAndWritesTheItem)
{
    UseVolumes();
    ZBlob& field = NewField();
    // A value of many segments, an empty one, a single byte and one of 40000 bytes, each of which
    // must survive both conversions.
    const std::string values[] = {Pattern(3000), "", Pattern(1), Pattern(40000, 4)};
    for (uint32_t i = 0; i < 4; ++i)
        Write(field, i + 1, values[i]);
    field.put_Compressed(true);
    EXPECT_TRUE(field.get_Compressed());
    bool found = false;
    EXPECT_EQ(1, table->get_TestSchema().GetPropertyAsLong(smart_ptr<I_SchemaStorable>(&field), kSysItem_Compressed,
                                                           &found));
    for (uint32_t i = 0; i < 4; ++i)
    {
        EXPECT_EQ(values[i], Read(field, i + 1)) << i;
        // The empty value stays a plain chain, so it has no original length to compare.
        if (!values[i].empty())
        {
            EXPECT_EQ(values[i].size(), field.get_SegmentFile()->get_UncompressedSize(field.get_FirstSegment()));
        }
    }
    // The loop has left the field on record 4. Its 40000 bytes repeat after 251, so the stream
    // must be shorter.
    EXPECT_LT(field.get_SegmentFile()->get_RecordSize(field.get_FirstSegment()), 40000u);

    field.put_Compressed(false);
    EXPECT_FALSE(field.get_Compressed());
    EXPECT_EQ(0, table->get_TestSchema().GetPropertyAsLong(smart_ptr<I_SchemaStorable>(&field), kSysItem_Compressed,
                                                           &found));
    for (uint32_t i = 0; i < 4; ++i)
    {
        EXPECT_EQ(values[i], Read(field, i + 1)) << i;
        // An original length of 0 marks a plain chain, so this shows that no value was left
        // compressed.
        EXPECT_EQ(0u, field.get_SegmentFile()->get_UncompressedSize(field.get_FirstSegment()));
        EXPECT_EQ(values[i].size(), field.get_SegmentFile()->get_RecordSize(field.get_FirstSegment()));
    }
    EXPECT_TRUE(field.Diagnose(smart_ptr<I_OStream>(), kVerbose_VeryHigh));
}

TEST_F(ZBlobTest, FilesInAndOut)
{
    UseVolumes();
    ZBlob& field = NewField(kFldCompressed);
    const std::string in = PathOf("in.bin");
    const std::string bytes = Pattern(10000);
    // The temporary stream closes at the end of this statement, so the file is complete before
    // FromFile opens it.
    std::ofstream(in, std::ios::binary).write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    GoTo(1);
    field.ReadValue(1);
    // Replaces the loaded value like WriteData does; the record gets it with the WriteValue that
    // follows.
    field.FromFile(smart_ptr<I_Disk_Location>(CreateDiskLocation(in.c_str())));
    field.WriteValue(1);
    EXPECT_EQ(bytes, Read(field, 1));

    const std::string out = PathOf("out.bin");
    // Exports the value loaded last, which is record 1 from the Read above. The file must hold the
    // original bytes, not the zlib stream.
    field.ToFile(smart_ptr<I_Disk_Location>(CreateDiskLocation(out.c_str())));
    std::ifstream file(out, std::ios::binary);
    EXPECT_EQ(bytes, std::string(std::istreambuf_iterator<char>(file), {}));
    // An existing file is refused; a NULL value gives an empty file.
    EXPECT_ANY_THROW(field.ToFile(smart_ptr<I_Disk_Location>(CreateDiskLocation(out.c_str()))));
    // Called for its effect only: it loads record 2, which was not written and is therefore NULL.
    Read(field, 2);
    const std::string empty = PathOf("empty.bin");
    field.ToFile(smart_ptr<I_Disk_Location>(CreateDiskLocation(empty.c_str())));
    std::ifstream none(empty, std::ios::binary);
    EXPECT_EQ("", std::string(std::istreambuf_iterator<char>(none), {}));
    // A missing file changes nothing.
    EXPECT_ANY_THROW(field.FromFile(smart_ptr<I_Disk_Location>(CreateDiskLocation(PathOf("missing").c_str()))));
    // The field was NULL from record 2, and the failed import must not have started a new value.
    EXPECT_TRUE(field.get_IsNull());
}

TEST_F(ZBlobTest, CatalogueItemsAndDataSize)
{
    UseVolumes();
    ZBlob& field = NewField(kFldCompressed, 300);
    field.WriteProperties();
    const smart_ptr<I_SchemaStorable> self(&field);
    bool found = false;
    // The item holds the segment size in bytes as it was asked for.
    EXPECT_EQ(300, table->get_TestSchema().GetPropertyAsLong(self, kSysItem_Segment, &found));
    EXPECT_TRUE(found);
    EXPECT_EQ(1, table->get_TestSchema().GetPropertyAsLong(self, kSysItem_Compressed, &found));

    // The rest of the test works on a plain chain, whose length in bytes can be cut directly.
    field.put_Compressed(false);
    Write(field, 1, Pattern(1000));
    GoTo(1);
    field.ReadValue(1);
    // Takes effect on the stored chain at once: the Read below gets 10 bytes although WriteValue
    // was not called.
    field.put_DataSize(10);
    EXPECT_EQ(10u, field.get_DataSize());
    EXPECT_EQ(Pattern(10), Read(field, 1));
    // More than the value holds: the end of the chain.
    char buffer[20];
    // Caught by hand, since EXPECT_THROW would check the type of the exception but not its code.
    try
    {
        field.ReadData(buffer, 20);
        ADD_FAILURE() << "read past the value";
    }
    catch (const xException& e)
    {
        EXPECT_EQ(0x99518u, e.get_ErrorCode());
    }
}

// Compaction moves chains into free segments and must then correct the first segment number in the
// column of the record that owns each one.
TEST_F(ZBlobTest, CompactionMovesChainsAndFixesTheirRecords)
{
    UseVolumes();
    ZBlob& field = NewField(0, kSegmentSize, 4);
    Write(field, 1, Pattern(300, 1));
    Write(field, 2, Pattern(50, 2));
    Write(field, 3, Pattern(300, 3));
    Write(field, 4, Pattern(50, 4));
    // Frees the 4 segments at the start of the file that held 300 bytes, which leaves a gap before
    // the chains of the other records.
    Write(field, 1, "");
    EXPECT_FALSE(field.get_SegmentFile()->get_IsCompact());
    // Compact returns false while work is left and true once it is done, so the loop repeats until
    // then.
    while (!field.Compact(0))
    {
    }
    // A further call on a file that is already compact has nothing to do and reports success at
    // once.
    EXPECT_TRUE(field.Compact(3));
    EXPECT_EQ("", Read(field, 1));
    EXPECT_EQ(Pattern(50, 2), Read(field, 2));
    EXPECT_EQ(Pattern(300, 3), Read(field, 3));
    EXPECT_EQ(Pattern(50, 4), Read(field, 4));
    // As many used segments as the number of the last one means that no free segment is left in
    // between.
    EXPECT_EQ(UsedSegments(*field.get_SegmentFile()), field.get_SegmentFile()->get_LastSegment());
    EXPECT_TRUE(field.Diagnose(smart_ptr<I_OStream>(), kVerbose_VeryHigh));
}

// Damages the column on purpose, in two ways that diagnosis has to tell apart, and checks that the
// verbosity changes the report but not the result.
TEST_F(ZBlobTest, DiagnosisFindsSegmentsPastTheEndAndSharedChains)
{
    UseVolumes();
    ZBlob& field = NewField(0, kSegmentSize, 3);
    Write(field, 1, "one");
    Write(field, 2, "two");
    // Holds a bare segment number, which the test can copy or invent without the field managing a
    // chain for it.
    const smart_ptr<I_Value> raw = field.get_Value()->Clone(false);
    field.ReadValue(1, raw);
    // Record 3 names record 1's chain.
    field.Field_Imp::WriteValue(3, raw);
    // Diagnosis goes through the records in order, so record 1 claims segment 1 and the fault is
    // reported for record 3.
    const smart_ptr<test::RecordingTextStream> report(new test::RecordingTextStream());
    EXPECT_FALSE(field.Diagnose(smart_ptr<I_OStream>(report.get()), kVerbose_VeryHigh));
    EXPECT_NE(std::string::npos, report->get_Text().find("\t.RecID: 3. Segment: 1. already in use.\n"));

    // Only segments 1 and 2 exist, so 99 lies past the end of the file.
    raw->put_ULong(99);
    field.Field_Imp::WriteValue(3, raw);
    const smart_ptr<test::RecordingTextStream> past(new test::RecordingTextStream());
    EXPECT_FALSE(field.Diagnose(smart_ptr<I_OStream>(past.get()), kVerbose_VeryHigh));
    EXPECT_NE(std::string::npos,
              past->get_Text().find("First Segment 99 of record with RecID = 3 is bigger of the last segment 2\n"));
    const smart_ptr<test::RecordingTextStream> quiet(new test::RecordingTextStream());
    // At the lower level the damage still makes the result false, but the line for the single
    // record is left out.
    EXPECT_FALSE(field.Diagnose(smart_ptr<I_OStream>(quiet.get()), kVerbose_High));
    EXPECT_EQ(std::string::npos, quiet->get_Text().find("First Segment"));
}

// Records 2 and 4 are not written and count as NULL. Record 3 holds an empty value, which has a
// chain and counts as not NULL.
TEST_F(ZBlobTest, SearchesForNull)
{
    UseVolumes();
    ZBlob& field = NewField(0, kSegmentSize, 4);
    Write(field, 1, "a");
    Write(field, 3, "");
    // Without a selection the search covers the whole table.
    const smart_ptr<BitSet> nulls = field.FindNulls(nullptr, ESearch(0));
    ASSERT_TRUE(nulls);
    EXPECT_EQ(2u, nulls->get_Count());
    EXPECT_TRUE(nulls->Include(2));
    EXPECT_TRUE(nulls->Include(4));
    const smart_ptr<BitSet> set = field.FindNotNulls(nullptr, ESearch(0));
    ASSERT_TRUE(set);
    EXPECT_EQ(2u, set->get_Count());
    EXPECT_TRUE(set->Include(1));
    EXPECT_TRUE(set->Include(3));
    // Limits the search to records 1 and 3, both of which hold values.
    const smart_ptr<BitSet> selection(new BitSet(4));
    selection->Append(1);
    selection->Append(3);
    // No match gives a null pointer and not an empty set, so a caller has to test the pointer
    // before counting.
    EXPECT_FALSE(field.FindNulls(selection, ESearch(0)));
    EXPECT_EQ(2u, field.FindNotNulls(selection, ESearch(0))->get_Count());
}

} // namespace
} // namespace qmx
