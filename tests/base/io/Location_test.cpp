/*
 * Checks the path text of disk locations and what is derived from it: the ending slash of folders,
 * child, parent, file name, clones, temporary names and the application location. Most tests fill
 * a table of locations, then compare the text PathOf reads from each with an expected one.
 * Expected slashes depend on real files, links and a pipe made in the fixture's own temporary
 * folder, or on a kind fixed beforehand through MakeLocation. The application location is
 * process-wide state, so the last test clears it before and after use.
 */
#include "base/io/Location.h"

#include <sys/stat.h>
#include <unistd.h>

#include <memory>
#include <string>

#include <gtest/gtest.h>

#include "base/text/String.h"
#include "tests/base/io/IoTestSupport.h"
#include "tests/support/TestServices.h"

namespace qmx
{
namespace
{

// Turns each byte into one UTF-16 unit, which is correct for ASCII paths only; a multi-byte UTF-8
// character would come out as several wrong units.
std::u16string Widen(const std::string& text)
{
    return std::u16string(text.begin(), text.end());
}

std::u16string Text(const String& s)
{
    // The length is passed along, so the copy does not depend on a terminating zero and would keep
    // a zero inside the text.
    return std::u16string(s.getBuffer(), static_cast<size_t>(s.length()));
}

// The path of a location; "<undefined>" when it has none.
std::u16string PathOf(const I_Location& location)
{
    const String* path = location.get_Path();
    return path ? Text(*path) : u"<undefined>";
}

// A kind of 1 fixes a folder, 0 a file, and the default -1 leaves the question to the disk. The
// kind is set before the path, so a fixed kind is already known when the path arrives.
smart_ptr<Location> MakeLocation(const char16_t* path, int kind = -1)
{
    smart_ptr<Location> location(new Location());
    if (kind >= 0)
        location->put_IsDirectory(kind == 1);
    location->put_Path(path);
    return location;
}

class LocationTest : public ::testing::Test
{
protected:
    void SetUp() override { test::InstallTestServices(); }

