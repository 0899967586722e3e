/*
 * Lists a real temporary folder through a directory iterator. StartIteration opens the folder,
 * NextItem gives one location per entry and then null, and StopIteration, a new start or
 * destruction closes the handle. Open descriptors are counted to show that no handle is left
 * behind.
 */
#include "base/io/Directory.h"

#include <sys/stat.h>

#include <set>
#include <string>

#include <gtest/gtest.h>

#include "base/text/String.h"
#include "tests/base/io/IoTestSupport.h"
#include "tests/support/TestServices.h"

namespace qmx
{
namespace
{

// Widens byte by byte, which is correct for ASCII paths only.
std::u16string Widen(const std::string& text)
{
    return std::u16string(text.begin(), text.end());
}

class DirectoryTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        test::InstallTestServices();
        test::WriteBytes(mTemp / "a", "1");
        test::WriteBytes(mTemp / "b", "2");
        mFolder = CreateDiskLocation(mTemp.path().c_str());
    }

    test::TempFolder mTemp;
    smart_ptr<I_Disk_Location> mFolder;
};

TEST_F(DirectoryTest, ListsEveryEntryThenNothing)
{
    Directory directory(mFolder);
    ASSERT_TRUE(directory.StartIteration());
    // Entry paths carry two slashes after the folder's name, as in folder//a.
    const std::u16string prefix = Widen(mTemp.path()) + u"//";
    // A set, because the system lists entries in no fixed order.
    std::set<std::u16string> paths;
    int files = 0;
    // Four entries: the two files and the system's "." and "..", which count as directories and so
    // leave files at 2.
    for (int i = 0; i < 4; ++i)
    {
        smart_ptr<I_Disk_Location> item = directory.NextItem();
        ASSERT_TRUE(item) << "entry " << i;
        const String* path = item->get_Path();
        paths.insert(std::u16string(path->getBuffer(), static_cast<size_t>(path->length())));
        files += item->get_IsDirectory() ? 0 : 1;
    }
    EXPECT_FALSE(directory.NextItem());
    // Asking again after the end is allowed and still gives null.
    EXPECT_FALSE(directory.NextItem());

    // Entries that are folders got their slash when their location was made.
    const std::set<std::u16string> expected = {prefix + u"./", prefix + u"../", prefix + u"a", prefix + u"b"};
    EXPECT_EQ(paths, expected);
    EXPECT_EQ(files, 2);
}

TEST_F(DirectoryTest, HoldsOneFolderHandleAtATime)
{
    const int before = test::OpenDescriptorCount();
    {
        Directory directory(mFolder);
        EXPECT_FALSE(directory.NextItem()); // no iteration runs yet
        ASSERT_TRUE(directory.StartIteration());
        const int running = test::OpenDescriptorCount();
        EXPECT_EQ(running, before + 1);
        ASSERT_TRUE(directory.StartIteration());
        EXPECT_EQ(test::OpenDescriptorCount(), running);
        EXPECT_TRUE(directory.NextItem()); // the second start begins again
        directory.StopIteration();
        EXPECT_EQ(test::OpenDescriptorCount(), before);
        EXPECT_FALSE(directory.NextItem());
        // Left running on purpose: the count after the scope shows that the destructor closes the
        // folder.
        ASSERT_TRUE(directory.StartIteration());
    }
    EXPECT_EQ(test::OpenDescriptorCount(), before);
}

TEST_F(DirectoryTest, FolderThatCannotBeOpenedGivesNothing)
{
    Directory missing(smart_ptr<I_Disk_Location>(CreateDiskLocation((mTemp / "none").c_str())));
    EXPECT_FALSE(missing.StartIteration());
    EXPECT_FALSE(missing.NextItem());

    // A location made from a null path fails at the start in the same way as a missing folder.
    Directory undefined(smart_ptr<I_Disk_Location>(CreateDiskLocation(static_cast<const char*>(nullptr))));
    EXPECT_FALSE(undefined.StartIteration());
    EXPECT_FALSE(undefined.NextItem());
}

} // namespace
} // namespace qmx
