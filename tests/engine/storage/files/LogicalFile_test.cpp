/*
 * Checks the layer that reads and writes typed values, raw bytes and fills at a moving position
 * over another file. The parameterized tests run twice, over a plain recording file and over an
 * embedded file whose volume has the other byte order, and compare the stored bytes with the
 * values read back. The factory tests cover construction without a file or a volume. The last
 * group uses real volumes on disk, where several logical files may share one file and its cached
 * pages, and where the byte order must survive closing and reopening.
 */
#include "engine/storage/files/LogicalFile_Imp.h"

#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "engine/storage/pages/CachedFileAddOn.h"
#include "tests/engine/storage/StorageTestKit.h"
#include "tests/engine/storage/VolumeTestKit.h"

namespace qmx
{
namespace
{

using test::WriteCall;

// A logical file over a recording file in memory, or over the same kind of file
// embedded in a volume of the other byte order.
class LogicalFileTest : public testing::TestWithParam<bool>
{
protected:
    LogicalFileTest()
    {
        // The parameter picks the storage: true gives an embedded file whose volume asks for
        // swapping, false a plain file. Both are held as a recording file, so the tests look at
        // stored bytes in the same way.
        if (GetParam())
            file = new test::FakeEmbeddedFile(smart_ptr<I_Volume>(new test::FakeVolume(true)));
        else
            file = new test::RecordingFile;
        logical = new LogicalFile_Imp(smart_ptr<I_File>(file.get()), 1);
        logical->Create();
    }

    bool Swapping() const { return GetParam(); }
    std::string Stored(uint32_t count) { return file->Bytes(0, count); }

