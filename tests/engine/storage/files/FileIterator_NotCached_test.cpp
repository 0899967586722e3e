/*
 * Checks iterators that work on a file without the page cache, through a window of memory that
 * holds part of the file. Small writes gather in the window and reach the file on a flush, on a
 * clone or when the window has to move; a large write goes straight to the file. The tests compare
 * the recorded writes with the file's bytes to show that the window neither loses bytes nor puts
 * old ones back. Locks give direct access to a page, which iterators of the same file share.
 */
#include "engine/storage/files/FileIterator_NotCached.h"

#include <string>

#include <gtest/gtest.h>

#include "tests/engine/storage/StorageTestKit.h"

namespace qmx
{
namespace
{

class NotCachedIteratorTest : public ::testing::Test
{
protected:
    // Starts over with a new file and an iterator at position 0. The file is filled before the
    // iterator exists, and the fixture keeps its own pointer to inspect the recorded writes.
    void Make(const std::string& bytes)
    {
        file = new test::RecordingFile;
        file->Fill(bytes);
        iterator = new FileIterator_NotCached(smart_ptr<I_File>(file.get()), 0);
    }

    smart_ptr<test::RecordingFile> file;
    smart_ptr<FileIterator_NotCached> iterator;
};

TEST_F(NotCachedIteratorTest, ASmallWriteWaitsInTheWindow)
{
    struct Row
    {
        const char* name;
        bool byFlush;
    };
    for (const Row& row : {Row{"Flush", true}, Row{"a read that misses", false}})
    {
        SCOPED_TRACE(row.name);
        Make("");
        const std::string bytes = test::Pattern(100);
        EXPECT_EQ(100u, iterator->Write(bytes.data(), 100));
        // The length grows with the write itself, although its bytes are still in the window and
        // the file has recorded no write.
        EXPECT_EQ(100u, file->get_Length());
        EXPECT_EQ(100u, iterator->get_Pos());
        EXPECT_TRUE(file->writes.empty());
        if (row.byFlush)
        {
            iterator->Flush();
        }
        else
        {
            char byte;
            // Position 200 lies behind the 100 bytes written, so the window cannot serve the read
            // and has to write its bytes out first.
            iterator->put_Pos(200);
            iterator->Read(&byte, 1);
        }
        EXPECT_EQ((std::vector<test::WriteCall>{{0, 100}}), file->writes);
        EXPECT_EQ(bytes, file->Bytes(0, 100));
    }
}

TEST_F(NotCachedIteratorTest, AReadPastTheEndGivesZeros)
{
    Make(test::Pattern(10));
    std::string bytes(30, '\x55');
    EXPECT_EQ(30u, iterator->Read(&bytes[0], 30));
    EXPECT_EQ(test::Pattern(10) + std::string(20, '\0'), bytes);
    // Read reports 30 bytes, zeros included, but the position stops at the file's end, 10. Callers
    // cannot derive the new position from the count.
    EXPECT_EQ(10u, iterator->get_Pos());
    EXPECT_TRUE(iterator->get_EOF());

    std::string inside(5, '\x55');
    iterator->put_Pos(2);
    EXPECT_EQ(5u, iterator->Read(&inside[0], 5));
    EXPECT_EQ(test::Pattern(10).substr(2, 5), inside);
}

TEST_F(NotCachedIteratorTest, ADirectWriteIsNeverOverwrittenByOldWindowBytes)
{
    Make("");
    const std::string small = test::Pattern(20, 1);
    iterator->Write(small.data(), 20);
    const std::string large = test::Pattern(5000, 2);
    iterator->put_Pos(0);
    // The window still holds 20 unwritten bytes for offset 0 when this write replaces them. If
    // they survived, the write of x at 10 and the flush would bring the old bytes 0 to 19 back.
    EXPECT_EQ(5000u, iterator->Write(large.data(), 5000));
    iterator->put_Pos(10);
    iterator->Write("x", 1);
    iterator->Flush();

    std::string expected = large;
    expected[10] = 'x';
    EXPECT_EQ(expected, file->Bytes(0, 5000));
}

TEST_F(NotCachedIteratorTest, AWriteBeyondTheWindowKeepsTheBytesBetween)
{
    Make("");
    iterator->Write("head", 4);
    const std::string other = test::Pattern(200, 3);
    // Writes bytes 4 to 203 to the file directly, past the iterator. The window holds only "head"
    // and knows nothing of them, so a window stretched up to 300 from its own memory would erase
    // them.
    file->Write(other.data(), 4, 200);
    iterator->put_Pos(300);
    iterator->Write("tail", 4);
    iterator->Flush();
    // The bytes 204 to 299 were never written, which makes the 96 zeros before "tail".
    EXPECT_EQ("head" + other + std::string(96, '\0') + "tail", file->Bytes(0, 304));
}

TEST_F(NotCachedIteratorTest, AShorterFileTrimsTheWindow)
{
    Make("");
    const std::string bytes = test::Pattern(100);
    iterator->Write(bytes.data(), 100);
    // The iterator hears of the new length before the file is cut. Without the trimming, the flush
    // would write 100 bytes and make the file long again.
    iterator->OnChangeFileLength(40);
    file->put_Length(40, true);
    iterator->Flush();
    EXPECT_EQ((std::vector<test::WriteCall>{{0, 40}}), file->writes);
    EXPECT_EQ(40u, file->get_Length());
}

TEST_F(NotCachedIteratorTest, ACloneTakesTheWindowAfterWritingItOut)
{
    Make(test::Pattern(50));
    iterator->put_Pos(5);
    iterator->Write("abc", 3);
    const smart_ptr<I_FileIterator> clone = iterator->Clone();
    // The write covers the 50 bytes held by the window, not just the 3 changed ones. After it the
    // original has nothing left to write, so the two iterators cannot both write the same change.
    EXPECT_EQ((std::vector<test::WriteCall>{{0, 50}}), file->writes);
    EXPECT_FALSE(iterator->get_IsDirty());
    EXPECT_EQ(8u, clone->get_Pos());
    std::string bytes(3, '\0');
    clone->put_Pos(5);
    clone->Read(&bytes[0], 3);
    EXPECT_EQ("abc", bytes);
}

TEST_F(NotCachedIteratorTest, LockShowsTheFilesPage)
{
    Make(test::Pattern(5000));
    iterator->put_Pos(4100);
    CachePtr<char> pointer = iterator->Lock(10, true);
    EXPECT_EQ(nullptr, pointer.get_CurrentPageHeader());
    // The pointer starts at the page's beginning, 4096, not at the position 4100; the file has
    // 5000 - 4096 = 904 bytes there.
    EXPECT_EQ(test::Pattern(5000).substr(4096), std::string(pointer.get(), 904));
    iterator->Unlock(pointer);
}

// A lock for writing, or a read lock whose change is marked, writes its page back
// on Unlock; a read lock alone writes nothing, so a look-up costs no write.
TEST_F(NotCachedIteratorTest, ALockWritesItsPageBackOnlyWhenItsChangeIsKnown)
{
    const struct
    {
        const char* what;
        bool forRead;
        bool marked;
        bool writesBack;
    } cases[] = {
        {"lock for writing", false, false, true},
        {"read lock, change marked", true, true, true},
        {"read lock, nothing marked", true, false, false},
    };
    for (const auto& c : cases)
    {
        Make(test::Pattern(8192));
        iterator->put_Pos(4096);
        CachePtr<char> pointer = iterator->Lock(4096, c.forRead);
        // The byte is changed in all three cases. In the last one nothing tells the iterator of
        // it, so the file keeps its old byte.
        pointer.get()[7] = 'M';
        if (c.marked)
            iterator->MarkLockChanged(pointer);
        iterator->Unlock(pointer);
        EXPECT_EQ(c.writesBack ? 1u : 0u, file->writes.size()) << c.what;
        EXPECT_EQ(c.writesBack ? "M" : test::Pattern(8192).substr(4096 + 7, 1), file->Bytes(4096 + 7, 1)) << c.what;
        // The bytes before the change have to survive, so a lock for writing also needs the page's
        // content loaded, not just empty memory.
        EXPECT_EQ(test::Pattern(8192).substr(4096, 7), file->Bytes(4096, 7)) << c.what;
    }
}

// Two iterators of one file share the page under them: what one writes, the other
// reads at once, and a page locked by one shows and keeps the other's writes.
// One window's memory serves page after page: a page the file holds in part shows
// zeros after its bytes, never those of the page the memory held before, and a
// changed page is written back before the memory moves on.
TEST_F(NotCachedIteratorTest, AWindowLetGoLeavesNothingOfItsPageToTheNext)
{
    const std::string full(4096, 'x');
    Make(full + full + std::string(10, 'y'));
    // Returns the page as it was when locked: the copy is taken before a lock for writing changes
    // the first byte to z.
    const auto lockAt = [this](uint64_t position, bool forRead)
    {
        iterator->put_Pos(position);
        CachePtr<char> locked = iterator->Lock(4096, forRead);
        std::string bytes(locked.begin(), locked.begin() + 4096);
        if (!forRead)
            locked.begin()[0] = 'z';
        iterator->Unlock(locked);
        return bytes;
    };
    EXPECT_EQ(full, lockAt(0, false));
    EXPECT_EQ(full, lockAt(4096, true));
    // The memory of the first page, changed, now serves the last page's 10 bytes.
    EXPECT_EQ(std::string(10, 'y') + std::string(4086, '\0'), lockAt(8192, true));
    EXPECT_EQ("z" + full.substr(1), file->Bytes(0, 4096)) << "written back before it moved on";
    EXPECT_EQ(std::string(4096, '\0'), lockAt(12288, true)) << "past the file's end";
    EXPECT_EQ(full, lockAt(4096, true));
    EXPECT_EQ("z" + full.substr(1), lockAt(0, true));
}

TEST_F(NotCachedIteratorTest, IteratorsOfOneFileSeeEachOthersBytes)
{
    Make(test::Pattern(8192));
    // A second iterator on the same file object, which is how the two come to share the page at
    // 4096.
    const smart_ptr<I_FileIterator> other(new FileIterator_NotCached(smart_ptr<I_File>(file.get()), 0));
    iterator->put_Pos(4096);
    CachePtr<char> pointer = iterator->Lock(4096, true);

    other->put_Pos(4100);
    other->Write("abcd", 4); // a small write, into the shared page
    EXPECT_EQ("abcd", std::string(pointer.get() + 4, 4));
    // The write runs from 6144 to 10240. Its first 2048 bytes fall into the second half of the
    // locked page, and its last 2048 lengthen the file beyond 8192.
    other->put_Pos(4096 + 2048);
    const std::string large = test::Pattern(4096, 9);
    other->Write(large.data(), 4096); // straight to the file, and into the locked page
    EXPECT_EQ(large.substr(0, 2048), std::string(pointer.get() + 2048, 2048));

    pointer.get()[0] = 'L';
    iterator->MarkLockChanged(pointer);
    std::string seen(1, '\0');
    // The lock is still held here, so the L has to come from the shared page and not from a
    // write-back.
    other->put_Pos(4096);
    other->Read(&seen[0], 1);
    EXPECT_EQ("L", seen);

    iterator->Unlock(pointer);
    other->Flush();
    std::string expected = test::Pattern(8192);
    // Room for the new length comes first, as the old pattern ends at 8192. The three changes do
    // not overlap, so their order here does not matter.
    expected.resize(4096 + 2048 + 4096);
    expected.replace(4096 + 2048, 4096, large);
    expected.replace(4100, 4, "abcd");
    expected[4096] = 'L';
    EXPECT_EQ(expected, file->Bytes(0, static_cast<uint32_t>(expected.size())));
}

} // namespace
} // namespace qmx
