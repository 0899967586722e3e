/*
 * Drives DbStorage through create, open, flush, diagnose, close and throw-out on real files in a
 * scratch folder, and checks which files exist, which volume serves each slot and what errors are
 * raised. The expectations use slot 0 for the description, 1 for data, 3 for the index and 4 and 5
 * for one shared temporary volume, with several slots answering the same object when the mode
 * joins parts in one file. The fixture supplies the database object and makes storages; recording
 * links and tables added to that database show the order in which closing and flushing reach them.
 * A storage has to be closed before it is thrown out.
 */
#include "engine/database/DbStorage.h"

#include <sys/stat.h>

#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "base/errors/xException.h"
#include "base/io/I_Location.h"
#include "base/io/String_Stream.h"
#include "base/text/DbFileNames.h"
#include "base/text/String.h"
#include "engine/diagnostics/EngineErrors.h"
#include "engine/diagnostics/Statistics.h"
#include "engine/diagnostics/WarningLog.h"
#include "engine/interfaces/I_TableStorage.h"
#include "engine/storage/files/I_File_Embedded.h"
#include "engine/storage/pages/Cache.h"
#include "engine/storage/volumes/FileRecord.h"
#include "engine/storage/volumes/I_Volume.h"
#include "engine/storage/volumes/RBTree_Node.h"
#include "tests/base/io/IoTestSupport.h"
#include "tests/engine/storage/VolumeTestKit.h"
#include "tests/support/FakeDatabaseEx.h"
#include "tests/support/FakeLink.h"
#include "tests/support/FakeTableEx.h"
#include "tests/support/TableStorageStubs.h"
#include "tests/support/TestServices.h"

namespace qmx
{
namespace
{

// Copies each UTF-16 unit into one char, so it fits the ASCII paths, names and reports used here;
// a unit that does not fit a char would lose its upper bits.
std::string Narrow(const String* text)
{
    std::string out;
    // A null text is read as an empty one, so the result is an empty string and not a crash.
    for (const UChar* unit = text ? text->c_str() : u""; *unit; ++unit)
        out += static_cast<char>(*unit);
    return out;
}

// Gives an empty string for a null volume or one without a location. OnDisk then answers false for
// it, since lstat fails on an empty path.
std::string VolumePath(const smart_ptr<I_Volume>& volume)
{
    smart_ptr<I_Location> location = volume ? volume->get_Location() : smart_ptr<I_Location>();
    return location ? Narrow(location->get_Path()) : std::string();
}

// Uses lstat so that a symbolic link counts as present itself, even when its target is missing. A
// folder counts as present too.
bool OnDisk(const std::string& path)
{
    struct stat info;
    return lstat(path.c_str(), &info) == 0;
}

// The temporary volume files this process holds open.
std::vector<std::string> OpenTemporaryVolumeFiles()
{
    std::vector<std::string> paths;
    // Linux shows each open descriptor here as a link to its file. A file that was deleted but is
    // still held open keeps its old path with a suffix added, so it still matches the prefix
    // below.
    for (const auto& entry : std::filesystem::directory_iterator("/proc/self/fd"))
    {
        // A descriptor can be gone by the time its link is read; the error code turns that into a
        // skipped entry instead of an exception.
        std::error_code error;
        const std::string target = std::filesystem::read_symlink(entry.path(), error).string();
        if (!error && target.rfind("/tmp/zel_tmp_", 0) == 0)
            paths.push_back(target);
    }
    return paths;
}

// The counter keeps growing, so a test takes its value just before the step it checks and compares
// the difference, never an absolute number.
uint64_t Warnings()
{
    return *gKernelStatistics.get_Statistics(Kernel_Statistics::kWarnings);
}

// The caches, the scratch folder and the silenced warnings of the volume tests.
class DbStorageTest : public test::VolumeFixture
{
protected:
    void SetUp() override
    {
        VolumeFixture::SetUp();
        SetDefaultExtentions();
        mDatabase = new test::FakeDatabaseEx;
    }
    void TearDown() override
    {
        // Released before the base fixture is torn down, the reverse of the order in SetUp.
        mDatabase = nullptr;
        VolumeFixture::TearDown();
    }

    // Each call gives a new object over the files of that name, which is how a test reopens a
    // database without settings left from an earlier storage. An empty name leaves the location
    // unset, a case that Create must refuse.
    smart_ptr<DbStorage> MakeStorage(const std::string& name, EStorageType type = kStorage_Disk)
    {
        smart_ptr<DbStorage> storage(new DbStorage(mDatabase.get(), type));
        if (!name.empty())
            storage->put_Location(smart_ptr<I_Location>(CreateDiskLocation((mFolder / name).c_str())));
        return storage;
    }

