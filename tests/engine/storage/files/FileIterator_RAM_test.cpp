#include "engine/storage/files/FileIterator_RAM.h"

#include <cstring>
#include <string>

#include <gtest/gtest.h>

#include "tests/engine/storage/StorageTestKit.h"

namespace qmx
{
namespace
{

TEST(FileIteratorRAM, ReadsAndWritesTheFileAndLocksItsPagesInPlace)
{
    smart_ptr<File_RAM> file(new File_RAM);
    file->Create();
    const std::string bytes = test::Pattern(5000);
    const smart_ptr<FileIterator_RAM> iterator(new FileIterator_RAM(file, I_FileIterator::kPosBegin));
    EXPECT_EQ(5000u, iterator->Write(bytes.data(), 5000));
    EXPECT_TRUE(iterator->get_EOF());

    iterator->put_Pos(4200);
    CachePtr<char> pointer = iterator->Lock(100, false);
    EXPECT_EQ(file->GetPageDataFromPos(4096), pointer.get());
    EXPECT_EQ(pointer.begin() + 100, pointer.end());
    pointer.get()[0] = 'Q';
    iterator->Unlock(pointer);

    const smart_ptr<I_FileIterator> clone = iterator->Clone();
    EXPECT_EQ(4200u, clone->get_Pos());
    std::string read(2, '\0');
    clone->put_Pos(4095);
    EXPECT_EQ(2u, clone->Read(&read[0], 2));
    EXPECT_EQ(std::string(1, bytes[4095]) + "Q", read);
    EXPECT_EQ(2u, clone->ReadAt(&read[0], 4199, 2)); // the positioned read is the same read
    EXPECT_EQ(bytes.substr(4199, 2), read);
    EXPECT_EQ(4201u, clone->get_Pos());

    // Past the last page the read throws the file's error and the position stays.
    clone->put_Pos(8191);
    EXPECT_THROW(clone->Read(&read[0], 2), xOSFileError);
    EXPECT_EQ(8191u, clone->get_Pos());
    EXPECT_EQ(0u, clone->Read(&read[0], 0));
    EXPECT_EQ(8191u, clone->get_Pos());

    // A prefetch, inside the file or past its pages, moves nothing.
    const uint64_t positions[] = {10, 4999, 9 * File_RAM::kPageSize};
    clone->Prefetch(positions, 3);
    EXPECT_EQ(8191u, clone->get_Pos());
    EXPECT_EQ(5000u, file->get_Length());

    iterator->put_Pos(3 * File_RAM::kPageSize);
    EXPECT_FALSE(iterator->Lock(1, true));
    EXPECT_EQ(5000u, FileIterator_RAM(file, I_FileIterator::kPosEnd).get_Pos());
}

// A class derived from File_RAM may change its reads: the iterator must read
// through them, also inside a page.
TEST(FileIteratorRAM, ReadsADerivedFileThroughItsReads)
{
    smart_ptr<test::RecordingFile> file(new test::RecordingFile);
    file->Fill(test::Pattern(100));
    FileIterator_RAM iterator(smart_ptr<File_RAM>(file.get()), uint64_t(10));
    char bytes[8];
    EXPECT_EQ(8u, iterator.Read(bytes, 8));
    EXPECT_EQ(0, std::memcmp(bytes, test::Pattern(100).data() + 10, 8));
    file->failReads = true;
    EXPECT_THROW(iterator.Read(bytes, 8), xOSFileError);
    EXPECT_THROW(iterator.ReadAt(bytes, 50, 8), xOSFileError);
    EXPECT_EQ(50u, iterator.get_Pos());
    file->failReads = false;
    EXPECT_EQ(8u, iterator.ReadAt(bytes, 60, 8));
    EXPECT_EQ(0, std::memcmp(bytes, test::Pattern(100).data() + 60, 8));
    EXPECT_EQ(68u, iterator.get_Pos());
}

} // namespace
} // namespace qmx