    smart_ptr<test::RecordingFile> file;
    smart_ptr<LogicalFile_Imp> logical;
};

TEST_P(LogicalFileTest, TheVolumeDecidesTheByteOrder)
{
    EXPECT_EQ(Swapping(), logical->get_NeedByteSwap());
    logical->Write_ulong(0x01020304);
    // The value's lowest byte, 04, comes first without swapping and last with it.
    EXPECT_EQ(Swapping() ? std::string("\x01\x02\x03\x04") : std::string("\x04\x03\x02\x01"), Stored(4));
    // Writing moved the position to 4, so it has to go back before the value can be read.
    logical->put_Pos(0);
    EXPECT_EQ(0x01020304u, logical->Read_ulong());
    EXPECT_EQ(4u, logical->get_Pos());
}

TEST_P(LogicalFileTest, TypedValuesHaveTheirWidthAndRoundTrip)
{
    struct Row
    {
        const char* what;
        std::function<void()> write;
        std::string littleEndian;
        std::function<bool()> readsBack;
    };
    LogicalFile_Imp& f = *logical;
    // Strings that contain zero bytes are built with an explicit length, since a plain literal
    // would end at the first one. 1.0f is 3F800000, stored as 00 00 80 3F.
    const Row rows[] = {
        {"char", [&] { f.Write_char(-2); }, "\xFE", [&] { return f.Read_char() == -2; }},
        {"uchar", [&] { f.Write_uchar(0xAB); }, "\xAB", [&] { return f.Read_uchar() == 0xAB; }},
        {"short", [&] { f.Write_short(-2); }, "\xFE\xFF", [&] { return f.Read_short() == -2; }},
        {"ushort", [&] { f.Write_ushort(0x0102); }, "\x02\x01", [&] { return f.Read_ushort() == 0x0102; }},
        {"long", [&] { f.Write_long(-2); }, "\xFE\xFF\xFF\xFF", [&] { return f.Read_long() == -2; }},
        {"llong", [&] { f.Write_llong(-2); }, std::string("\xFE\xFF\xFF\xFF\xFF\xFF\xFF\xFF"),
         [&] { return f.Read_llong() == -2; }},
        {"ullong", [&] { f.Write_ullong(0x0102030405060708ull); }, "\x08\x07\x06\x05\x04\x03\x02\x01",
         [&] { return f.Read_ullong() == 0x0102030405060708ull; }},
        {"float", [&] { f.Write_float(1.0f); }, std::string("\x00\x00\x80\x3F", 4),
         [&] { return f.Read_float() == 1.0f; }},
        {"double", [&] { f.Write_double(1.0); }, std::string("\x00\x00\x00\x00\x00\x00\xF0\x3F", 8),
         [&] { return f.Read_double() == 1.0; }},
    };
    for (const Row& row : rows)
    {
        SCOPED_TRACE(row.what);
        // Each row starts again at 0 and overwrites the one before, so the position after the
        // write equals the value's width.
        logical->put_Pos(0);
        row.write();
        const uint32_t width = static_cast<uint32_t>(row.littleEndian.size());
        EXPECT_EQ(width, logical->get_Pos());
        std::string expected = row.littleEndian;
        // Swapping reverses the whole value: 0x0102 is expected as 02 01 in a plain file and as 01
        // 02 here. One-byte values stay the same.
        if (Swapping())
            expected.assign(row.littleEndian.rbegin(), row.littleEndian.rend());
        EXPECT_EQ(expected, Stored(width));
        logical->put_Pos(0);
        EXPECT_TRUE(row.readsBack());
    }
}

TEST_P(LogicalFileTest, FillByWritesWholeBytesInPagesOfAtMost4096)
{
    // Creating the file may have been recorded too, so the list is emptied to hold just the writes
    // of this fill.
    file->writes.clear();
    // 7 acts as a yes, not as a byte value: the bytes become FF. The 10000 bytes go out as 4096 +
    // 4096 + 1808.
    logical->FillBy(0, 10000, 7);
    EXPECT_EQ((std::vector<WriteCall>{{0, 4096}, {4096, 4096}, {8192, 1808}}), file->writes);
    EXPECT_EQ(std::string(10000, '\xFF'), file->Bytes(0, 10000));
    EXPECT_EQ(10000u, logical->get_Length());

    // Bytes 100 to 119 are cleared; the checks of 99 and 120 catch a fill that runs over either
    // end.
    logical->FillBy(100, 20, 0);
    EXPECT_EQ(std::string(20, '\0'), file->Bytes(100, 20));
    EXPECT_EQ('\xFF', file->Bytes(99, 1)[0]);
    EXPECT_EQ('\xFF', file->Bytes(120, 1)[0]);
}

TEST_P(LogicalFileTest, LengthAndCloseGoToTheFile)
{
    logical->Write("abcdef", uint64_t(0), 6);
    logical->put_Length(3, true);
    EXPECT_EQ(3u, file->get_Length());
    EXPECT_EQ(3u, logical->get_Length());
    logical->Close();
    EXPECT_FALSE(file->get_IsOpen());
    logical->Open();
    // The byte order must be the same after Close and Open as it was after Create.
    EXPECT_EQ(Swapping(), logical->get_NeedByteSwap());
    char buffer[3] = {};
    EXPECT_EQ(3u, logical->Read(buffer, uint64_t(0), 3));
    EXPECT_EQ(std::string("abc"), std::string(buffer, 3));
}

// The names replace the default numbering, so a failure shows which storage it belongs to.
INSTANTIATE_TEST_SUITE_P(ByteOrder, LogicalFileTest, testing::Bool(),
                         [](const testing::TestParamInfo<bool>& info)
                         { return info.param ? "SwappingVolume" : "PlainFile"; });

TEST(LogicalFileFactory, MakesAFileOverAFileAndNoneOverNone)
{
    // A null file gives a null result here, while the constructor called directly throws for it,
    // as a later test shows.
    EXPECT_EQ(nullptr, CreateLogicalFile(nullptr, 1));
    smart_ptr<test::RecordingFile> file(new test::RecordingFile);
    smart_ptr<I_LogicalFile> logical(CreateLogicalFile(file.get(), 1));
    ASSERT_TRUE(logical);
    EXPECT_EQ(logical.get(), logical->QueryInterface(IID_I_LogicalFile));
    EXPECT_EQ(static_cast<I_File*>(file.get()), logical->get_FileStorage().get());
    EXPECT_FALSE(logical->get_NeedByteSwap());
}

TEST(LogicalFileFactory, AnEmbeddedFileWithoutVolumeNeverSwaps)
{
    smart_ptr<test::FakeEmbeddedFile> file(new test::FakeEmbeddedFile(nullptr));
    smart_ptr<LogicalFile_Imp> logical(new LogicalFile_Imp(smart_ptr<I_File>(file.get()), 1));
    logical->Create();
    // With no volume to ask for a byte order, the file falls back to not swapping.
    EXPECT_FALSE(logical->get_NeedByteSwap());
}

// A separate fixture, since these tests need real volumes and do not take the byte order
// parameter.
class LogicalFileInVolume : public test::VolumeFixture
{
};

TEST_F(LogicalFileInVolume, AnIteratorKindNoFileServesIsRefusedAtConstruction)
{
    smart_ptr<I_Volume> volume = NewVolume(PathOf("kinds"));
    const smart_ptr<I_File> cached = volume->MakeEmbeddedFile(test::EmbName(3, 1));
    const smart_ptr<I_File> plain(new test::RecordingFile);
    struct Case
    {
        const char* what;
        smart_ptr<I_File> file;
        uint32_t kind;
        bool refused;
    };
    // The kind matters only where the file is cached: 6 is accepted there and 7 is not, while the
    // plain file takes 7 as well.
    const Case cases[] = {
        {"no file", nullptr, 1, true},        {"cached, kind 0", cached, 0, true}, {"cached, kind 7", cached, 7, true},
        {"cached, kind 6", cached, 6, false}, {"plain, kind 7", plain, 7, false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        const uint32_t code =
            test::ErrorOf([&] { smart_ptr<LogicalFile_Imp> logical(new LogicalFile_Imp(c.file, c.kind)); }).code;
        // ErrorOf gives 0 when nothing was thrown, which marks the accepted cases.
        EXPECT_EQ(c.refused ? 0x99513u : 0u, code);
    }
    volume->Close();
}

TEST_F(LogicalFileInVolume, AFileFirstUsedLateFlushesAndReadsWhatOthersWrote)
{
    const uint64_t name = test::EmbName(3, 1);
    smart_ptr<I_Volume> volume = NewVolume(PathOf("late"));
    const smart_ptr<I_File> file = volume->MakeEmbeddedFile(name);
    smart_ptr<LogicalFile_Imp> writer(new LogicalFile_Imp(file, 1));
    // Both logical files share one file object. This one exists before the file is created and
    // does nothing until the flush below.
    smart_ptr<LogicalFile_Imp> late(new LogicalFile_Imp(file, 1));
    writer->Create();
    writer->Write_ulong(0x01020304);
    const smart_ptr<File_Aspect_Cached> aspect = Get_Aspect_Cached(file.get());
    ASSERT_TRUE(aspect);
    // There must be something to flush, or the check after Flush would pass without any work done.
    ASSERT_NE(0u, aspect->get_DirtyPageCount());
    // The flush of the file's pages is the file's, whichever logical file asks for it.
    late->Flush();
    EXPECT_EQ(0u, aspect->get_DirtyPageCount());

    // Closing through one logical file closes the shared file, though the other one created it.
    late->Close();
    EXPECT_FALSE(file->get_IsOpen());
    late->Open();
    EXPECT_EQ(0u, late->get_Pos());
    EXPECT_FALSE(late->get_EOF());
    EXPECT_EQ(0x01020304u, late->Read_ulong());
    // The file holds just the 4 bytes of one value, so reading it ends at the end of the file.
    EXPECT_TRUE(late->get_EOF());
    late->Close();

    // A new file object for the same name must find the length and bytes in the volume, not in the
    // old object.
    late = new LogicalFile_Imp(volume->MakeEmbeddedFile(name), 1);
    late->Open();
    EXPECT_EQ(4u, late->get_FileIterator()->get_File()->get_Length());
    char bytes[4] = {};
    EXPECT_EQ(4u, late->Read(bytes, uint64_t(0), 4));
    EXPECT_EQ(std::string("\x04\x03\x02\x01"), std::string(bytes, 4));
    late->Close();
    volume->Close();
}

TEST_F(LogicalFileInVolume, TypedValuesKeepTheVolumesByteOrderOnDisk)
{
    const uint64_t name = test::EmbName(3, 1);
    for (bool bigEndian : {false, true})
    {
        SCOPED_TRACE(bigEndian ? "big-endian volume" : "little-endian volume");
        const std::string path = PathOf(bigEndian ? "big" : "little");
        smart_ptr<I_Volume> volume = NewVolume(path, 0x8000, bigEndian);
        smart_ptr<LogicalFile_Imp> logical(new LogicalFile_Imp(volume->MakeEmbeddedFile(name), 1));
        logical->Create();
        EXPECT_EQ(bigEndian, logical->get_NeedByteSwap());
        logical->Write_ulong(0x01020304);
        logical->Write_double(1.0);
        logical->Close();
        volume->Close();

        // The byte order is not passed when the volume is opened again, so it must come from the
        // volume itself.
        volume = OpenVolume(path);
        const std::string stored = ReadStored(volume, name);
        // A double of 1.0 is 3FF0000000000000, so the expected 4 + 8 bytes end in F0 3F, or have
        // 3F F0 right after the integer on the big-endian volume.
        std::string expected = std::string("\x04\x03\x02\x01") + std::string("\x00\x00\x00\x00\x00\x00\xF0\x3F", 8);
        if (bigEndian)
            expected = std::string("\x01\x02\x03\x04") + std::string("\x3F\xF0\x00\x00\x00\x00\x00\x00", 8);
        EXPECT_EQ(expected, stored);

        logical = new LogicalFile_Imp(volume->MakeEmbeddedFile(name), 1);
        logical->Open();
        EXPECT_EQ(bigEndian, logical->get_NeedByteSwap());
        EXPECT_EQ(0x01020304u, logical->Read_ulong());
        EXPECT_EQ(1.0, logical->Read_double());
        logical->Close();
        volume->Close();
    }
}

} // namespace
} // namespace qmx
