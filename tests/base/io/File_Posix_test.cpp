/*
 * Exercises File_Posix against real files in a temporary folder and checks both the object's
 * answers (length, position, flags) and what the disk holds. A test takes a closed file from
 * MakeFile or an open one from Created, acts on it, then inspects the path itself. Failures go
 * through ExpectFileError, which compares the code and the first parameter. Races are staged by
 * subclasses that override a protected step and write a file of their own around the inherited
 * one; permission cases run inside RunAsUnprivileged and hand back their findings as text.
 */
#include "base/io/File_Posix.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "base/errors/xException.h"
#include "base/text/String.h"
#include "tests/base/io/IoTestSupport.h"
#include "tests/support/TestServices.h"

namespace qmx
{
namespace
{

// Each byte becomes one UTF-16 unit with no decoding, so the result equals the real path only
// while the path is plain ASCII.
std::u16string Widen(const std::string& text)
{
    return std::u16string(text.begin(), text.end());
}

// An empty parameter comes back as an empty string, so callers test for "no parameter" by
// comparing with u"". The length is passed explicitly, so no terminator is relied on.
std::u16string Param1(const xException& e)
{
    const String& p = e.get_Param(1);
    return p.isEmpty() ? std::u16string() : std::u16string(p.getBuffer(), static_cast<size_t>(p.length()));
}

// Records the messages that its host broadcasts.
class RecordingAspect : public I_Aspect
{
    QMX_IMPLEMENT_UNKNOWN

public:
    uint16_t get_ID() const override { return 0; }
    smart_ptr<I_AspectHost> get_Host() const override { return smart_ptr<I_AspectHost>(); }
    int32_t OnMessage(int32_t message, void*) override
    {
        messages.push_back(message);
        return 0;
    }
    const INTERFACE_ITEM* GetInterfaceTable() const
    {
        static const INTERFACE_ITEM table[] = {{IID_I_Aspect, OffsetOf<I_Aspect>(this)}, {0, 0}};
        return table;
    }

    std::vector<int32_t> messages;
};

smart_ptr<File_Posix> MakeFile(const std::string& path)
{
    smart_ptr<File_Posix> file(new File_Posix());
    file->put_Location(smart_ptr<I_Disk_Location>(CreateDiskLocation(path.c_str())));
    return file;
}

// Expects `action` to throw xOSFileError `code`, whose first parameter is `param`.
void ExpectFileError(const std::function<void()>& action, uint32_t code, const std::u16string& param)
{
    // ADD_FAILURE only records the failure and lets the test go on. An exception of another type
    // passes through to GoogleTest, which fails the test.
    try
    {
        action();
        ADD_FAILURE() << "no exception";
    }
    catch (const xOSFileError& e)
    {
        EXPECT_EQ(e.get_ErrorCode(), code);
        EXPECT_EQ(Param1(e), param);
    }
}

class FilePosixTest : public ::testing::Test
{
protected:
    void SetUp() override { test::InstallTestServices(); }

    smart_ptr<File_Posix> Created(const std::string& name)
    {
        smart_ptr<File_Posix> file = MakeFile(mTemp / name);
        file->Create();
        return file;
    }

