// What a disk database leaves behind: after closing, its folder holds the database
// files and nothing else, the temporary files it used are gone, and another process
// that opens the files sees every row.
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "tests/integration/IntegrationKit.h"

namespace zk_host
{
namespace test
{
namespace
{

constexpr int32_t kRows = 2000;
const char* const kAllRows = "SELECT id, name, balance, since, active FROM customer ORDER BY id";

// The files under /tmp this process holds open: the temporary volumes of open
// databases among them.
std::set<std::string> OpenTemporaryFiles()
{
    std::set<std::string> paths;
    for (const auto& entry : std::filesystem::directory_iterator("/proc/self/fd"))
    {
        std::error_code error;
        const std::filesystem::path target = std::filesystem::read_symlink(entry.path(), error);
        if (!error && target.string().rfind("/tmp/", 0) == 0)
            paths.insert(target.string());
    }
    return paths;
}

// The rows as the reader prints them: cells joined by '|', one row a line.
std::string Lines(const Rows& rows)
{
    std::string text;
    for (size_t r = 0; r < rows.size(); ++r)
    {
        for (size_t c = 0; c < rows.columns.size(); ++c)
            text += (c == 0 ? "" : "|") + rows.text(r, c);
        text += "\n";
    }
    return text;
}

std::vector<std::string> SplitLines(const std::string& text)
{
    std::vector<std::string> lines;
    for (size_t start = 0, end; start < text.size(); start = end + 1)
    {
        end = text.find('\n', start);
        if (end == std::string::npos)
            end = text.size();
        lines.push_back(text.substr(start, end - start));
    }
    return lines;
}

TEST(HostFilesTest, AfterClosingOnlyTheDatabaseFilesRemainAndAnotherProcessSeesEveryRow)
{
    ScratchFolder folder;
    const std::string path = folder.path() + "/shop.db";
    const std::set<std::string> before = OpenTemporaryFiles();
    Model model = ModelOfRows(1, kRows);
    std::string seen;
    std::set<std::string> temporaries;
    {
        const qmx::smart_ptr<qmx::zsql::I_SqlDatabase> database = CreateShopDatabase(qmx::kStorage_Disk, path);
        CreateShopTables(*database);
        LoadCustomers(*database, 1, kRows);
        Execute(*database, "DELETE FROM customer WHERE id > ?", &Values().Long(kRows - 100));
        for (int32_t id = kRows - 99; id <= kRows; ++id)
            model.erase(id);
        // A temporary table lives in the temporary volume, made when first needed.
        Execute(*database, "CREATE TEMPORARY TABLE scratch (a LONG)");
        Execute(*database, "INSERT INTO scratch (a) VALUES (1)");
        const Rows rows = Select(*database, kAllRows);
        ExpectCustomers(rows, Ascending(model));
        seen = Lines(rows);
        for (const std::string& file : OpenTemporaryFiles())
            if (!before.count(file) && file.rfind(folder.path() + "/", 0) != 0)
                temporaries.insert(file);
        EXPECT_FALSE(temporaries.empty()) << "the temporary volume is open";
        Close(*database);
    }

    for (const std::string& name : folder.Names())
        EXPECT_EQ(0u, name.rfind("shop.db", 0)) << name << " is not a database file";
    for (const std::string& file : temporaries)
        EXPECT_FALSE(std::filesystem::exists(file)) << file << " was left behind";
    EXPECT_TRUE(OpenTemporaryFiles() == before) << "a file is still open";

    int status = 0;
    const std::string read = ReadInAnotherProcess(path, kAllRows, status);
    EXPECT_EQ(0, status);
    const std::vector<std::string> expected = SplitLines(seen), got = SplitLines(read);
    EXPECT_EQ(model.size(), got.size());
    const auto difference = std::mismatch(expected.begin(), expected.end(), got.begin(), got.end());
    if (difference.first != expected.end() || difference.second != got.end())
        ADD_FAILURE() << "the other process read \"" << (difference.second != got.end() ? *difference.second : "")
                      << "\" where this one read \"" << (difference.first != expected.end() ? *difference.first : "")
                      << "\"";
}

} // namespace
} // namespace test
} // namespace zk_host
