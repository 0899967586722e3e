// A disk database whose files this process cannot write opens read-only: each change
// is refused with ERR_DB_READ_ONLY and leaves nothing behind, so that the Close
// writes nothing and the files stay byte for byte. Read-only opens share the files
// with one another, never with a writer. Root writes any file, so the read-only
// opens run as an unprivileged user.
#include <sys/stat.h>

#include <string>

#include "tests/base/io/IoTestSupport.h"
#include "tests/integration/CrashKit.h"

namespace zk_host
{
namespace test
{
namespace
{

constexpr uint32_t kErrDbReadOnly = 0x51503;
constexpr uint32_t kErrFileBusy = 0x59501;

// SetUp makes the database as a writer, closes it, drops the write permissions and then takes the
// snapshot, in that order. The callbacks run as the unprivileged user hand their result back as
// text, empty for success, and the EXPECT outside compares it.
class ReadOnlyOpenTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Other users need search permission on the folder to reach the files by path. They get no
        // write permission, so they cannot add a file, such as a journal, beside them.
        ASSERT_EQ(0, chmod(mFolder.path().c_str(), 0755));
        {
            const qmx::smart_ptr<qmx::zsql::I_SqlDatabase> database = CreateWorkloadDatabase(Path());
            LoadCustomers(*database, 1, 50);
            Execute(*database, "INSERT INTO note (id, body) VALUES (1, 'stored')");
            Close(*database);
        }
        for (const std::string& volume : VolumePaths(Path()))
            ASSERT_EQ(0, chmod(volume.c_str(), 0444));
        // Taken after the Close, so it holds the finished files. A file added, removed or changed
        // by a single byte makes the later comparison fail.
        mBefore = FilesOf(mFolder);
    }

    std::string Path() const { return mFolder.path() + "/shop.db"; }

    // An empty text when the database opens read-only, else what went wrong.
    static std::string OpenReadOnly(const std::string& path, qmx::smart_ptr<qmx::zsql::I_SqlDatabase>& database)
    {
        // The assignment is inside the callback, so an open that throws leaves the caller's
        // pointer as it was. The code goes into the text in decimal: a busy file, 0x59501, reads
        // as 365825.
        const Failure failure = FailureOf([&] { database = OpenShopDatabase(path); });
        if (failure.code != 0)
            return "open failed with " + std::to_string(failure.code);
        return database->get_BaseDatabase()->get_IsReadOnly() ? "" : "opened writable";
    }

    ScratchFolder mFolder;
    Files mBefore;
};

TEST_F(ReadOnlyOpenTest, ARefusedChangeLeavesNothingForTheCloseToWrite)
{
    // Each statement would have work to do on a writable database: ids 900, 2 and 3 are free, note
    // 1 exists, and the DELETE matches customers 1 to 9. A refusal therefore cannot come from a
    // duplicate key or be missed for want of rows.
    const char* const changes[] = {
        "INSERT INTO customer (id, name, balance, since, active) VALUES (900, 'new', 1.5, NULL, TRUE)",
        "INSERT INTO note (id, body) VALUES (2, 'a body that goes to the BLOB volume')",
        "INSERT INTO note (id, body) VALUES (3, NULL)",
        "UPDATE note SET body = 'rewritten' WHERE id = 1",
        "UPDATE customer SET balance = balance + 1",
        "DELETE FROM customer WHERE id < 10",
    };
    const std::string path = Path();
    const std::string failures = qmx::test::RunAsUnprivileged(
        [&]() -> std::string
        {
            std::string report;
            for (const char* change : changes)
            {
                // A fresh open for each change ties a failing Close to the one statement that ran
                // before it.
                qmx::smart_ptr<qmx::zsql::I_SqlDatabase> database;
                const std::string opened = OpenReadOnly(path, database);
                if (!opened.empty())
                    return opened;
                const uint32_t refused = FailureOf([&] { Execute(*database, change); }).code;
                // The Close must succeed after the refusal: a page left changed by the refused
                // statement would have to be written here, to files that cannot be written.
                const uint32_t closed = FailureOf([&] { Close(*database); }).code;
                if (refused != kErrDbReadOnly || closed != 0)
                    report += std::string(change) + ": refused with " + std::to_string(refused) + ", closed with " +
                              std::to_string(closed) + "\n";
            }
            return report;
        });
    EXPECT_EQ("", failures);
    EXPECT_TRUE(FilesOf(mFolder) == mBefore) << "no file changed";
}

TEST_F(ReadOnlyOpenTest, ReadOnlyOpensShareTheFilesButNotWithAWriter)
{
    const std::string path = Path();
    EXPECT_EQ("",
              qmx::test::RunAsUnprivileged(
                  [&]() -> std::string
                  {
                      // Both stay open together, which is what tests the sharing. Each later step
                      // runs only while the text is empty, so the first failure is the one
                      // reported.
                      qmx::smart_ptr<qmx::zsql::I_SqlDatabase> first, second;
                      std::string failed = OpenReadOnly(path, first);
                      if (failed.empty())
                          failed = OpenReadOnly(path, second);
                      if (failed.empty() && SelectCustomers(*second, "ORDER BY id").size() != 50)
                          failed = "the second open does not see the rows";
                      if (failed.empty() && FailureOf([&] { Close(*second); }).code != 0)
                          failed = "the second Close failed";
                      // Closed last, to show that the second Close did not disturb the open that
                      // remains.
                      if (failed.empty() && FailureOf([&] { Close(*first); }).code != 0)
                          failed = "the first Close failed";
                      return failed;
                  }));
    // This process writes any file: its open is a writer's.
    const qmx::smart_ptr<qmx::zsql::I_SqlDatabase> writer = OpenShopDatabase(path);
    // Were this open read-only, the next one would share the files with it and the busy error
    // would not be tested.
    ASSERT_FALSE(writer->get_BaseDatabase()->get_IsReadOnly());
    EXPECT_EQ("",
              qmx::test::RunAsUnprivileged(
                  [&]() -> std::string
                  {
                      const uint32_t code = FailureOf([&] { OpenShopDatabase(path); }).code;
                      return code == kErrFileBusy ? "" : "a read-only open beside the writer gave " +
                                                             std::to_string(code);
                  }));
    // Kept open until here, so that the writer holds the files throughout the refused open.
    Close(*writer);
}

} // namespace
} // namespace test
} // namespace zk_host