    test::TempFolder mTemp;
};

TEST_F(FilePosixTest, WriteBeyondTheEndFillsTheGapWithZeros)
{
    smart_ptr<File_Posix> file = Created("f");
    EXPECT_EQ(file->Write("0123456789", 100, 10), 10u);
    EXPECT_EQ(file->get_Length(), 110u);
    EXPECT_EQ(file->get_Size(), 110u);
    EXPECT_EQ(file->get_Pos(), 110u);
    EXPECT_EQ(test::ReadBytes(mTemp / "f"), std::string(100, '\0') + "0123456789");

    // Writing at the current position continues there.
    file->Write("ab", 2);
    EXPECT_EQ(file->get_Length(), 112u);

    char buffer[8] = {};
    // Bytes 100 to 109 hold the digits and 110 to 111 hold "ab", so position 108 yields 8, 9, a, b
    // and then the file ends.
    EXPECT_EQ(file->Read(buffer, 108, 8), 4u); // fewer at the end of the file
    EXPECT_EQ(std::string(buffer, 4), "89ab");
    EXPECT_EQ(file->get_Pos(), 112u);
    // Reading past the end is no error: the count is 0, yet the position still moves to the
    // requested 500 and is not pulled back to 112.
    EXPECT_EQ(file->Read(buffer, 500, 8), 0u);
    EXPECT_EQ(file->get_Pos(), 500u);
}

TEST_F(FilePosixTest, LogicalLengthLeavesTheDiskFileAlone)
{
    smart_ptr<File_Posix> file = Created("f");
    file->Write(std::string(200, 'x').c_str(), 0, 200);
    file->put_Pos(150);
    // With false only the object's idea of the length changes: the position 150 is pulled down to
    // 0, while the disk keeps its 200 bytes.
    file->put_Length(0, false);
    EXPECT_EQ(file->get_Length(), 0u);
    EXPECT_EQ(file->get_Pos(), 0u);
    EXPECT_EQ(test::DiskSize(mTemp / "f"), 200);

    // A position beyond the logical length of 0 is accepted. The next call, with true, cuts the
    // disk file from 200 to 50 bytes and pulls the position from 150 to 50.
    file->put_Pos(150);
    file->put_Length(50, true);
    EXPECT_EQ(file->get_Pos(), 50u);
    EXPECT_EQ(test::DiskSize(mTemp / "f"), 50);

    file->EnsureLength(20, true); // already longer: nothing
    EXPECT_EQ(test::DiskSize(mTemp / "f"), 50);
    file->EnsureLength(80, true);
    EXPECT_EQ(file->get_Length(), 80u);
    EXPECT_EQ(test::DiskSize(mTemp / "f"), 80);
}

TEST_F(FilePosixTest, CreateReplacesAnExistingFileWithAnEmptyPrivateOne)
{
    test::WriteBytes(mTemp / "f", "old content");
    // Truncating an existing file would keep its mode 0644, so the 0600 found below shows that the
    // old file was replaced and not just emptied.
    chmod((mTemp / "f").c_str(), 0644);
    smart_ptr<File_Posix> file = Created("f");
    struct stat info;
    ASSERT_EQ(stat((mTemp / "f").c_str(), &info), 0);
    EXPECT_EQ(info.st_size, 0);
    EXPECT_EQ(info.st_mode & 0777, 0600u);
    EXPECT_TRUE(file->get_IsEmpty());
    EXPECT_FALSE(file->get_IsReadOnly());
}

TEST_F(FilePosixTest, OpenAndCreateRefuseWhatTheyCannotDo)
{
    mkdir((mTemp / "folder").c_str(), 0755);
    smart_ptr<File_Posix> folder = MakeFile(mTemp / "folder");
    // The folder's location path ends in '/'.
    ExpectFileError([&] { folder->Open(); }, 0x59502, Widen(mTemp / "folder/"));
    EXPECT_FALSE(folder->get_IsOpen());
    ExpectFileError([&] { MakeFile(mTemp / "missing")->Open(); }, 0x59502, Widen(mTemp / "missing"));

    smart_ptr<File_Posix> file = Created("f");
    file->Write("abc", 0, 3);
    ExpectFileError([&] { file->Create(); }, 0x59504, Widen(mTemp / "f"));
    ExpectFileError([&] { file->Open(); }, 0x59504, Widen(mTemp / "f"));
    ExpectFileError([&] { file->ThrowOut(); }, 0x59504, Widen(mTemp / "f"));
    EXPECT_EQ(file->get_Length(), 3u); // the failures changed nothing
    EXPECT_EQ(file->get_Pos(), 3u);
}

TEST_F(FilePosixTest, OpenCachesTheLengthAndKeepsThePosition)
{
    test::WriteBytes(mTemp / "empty", "");
    smart_ptr<File_Posix> empty = MakeFile(mTemp / "empty");
    empty->Open();
    EXPECT_TRUE(empty->get_EOF());
    // The end is reported at a position equal to the length; position 1 in an empty file lies
    // beyond it and does not count as the end.
    empty->put_Pos(1);
    EXPECT_FALSE(empty->get_EOF());

    test::WriteBytes(mTemp / "five", "12345");
    smart_ptr<File_Posix> file = MakeFile(mTemp / "five");
    EXPECT_EQ(file->get_Length(), 5u); // closed: asked from the disk, not cached
    EXPECT_EQ(file->get_Size(), 0u);
    file->Open();
    EXPECT_EQ(file->get_Size(), 5u);
    // Position 3 outlives Close and Open, so a reopened file does not start again from 0.
    file->put_Pos(3);
    file->Close();
    file->Open();
    EXPECT_EQ(file->get_Pos(), 3u);
    EXPECT_EQ(file->Seek(0, SEEK_END), 5u);
}

TEST_F(FilePosixTest, CloseTwiceAndThrowOutOfAMissingFileDoNothing)
{
    smart_ptr<File_Posix> file = Created("f");
    file->Close();
    file->Close();
    EXPECT_FALSE(file->get_IsOpen());
    file->ThrowOut();
    EXPECT_FALSE(file->get_Exists());
    file->ThrowOut();
    EXPECT_NO_THROW(MakeFile(mTemp / "never")->ThrowOut());
}

TEST_F(FilePosixTest, CloseTellsTheAspectsFirst)
{
    smart_ptr<File_Posix> file = Created("f");
    smart_ptr<RecordingAspect> aspect(new RecordingAspect());
    file->AddAspect(smart_ptr<I_Aspect>(aspect.get()));
    file->Flush();
    file->Close();
    file->Close();
    // Exactly one entry shows that Flush broadcasts nothing and that the second Close, on a file
    // already closed, does not repeat the message.
    EXPECT_EQ(aspect->messages, std::vector<int32_t>{kAspectMessage_FileClosing});
}

// Releasing an open file gives its descriptor back, quietly: no aspect message, no
// flush, and the bytes written stay on disk.
TEST_F(FilePosixTest, ReleasingAnOpenFileClosesItsDescriptor)
{
    smart_ptr<RecordingAspect> aspect(new RecordingAspect());
    // Descriptors the process already holds are part of this baseline, so only the difference of
    // one belongs to the file.
    const int before = test::OpenDescriptorCount();
    {
        smart_ptr<File_Posix> file = Created("f");
        file->AddAspect(smart_ptr<I_Aspect>(aspect.get()));
        file->Write("kept", 0, 4);
        EXPECT_EQ(test::OpenDescriptorCount(), before + 1);
    }
    EXPECT_EQ(test::OpenDescriptorCount(), before);
    EXPECT_TRUE(aspect->messages.empty());
    EXPECT_EQ(test::ReadBytes(mTemp / "f"), "kept");
}

TEST_F(FilePosixTest, SystemErrorsCarryErrnoAndACreateItsPath)
{
    smart_ptr<File_Posix> closed = MakeFile(mTemp / "f");
    char buffer[4];
    // A read on a closed file gives the bare errno without a path, whereas the failed Create below
    // adds the path it was asked for.
    ExpectFileError([&] { closed->Read(buffer, 0, 4); }, EBADF, u"");
    const std::string missing = mTemp / "no/such/file";
    ExpectFileError([&] { MakeFile(missing)->Create(); }, ENOENT, std::u16string(missing.begin(), missing.end()));
}

TEST_F(FilePosixTest, AnswersTheFileAndAspectHostIds)
{
    smart_ptr<File_Posix> file(new File_Posix());
    EXPECT_EQ(file->QueryInterface(IID_I_File), static_cast<I_File*>(file.get()));
    EXPECT_EQ(file->QueryInterface(IID_I_AspectHost), static_cast<I_AspectHost*>(file.get()));
    EXPECT_EQ(file->QueryInterface(IID_I_Storage), nullptr);
    EXPECT_EQ(file->get_KnownAspectCount(), 3);
    EXPECT_TRUE(file->get_Path().isEmpty());
    EXPECT_TRUE(file->get_Name().isEmpty());

    // A disk location given as a plain location is kept.
    file->put_Location(smart_ptr<I_Location>(CreateDiskLocation((mTemp / "x").c_str())));
    EXPECT_EQ(std::u16string(file->get_Path().getBuffer()), Widen(mTemp / "x"));
    EXPECT_EQ(std::u16string(file->get_Name().getBuffer()), u"x");
    EXPECT_TRUE(file->get_Location());
    file->put_Location(smart_ptr<I_Location>());
    EXPECT_FALSE(file->get_Location());
}

// A temporary name can be taken by anyone beforehand: Create removes whatever lies
// there (a link included, never following it) and creates the file exclusively.
TEST_F(FilePosixTest, TemporaryFilesAreCreatedExclusively)
{
    test::WriteBytes(mTemp / "victim", "secret");
    smart_ptr<I_Disk_Location> name = I_Disk_Location::GetTempFile();
    const std::string path(name->get_Path()->getBufferA(static_cast<const char*>(nullptr)));
    // symlink fails if the name exists, so success also proves that the temporary name was free.
    ASSERT_EQ(symlink((mTemp / "victim").c_str(), path.c_str()), 0);

    smart_ptr<File_Posix> file(new File_Posix());
    file->put_Location(name);
    file->Create();
    file->Write("tmp", 0, 3);
    EXPECT_EQ(test::ReadBytes(mTemp / "victim"), "secret");
    struct stat info;
    // lstat looks at the name itself; stat would follow a remaining link and report victim, which
    // is a regular file too.
    ASSERT_EQ(lstat(path.c_str(), &info), 0);
    EXPECT_TRUE(S_ISREG(info.st_mode));
    EXPECT_EQ(info.st_mode & 0777, 0600u);
    file->Close();
    file->ThrowOut();
    EXPECT_EQ(access(path.c_str(), F_OK), -1);
}

// Somebody takes the name between the removal and the creation.
class RacedFile : public File_Posix
{
protected:
    // Create runs this step to clear the name before it makes the file. The inherited removal must
    // come first: a file written before it would be removed too, and Create would succeed.
    void DoThrowOut() override
    {
        File_Posix::DoThrowOut();
        test::WriteBytes(get_Path().getBufferA(static_cast<const char*>(nullptr)), "intruder");
    }
};

TEST_F(FilePosixTest, ANameTakenAgainMakesCreateFail)
{
    test::WriteBytes(mTemp / "f", "old");
    smart_ptr<File_Posix> file(new RacedFile());
    file->put_Location(smart_ptr<I_Disk_Location>(CreateDiskLocation((mTemp / "f").c_str())));
    const std::string taken = mTemp / "f";
    // Exclusive creation turns the retaken name into EEXIST. The failed call leaves the object
    // closed and neither empties nor removes the new file.
    ExpectFileError([&] { file->Create(); }, EEXIST, std::u16string(taken.begin(), taken.end()));
    EXPECT_FALSE(file->get_IsOpen());
    EXPECT_EQ(test::ReadBytes(mTemp / "f"), "intruder");
}

// Somebody takes the name after CreateIfAbsent found it free and before it creates.
class OvertakenFile : public File_Posix
{
protected:
    // The file is written before the inherited step, so that step itself meets the taken name.
    // Written afterwards, it would overwrite the file just created and the call would answer true.
    void DoCreate() override
    {
        test::WriteBytes(get_Path().getBufferA(static_cast<const char*>(nullptr)), "intruder");
        File_Posix::DoCreate();
    }
};

// CreateIfAbsent never removes what lies at the path: a file there before the call,
// or made during it, stays as it is and the answer is false; a free name gives an
// empty private file, open.
TEST_F(FilePosixTest, CreateIfAbsentTakesOnlyAFreeNameAndLeavesAnyFileThereAlone)
{
    test::WriteBytes(mTemp / "there", "kept");
    // The created flag covers both the return value and whether the file is open, as the two must
    // agree. For "overtaken" the name is free when checked, and the failed creation has to come
    // back as false, not as an exception.
    const struct
    {
        const char* name;
        bool overtaken;
        bool created;
        const char* bytes; // what the path holds afterwards
    } cases[] = {
        {"free", false, true, ""},
        {"there", false, false, "kept"},
        {"overtaken", true, false, "intruder"},
    };
    for (const auto& c : cases)
    {
        smart_ptr<File_Posix> file(c.overtaken ? new OvertakenFile() : new File_Posix());
        file->put_Location(smart_ptr<I_Disk_Location>(CreateDiskLocation((mTemp / c.name).c_str())));
        EXPECT_EQ(c.created, file->CreateIfAbsent()) << c.name;
        EXPECT_EQ(c.created, file->get_IsOpen()) << c.name;
        EXPECT_EQ(c.bytes, test::ReadBytes(mTemp / c.name)) << c.name;
    }
    struct stat info;
    ASSERT_EQ(stat((mTemp / "free").c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0600u);
}

// Read-only cases: as root every file opens read-write, so they run as "nobody".
TEST_F(FilePosixTest, FileWithoutWritePermissionOpensReadOnly)
{
    test::WriteBytes(mTemp / "ro", "data");
    chmod((mTemp / "ro").c_str(), 0444);
    const std::string path = mTemp / "ro";
    // The checks inside collect text instead of using EXPECT, so the report names each check that
    // went wrong.
    const std::string report = test::RunAsUnprivileged(
        [&]() -> std::string
        {
            std::string failures;
            auto check = [&](bool ok, const char* what)
            {
                if (!ok)
                    failures += std::string(what) + "; ";
            };
            // Returns 0 when nothing is thrown, which matches no code expected below. param then
            // keeps the value of an earlier call, so it means something only beside a matching
            // code.
            auto codeOf = [](const std::function<void()>& action, std::u16string* param) -> uint32_t
            {
                try
                {
                    action();
                }
                catch (const xOSFileError& e)
                {
                    *param = Param1(e);
                    return e.get_ErrorCode();
                }
                return 0;
            };
            std::u16string param;
            smart_ptr<File_Posix> file = MakeFile(path);
            file->Open();
            check(file->get_IsReadOnly(), "read-only flag");
            char buffer[4];
            check(file->Read(buffer, 0, 4) == 4 && std::string(buffer, 4) == "data", "read");
            check(codeOf([&] { file->Write("x", 0, 1); }, &param) == 0x59508 && param.empty(), "write");
            // Position 100 lies behind the file's 4 bytes, so this write would have to extend it.
            // It is refused with the same code, and length 4 and position 4 (left by the read)
            // stay.
            check(codeOf([&] { file->Write("x", 100, 1); }, &param) == 0x59508 && param.empty(), "extending write");
            check(file->get_Length() == 4 && file->get_Pos() == 4, "state after failed writes");
            file->Close();
            check(file->get_IsReadOnly(), "flag survives Close");
            check(codeOf([&] { file->ThrowOut(); }, &param) == 0x59508 && param == Widen(path), "throw out");
            check(codeOf([&] { file->Create(); }, &param) == 0x59508 && param == Widen(path), "create over");
            check(test::ReadBytes(path) == "data", "file untouched");
            return failures;
        });
    EXPECT_EQ(report, "");
}

TEST_F(FilePosixTest, FailingUnlinkThrowsErrno)
{
    mkdir((mTemp / "locked").c_str(), 0755);
    test::WriteBytes(mTemp / "locked/f", "data");
    // Removing a name needs write permission on its folder, not on the file, so mode 0555 makes
    // unlink fail with EACCES. The file is written first, while the folder still allows it.
    chmod((mTemp / "locked").c_str(), 0555);
    const std::string path = mTemp / "locked/f";
    const std::string report = test::RunAsUnprivileged(
        [&]() -> std::string
        {
            try
            {
                MakeFile(path)->ThrowOut();
            }
            catch (const xOSFileError& e)
            {
                if (e.get_ErrorCode() != EACCES)
                    return "code " + std::to_string(e.get_ErrorCode());
                return e.get_Param(1).isEmpty() ? "" : "has a parameter";
            }
            return "no exception";
        });
    EXPECT_EQ(report, "");
    EXPECT_EQ(test::ReadBytes(path), "data");
}

} // namespace
} // namespace qmx