    // One database serves the storages of a test. Links and tables added to it are what closing
    // and flushing walk.
    smart_ptr<test::FakeDatabaseEx> mDatabase;
};

TEST_F(DbStorageTest, NamesAndFilesByMode)
{
    struct Case
    {
        const char* name;
        int32_t mode;
        // Need not list every file: the "my.file" row checks two names, although its mode makes
        // four volumes.
        std::vector<const char*> present;
        std::vector<const char*> absent;
        // Counts distinct volumes without the temporary one. Mode 4 gives 4 for its four files,
        // and mode 1 gives 1 although several slots answer.
        uint16_t volumeCount;
    };
    const Case cases[] = {
        {"db", 4, {"db.zdb", "db.dat", "db.blb", "db.ind"}, {}, 4},
        {"db.ZDB", 4, {"db.ZDB", "db.dat", "db.blb", "db.ind"}, {"db.zdb", "db.ZDB.zdb"}, 4},
        {"my.file", 4, {"my.file.zdb", "my.file.dat"}, {"my.dat"}, 4},
        {"db", 1, {"db.zdb"}, {"db.dat", "db.blb", "db.ind"}, 1},
        {"db", 2, {"db.zdb", "db.dat"}, {"db.blb", "db.ind"}, 2},
        {"db", 3, {"db.zdb", "db.dat", "db.ind"}, {"db.blb"}, 3},
        {"db", 5, {"db.zdb", "db.ind"}, {"db.dat", "db.blb"}, 2},
        {"db", 6, {"db.zdb", "db.blb", "db.ind"}, {"db.dat"}, 3},
        {"db", 7, {"db.zdb", "db.blb"}, {"db.dat", "db.ind"}, 2},
        {"db", 8, {"db.zdb", "db.dat", "db.blb"}, {"db.ind"}, 3},
        {"db", 9, {"db.zdb", "db.dat", "db.blb", "db.ind"}, {}, 4},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(std::string(c.name) + " mode " + std::to_string(c.mode));
        smart_ptr<DbStorage> storage = MakeStorage(c.name);
        storage->put_Mode(static_cast<DbMode>(c.mode));
        storage->Create();
        for (const char* file : c.present)
            EXPECT_TRUE(OnDisk(PathOf(file))) << file;
        for (const char* file : c.absent)
            EXPECT_FALSE(OnDisk(PathOf(file))) << file;
        EXPECT_EQ(c.volumeCount, storage->get_VolumeCount());
        // Mode 9 reads back as kDsc_Dat_Blb_Ind, in line with its row, which expects the same four
        // files as mode 4.
        EXPECT_EQ(c.mode == 9 ? kDsc_Dat_Blb_Ind : static_cast<DbMode>(c.mode), storage->get_Mode());
        // With a single file, slots 1 to 3 must return the very object of slot 0; a second volume
        // object over the same file would fail this comparison.
        if (c.mode == 1)
        {
            for (uint16_t slot = 1; slot <= 3; ++slot)
                EXPECT_EQ(storage->get_Volume(0, false), storage->get_Volume(slot, false)) << slot;
        }

        // The path is taken while the storage is open, because asking for slot 4 is what brings
        // the temporary file into being and the check after Close needs its name.
        const std::string temporary = VolumePath(storage->get_Volume(4, false));
        EXPECT_EQ(0u, temporary.rfind("/tmp/zel_tmp_", 0)) << temporary;
        EXPECT_TRUE(OnDisk(temporary));
        EXPECT_EQ(storage->get_Volume(4, false), storage->get_Volume(5, false));
        storage->Close();
        EXPECT_FALSE(OnDisk(temporary)) << "the temporary file goes at every close";
        // Also clears the ground for the next row: most rows reuse the name "db", and Create
        // refuses files that already lie there.
        storage->ThrowOut();
        for (const char* file : c.present)
            EXPECT_FALSE(OnDisk(PathOf(file))) << file << " thrown out";
    }
}

TEST_F(DbStorageTest, TheTemporaryFileIsMadeOnlyWhenFirstAskedFor)
{
    // The order matters: the first pass creates the database and leaves its files, and the second
    // pass opens them.
    for (const bool opened : {false, true})
    {
        SCOPED_TRACE(opened ? "Open" : "Create");
        smart_ptr<DbStorage> storage = MakeStorage("lazy");
        // Nor is its name made before: a name costs system calls.
        const uint32_t names = I_Disk_Location::sTempFileCounter;
        if (opened)
            storage->Open();
        else
            storage->Create();
        // Looks at the process's descriptors and not at the shared folder, where files of other
        // processes could appear.
        EXPECT_TRUE(OpenTemporaryVolumeFiles().empty());
        EXPECT_EQ(names, I_Disk_Location::sTempFileCounter) << "no temporary name made";
        const std::string temporary = VolumePath(storage->get_Volume(4, false));
        EXPECT_EQ(0u, temporary.rfind("/tmp/zel_tmp_", 0)) << temporary;
        EXPECT_TRUE(OnDisk(temporary));
        // Exact equality shows two things: one temporary file is open, and it still has its name
        // on disk, as a deleted file would be listed with a suffix.
        EXPECT_EQ(std::vector<std::string>{temporary}, OpenTemporaryVolumeFiles());
        // Taken after the volume was asked for, so the comparison below covers Close alone.
        const uint32_t asked = I_Disk_Location::sTempFileCounter;
        storage->Close();
        EXPECT_FALSE(OnDisk(temporary));
        EXPECT_EQ(asked, I_Disk_Location::sTempFileCounter) << "closing names none";
    }
}

// The temporary volume's object is made at the first ask too: asked for in the
// first session, only after a close and an open, or never, it counts and serves the
// same, and no session leaves a temporary file open or behind.
TEST_F(DbStorageTest, TheTemporaryVolumeAskedForLateOrNeverServesAsOneMadeAtOnce)
{
    // The value 0 matches neither session, so that pass never asks for the temporary volume.
    for (const int askedInSession : {1, 2, 0})
    {
        SCOPED_TRACE(askedInSession);
        const std::string name = "late" + std::to_string(askedInSession);
        smart_ptr<DbStorage> storage = MakeStorage(name);
        storage->Create();
        for (int session = 1; session <= 2; ++session)
        {
            // Session 1 is already open from Create; only the second one needs an Open.
            if (session == 2)
                storage->Open();
            EXPECT_EQ(4u, storage->get_VolumeCount());
            if (session == askedInSession)
            {
                // Slot 5 is asked before slot 4 here, the reverse of the other tests, so either
                // slot must be able to make the shared volume.
                const smart_ptr<I_Volume> temporary = storage->get_Volume(5, false);
                ASSERT_TRUE(temporary);
                EXPECT_EQ(temporary, storage->get_Volume(4, false));
                EXPECT_TRUE(temporary->get_IsOpen());
                // Creating and closing an embedded file shows that a volume made this late can be
                // written to, not just that it exists.
                smart_ptr<I_File> scratch = temporary->MakeEmbeddedFile(7);
                scratch->Create();
                scratch->Close();
                EXPECT_EQ(std::vector<std::string>{VolumePath(temporary)}, OpenTemporaryVolumeFiles());
            }
            storage->Close();
            // The count stays at 4 after the close, so it does not depend on volumes being open,
            // nor on whether the temporary one was made.
            EXPECT_EQ(4u, storage->get_VolumeCount());
            EXPECT_TRUE(OpenTemporaryVolumeFiles().empty());
        }
        storage->ThrowOut();
        EXPECT_FALSE(OnDisk(PathOf((name + ".zdb").c_str())));
    }
}

// Checks how one requested size is shared out. A request of 104 in mode 4 leaves the description
// volume at 104 and gives the data volumes 256. In modes 1 and 5 the data lies in the description
// file, so that file gets 256 as well. A request of 65536 in mode 2 reaches the data volume, while
// the description volume stays at 4096.
TEST_F(DbStorageTest, SegmentSizes)
{
    struct Case
    {
        int32_t mode;
        uint32_t request; // 0: the default
        uint32_t description;
        uint32_t data;
    };
    // Volumes take segment sizes that are multiples of 8 from 16 on.
    const Case cases[] = {
        {4, 0, 4096, 32768}, {4, 104, 104, 256}, {1, 104, 256, 256}, {5, 104, 256, 256}, {2, 65536, 4096, 65536},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE("mode " + std::to_string(c.mode) + " request " + std::to_string(c.request));
        smart_ptr<DbStorage> storage = MakeStorage("sizes");
        storage->put_Mode(static_cast<DbMode>(c.mode));
        // For a request of 0 the setter is not called at all, so the row sees the built-in sizes
        // 4096 and 32768.
        if (c.request)
            storage->put_SegmentSize(c.request);
        storage->Create();
        EXPECT_EQ(c.description, storage->get_Volume(0, false)->get_SegmentSize());
        EXPECT_EQ(c.data, storage->get_Volume(1, false)->get_SegmentSize());
        EXPECT_EQ(c.data, storage->get_Volume(3, false)->get_SegmentSize());
        // The storage reports the size of its data volumes, which can differ from that of the
        // description volume.
        EXPECT_EQ(c.data, storage->get_SegmentSize());
        storage->Close();
        storage->ThrowOut();
    }

    // 100 kept for the description volume is a size no volume takes: the first
    // volume refuses it and nothing is made.
    smart_ptr<DbStorage> storage = MakeStorage("odd");
    // 100 is 12 * 8 + 4, so it is no multiple of 8, whereas the 104 used above is 13 * 8.
    storage->put_SegmentSize(100);
    EXPECT_THROW(storage->Create(), xInternalError);
    EXPECT_FALSE(OnDisk(PathOf("odd.zdb")));
    EXPECT_FALSE(OnDisk(PathOf("odd.dat")));
}

// The files beside the description file are found once for a location's path: a
// location given again after its path changed names every file anew.
TEST_F(DbStorageTest, ALocationGivenAgainWithAnotherPathNamesEveryFile)
{
    // The test keeps this pointer so that it can change the path of the very object the storage
    // was given.
    const smart_ptr<I_Location> location(CreateDiskLocation(PathOf("before").c_str()));
    smart_ptr<DbStorage> storage(new DbStorage(mDatabase.get(), kStorage_Disk));
    storage->put_Location(location);
    // The names found for "before" are stale from here on. Giving the same object again must not
    // be taken as no change, or the parts would be created beside the old path.
    location->put_Path(String(PathOf("after").c_str()));
    storage->put_Location(location);
    storage->Create();
    storage->Close();
    for (const char* name : {"after.zdb", "after.dat", "after.blb", "after.ind"})
        EXPECT_TRUE(OnDisk(PathOf(name))) << name;
    for (const char* name : {"before.zdb", "before.dat", "before.blb", "before.ind"})
        EXPECT_FALSE(OnDisk(PathOf(name))) << name;

    // Opened through a location of the same path made anew.
    storage = new DbStorage(mDatabase.get(), kStorage_Disk);
    // The path has no extension, as at creation, so the same rule has to lead to after.zdb and its
    // companions.
    storage->put_Location(smart_ptr<I_Location>(CreateDiskLocation(PathOf("after").c_str())));
    storage->Open();
    EXPECT_EQ(PathOf("after.ind"), VolumePath(storage->get_Volume(3, false)));
    storage->Close();
}

TEST_F(DbStorageTest, ReopenRestoresModeAndRecreatesLostIndexAndBlobVolumes)
{
    {
        // The inner scope drops the first storage, so the mode seen after the reopen can only come
        // from the file.
        smart_ptr<DbStorage> storage = MakeStorage("shop");
        storage->put_Mode(kDsc_DatBlb_Ind);
        storage->put_SegmentSize(1024);
        storage->Create();
        storage->Close();
    }
    smart_ptr<DbStorage> storage = MakeStorage("shop");
    storage->Open();
    EXPECT_EQ(kDsc_DatBlb_Ind, storage->get_Mode()) << "the file's mode";
    // Setting a mode on an open storage is ignored without an exception, since its volumes are
    // already laid out.
    storage->put_Mode(kDscDatBlbInd);
    EXPECT_EQ(kDsc_DatBlb_Ind, storage->get_Mode()) << "an open storage keeps its mode";
    storage->Close();

    // Removed while the storage is closed; the assertion stops the test if there was no index file
    // to lose.
    ASSERT_EQ(0, unlink(PathOf("shop.ind").c_str()));
    const uint64_t warnings = Warnings();
    storage->Open();
    EXPECT_TRUE(OnDisk(PathOf("shop.ind"))) << "made again, empty";
    // The size 1024 was put on the first storage only. The surviving data file still has its 1024,
    // while the index made anew gets the default of 32768.
    EXPECT_EQ(32768u, storage->get_Volume(3, false)->get_SegmentSize());
    EXPECT_EQ(1024u, storage->get_Volume(1, false)->get_SegmentSize());
    EXPECT_EQ(warnings + 1, Warnings()) << "the loss is logged";
    storage->Close();
}

// An open can replace a lost index or BLOB file, but not the data file, which holds the records.
// The refusal has to come before any replacement is made.
TEST_F(DbStorageTest, LostDataVolumeIsRefused)
{
    {
        smart_ptr<DbStorage> storage = MakeStorage("shop");
        storage->Create();
        storage->Close();
    }
    // The BLOB file goes as well, because on its own it would be made again. That it stays absent
    // shows the data file is checked first.
    ASSERT_EQ(0, unlink(PathOf("shop.blb").c_str()));
    ASSERT_EQ(0, unlink(PathOf("shop.dat").c_str()));
    smart_ptr<DbStorage> storage = MakeStorage("shop");
    try
    {
        storage->Open();
        ADD_FAILURE() << "opened without its records";
    }
    catch (const xOSFileError& error)
    {
        EXPECT_EQ(0x59502u, error.get_ErrorCode());
        // Parameter 1 of the error carries the path of the missing file, so the message can name
        // it.
        EXPECT_EQ(PathOf("shop.dat"), Narrow(&error.get_Param(1)));
    }
    EXPECT_FALSE(storage->get_IsOpen()) << "the storage is closed again";
    EXPECT_FALSE(OnDisk(PathOf("shop.dat")));
    EXPECT_FALSE(OnDisk(PathOf("shop.blb"))) << "nothing was made before the refusal";
    // Asking a closed storage for slot 4 yields a volume with a name but puts no file on disk.
    const std::string temporary = VolumePath(storage->get_Volume(4, false));
    EXPECT_FALSE(OnDisk(temporary));

    // The refused open made no temporary file, so it removes none: a file of
    // another process under that name stays.
    test::WriteBytes(temporary, "other");
    // The open fails a second time, now with a file at the temporary name, so its clean-up has to
    // leave that file alone.
    EXPECT_THROW(storage->Open(), xOSFileError);
    EXPECT_EQ("other", test::ReadBytes(temporary));
    unlink(temporary.c_str());

    // A data volume shared with the description file is there whenever it is.
    smart_ptr<DbStorage> single = MakeStorage("single");
    // This mode keeps data in single.zdb, so the loss of single.blb alone is repaired by the open.
    single->put_Mode(kDscDat_Blb_Ind);
    single->Create();
    single->Close();
    ASSERT_EQ(0, unlink(PathOf("single.blb").c_str()));
    EXPECT_NO_THROW(single->Open());
    single->Close();
}

// A description file whose header names no mode opens as the default mode, with a
// file per part: here the data file is missing and the open is refused.
TEST_F(DbStorageTest, AnUnknownModeInTheFileOpensAsAFilePerPart)
{
    {
        smart_ptr<DbStorage> storage = MakeStorage("shop");
        // Everything goes into shop.zdb, so no shop.dat ever exists and the default mode must miss
        // it.
        storage->put_Mode(kDscDatBlbInd);
        storage->Create();
        storage->Close();
    }
    std::string bytes = test::ReadBytes(PathOf("shop.zdb"));
    // The two bytes hold the mode with the low byte first: FE 00 reads as 254, a value that names
    // no mode.
    bytes[1024 + 10] = '\xFE';
    bytes[1024 + 11] = '\0';
    test::WriteBytes(PathOf("shop.zdb"), bytes);
    smart_ptr<DbStorage> storage = MakeStorage("shop");
    try
    {
        storage->Open();
        ADD_FAILURE() << "opened with mode 254";
    }
    catch (const xOSFileError& error)
    {
        EXPECT_EQ(0x59502u, error.get_ErrorCode());
        EXPECT_EQ(PathOf("shop.dat"), Narrow(&error.get_Param(1)));
    }
    EXPECT_FALSE(storage->get_IsOpen());
}

TEST_F(DbStorageTest, BlobVolumeIsMadeOnDemand)
{
    smart_ptr<DbStorage> storage = MakeStorage("blobs");
    storage->Create();
    storage->Close();
    ASSERT_EQ(0, unlink(PathOf("blobs.blb").c_str()));
    // The first loss is repaired, and logged, by Open. The second one below is left to
    // GetBlobVolume.
    storage->Open(); // made again by the open
    storage->Close();
    ASSERT_EQ(0, unlink(PathOf("blobs.blb").c_str()));
    // These two calls, in this order, make the volume objects and give them their paths without
    // opening the storage, so GetBlobVolume meets a missing file by itself.
    storage->MakeNewVolumes();
    storage->AssignVolumeLocations();
    // Read only now, so that the warning from the earlier Open is not counted.
    const uint64_t warnings = Warnings();
    smart_ptr<I_Volume> blobs = storage->GetBlobVolume();
    ASSERT_TRUE(blobs);
    EXPECT_TRUE(blobs->get_IsOpen());
    EXPECT_TRUE(OnDisk(PathOf("blobs.blb")));
    EXPECT_EQ(warnings + 1, Warnings());
    // The storage was not opened again, so the test closes the volume it asked for directly.
    blobs->Close();
}

TEST_F(DbStorageTest, TemporaryVolumeIsNeverFlushed)
{
    smart_ptr<DbStorage> storage = MakeStorage("flush");
    storage->Create();
    const std::string temporary = VolumePath(storage->get_Volume(4, false));
    smart_ptr<I_File> scratch = storage->get_Volume(4, false)->MakeEmbeddedFile(7);
    scratch->Create();
    // The data file is the control: its bytes must change with the flush, or unchanged bytes in
    // the temporary file would prove nothing.
    smart_ptr<I_File> data = storage->get_Volume(1, false)->MakeEmbeddedFile(7);
    data->Create();
    // Both snapshots are read from disk through the paths, past the caches, while the new embedded
    // files still have changes waiting there.
    const std::string temporaryBefore = test::ReadBytes(temporary);
    const std::string dataBefore = test::ReadBytes(PathOf("flush.dat"));
    storage->Flush();
    EXPECT_EQ(temporaryBefore, test::ReadBytes(temporary));
    EXPECT_NE(dataBefore, test::ReadBytes(PathOf("flush.dat")));
    // Embedded files are closed before the storage that holds their volumes.
    scratch->Close();
    data->Close();
    storage->Close();
}

TEST_F(DbStorageTest, ThrowOutOfAnOpenStorageDeletesNothing)
{
    smart_ptr<DbStorage> storage = MakeStorage("open");
    storage->Create();
    try
    {
        storage->ThrowOut();
        // Reached only if ThrowOut returns. ADD_FAILURE does not end the test, so the file checks
        // and the Close below still run.
        ADD_FAILURE() << "no exception";
    }
    catch (const xInternalError& error)
    {
        EXPECT_EQ(0x99516u, error.get_ErrorCode());
        // The error names the description file, which stands for the whole database.
        EXPECT_EQ(PathOf("open.zdb"), Narrow(&error.get_Param(1)));
    }
    for (const char* file : {"open.zdb", "open.dat", "open.blb", "open.ind"})
        EXPECT_TRUE(OnDisk(PathOf(file))) << file;
    storage->Close();
}

// Creating a file replaces what lies at its path: a database there, or a part of one
// whose description file went, would be lost.
TEST_F(DbStorageTest, CreateRefusesAFileOfItsModeThatLiesThereAlreadyAndChangesNothing)
{
    struct Case
    {
        int32_t mode;
        // The file put there before Create. In mode 3 db.ind belongs to the set and blocks the
        // create; in mode 1 db.dat does not, so Create goes ahead and leaves it as it is.
        const char* planted;
        bool refused;
    };
    const Case cases[] = {
        {4, "db.zdb", true}, {4, "db.dat", true}, {4, "db.blb", true}, {4, "db.ind", true},
        {3, "db.ind", true}, {1, "db.dat", false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(std::string(c.planted) + " in mode " + std::to_string(c.mode));
        test::WriteBytes(PathOf(c.planted), "bytes of another database");
        smart_ptr<DbStorage> storage = MakeStorage("db");
        storage->put_Mode(static_cast<DbMode>(c.mode));
        try
        {
            storage->Create();
            EXPECT_FALSE(c.refused) << "created over " << c.planted;
        }
        catch (const xDBError& error)
        {
            EXPECT_TRUE(c.refused) << error.get_ErrorCode();
            EXPECT_EQ(0x51506u, error.get_ErrorCode());
            // The error names the file found in the way, not the database's main path.
            EXPECT_EQ(PathOf(c.planted), Narrow(&error.get_Param(1)));
        }
        EXPECT_EQ(!c.refused, storage->get_IsOpen());
        EXPECT_EQ("bytes of another database", test::ReadBytes(PathOf(c.planted)));
        // The journal name is in the list because a refused create must not leave one either; the
        // check for conflicts comes before anything is written.
        for (const char* name : {"db.zdb", "db.dat", "db.blb", "db.ind", "db.zdb-journal"})
        {
            // The planted file is left out, since it has to be there still.
            if (c.refused && std::string(name) != c.planted)
            {
                EXPECT_FALSE(OnDisk(PathOf(name))) << name << " made";
            }
        }
        if (!c.refused)
        {
            storage->Close();
            storage->ThrowOut();
        }
        // Needed after every row, as the next ones use the same database name. Removing a path
        // that is already gone is no error here.
        std::filesystem::remove(PathOf(c.planted));
    }
}

// The locations of the data, BLOB and index files are taken as files without a
// look at the disk: a folder under one of those names is still refused by the
// create, as a file there would be, and fails the open, and stays as it was.
TEST_F(DbStorageTest, AFolderInThePlaceOfAFileOfTheDatabaseIsRefusedAndKept)
{
    for (const char* name : {"db.dat", "db.blb", "db.ind"})
    {
        SCOPED_TRACE(name);
        std::filesystem::create_directory(PathOf(name));
        smart_ptr<DbStorage> storage = MakeStorage("db");
        try
        {
            storage->Create();
            ADD_FAILURE() << "created over a folder";
        }
        catch (const xDBError& error)
        {
            EXPECT_EQ(0x51506u, error.get_ErrorCode());
            EXPECT_EQ(PathOf(name), Narrow(&error.get_Param(1)));
        }
        // The folder is empty, so this plain remove is enough, and the Create below then finds the
        // name free.
        std::filesystem::remove(PathOf(name));
        storage = MakeStorage("db");
        storage->Create();
        storage->Close();
        std::filesystem::remove(PathOf(name));
        // Now the folder replaces a real part of an existing database. A missing BLOB or index
        // file would be made again by Open, but a folder in its place is not taken for a missing
        // file.
        std::filesystem::create_directory(PathOf(name));
        storage = MakeStorage("db");
        EXPECT_THROW(storage->Open(), xOSFileError);
        EXPECT_FALSE(storage->get_IsOpen());
        EXPECT_TRUE(std::filesystem::is_directory(PathOf(name)));
        // The folder goes before the throw-out, which then has to cope with one file of its mode
        // being absent. The next pass needs an empty place.
        std::filesystem::remove(PathOf(name));
        storage->ThrowOut();
    }
}

TEST_F(DbStorageTest, CreateNeedsALocationAlsoInMemory)
{
    // The location is required whatever the storage type, even for RAM, where no file is ever made
    // from it.
    for (EStorageType type : {kStorage_Default, kStorage_Disk, kStorage_RAM})
    {
        smart_ptr<DbStorage> storage = MakeStorage("", type);
        try
        {
            storage->Create();
            ADD_FAILURE() << "created without a location, type " << type;
        }
        catch (const xDBError& error)
        {
            EXPECT_EQ(0x51501u, error.get_ErrorCode());
        }
        EXPECT_FALSE(storage->get_IsOpen());
    }
    smart_ptr<DbStorage> ram = MakeStorage("ram", kStorage_RAM);
    EXPECT_EQ(kStorage_RAM, ram->get_StorageType());
    ram->Create();
    EXPECT_TRUE(ram->get_IsOpen());
    EXPECT_FALSE(OnDisk(PathOf("ram.zdb"))) << "RAM volumes have no files";
    ram->Close();
    // Compare the disk storage in the walk test below, where closing counts one destroyed domain.
    EXPECT_EQ(0u, mDatabase->get_DestroyedDomains()) << "a RAM database keeps its domain";

    // kStorage_Default is resolved to disk at construction, before any location or file is
    // involved.
    EXPECT_EQ(kStorage_Disk, MakeStorage("", kStorage_Default)->get_StorageType());
    // The constructor takes a value outside the known types; the refusal comes from Create and
    // Open.
    smart_ptr<DbStorage> unknown = MakeStorage("unknown", static_cast<EStorageType>(3));
    EXPECT_THROW(unknown->Create(), xInternalError);
    EXPECT_THROW(unknown->Open(), xInternalError);
}

// Root ignores permission bits, so the read-only open runs as an unprivileged user.
TEST_F(DbStorageTest, TemporaryIndexVolumeOnlyForAReadOnlyStorage)
{
    smart_ptr<DbStorage> storage = MakeStorage("ro");
    storage->Create();
    // With the second argument true, slot 3 stands for the place of temporary indexes. On a
    // writable storage that is the ordinary index volume.
    EXPECT_EQ(storage->get_Volume(3, false), storage->get_Volume(3, true)) << "writable";
    storage->Close();
    // Without write permission on its files, the unprivileged open has to fall back to read-only.
    for (const char* file : {"ro.zdb", "ro.dat", "ro.blb", "ro.ind"})
        ASSERT_EQ(0, chmod(PathOf(file).c_str(), 0444));
    // The checks return a text instead of using EXPECT, so the outcome comes back as the result;
    // an empty string means success.
    const std::string failure = test::RunAsUnprivileged(
        [this]() -> std::string
        {
            smart_ptr<DbStorage> readOnly = MakeStorage("ro");
            readOnly->Open();
            if (!readOnly->get_IsReadOnly())
                return "opened writable";
            if (readOnly->get_Volume(3, true) != readOnly->get_Volume(4, false))
                return "temporary index not in the temporary volume";
            // Only the request for a temporary index is redirected; the stored index must stay
            // readable through slot 3 itself.
            if (readOnly->get_Volume(3, false) == readOnly->get_Volume(4, false))
                return "index volume replaced";
            readOnly->Close();
            return "";
        });
    EXPECT_EQ("", failure);
}

// The temporary volume lies in a shared folder: a file planted at its name (or
// another process's volume of the same name) is neither removed nor followed; the
// volume takes a fresh name.
TEST_F(DbStorageTest, PlantedTemporaryFileIsSkipped)
{
    smart_ptr<DbStorage> storage = MakeStorage("planted");
    const std::string target = PathOf("target");
    test::WriteBytes(target, "keep");
    // Another process may take the freed temporary name first; plant at the next.
    std::string temporary;
    // Each round learns a freed temporary name from a create and close, then tries to plant a link
    // there. The loop ends at the first success, with the database files kept for the Open below.
    for (int attempt = 0; attempt < 8 && temporary.empty(); ++attempt)
    {
        storage->Create();
        const std::string freed = VolumePath(storage->get_Volume(4, false));
        storage->Close();
        // symlink never replaces an existing path, so it fails if another process has taken the
        // name meanwhile.
        if (symlink(target.c_str(), freed.c_str()) == 0)
            temporary = freed;
        else
            storage->ThrowOut();
    }
    ASSERT_FALSE(temporary.empty()) << "no temporary name to plant at";
    storage->Open();
    const std::string moved = VolumePath(storage->get_Volume(4, false));
    EXPECT_NE(temporary, moved) << "a taken temporary name is skipped";
    EXPECT_EQ(0u, moved.rfind("/tmp/zel_tmp_", 0)) << moved;
    storage->Close();
    // Had the volume been opened through the link, its pages would have overwritten this content.
    EXPECT_EQ("keep", test::ReadBytes(target)) << "the link was not followed";
    struct stat64 info;
    // lstat64 looks at the link itself, so success means the link is still there and says nothing
    // about its target.
    EXPECT_EQ(0, lstat64(temporary.c_str(), &info)) << "the planted link is left where it was";
    unlink(temporary.c_str());

    // Once closed, the name is free for others: throwing the storage out leaves a
    // file that another process made there.
    test::WriteBytes(moved, "other");
    storage->ThrowOut();
    EXPECT_EQ("other", test::ReadBytes(moved));
    unlink(moved.c_str());
}

// Closing and flushing walk the database's links and table storages.
class RecordingLink : public test::FakeLink
{
public:
    // The log is shared by reference among links and table storages, so one string shows their
    // calls in the true order across both kinds.
    RecordingLink(const char* name, bool isStatic, std::string& log)
        : FakeLink(u"link"), mName(name), mStatic(isStatic), mLog(log)
    {
    }
    bool get_IsStatic() const override { return mStatic; }
    void Close() override { mLog += "close " + mName + ";"; }
    void Flush() override { mLog += "flush " + mName + ";"; }

private:
    std::string mName;
    bool mStatic;
    std::string& mLog;
};

// Stands in for the storage of one table and writes only Close and Flush to the log; the other
// operations do nothing or give fixed answers.
class RecordingTableStorage : public test::TableStorageStubs<I_TableStorage>
{
    QMX_IMPLEMENT_UNKNOWN

public:
    RecordingTableStorage(std::string name, std::string& log) : mName(std::move(name)), mLog(log) {}
    const INTERFACE_ITEM* GetInterfaceTable() const
    {
        // Lists the one interface this object can be asked for, with its offset inside the object;
        // the zero entry ends the table.
        static const INTERFACE_ITEM table[] = {{IID_I_TableStorage, OffsetOf<I_TableStorage>(this)}, {0, 0}};
        return table;
    }
    uint32_t get_PhysicalRecordCount() const override { return 0; }
    bool get_IsReadOnly() const override { return false; }
    EStorageType get_StorageType() const override { return kStorage_Disk; }
    smart_ptr<I_File> MakeNewFile(EEmbeddedFileKind, uint16_t, EStorageType, bool, bool) override
    {
        return smart_ptr<I_File>();
    }
    bool get_Exists() const override { return true; }
    // Stays true even after Close, so the log shows how often the walk calls, unaffected by any
    // state kept here.
    bool get_IsOpen() const override { return true; }
    uint64_t get_Size() const override { return 0; }
    void Create() override {}
    void Open() override {}
    void Close() override { mLog += "close " + mName + ";"; }
    void Flush() override { mLog += "flush " + mName + ";"; }
    void ThrowOut() override {}

private:
    std::string mName;
    std::string& mLog;
};

// Joins a table's static and temporary flags with a recording storage, so the walk can choose by
// flag and leave a trace under the table's name.
class StoredTable : public test::FakeTableEx
{
public:
    StoredTable(const UChar* name, bool isStatic, bool temporary, std::string& log)
        : FakeTableEx(name), mStatic(isStatic), mTemporary(temporary),
          mStorage(new RecordingTableStorage(Narrow(&get_Name()), log))
    {
    }
    bool get_IsStatic() const override { return mStatic; }
    bool get_IsTemporary() const override { return mTemporary; }
    // Hands out the same storage each time, so a table's calls all land in one recorder.
    smart_ptr<I_TableStorage> get_Storage() const override { return smart_ptr<I_TableStorage>(mStorage.get()); }

private:
    bool mStatic;
    bool mTemporary;
    smart_ptr<RecordingTableStorage> mStorage;
};

// Flushing goes through tables first and then links, while closing takes links before tables.
// CloseNonStatic leaves out SL and ST but still closes the temporary table TT, which only flushing
// skips.
TEST_F(DbStorageTest, CloseAndFlushWalkLinksAndTableStorages)
{
    std::string log;
    mDatabase->AddLink(smart_ptr<I_Link>(new RecordingLink("L", false, log)));
    mDatabase->AddLink(smart_ptr<I_Link>(new RecordingLink("SL", true, log)));
    smart_ptr<TableExArray> tables(new TableExArray(4, true));
    tables->AddItem(smart_ptr<I_TableEx>(new StoredTable(u"T", false, false, log)));
    tables->AddItem(smart_ptr<I_TableEx>(new StoredTable(u"ST", true, false, log)));
    tables->AddItem(smart_ptr<I_TableEx>(new StoredTable(u"TT", false, true, log)));
    mDatabase->put_Tables(tables);

    smart_ptr<DbStorage> storage = MakeStorage("walk");
    storage->Create();
    storage->Flush();
    EXPECT_EQ("flush T;flush ST;flush L;flush SL;", log) << "temporary tables are not flushed";
    // Cleared before each step, so every expected string covers one operation alone.
    log.clear();
    storage->CloseNonStatic();
    EXPECT_EQ("close L;close T;close TT;", log);
    EXPECT_EQ(1u, mDatabase->get_DestroyedDomains());
    log.clear();
    storage->Open();
    storage->Close();
    EXPECT_EQ("close L;close SL;close T;close ST;close TT;", log);
    log.clear();
    // A second Close must not reach links and tables again, and Flush must see that the storage is
    // closed.
    storage->Close();
    storage->Flush();
    EXPECT_EQ("", log) << "a closed storage walks nothing";
    mDatabase->put_Tables(nullptr);
}

// A live embedded file whose segment tree cannot be read makes its volume fail.
constexpr uint32_t kDamagedNode = 0x1FFFF0;

// Changes only the number in the file's live record. The caller has to save the real one with
// HeadNode first, or Repair has nothing to put back.
void Damage(const smart_ptr<I_File>& file)
{
    smart_ptr<I_File_Embedded>(file)->get_FileRecord()->headNode = kDamagedNode;
}

// The number of the tree node the file keeps in memory, 0 for none.
uint32_t KeptNode(const smart_ptr<I_File>& file)
{
    const RBTree_Node* node = smart_ptr<I_File_Embedded>(file)->get_HeadNode();
    return node ? node->get_Number() : 0;
}

// Undoes Damage with the number saved earlier.
void Repair(const smart_ptr<I_File>& file, uint32_t headNode)
{
    smart_ptr<I_File_Embedded>(file)->get_FileRecord()->headNode = headNode;
}

// Reads the number in the record, unlike KeptNode, which reads the node already loaded; the two
// differ between Damage and the next visit.
uint32_t HeadNode(const smart_ptr<I_File>& file)
{
    return smart_ptr<I_File_Embedded>(file)->get_FileRecord()->headNode;
}

TEST_F(DbStorageTest, DiagnoseVisitsEachVolumeOnceAndStopsWithoutAStream)
{
    struct Case
    {
        int32_t mode;
        // Volumes that share a file appear once. Mode 7 has neither a data nor an index file of
        // its own, so slots share volumes, yet each title may occur only once.
        std::vector<const char*> visited; // file names of the volumes, in order
    };
    const Case cases[] = {
        {4, {"diag.dat", "diag.blb", "diag.ind"}},
        {1, {"diag.zdb"}},
        {7, {"diag.zdb", "diag.blb"}},
        {3, {"diag.dat", "diag.ind"}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE("mode " + std::to_string(c.mode));
        smart_ptr<DbStorage> storage = MakeStorage("diag");
        storage->put_Mode(static_cast<DbMode>(c.mode));
        storage->Create();
        // Without a stream Diagnose writes no report but still checks, and a healthy storage gives
        // true.
        EXPECT_TRUE(storage->Diagnose(nullptr, kVerbose_VeryHigh));

        String report;
        EXPECT_TRUE(storage->Diagnose(smart_ptr<I_OStream>(new String_Stream(&report)), kVerbose_VeryHigh));
        const std::string text = Narrow(&report);
        size_t from = 0;
        for (const char* name : c.visited)
        {
            // The line break at the end makes the whole path match, not just the start of a longer
            // one.
            const std::string title = "> VolumeOnFile: " + PathOf(name) + "\n";
            const size_t at = text.find(title, from);
            EXPECT_NE(std::string::npos, at) << name << " in slot order";
            // If the title was not found, at + 1 wraps to 0 and the whole text is searched again,
            // so a title standing out of order is reported here too.
            EXPECT_EQ(std::string::npos, text.find(title, at + 1)) << name << " once";
            // A missing title leaves the start where it was, so the remaining names are still
            // checked in order.
            from = at == std::string::npos ? from : at;
        }
        EXPECT_NE(std::string::npos, text.find("> VolumeOnFile: /tmp/zel_tmp_"));
        storage->Close();
        storage->ThrowOut();
    }

    // Damaged files in the data and the index volume.
    smart_ptr<DbStorage> storage = MakeStorage("diag");
    storage->Create();
    smart_ptr<I_File> data = storage->get_Volume(1, false)->MakeEmbeddedFile(9);
    data->Create();
    smart_ptr<I_File> index = storage->get_Volume(3, false)->MakeEmbeddedFile(9);
    index->Create();
    // Saved before the damage for two uses: Repair needs them, and indexHead is the value an
    // unvisited index file must still keep.
    const uint32_t dataHead = HeadNode(data);
    const uint32_t indexHead = HeadNode(index);
    // A visit re-reads the tree from the number the file's record names, so the
    // node that a file keeps tells whether the walk reached it.
    EXPECT_TRUE(storage->Diagnose(nullptr, kVerbose_VeryHigh));
    Damage(data);
    Damage(index);

    // With no report to complete, the walk ends at the first failing volume; data in slot 1 comes
    // before the index in slot 3.
    EXPECT_FALSE(storage->Diagnose(nullptr, kVerbose_VeryHigh));
    EXPECT_EQ(kDamagedNode, KeptNode(data)) << "the data volume was visited";
    EXPECT_EQ(indexHead, KeptNode(index)) << "the walk stopped before the index volume";

    String report;
    // With a stream the result is still false, but the walk goes on, so the report covers the
    // volumes after the damaged one.
    EXPECT_FALSE(storage->Diagnose(smart_ptr<I_OStream>(new String_Stream(&report)), kVerbose_VeryHigh));
    EXPECT_EQ(kDamagedNode, KeptNode(index)) << "with a stream every volume";
    const std::string text = Narrow(&report);
    for (const char* name : {"diag.dat", "diag.blb", "diag.ind"})
        EXPECT_NE(std::string::npos, text.find("> VolumeOnFile: " + PathOf(name) + "\n")) << name;

    // The real numbers go back before the files are closed, so that closing works on records
    // naming real nodes.
    Repair(data, dataHead);
    Repair(index, indexHead);
    data->Close();
    index->Close();
    storage->Close();
}

} // namespace
} // namespace qmx
