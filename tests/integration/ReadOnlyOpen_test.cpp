// A disk database whose files this process cannot write opens read-only. Read-only
// opens share the files with one another, never with a writer. Root writes any file,
// so the read-only opens run as an unprivileged user.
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

constexpr uint32_t kErrFileBusy = 0x59501;

class ReadOnlyOpenTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_EQ(0, chmod(mFolder.path().c_str(), 0755));
        {
            const qmx::smart_ptr<qmx::zsql::I_SqlDatabase> database = CreateWorkloadDatabase(Path());
            LoadCustomers(*database, 1, 50);
            Execute(*database, "INSERT INTO note (id, body) VALUES (1, 'stored')");
            Close(*database);
        }
        for (const std::string& volume : VolumePaths(Path()))
            ASSERT_EQ(0, chmod(volume.c_str(), 0444));
    }

    std::string Path() const { return mFolder.path() + "/shop.db"; }

    // An empty text when the database opens read-only, else what went wrong.
    static std::string OpenReadOnly(const std::string& path, qmx::smart_ptr<qmx::zsql::I_SqlDatabase>& database)
    {
        const Failure failure = FailureOf([&] { database = OpenShopDatabase(path); });
        if (failure.code != 0)
            return "open failed with " + std::to_string(failure.code);
        return database->get_BaseDatabase()->get_IsReadOnly() ? "" : "opened writable";
    }

    ScratchFolder mFolder;
};

TEST_F(ReadOnlyOpenTest, ReadOnlyOpensShareTheFilesButNotWithAWriter)
{
    const std::string path = Path();
    EXPECT_EQ("",
              qmx::test::RunAsUnprivileged(
                  [&]() -> std::string
                  {
                      qmx::smart_ptr<qmx::zsql::I_SqlDatabase> first, second;
                      std::string failed = OpenReadOnly(path, first);
                      if (failed.empty())
                          failed = OpenReadOnly(path, second);
                      if (failed.empty() && SelectCustomers(*second, "ORDER BY id").size() != 50)
                          failed = "the second open does not see the rows";
                      if (failed.empty() && FailureOf([&] { Close(*second); }).code != 0)
                          failed = "the second Close failed";
                      if (failed.empty() && FailureOf([&] { Close(*first); }).code != 0)
                          failed = "the first Close failed";
                      return failed;
                  }));
    // This process writes any file: its open is a writer's.
    const qmx::smart_ptr<qmx::zsql::I_SqlDatabase> writer = OpenShopDatabase(path);
    ASSERT_FALSE(writer->get_BaseDatabase()->get_IsReadOnly());
    EXPECT_EQ("",
              qmx::test::RunAsUnprivileged(
                  [&]() -> std::string
                  {
                      const uint32_t code = FailureOf([&] { OpenShopDatabase(path); }).code;
                      return code == kErrFileBusy ? "" : "a read-only open beside the writer gave " +
                                                             std::to_string(code);
                  }));
    Close(*writer);
}

} // namespace
} // namespace test
} // namespace zk_host
