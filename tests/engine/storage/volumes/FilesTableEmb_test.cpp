/*
 * Checks the table that leads from a name to an embedded file, using volumes on disk. The tests
 * make, throw out and reopen files, or write records straight into the table, and compare its
 * searches with raw bytes taken from the disk or through an iterator. Record 0 describes the table
 * itself, so the first file made in a new volume gets record 1. The table pointer is obtained from
 * an open volume and has to be fetched again after reopening.
 */
#include "engine/storage/volumes/FilesTableEmb.h"

#include <cstring>
#include <string>

#include <gtest/gtest.h>

#include "engine/storage/files/MakeNewFileIterator.h"
#include "tests/engine/storage/VolumeTestKit.h"

namespace qmx
{
namespace
{

using test::EmbName;
using test::Hex;

class FilesTableTest : public test::VolumeFixture
{
};

TEST_F(FilesTableTest, RecordsAreStoredInTheVolumesByteOrder)
{
    struct Row
    {
        bool bigEndian;
        const char* bytes;
    };
    // Four bytes of head node (3), four more (1), eight of length (0x64 is 100), then the name in
    // parts of four, two and two bytes. Each part is exchanged by itself: reversing the name as
    // one 64-bit value would end the second row with 00 02 00 05 00 00 00 07.
    const Row rows[] = {
        {false, "03 00 00 00 01 00 00 00 64 00 00 00 00 00 00 00 07 00 00 00 05 00 02 00"},
        {true, "00 00 00 03 00 00 00 01 00 00 00 00 00 00 00 64 00 00 00 07 00 05 00 02"},
    };
    for (const Row& row : rows)
    {
        SCOPED_TRACE(row.bigEndian);
        const std::string path = PathOf(row.bigEndian ? "big.dat" : "little.dat");
        {
            smart_ptr<I_Volume> volume = NewVolume(path, 0x8000, row.bigEndian);
            NewFile(volume, EmbName(5, 7, 2), test::Pattern(100))->Close();
            volume->Close();
        }
        // The table starts at byte 36864 of the file, and 24 more skip its own record. The volume
        // is closed by now, so no record is still waiting in the cache.
        EXPECT_EQ(row.bytes, Hex(DiskBytes(path, 36864 + 24, 24)));
        // And are read back in machine order.
        smart_ptr<I_Volume> volume = OpenVolume(path);
        FileRecord record{};
        Imp(volume)->get_FilesTable()->GetFileRecord(1, record);
        EXPECT_EQ(3u, record.headNode);
        EXPECT_EQ(100u, record.length);
        EXPECT_EQ(EmbName(5, 7, 2), record.get_Name());
        EXPECT_EQ(test::Pattern(100), ReadStored(volume, EmbName(5, 7, 2)));
    }
}

TEST_F(FilesTableTest, FreeRecordsAreReusedAndTheLastOneIsCutOff)
{
    smart_ptr<I_Volume> volume = NewVolume(PathOf("records.dat"));
    FilesTableEmb* table = Imp(volume)->get_FilesTable();
    // Asking does not reserve the record: the three files made next still get records 1 to 3,
    // which with record 0 makes 4 times 24, or 96 bytes.
    EXPECT_EQ(1u, table->GetFreeFileRef());
    for (uint32_t i = 1; i <= 3; ++i)
        NewFile(volume, EmbName(3, i))->Close();
    EXPECT_EQ(4u * 24, table->get_Length());
    EXPECT_EQ(4u, table->GetFreeFileRef());

    // A record freed in the middle leaves the length alone and is offered before the one past the
    // end. Freeing the last record shortens the table by 24 bytes; record 2 stays, though it is
    // free and now the last.
    volume->MakeEmbeddedFile(EmbName(3, 2))->ThrowOut();
    EXPECT_EQ(4u * 24, table->get_Length());
    EXPECT_EQ(2u, table->GetFreeFileRef());
    volume->MakeEmbeddedFile(EmbName(3, 3))->ThrowOut();
    EXPECT_EQ(3u * 24, table->get_Length());

    uint32_t index = 0;
    // A missing name throws nothing: the caller gets a default record, with head node 0, and the
    // index kNoRecord.
    EXPECT_EQ(FileRecord{}.get_Name(), table->GetFileByName(EmbName(3, 3), &index).get_Name());
    EXPECT_EQ(File_Embedded_OnFile::kNoRecord, index);
    EXPECT_EQ(0u, table->GetFileByName(EmbName(3, 3), &index).headNode);
    const FileRecord own = table->GetFileByName(EmbName(1, 0), &index);
    EXPECT_EQ(0u, index);
    EXPECT_EQ(3u * 24, own.length);

    smart_ptr<I_File> reused = NewFile(volume, EmbName(3, 4));
    EXPECT_EQ(2u, Embedded(reused)->get_FileRef());
    EXPECT_EQ(3u * 24, table->get_Length());
}

// A search by name answers from notes made at the first search: after every kind
// of write it must still give the first record holding the name, as a scan does.
TEST_F(FilesTableTest, SearchesByNameFollowEveryWriteOfTheTable)
{
    const std::string path = PathOf("names.dat");
    smart_ptr<I_Volume> volume = NewVolume(path);
    FilesTableEmb* table = Imp(volume)->get_FilesTable();
    const uint64_t names[] = {EmbName(1, 0), EmbName(3, 1), EmbName(3, 2), EmbName(3, 3),
                              EmbName(3, 4), EmbName(3, 5), EmbName(5, 1)};
    // The table's bytes through an iterator of their own, past the notes.
    const auto stored = [&](uint32_t index) {
        std::string bytes(FileRecord::kSize, '\0');
        MakeNewFileIterator(smart_ptr<I_File>(static_cast<I_File*>(table)), 1)
            ->ReadAt(&bytes[0], uint64_t(index) * FileRecord::kSize, FileRecord::kSize);
        return bytes;
    };
    const auto bytesOf = [](const FileRecord& record) {
        return std::string(reinterpret_cast<const char*>(&record), FileRecord::kSize);
    };
    const auto scan = [&](uint64_t name) {
        const uint32_t count = static_cast<uint32_t>(table->get_Length() / FileRecord::kSize);
        for (uint32_t i = 0; i < count; ++i)
        {
            FileRecord record{};
            // The raw bytes can be copied into the struct because this volume stores records in
            // the machine's byte order; in the other order the fields would have to be exchanged
            // first.
            std::memcpy(&record, stored(i).data(), FileRecord::kSize);
            if (!record.get_IsFree() && record.get_Name() == name)
                return i;
        }
        return File_Embedded_OnFile::kNoRecord;
    };
    // Compares both searches with the scan for each listed name, then each record with its raw
    // bytes. Its searches also make the notes, so the next step's write finds them in place and
    // has to keep them right.
    const auto check = [&](const char* step) {
        for (const uint64_t name : names)
        {
            uint32_t index = 0;
            const FileRecord found = table->GetFileByName(name, &index);
            EXPECT_EQ(scan(name), index) << step << " " << std::hex << name;
            EXPECT_EQ(index, table->FindFileByName(name)) << step << " " << std::hex << name;
            if (index != File_Embedded_OnFile::kNoRecord)
            {
                EXPECT_EQ(Hex(stored(index)), Hex(bytesOf(found))) << step;
            }
        }
        const uint32_t count = static_cast<uint32_t>(table->get_Length() / FileRecord::kSize);
        for (uint32_t i = 0; i < count; ++i)
        {
            FileRecord record{};
            table->GetFileRecord(i, record);
            EXPECT_EQ(Hex(stored(i)), Hex(bytesOf(record))) << step << " record " << i;
        }
    };
    for (uint32_t i = 1; i <= 4; ++i)
        NewFile(volume, EmbName(3, i), test::Pattern(100 * i))->Close();
    check("made");
    volume->MakeEmbeddedFile(EmbName(3, 2))->ThrowOut();
    check("a middle record freed");
    NewFile(volume, EmbName(3, 5), test::Pattern(50))->Close();
    ASSERT_EQ(2u, scan(EmbName(3, 5)));
    check("the free record reused");
    volume->MakeEmbeddedFile(EmbName(3, 4))->ThrowOut();
    check("the last record cut off");

    // A second record of one name: the lower answers, the higher once the lower is free.
    const FileRecord first = table->GetFileByName(EmbName(3, 1), nullptr);
    FileRecord other = first;
    other.put_Name(EmbName(5, 1));
    // The table ends with record 3 here, so writing 6 first makes it grow over a gap. Afterwards
    // (3,1) is in records 1 and 5 and (5,1) in 6, while record 4 was never written and must still
    // read the same both ways.
    table->WriteFileRecord(other, 6, false);
    table->WriteFileRecord(first, 5, false);
    check("a name twice, past the end");
    table->WriteFileRecord(FileRecord{}, 1, false);
    ASSERT_EQ(5u, scan(EmbName(3, 1)));
    check("the lower of the two freed");
    table->WriteFileRecord(first, 1, false);
    // Now (3,1) is in records 1 and 5 and (5,1) in 4 and 6, though the last searches answered 5
    // and 6.
    table->WriteFileRecord(other, 4, false);
    check("both written lower again");
    // Freeing the first record of a name drops the notes; made again while another
    // name is held twice, they give the lower of its two records.
    table->WriteFileRecord(FileRecord{}, 4, false);
    FileRecord higher{};
    table->GetFileRecord(5, higher);
    ASSERT_EQ(EmbName(3, 1), higher.get_Name());
    ASSERT_EQ(1u, scan(EmbName(3, 1)));
    check("notes made again over a name held twice");
    // The higher record goes first, so each deletion meets the last record. The copy in record 5
    // names the same head node as record 1, whose content is read once more at the end.
    table->DeleteFile(6);
    table->DeleteFile(5);
    table->WriteFileRecord(FileRecord{}, 4, true);
    check("the copies gone");

    volume->Close();
    volume = OpenVolume(path);
    table = Imp(volume)->get_FilesTable();
    check("reopened");
    EXPECT_EQ(test::Pattern(100), ReadStored(volume, EmbName(3, 1)));
    EXPECT_EQ(test::Pattern(50), ReadStored(volume, EmbName(3, 5)));
    EXPECT_EQ(test::Pattern(300), ReadStored(volume, EmbName(3, 3)));
}

// The volume writes a file's record at every write to the file, most often as the
// table holds it already: such a write changes nothing, but its flush still writes
// what waits in the table.
TEST_F(FilesTableTest, AReopenedTableOfManyRecordsIsSearchedWholeInEitherByteOrder)
{
    // More records than the search reads at once, with a free one among them.
    constexpr uint32_t kFiles = 70;
    for (const bool bigEndian : {false, true})
    {
        SCOPED_TRACE(bigEndian);
        const std::string path = PathOf(bigEndian ? "many-big.dat" : "many-little.dat");
        {
            smart_ptr<I_Volume> volume = NewVolume(path, 256, bigEndian);
            // File i gets record i. Throwing out file 40 leaves a gap among 71 records, and the
            // later ones must keep their index: file 41 is still found at 41.
            for (uint32_t i = 1; i <= kFiles; ++i)
                NewFile(volume, EmbName(3, i))->Close();
            volume->MakeEmbeddedFile(EmbName(3, 40))->ThrowOut();
            volume->Close();
        }
        smart_ptr<I_Volume> volume = OpenVolume(path);
        FilesTableEmb* table = Imp(volume)->get_FilesTable();
        for (uint32_t i = 1; i <= kFiles; ++i)
        {
            uint32_t index = 0;
            const FileRecord found = table->GetFileByName(EmbName(3, i), &index);
            EXPECT_EQ(i == 40 ? File_Embedded_OnFile::kNoRecord : i, index) << i;
            EXPECT_EQ(i == 40 ? 0 : EmbName(3, i), found.get_Name()) << i;
        }
    }
}

TEST_F(FilesTableTest, ARecordWrittenAsTheTableHoldsItStillFlushesTheRecordsThatWait)
{
    const std::string path = PathOf("flush.dat");
    smart_ptr<I_Volume> volume = NewVolume(path);
    FilesTableEmb* table = Imp(volume)->get_FilesTable();
    NewFile(volume, EmbName(3, 1), test::Pattern(100))->Close();
    NewFile(volume, EmbName(3, 2), test::Pattern(200))->Close();
    const uint64_t secondAt = 36864 + 2 * FileRecord::kSize;
    FileRecord second{};
    table->GetFileRecord(2, second);
    second.put_Name(EmbName(3, 9));
    const std::string waiting(reinterpret_cast<const char*>(&second), FileRecord::kSize);
    table->WriteFileRecord(second, 2, false);
    // Guards the comparison below: had the renamed record reached the disk at once, the later
    // flush would prove nothing.
    ASSERT_NE(Hex(waiting), Hex(DiskBytes(path, secondAt, FileRecord::kSize))) << "waits in the cache";

    FileRecord first{};
    table->GetFileRecord(1, first);
    // The record goes back just as it was read. Skipping such a write is fine, but the flush
    // requested by the last argument must still happen.
    table->WriteFileRecord(first, 1, true);
    EXPECT_EQ(Hex(waiting), Hex(DiskBytes(path, secondAt, FileRecord::kSize)));

    // Bytes rewritten as they are in a file that does not grow: its record stays.
    smart_ptr<I_File> file = volume->MakeEmbeddedFile(EmbName(3, 1));
    file->Open();
    file->Write(test::Pattern(100).data(), 0, 100);
    file->Close();
    volume->Close();
    EXPECT_EQ(test::Pattern(100), ReadStored(OpenVolume(path), EmbName(3, 1)));
}

TEST_F(FilesTableTest, MoveSegmentRedirectsTheRecordThatNamesIt)
{
    smart_ptr<I_Volume> volume = NewVolume(PathOf("move.dat"));
    NewFile(volume, EmbName(3, 1))->Close();
    FilesTableEmb* table = Imp(volume)->get_FilesTable();
    // No record has head node 40, hence false. Segment 3 is the head node of the first file made
    // in a new volume, as in the byte-order test.
    EXPECT_FALSE(table->MoveSegment(40, 41));
    EXPECT_TRUE(table->MoveSegment(3, 44));
    FileRecord record{};
    table->GetFileRecord(1, record);
    EXPECT_EQ(44u, record.headNode);
    EXPECT_EQ(2u, volume->get_Header()->get_BeginOfFilesTable());
    // Segment 2 is where the table itself begins. The volume header holds that number too, so this
    // move has to change the header.
    EXPECT_TRUE(table->MoveSegment(2, 45));
    EXPECT_EQ(45u, volume->get_Header()->get_BeginOfFilesTable());
}

TEST(FilesTableKinds, EveryKindHasItsEighteenCharacterText)
{
    // The padding counts, as EXPECT_STREQ compares trailing spaces too: "Table" carries 13 of
    // them. The Unknown rows cover the gaps between the kinds and values outside their range, a
    // negative one included.
    const std::pair<int16_t, const char*> rows[] = {
        {1, "Files Table       "},  {3, "Table             "},  {4, "Link              "},  {5, "Index             "},
        {6, "Index2            "},  {7, "BLOB file         "},  {8, "Locks file        "},  {9, "Join Table        "},
        {10, "Nulls             "}, {12, "VarChar           "}, {15, "TimeStamp         "}, {0, "Unknown           "},
        {2, "Unknown           "},  {11, "Unknown           "}, {13, "Unknown           "}, {14, "Unknown           "},
        {16, "Unknown           "}, {-1, "Unknown           "},
    };
    for (const auto& [kind, text] : rows)
        EXPECT_STREQ(text, FilesTableEmb::EmbTypeToString(kind)) << kind;
}

} // namespace
} // namespace qmx