    // The framework builds a new fixture object for each test, so each test starts with an empty
    // folder that is removed afterwards.
    test::TempFolder mTemp;
};

TEST_F(LocationTest, FolderPathsEndInSlash)
{
    mkdir((mTemp / "sub").c_str(), 0755);
    test::WriteBytes(mTemp / "file", "x");
    symlink((mTemp / "sub").c_str(), (mTemp / "to-sub").c_str());
    // The target "gone" is never created, so following this link fails and the path must stay
    // without a slash.
    symlink((mTemp / "gone").c_str(), (mTemp / "dangling").c_str());
    // Opening a pipe for reading waits for a writer; a location that opened the path to learn its
    // kind would hang here.
    mkfifo((mTemp / "fifo").c_str(), 0600);
    struct Case
    {
        const char* name;
        smart_ptr<I_Disk_Location> location;
        std::u16string expected;
    };
    // Locations from CreateDiskLocation learn their kind from the disk: "sub" exists as a folder
    // and gains a slash, "file" does not. A link counts as what it points to, so "to-sub" also
    // ends in a slash.
    const Case cases[] = {
        {"existing folder", smart_ptr<I_Disk_Location>(CreateDiskLocation("/tmp")), u"/tmp/"},
        {"missing path", smart_ptr<I_Disk_Location>(CreateDiskLocation("/no/such/zk_path")), u"/no/such/zk_path"},
        {"existing file", smart_ptr<I_Disk_Location>(CreateDiskLocation((mTemp / "file").c_str())),
         Widen(mTemp / "file")},
        {"link to a folder", smart_ptr<I_Disk_Location>(CreateDiskLocation((mTemp / "to-sub").c_str())),
         Widen(mTemp / "to-sub/")},
        {"link to nothing", smart_ptr<I_Disk_Location>(CreateDiskLocation((mTemp / "dangling").c_str())),
         Widen(mTemp / "dangling")},
        {"pipe", smart_ptr<I_Disk_Location>(CreateDiskLocation((mTemp / "fifo").c_str())), Widen(mTemp / "fifo")},
        {"UTF-16 folder", smart_ptr<I_Disk_Location>(CreateDiskLocation(Widen(mTemp / "sub").c_str())),
         Widen(mTemp / "sub/")},
        // The kind fixed first decides, without a look at the disk ("x" does not exist).
        {"fixed folder", MakeLocation(u"x", 1), u"x/"},
        {"fixed file", MakeLocation(u"x", 0), u"x"},
        {"fixed file over a folder", MakeLocation(u"/tmp", 0), u"/tmp"},
        {"backslash ends a folder", MakeLocation(u"x\\", 1), u"x\\"},
        {"empty folder path stays empty", MakeLocation(u"", 1), u""},
        {"file location over a folder",
         smart_ptr<I_Disk_Location>(CreateFileLocation(std::make_unique<String>(u"/tmp"))), u"/tmp"},
        {"8-bit folder past the room of a short text",
         smart_ptr<I_Disk_Location>(CreateDiskLocation((mTemp / "sub").c_str())), Widen(mTemp / "sub/")},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(PathOf(*c.location), c.expected);
    }
    // Asking for "x/" and "x" above must not have created anything in the working folder.
    EXPECT_EQ(access("x", F_OK), -1);
}

TEST_F(LocationTest, UndefinedUntilItGetsAPath)
{
    // The cast picks the 8-bit overload; a bare nullptr would fit the UTF-16 one equally well and
    // not compile.
    smart_ptr<I_Disk_Location> location(CreateDiskLocation(static_cast<const char*>(nullptr)));
    EXPECT_TRUE(location->get_IsUndefined());
    EXPECT_EQ(location->get_Path(), nullptr);
    EXPECT_FALSE(location->get_Exists());
    EXPECT_FALSE(location->get_IsDirectory());
    EXPECT_EQ(location->get_ChildLocation("b.txt"), nullptr);
    // Unlike the child, which is null, the parent of an undefined location is a real object that
    // is undefined itself, so it can be called without a check.
    EXPECT_TRUE(location->get_ParentDirectory()->get_IsUndefined());
    EXPECT_EQ(Text(location->get_FileName()), u"");

    location->put_Path(u"/tmp");
    EXPECT_FALSE(location->get_IsUndefined());
    EXPECT_TRUE(location->get_Exists());
}

TEST_F(LocationTest, ChildAppendsTheNameWithoutSeparator)
{
    mkdir((mTemp / "sub").c_str(), 0755);
    smart_ptr<I_Disk_Location> temp(CreateDiskLocation(mTemp.path().c_str()));
    struct Case
    {
        const char* name;
        smart_ptr<I_Location> child;
        std::u16string expected;
    };
    // The name is put straight behind the parent's text: "/a/" gives "/a/b.txt", but "/a/c" gives
    // "/a/cb.txt". A caller who wants a separator needs a folder path that already ends in one.
    const Case cases[] = {
        {"of a folder", MakeLocation(u"/a/", 1)->get_ChildLocation("b.txt"), u"/a/b.txt"},
        {"of a file", MakeLocation(u"/a/c", 0)->get_ChildLocation(u"b.txt"), u"/a/cb.txt"},
        {"by String", MakeLocation(u"/a/", 1)->get_ChildLocation(String(u"b.txt")), u"/a/b.txt"},
        // The child's kind is not inherited: an existing folder gets its slash.
        {"existing folder child", temp->get_ChildLocation("sub"), Widen(mTemp / "sub/")},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(c.child);
        EXPECT_EQ(PathOf(*c.child), c.expected);
    }
}

TEST_F(LocationTest, ParentIsThePathUpToTheLastSlash)
{
    struct Case
    {
        const char16_t* path;
        int kind;
        std::u16string expected;
    };
    // The text is cut behind its last slash, so "/a/b/c.txt" gives "/a/b/" and a folder path such
    // as "/a/b/" is its own parent. Without a slash the result is an empty path, not an undefined
    // one, which PathOf would show as "<undefined>".
    const Case cases[] = {
        {u"/a/b/c.txt", 0, u"/a/b/"},
        {u"/a/b/", 1, u"/a/b/"},
        {u"/x", 0, u"/"},
        {u"bare", 0, u""},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(std::string(c.path, c.path + std::char_traits<char16_t>::length(c.path)).c_str());
        EXPECT_EQ(PathOf(*MakeLocation(c.path, c.kind)->get_ParentDirectory()), c.expected);
    }
}

TEST_F(LocationTest, CloneIsIndependentAndForgetsTheKind)
{
    smart_ptr<Location> original = MakeLocation(u"x", 1);
    smart_ptr<I_Location> clone = original->Clone();
    EXPECT_EQ(PathOf(*clone), u"x/");
    // Had the clone taken over the fixed folder kind, this path would read "y/".
    clone->put_Path(u"y");
    EXPECT_EQ(PathOf(*clone), u"y"); // kind not known: "y" is tested on disk
    EXPECT_EQ(PathOf(*original), u"x/");

    Location assigned(u"/a/b");
    assigned = *original;
    EXPECT_EQ(PathOf(assigned), u"x/");
}

TEST_F(LocationTest, FileNameTextIsSharedByAllLocations)
{
    smart_ptr<Location> first = MakeLocation(u"/a/first.txt", 0);
    smart_ptr<Location> second = MakeLocation(u"/b/second.dat", 0);
    // This is a reference to text that the next get_FileName call on another location overwrites,
    // as the second check shows. Code that needs the name longer must copy it first.
    const String& name = first->get_FileName();
    EXPECT_EQ(Text(name), u"first.txt");
    second->get_FileName();
    EXPECT_EQ(Text(name), u"second.dat");
    EXPECT_EQ(Text(MakeLocation(u"/a/b/", 1)->get_FileName()), u"");
    EXPECT_EQ(Text(MakeLocation(u"bare", 0)->get_FileName()), u"bare");
}

TEST_F(LocationTest, AnswersOnlyTheFirstInterfaceId)
{
    smart_ptr<Location> location = MakeLocation(u"/a", 0);
    EXPECT_EQ(location->QueryInterface(IID_I_Unknown), static_cast<I_Disk_Location*>(location.get()));
    // The object is usable as an I_Location, as PathOf does, yet a query for that interface gets
    // null.
    EXPECT_EQ(location->QueryInterface(IID_I_Location), nullptr);
}

TEST_F(LocationTest, TemporaryNamesAreUniqueAndNotCreated)
{
    smart_ptr<I_Disk_Location> a = I_Disk_Location::GetTempFile();
    smart_ptr<I_Disk_Location> b = I_Disk_Location::GetTempFile("ignored");
    const std::u16string first = PathOf(*a);
    const std::u16string second = PathOf(*b);
    // Searching backwards from position 0 can match only at the start, so this tests the prefix.
    EXPECT_EQ(first.rfind(u"/tmp/zel_tmp_", 0), 0u);
    EXPECT_EQ(second.rfind(u"/tmp/zel_tmp_", 0), 0u);
    EXPECT_NE(first, second);
    // Processes started in the same clock tick share their counter's values: the
    // process id tells their names apart.
    const std::string pid = "_" + std::to_string(getpid());
    EXPECT_EQ(std::u16string(pid.begin(), pid.end()), first.substr(first.size() - pid.size()));
    EXPECT_FALSE(a->get_Exists());
    EXPECT_EQ(PathOf(*I_Disk_Location::GetTempDir()), u"/tmp/");
}

TEST_F(LocationTest, ApplicationLocationIsTheWorkingFolderUntilReplaced)
{
    // Drops a location left by an earlier test, so that the next request has to build the one for
    // the working folder.
    I_Disk_Location::SetAppLocation(nullptr);
    char cwd[4096];
    ASSERT_NE(getcwd(cwd, sizeof cwd), nullptr);
    smart_ptr<I_Disk_Location> app = I_Disk_Location::GetAppLocation();
    ASSERT_TRUE(app);
    EXPECT_EQ(PathOf(*app), Widen(std::string(cwd) + (std::string(cwd) == "/" ? "" : "/")));
    EXPECT_EQ(I_Disk_Location::GetAppLocation(), app);

    // Setting the location it already holds keeps it alive.
    I_Disk_Location::SetAppLocation(smart_ptr<I_Location>(app.get()));
    app.reset();
    // Reads the static holder directly, because GetAppLocation could quietly build a new object
    // and hide that the old one was lost. After the reset above, this holder is what must keep the
    // object alive.
    ASSERT_NE(I_Disk_Location::spAppLocation, nullptr);
    EXPECT_EQ(PathOf(*I_Disk_Location::spAppLocation), Widen(std::string(cwd) + (std::string(cwd) == "/" ? "" : "/")));

    smart_ptr<I_Disk_Location> other(CreateDiskLocation("/tmp"));
    I_Disk_Location::SetAppLocation(smart_ptr<I_Location>(other.get()));
    EXPECT_EQ(I_Disk_Location::GetAppLocation(), other);
    // Leaves no location of this test behind for the tests that run later in the same process.
    I_Disk_Location::SetAppLocation(nullptr);
}

} // namespace
} // namespace qmx
