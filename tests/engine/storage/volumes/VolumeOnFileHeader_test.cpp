/*
 * Checks how a volume header is stored in a file: a 20-byte block in either byte order, optionally
 * followed by a custom part. The fixture tests run a VolumeOnFileHeader over an in-memory file
 * that records its writes, so they can compare the stored bytes as well as the getters. One test
 * repeats the round trip on a real disk file. OnCreate comes first wherever a header is written,
 * since it sets the segment size and byte order that Write stores.
 */
#include "engine/storage/volumes/VolumeOnFileHeader.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "base/io/File_Posix.h"
#include "base/text/String.h"
#include "tests/base/io/IoTestSupport.h"
#include "tests/engine/storage/StorageTestKit.h"
#include "tests/support/TestServices.h"

namespace qmx
{
namespace
{

// The length is passed because the bytes contain zeros; without it the string would end at the
// first one and be empty. Numbers are low byte first: the segment size at byte 4 is 00 80 00 00,
// or 0x8000 = 32768. The two-byte open flag at byte 2 is 1.
const std::string kMachineHeader("\x00\x00\x01\x00\x00\x80\x00\x00\x01\x00\x00\x00\x01\x00\x00\x00\x02\x00\x00\x00",
                                 20);
// The same values high byte first, marked by FF FF at the start. The open flag at byte 2 stays 0
// here, although the header that writes these bytes is open.
const std::string kBigEndianHeader("\xFF\xFF\x00\x00\x00\x00\x80\x00\x00\x00\x00\x01\x00\x00\x00\x01\x00\x00\x00\x02",
                                   20);

// Inherits the recording, so a test can look in `writes` for anything the header tried to store.
class ReadOnlyFile : public test::RecordingFile
{
public:
    bool get_IsReadOnly() const override { return true; }
};

// Notes where the file stood and what swap said at each call.
class CustomHeader : public I_VolumeHeaderCustom
{
    QMX_IMPLEMENT_UNKNOWN

public:
    const INTERFACE_ITEM* GetInterfaceTable() const
    {
        static const INTERFACE_ITEM table[] = {{IID_I_VolumeHeaderCustom, OffsetOf<I_VolumeHeaderCustom>(this)},
                                               {0, 0}};
        return table;
    }
    void Read(const smart_ptr<I_File>& file, bool swap) override { reads.push_back({file->get_Pos(), swap}); }
    void Write(const smart_ptr<I_File>& file, bool swap) override
    {
        // The position is noted before the write below moves it.
        writes.push_back({file->get_Pos(), swap});
        file->Write("custom", 6);
    }

    std::vector<std::pair<uint64_t, bool>> reads;
    std::vector<std::pair<uint64_t, bool>> writes;
};

class VolumeHeaderTest : public ::testing::Test
{
protected:
    // Tests that loop over cases also call this themselves, so each case starts with a fresh file
    // and header.
    void SetUp() override
    {
        file = new test::RecordingFile;
        file->Fill("");
        header = new VolumeOnFileHeader(file.get());
    }

