/*
 * Checks a text stream laid over an open file: constructing it writes a two-byte mark, and
 * positions from the start are then counted from behind that mark. The stream and the file share
 * one position, so the tests compare the stream's answers with the file's own position and bytes.
 * The last test uses a file in memory to see that its read error comes out through the stream.
 */
#include "base/io/Text_Stream_OnFile.h"

#include <string>

#include <gtest/gtest.h>

#include "base/errors/xException.h"
#include "base/io/File_Posix.h"
#include "base/io/File_RAM.h"
#include "tests/base/io/IoTestSupport.h"
#include "tests/support/TestServices.h"

namespace qmx
{
namespace
{

class TextStreamOnFileTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        test::InstallTestServices();
        mFile = new File_Posix();
        mFile->put_Location(smart_ptr<I_Disk_Location>(CreateDiskLocation(mPath.c_str())));
        mFile->Create();
    }

    // The order matters: mPath is built from mTemp, and members are destroyed in reverse, so the
    // file pointer goes before the folder.
    test::TempFolder mTemp;
    std::string mPath = mTemp / "text.txt";
    smart_ptr<File_Posix> mFile;
};

TEST_F(TextStreamOnFileTest, TextStartsWithTheByteOrderMark)
{
    smart_ptr<Text_Stream_OnFile> stream(new Text_Stream_OnFile(smart_ptr<I_File>(mFile.get())));
    EXPECT_EQ(test::ReadBytes(mPath), "\xFF\xFE");
    EXPECT_EQ(stream->Tell(), 2u);

    EXPECT_EQ(stream->Seek(0, kFromStart), 2u);
    EXPECT_EQ(mFile->get_Pos(), 2u);
    EXPECT_EQ(stream->Tell(), 2u);

    stream->put(int32_t(12)).put(u" ").put(int32_t(-3));
    // The literal is split because the hex escape \xFE would otherwise swallow the following 1.
    // The length is given because the text holds zero bytes: 2 for the mark and 2 for each of 5
    // units make 12.
    EXPECT_EQ(test::ReadBytes(mPath), std::string("\xFF\xFE"
                                                  "1\0002\000 \000-\0003\000",
                                                  12));
    EXPECT_EQ(stream->get_ByteSize(), 12u);

    stream->Seek(0, kFromStart);
    int32_t a = 0, b = 0;
    stream->get(a).get(b);
    EXPECT_EQ(a, 12);
    EXPECT_EQ(b, -3);
    // Still false, although reading -3 ran to the end of the 12 bytes.
    EXPECT_FALSE(stream->get_Eof());
    EXPECT_TRUE(stream->CanRead());
}

TEST_F(TextStreamOnFileTest, SeekOriginsMoveTheFilePosition)
{
    mFile->Write("0123456789", 0, 10);
    mFile->put_Pos(10);
    smart_ptr<Text_Stream_OnFile> stream(new Text_Stream_OnFile(smart_ptr<I_File>(mFile.get())));
    EXPECT_EQ(mFile->get_Length(), 12u); // the mark went to the file's current position

    struct Case
    {
        uint64_t position;
        int32_t origin;
        uint64_t expected;
        uint64_t filePos;
    };
    // Each case starts where the one before left the file, so their order counts: 4 + 2 for the
    // mark = 6, 6 + 3 = 9, 9 - 5 = 4, 12 - 2 = 10. The last two origins are not valid; they return
    // 0xFFFFFFFF and leave the position at 10.
    const Case cases[] = {
        {4, kFromStart, 6, 6},     {3, kFromCurrent, 9, 9}, {5, kBackFromCurrent, 4, 4},
        {2, kBackFromEnd, 10, 10}, {1, 4, 0xFFFFFFFFu, 10}, {1, -1, 0xFFFFFFFFu, 10},
    };
    for (const Case& c : cases)
    {
        EXPECT_EQ(stream->Seek(c.position, static_cast<ESeekMode>(c.origin)), c.expected) << "origin " << c.origin;
        EXPECT_EQ(mFile->get_Pos(), c.filePos) << "origin " << c.origin;
    }
}

TEST_F(TextStreamOnFileTest, AnswersOnlyTheInputStreamId)
{
    smart_ptr<Text_Stream_OnFile> stream(new Text_Stream_OnFile(smart_ptr<I_File>(mFile.get())));
    EXPECT_EQ(stream->QueryInterface(IID_I_OStream), nullptr);
    EXPECT_EQ(stream->QueryInterface(IID_I_IStream), static_cast<I_IStream*>(stream.get()));
    EXPECT_EQ(stream->QueryInterface(IID_I_Unknown), static_cast<I_IStream*>(stream.get()));
}

// Releasing the stream releases the file, which stays open.
TEST_F(TextStreamOnFileTest, ReleasingTheStreamLeavesTheFileOpen)
{
    {
        smart_ptr<File_Stream_T<Text_Stream>> plain(new File_Stream_T<Text_Stream>(smart_ptr<I_File>(mFile.get())));
        plain->put(u"ab");
    }
    EXPECT_TRUE(mFile->get_IsOpen());
    EXPECT_EQ(test::ReadBytes(mPath), std::string("a\0b\0", 4)); // no mark from the plain file stream
    smart_ptr<File_Stream_T<Text_Stream>> plain(new File_Stream_T<Text_Stream>(smart_ptr<I_File>(mFile.get())));
    // Unlike a release, an explicit Close does close the file.
    plain->Close();
    EXPECT_FALSE(mFile->get_IsOpen());
}

TEST(TextStreamOnRamFile, ErrorsOfTheFilePropagate)
{
    test::InstallTestServices();
    smart_ptr<File_RAM> file(new File_RAM());
    smart_ptr<Text_Stream_OnFile> stream(new Text_Stream_OnFile(smart_ptr<I_File>(file.get())));
    EXPECT_EQ(file->get_Length(), 2u);
    // The seek itself must pass; only the read at that position may throw.
    stream->Seek(4096, kFromStart); // beyond the only page
    int32_t value = 0;
    EXPECT_THROW(stream->get(value), xOSFileError);
}

} // namespace
} // namespace qmx
