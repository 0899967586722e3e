// Format versions: files whose header records an earlier format run the upgrade steps
// of their version in order and end at 608; unknown versions and failed steps leave
// the files as they were; a new database chooses the byte order of its UTF-16 text.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <vector>

#include "base/errors/xException.h"
#include "engine/diagnostics/EngineErrors.h"
#include "tests/engine/schema/catalogue/CatalogueTestKit.h"

namespace qmx
{
namespace
{

namespace fs = std::filesystem;
using test::ErrorOf;

constexpr uint32_t kLong = 8;
constexpr EValueAccess kWrite = EValueAccess(2);
constexpr ETableKind kPermanent = ETableKind(0);
constexpr uint64_t kFormatVersionAt = 1024 + 6;

// A database that records each upgrade step it runs ("<step>" or "<step> read" when
// the step reads the schema first) and can fail one of them after it changed data.
class RecordingDatabase : public Database
{
public:
    RecordingDatabase() : Database(kStorage_Disk) {}

    bool ConvertFormat_20_23(bool read) override
    {
        return Step("20_23", read, [&] { return Database::ConvertFormat_20_23(read); });
    }
    bool ConvertFormat_23_24(bool read) override
    {
        return Step("23_24", read, [&] { return Database::ConvertFormat_23_24(read); });
    }
    bool ConvertFormat_24_25(bool read) override
    {
        return Step("24_25", read, [&] { return Database::ConvertFormat_24_25(read); });
    }
    bool ConvertFormat_24_25_forVarBinary(bool read) override
    {
        return Step("varbinary", read, [&] { return Database::ConvertFormat_24_25_forVarBinary(read); });
    }
    bool ConvertFormat_25_26(bool read) override
    {
        return Step("25_26", read, [&] { return Database::ConvertFormat_25_26(read); });
    }

