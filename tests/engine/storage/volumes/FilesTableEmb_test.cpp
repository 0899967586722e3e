#include "engine/storage/volumes/FilesTableEmb.h"

#include <string>

#include <gtest/gtest.h>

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
    EXPECT_EQ(1u, table->GetFreeFileRef());
    for (uint32_t i = 1; i <= 3; ++i)
        NewFile(volume, EmbName(3, i))->Close();
    EXPECT_EQ(4u * 24, table->get_Length());
    EXPECT_EQ(4u, table->GetFreeFileRef());

    volume->MakeEmbeddedFile(EmbName(3, 2))->ThrowOut();
    EXPECT_EQ(4u * 24, table->get_Length());
    EXPECT_EQ(2u, table->GetFreeFileRef());
    volume->MakeEmbeddedFile(EmbName(3, 3))->ThrowOut();
    EXPECT_EQ(3u * 24, table->get_Length());

    uint32_t index = 0;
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

TEST_F(FilesTableTest, MoveSegmentRedirectsTheRecordThatNamesIt)
{
    smart_ptr<I_Volume> volume = NewVolume(PathOf("move.dat"));
    NewFile(volume, EmbName(3, 1))->Close();
    FilesTableEmb* table = Imp(volume)->get_FilesTable();
    EXPECT_FALSE(table->MoveSegment(40, 41));
    EXPECT_TRUE(table->MoveSegment(3, 44));
    FileRecord record{};
    table->GetFileRecord(1, record);
    EXPECT_EQ(44u, record.headNode);
    EXPECT_EQ(2u, volume->get_Header()->get_BeginOfFilesTable());
    EXPECT_TRUE(table->MoveSegment(2, 45));
    EXPECT_EQ(45u, volume->get_Header()->get_BeginOfFilesTable());
}

TEST(FilesTableKinds, EveryKindHasItsEighteenCharacterText)
{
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
