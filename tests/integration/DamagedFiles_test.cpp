// A volume file of a closed database that was damaged on disk (cut short, its header
// overwritten): opening the database and reading it fails with one error that says
// which file is damaged and what is wrong, and the failed open leaves every file as
// it was.
#include <filesystem>
#include <string>
#include <vector>

#include "base/io/I_Stream.h"
#include "base/object/I_Field.h"
#include "base/object/I_Table.h"
#include "base/object/I_TypedFields.h"
#include "base/object/InterfaceIds.h"
#include "tests/integration/CrashKit.h"

namespace zk_host
{
namespace test
{
namespace
{

constexpr uint32_t kErrFileDamaged = 0x59514;

// Opens the database and reads every customer and every note body.
void OpenAndReadAll(const std::string& path)
{
    const qmx::smart_ptr<qmx::zsql::I_SqlDatabase> database = OpenShopDatabase(path);
    SelectCustomers(*database, "ORDER BY id");
    const qmx::smart_ptr<qmx::I_Table> table = database->get_BaseDatabase()->get_Table(Text("note"));
    const auto* body =
        static_cast<const qmx::I_FldBlob*>(table->get_Field(Text("body"))->QueryInterface(qmx::IID_I_FldBlob));
    for (bool more = table->FirstRecord(); more; more = table->NextRecord())
    {
        std::string bytes(body->get_DataSize(), '\0');
        body->ReadData(bytes.data(), static_cast<uint32_t>(bytes.size()));
    }
    Close(*database);
}

struct Damage
{
    const char* name;
    std::string (*apply)(const std::string& bytes);
    // A description file whose volume header is gone is no file of this engine at
    // all (ERR_OS_FILE_NOT_ZELKOVA_DATABASE): only the other files are known to be
    // the database's.
    bool ofDescription;
};

TEST(DamagedFilesTest, ADamagedVolumeFileFailsTheOpenNamingItAndChangesNothing)
{
    ScratchFolder made;
    const std::string original = made.path() + "/shop.db";
    RunWorkload(original, nullptr);
    const Files files = FilesOf(made);
    const Damage damages[] = {
        {"cut to 0 bytes", [](const std::string&) { return std::string(); }, true},
        {"cut to half", [](const std::string& bytes) { return bytes.substr(0, bytes.size() / 2); }, true},
        {"cut one byte short of its last page", [](const std::string& bytes) { return bytes.substr(0, bytes.size() - 1); }, true},
        {"its volume header zeroed", [](const std::string& bytes) { return std::string(20, '\0') + bytes.substr(20); }, false},
    };
    for (const std::string& volume : VolumePaths(original))
    {
        const std::string name = std::filesystem::path(volume).filename().string();
        for (const Damage& damage : damages)
        {
            if (!damage.ofDescription && volume == VolumePaths(original)[0])
                continue;
            SCOPED_TRACE(name + " " + damage.name);
            ScratchFolder folder;
            PutFiles(folder, files);
            const std::string path = folder.path() + "/shop.db";
            const std::string damaged = folder.path() + "/" + name;
            WriteAll(damaged, damage.apply(files.at(name)));
            const Files before = FilesOf(folder);
            const Failure failure = FailureOf([&] { OpenAndReadAll(path); });
            EXPECT_EQ(kErrFileDamaged, failure.code) << std::hex << failure.code << " " << failure.params[0] << " "
                                                     << failure.params[1];
            EXPECT_EQ(damaged, failure.params[0]) << "the file named";
            EXPECT_FALSE(failure.params[1].empty()) << "what is wrong";
            EXPECT_TRUE(FilesOf(folder) == before) << "the failed open changed the files";
        }
    }
}

// The page files of the indexes begin, at a page of the index volume, with their page
// size (4096) and the count of their inventory pages, in the volume's byte order
// (little-endian here). Sets the page size of every one of them to `size`.
std::string WithIndexPageSize(std::string bytes, uint32_t size)
{
    const std::string header("\x00\x10\x00\x00", 4);
    size_t found = 0;
    for (size_t page = 4096; page + 8 <= bytes.size(); page += 4096)
        if (bytes.compare(page, 4, header) == 0 && bytes[page + 4] != 0)
        {
            for (int i = 0; i < 4; ++i)
                bytes[page + i] = static_cast<char>(size >> (8 * i));
            ++found;
        }
    EXPECT_LE(2u, found) << "the headers of the customer's and the note's key indexes";
    return bytes;
}

// An index is opened when it is first used: the damage is met by Diagnose, which
// reports it, and by the INSERT that checks the unique key, which fails naming the
// index volume.
TEST(DamagedFilesTest, AnIndexPageFileWithAWrongPageSizeIsReportedAndNamed)
{
    ScratchFolder made;
    const std::string original = made.path() + "/shop.db";
    RunWorkload(original, nullptr);
    const Files files = FilesOf(made);
    for (uint32_t size : {0u, 512u, 0xFFFFFFFFu})
    {
        SCOPED_TRACE(size);
        ScratchFolder folder;
        PutFiles(folder, files);
        const std::string path = folder.path() + "/shop.db";
        const std::string damaged = path + ".ind";
        WriteAll(damaged, WithIndexPageSize(files.at("shop.db.ind"), size));

        const Failure diagnosis = FailureOf([&] {
            const qmx::smart_ptr<qmx::zsql::I_SqlDatabase> database = OpenShopDatabase(path);
            EXPECT_FALSE(database->get_BaseDatabase()->Diagnose(qmx::smart_ptr<qmx::I_OStream>(), qmx::kVerbose_Normal));
            Close(*database);
        });
        EXPECT_EQ(0u, diagnosis.code) << std::hex << diagnosis.code << " " << diagnosis.params[0];

        const Failure insert = FailureOf([&] {
            const qmx::smart_ptr<qmx::zsql::I_SqlDatabase> database = OpenShopDatabase(path);
            Execute(*database, "INSERT INTO customer (id, name) VALUES (1000001, 'x')");
        });
        EXPECT_EQ(kErrFileDamaged, insert.code) << std::hex << insert.code;
        EXPECT_EQ(damaged, insert.params[0]) << "the file named";
        EXPECT_NE(std::string::npos, insert.params[1].find("pages of " + std::to_string(size) + " bytes"))
            << insert.params[1];
    }
}

// A file of another database put in the place of one of the workload's: where its
// contents contradict what the database's other files say of it (a BLOB chain past
// its segments, a page file of another kind), the read fails naming it.
TEST(DamagedFilesTest, AFileOfAnotherDatabaseFailsTheReadNamingIt)
{
    ScratchFolder made;
    const std::string original = made.path() + "/shop.db";
    RunWorkload(original, nullptr);
    const Files files = FilesOf(made);

    // The workload's tables with a row each; and tables of another design.
    ScratchFolder sameTables;
    {
        const qmx::smart_ptr<qmx::zsql::I_SqlDatabase> database = CreateWorkloadDatabase(sameTables.path() + "/shop.db");
        Execute(*database, "INSERT INTO customer (id, name) VALUES (5, 'x')");
        Execute(*database, "INSERT INTO note (id, body) VALUES (5, 'y')");
        Close(*database);
    }
    ScratchFolder otherTables;
    {
        const qmx::smart_ptr<qmx::zsql::I_SqlDatabase> database =
            CreateShopDatabase(qmx::kStorage_Disk, otherTables.path() + "/shop.db");
        Execute(*database, "CREATE TABLE other (a VARCHAR(20) INDEXED, b BLOB, c INTEGER)");
        for (int i = 0; i < 50; ++i)
            Execute(*database, "INSERT INTO other (a, b, c) VALUES ('v" + std::to_string(i) + "', 'bytes', " +
                                   std::to_string(i) + ")");
        Close(*database);
    }
    const struct
    {
        const ScratchFolder* from;
        const char* name;
    } swaps[] = {
        {&sameTables, "shop.db.blb"},
        {&otherTables, "shop.db.blb"},
        {&otherTables, "shop.db.dat"},
    };
    for (const auto& swap : swaps)
    {
        SCOPED_TRACE(std::string(swap.name) + (swap.from == &sameTables ? " of the same tables" : " of other tables"));
        ScratchFolder folder;
        PutFiles(folder, files);
        const std::string swapped = folder.path() + "/" + swap.name;
        WriteAll(swapped, FilesOf(*swap.from).at(swap.name));
        const Failure failure = FailureOf([&] { OpenAndReadAll(folder.path() + "/shop.db"); });
        EXPECT_EQ(kErrFileDamaged, failure.code) << std::hex << failure.code << " " << failure.params[0] << " "
                                                 << failure.params[1];
        EXPECT_EQ(swapped, failure.params[0]) << "the file named";
        EXPECT_FALSE(failure.params[1].empty()) << "what is wrong";
    }
}

} // namespace
} // namespace test
} // namespace zk_host