    std::vector<std::string> steps;
    std::string failAt;

private:
    bool Step(const char* name, bool read, const std::function<bool()>& step)
    {
        steps.push_back(std::string(name) + (read ? " read" : ""));
        const bool done = step();
        if (failAt == name)
        {
            // What a step does before it fails reaches the files.
            const smart_ptr<I_Table> table = get_Table(String("a"));
            table->SetBlank(kWrite);
            table->AddRecord();
            Flush();
            throw xFieldError(0x80511, "n");
        }
        return done;
    }
};

std::map<std::string, std::string> FolderBytes(const fs::path& folder)
{
    std::map<std::string, std::string> files;
    for (const fs::directory_entry& entry : fs::directory_iterator(folder))
    {
        std::ifstream in(entry.path(), std::ios::binary);
        files[entry.path().filename()] =
            std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    return files;
}

// The names of the files that differ between two views of a folder, or that only one
// of them holds.
std::vector<std::string> Changed(const std::map<std::string, std::string>& before,
                                 const std::map<std::string, std::string>& after)
{
    std::vector<std::string> names;
    for (const auto& file : before)
        if (!after.count(file.first) || after.at(file.first) != file.second)
            names.push_back(file.first);
    for (const auto& file : after)
        if (!before.count(file.first))
            names.push_back(file.first);
    return names;
}

class DatabaseFormatTest : public test::CatalogueFixture
{
protected:
    // "shop" with table "a" holding 5 records of an indexed Long field, closed.
    void MakeShop()
    {
        const smart_ptr<Database> database = NewDatabase("shop");
        const smart_ptr<I_TableEx> table = database->CreateTableEx(String("a"), kPermanent, kStorage_Default, 1);
        table->CreateField(String("n"), kLong, 0x0002, nullptr);
        for (int32_t i = 1; i <= 5; ++i)
        {
            table->SetBlank(kWrite);
            table->get_Field(String("n"))->get_Value(kWrite)->put_Long(i);
            table->AddRecord();
        }
        database->Close();
    }

    void PatchVersion(uint16_t version) const
    {
        std::fstream file(PathOf("shop.zdb"), std::ios::binary | std::ios::in | std::ios::out);
        file.seekp(static_cast<std::streamoff>(kFormatVersionAt));
        const char bytes[2] = {static_cast<char>(version & 0xFF), static_cast<char>(version >> 8)};
        file.write(bytes, 2);
    }
    uint32_t FileVersion() const
    {
        std::ifstream in(PathOf("shop.zdb"), std::ios::binary);
        const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        return Ordered(bytes, kFormatVersionAt, 2, false);
    }

    smart_ptr<RecordingDatabase> Recording() const
    {
        smart_ptr<RecordingDatabase> database(new RecordingDatabase());
        database->FinishConstruction();
        database->put_Location(smart_ptr<I_Location>(CreateDiskLocation(PathOf("shop").c_str())));
        return database;
    }

    fs::path Folder() const { return fs::path(PathOf("shop")).parent_path(); }
};

TEST_F(DatabaseFormatTest, EachEarlierFormatRunsItsStepsInOrderAndEndsAtTheCurrentOne)
{
    const struct
    {
        uint16_t version;
        std::vector<std::string> steps;
    } cases[] = {
        {608, {}},
        {592, {"25_26 read"}},
        {576, {"varbinary read", "24_25", "25_26"}},
        {560, {"varbinary read", "23_24", "24_25", "25_26"}},
        {512, {"varbinary read", "20_23", "23_24", "24_25", "25_26"}},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.version);
        MakeShop();
        PatchVersion(c.version);
        {
            const smart_ptr<RecordingDatabase> database = Recording();
            database->Open();
            EXPECT_EQ(database->steps, c.steps);
            const smart_ptr<I_Table> table = database->get_Table(String("a"));
            ASSERT_TRUE(table);
            EXPECT_EQ(table->get_RecordCount(), 5u);
            database->Close();
        }
        EXPECT_EQ(FileVersion(), 608u);
        const smart_ptr<RecordingDatabase> again = Recording();
        again->Open();
        EXPECT_TRUE(again->steps.empty()) << "an upgraded file runs no step";
        again->Close();
        EXPECT_EQ(FolderBytes(Folder()).count("shop.zdb.upgrade"), 0u) << "no copy is left behind";
        fs::remove_all(Folder());
        fs::create_directories(Folder());
    }
}

TEST_F(DatabaseFormatTest, AnUnknownVersionAndAFailedStepLeaveTheFilesAsTheyWere)
{
    MakeShop();
    PatchVersion(544);
    const std::map<std::string, std::string> before = FolderBytes(Folder());
    {
        const smart_ptr<RecordingDatabase> database = Recording();
        try
        {
            database->Open();
            ADD_FAILURE() << "544 opened";
        }
        catch (const xDBError& e)
        {
            EXPECT_EQ(e.get_ErrorCode(), 0x51502u);
            EXPECT_EQ(test::Utf8(e.get_Param(1)), "544");
            EXPECT_EQ(test::Utf8(e.get_Param(2)), "608");
        }
        EXPECT_FALSE(database->get_IsOpen());
        EXPECT_TRUE(database->steps.empty());
    }
    EXPECT_EQ(Changed(before, FolderBytes(Folder())), std::vector<std::string>());

    PatchVersion(560);
    const std::map<std::string, std::string> upgradable = FolderBytes(Folder());
    {
        const smart_ptr<RecordingDatabase> database = Recording();
        database->failAt = "23_24";
        EXPECT_EQ(ErrorOf([&] { database->Open(); }).code, 0x80511u);
        EXPECT_FALSE(database->get_IsOpen());
    }
    EXPECT_EQ(Changed(upgradable, FolderBytes(Folder())), std::vector<std::string>())
        << "the record added and flushed by the failed step is gone";
    const smart_ptr<RecordingDatabase> database = Recording();
    database->Open();
    EXPECT_EQ(database->steps.size(), 4u) << "the whole upgrade runs again";
    EXPECT_EQ(database->get_Table(String("a"))->get_RecordCount(), 5u);
    database->Close();
}

TEST_F(DatabaseFormatTest, ANewBigEndianDatabaseStoresItsDefaultTextAsUtf16BigEndian)
{
    const struct
    {
        const char* name;
        bool bigEndian;
        const char* encoding; // null: the default
        const char* expected;
    } cases[] = {{"big", true, nullptr, "UTF-16BE"},
                 {"little", false, nullptr, "UTF-16"},
                 {"other", true, "UTF-8", "UTF-8"}};
    for (const auto& c : cases)
    {
        const smart_ptr<Database> database = MakeDatabase(c.name);
        database->put_BigEndian(c.bigEndian);
        if (c.encoding)
            database->put_StorageEncoding(c.encoding);
        database->Create();
        EXPECT_EQ(test::Utf8(database->get_StorageEncoding()), c.expected) << c.name;
        database->Close();
    }
}

} // namespace
} // namespace qmx