    smart_ptr<test::RecordingFile> file;
    smart_ptr<VolumeOnFileHeader> header;
};

TEST_F(VolumeHeaderTest, HasTheDefaultsOfANewVolume)
{
    EXPECT_EQ(0x8000u, header->get_SegmentSize());
    EXPECT_EQ(0u, header->get_MapSize());
    EXPECT_FALSE(header->get_IsOpenFlag());
    EXPECT_FALSE(header->get_BigEndian());
    EXPECT_FALSE(header->DetectIfSwap());
    EXPECT_EQ(static_cast<I_VolumeHeader*>(header.get()), header->QueryInterface(IID_I_VolumeHeader));
}

TEST_F(VolumeHeaderTest, WritesAndReadsBothByteOrders)
{
    struct Row
    {
        bool bigEndian;
        const std::string& bytes;
    };
    for (const Row& row : {Row{false, kMachineHeader}, Row{true, kBigEndianHeader}})
    {
        SCOPED_TRACE(row.bigEndian);
        SetUp();
        header->OnCreate(32768, row.bigEndian);
        EXPECT_EQ(row.bigEndian, header->get_NeedSwap());
        EXPECT_TRUE(header->get_IsOpenFlag());
        header->Write();
        EXPECT_EQ(row.bytes, file->Bytes(0, 20));

        // A second header on the same file has only the stored bytes to go by, not what OnCreate
        // set in the first.
        const smart_ptr<VolumeOnFileHeader> reader(new VolumeOnFileHeader(file.get()));
        reader->Read();
        EXPECT_EQ(row.bigEndian, reader->get_NeedSwap());
        EXPECT_EQ(row.bigEndian, reader->get_BigEndian());
        EXPECT_EQ(32768u, reader->get_SegmentSize());
        EXPECT_EQ(1u, reader->get_MapSize());
        EXPECT_EQ(1u, reader->get_FilesInTable());
        EXPECT_EQ(2u, reader->get_BeginOfFilesTable());
        // The big-endian form stores the flag as 0, so an open volume reads back as not open.
        EXPECT_EQ(!row.bigEndian, reader->get_IsOpenFlag());
    }
}

TEST_F(VolumeHeaderTest, TheOpenFlagIsWrittenAloneAndTheFilesPositionKept)
{
    for (const bool bigEndian : {false, true})
    {
        SCOPED_TRACE(bigEndian);
        SetUp();
        header->OnCreate(32768, bigEndian);
        // Stores the flag as 0 first, so that the bytes compared at the end can hold 1 only if
        // WriteOpenFlag put it there.
        header->put_IsOpenFlag(false);
        header->Write();
        // Forgets the full header write, leaving just what WriteOpenFlag does.
        file->writes.clear();
        file->put_Pos(5000);
        header->put_IsOpenFlag(true);
        header->WriteOpenFlag();
        EXPECT_EQ(5000u, file->get_Pos());
        if (bigEndian)
            EXPECT_TRUE(file->writes.empty()) << "stored as 0 always";
        else
        {
            EXPECT_EQ((std::vector<test::WriteCall>{{2, 2}}), file->writes);
            EXPECT_EQ(kMachineHeader, file->Bytes(0, 20));
        }
    }
}

TEST_F(VolumeHeaderTest, AReadOnlyFileIsNeverWritten)
{
    smart_ptr<ReadOnlyFile> readOnly(new ReadOnlyFile);
    readOnly->Fill("");
    CustomHeader custom;
    // The test's own reference keeps the count above zero when the header lets go, as an object on
    // the stack must not be deleted.
    custom.AddRef();
    const smart_ptr<VolumeOnFileHeader> onReadOnly(new VolumeOnFileHeader(readOnly.get()));
    onReadOnly->put_CustomHeader(&custom);
    onReadOnly->OnCreate(32768, false);
    onReadOnly->Write();
    onReadOnly->WriteOpenFlag();
    EXPECT_TRUE(readOnly->writes.empty());
    EXPECT_TRUE(custom.writes.empty());
}

TEST_F(VolumeHeaderTest, TheCustomHeaderFollowsAtByte1024)
{
    CustomHeader custom;
    custom.AddRef();
    header->put_CustomHeader(&custom);
    EXPECT_EQ(&custom, header->get_CustomHeader());
    header->OnCreate(4096, true);
    header->Write();
    file->put_Pos(0);
    header->Read();
    // One call each, made with the file already at byte 1024 and with swap true, because the
    // header was created big-endian.
    EXPECT_EQ((std::vector<std::pair<uint64_t, bool>>{{1024, true}}), custom.writes);
    EXPECT_EQ((std::vector<std::pair<uint64_t, bool>>{{1024, true}}), custom.reads);
    EXPECT_EQ("custom", file->Bytes(1024, 6));
    // The gap between the 20 header bytes and the custom part reads as zeros: 20 + 1004 = 1024.
    EXPECT_EQ(std::string(1004, '\0'), file->Bytes(20, 1004));
}

TEST_F(VolumeHeaderTest, RejectsWhatIsNoVolumeHeader)
{
    struct Row
    {
        const char* name;
        std::string bytes;
    };
    std::string noSegmentSize = kMachineHeader;
    // Overwrites the four bytes from byte 4 with zeros. The cases below do the same at byte 8 for
    // the map size and byte 16 for the start of the files table.
    noSegmentSize.replace(4, 4, 4, '\0');
    std::string noMap = kBigEndianHeader;
    noMap.replace(8, 4, 4, '\0');
    std::string noFilesTable = kMachineHeader;
    noFilesTable.replace(16, 4, 4, '\0');
    const Row rows[] = {{"empty", ""},
                        {"short", kMachineHeader.substr(0, 19)},
                        {"segment size 0", noSegmentSize},
                        {"map size 0", noMap},
                        {"files table 0", noFilesTable}};
    for (const Row& row : rows)
    {
        SCOPED_TRACE(row.name);
        file->Fill(row.bytes);
        // Gives the header known values before each failing Read; the checks below then show that
        // a refused header leaves them unchanged.
        header->OnCreate(8192, false);
        EXPECT_EQ(0x59509u, test::ErrorCodeOf([&] { header->Read(); }));
        EXPECT_EQ(8192u, header->get_SegmentSize());
        EXPECT_EQ(1u, header->get_MapSize());
    }
}

TEST(VolumeHeaderOnDisk, ReadsBackAndRefusesAShortFileNamingIt)
{
    test::InstallTestServices();
    test::TempFolder folder;
    const std::string path = folder / "volume";
    smart_ptr<File_Posix> file(new File_Posix);
    file->put_Location(smart_ptr<I_Disk_Location>(CreateDiskLocation(path.c_str())));
    file->Create();
    const smart_ptr<VolumeOnFileHeader> header(new VolumeOnFileHeader(file.get()));
    header->OnCreate(32768, true);
    header->Write();
    file->Close();
    // Without a custom header the file is just these 20 bytes, with no padding up to byte 1024.
    EXPECT_EQ(kBigEndianHeader, test::ReadBytes(path));

    file->Open();
    const smart_ptr<VolumeOnFileHeader> reader(new VolumeOnFileHeader(file.get()));
    reader->Read();
    EXPECT_EQ(32768u, reader->get_SegmentSize());
    EXPECT_TRUE(reader->get_NeedSwap());
    file->Close();

    // One byte short of a full header. The reader has already read a good one through this file
    // object, and must still refuse this.
    test::WriteBytes(path, kMachineHeader.substr(0, 19));
    file->Open();
    try
    {
        reader->Read();
        ADD_FAILURE() << "a short header was read";
    }
    catch (const xOSFileError& e)
    {
        EXPECT_EQ(0x59509u, e.get_ErrorCode());
        // The error carries the path of the file, so a message can name it.
        EXPECT_EQ(String(path.c_str()), e.get_Param(1));
    }
    file->Close();
}

TEST_F(VolumeHeaderTest, TheByteOrderFlagWaitsForTheNextCreateOrRead)
{
    header->put_BigEndian(true);
    EXPECT_TRUE(header->get_BigEndian());
    // Setting the flag alone does not change how the current header is swapped.
    EXPECT_FALSE(header->get_NeedSwap());
    EXPECT_TRUE(header->DetectIfSwap());
    header->put_BigEndian(false);
    // The answer stays true after the flag is cleared, so it does not follow the flag alone.
    EXPECT_TRUE(header->DetectIfSwap());
}

} // namespace
} // namespace qmx
