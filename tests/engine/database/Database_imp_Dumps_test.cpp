// The database's dump entry points: which kinds they refuse before any file is
// touched, how the dump file is created and closed, where LoadDump puts a database
// without location, one table through DumpTable and LoadDumpTable, and the list of
// embedded files.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstdio>
#include <filesystem>
#include <functional>
#include <string>

#include "base/io/String_Stream.h"
#include "engine/database/Database_imp.h"
#include "engine/diagnostics/EngineErrors.h"
#include "engine/exchange/dump/Dumpable_XML.h"
#include "engine/interfaces/I_SchemaStorable.h"
#include "engine/startup/CreateDatabase.h"
#include "tests/engine/exchange/dump/XmlDumpTestKit.h"

namespace qmx
{
namespace
{

using test::AsciiOf;

// Every test starts with an open database "plain.db" holding one table "t" with a single field "x"
// and two records, 3 and 4. Both dump directions work on it, and the scratch folder shows which
// files a call has made.
class DatabaseDumpEntryTest : public test::XmlDumpTest
{
protected:
    void SetUp() override
    {
        XmlDumpTest::SetUp();
        mPlain = qmx::CreateDatabase(kStorage_Disk);
        mPlain->put_Location(Location("plain.db"));
        mPlain->Create();
        mTable = smart_ptr<I_TableEx>(mPlain->CreateTable(String("t"), ETableKind(0), kStorage_Default, 1));
        mTable->CreateField(String("x"), 8, 1, nullptr);
        for (int32_t value : {3, 4})
        {
            // The value is set in the current record first; AddRecord() then stores it, once per
            // pass.
            mTable->get_Field(1)->get_Value(kValueAccess_ForChange)->put_Long(value);
            mTable->AddRecord();
        }
    }

    void TearDown() override
    {
        // The table is let go before its database closes, and the database before the base fixture
        // cleans up.
        mTable = nullptr;
        // Guarded because a test may have closed the database itself, or SetUp may have stopped
        // before it was open.
        if (mPlain && mPlain->get_IsOpen())
            mPlain->Close();
        mPlain = nullptr;
        XmlDumpTest::TearDown();
    }

    // The smart pointer is a temporary, but the reference stays good after it is gone, since
    // mPlain keeps the object alive.
    I_DatabaseEx& Ex() { return *smart_ptr<I_DatabaseEx>(mPlain); }

    bool Exists(const char* name) const
    {
        struct stat info;
        // stat() gives 0 when the path can be looked up, so a missing file is simply false.
        return stat(PathOf(name).c_str(), &info) == 0;
    }

    // Reads Linux's list of this process's open descriptors. Walking the folder opens a descriptor
    // of its own, which adds the same amount to each count, so only a comparison of two counts
    // means anything.
    static size_t OpenDescriptors()
    {
        size_t count = 0;
        for (const auto& entry : std::filesystem::directory_iterator("/proc/self/fd"))
        {
            (void)entry;
            ++count;
        }
        return count;
    }

    smart_ptr<I_Database> mPlain;
    smart_ptr<I_TableEx> mTable;
};

// The code and text of what `call` throws; 0 when it throws nothing.
std::pair<uint32_t, std::string> Failure(const std::function<void()>& call)
{
    // xFeatureError has to be caught first, or the general handler would take it and the refused
    // kind's number in its parameter would be lost.
    try
    {
        call();
    }
    catch (const xFeatureError& e)
    {
        return {e.get_ErrorCode(), AsciiOf(e.get_Param(1))};
    }
    catch (const xException& e)
    {
        return {e.get_ErrorCode(), "other"};
    }
    return {0, ""};
}

TEST_F(DatabaseDumpEntryTest, KindsOtherThanXmlAreRefusedBeforeAnyFile)
{
    // The kind is kept beside the call and handed to it, so the expected text follows from the
    // same number: kind 7 must be reported as "7".
    struct Case
    {
        const char* what;
        uint8_t kind;
        std::function<void(uint8_t)> call;
    };
    const auto location = Location("out.xml");
    // The load's dump file does not exist: refusing the kind must come first.
    const auto missing = Location("missing.xml");
    // Kind 2 is the one the other tests dump with. The cases cover numbers on both sides of it, up
    // to 255, the largest a uint8_t can hold.
    const Case cases[] = {
        {"DumpTable 7", 7, [&](uint8_t k) { Ex().DumpTable(mTable, location, k, kDumpStructure, true, kOS_Unix, ""); }},
        {"DumpTable 1", 1, [&](uint8_t k) { Ex().DumpTable(mTable, location, k, kDumpStructure, true, kOS_Unix, ""); }},
        {"Dump 0", 0, [&](uint8_t k) { mPlain->Dump(location, k, kDumpStructure, true, kOS_Unix, ""); }},
        {"Dump 1 (not an SQL database)", 1,
         [&](uint8_t k) { mPlain->Dump(location, k, kDumpStructure, true, kOS_Unix, ""); }},
        {"Dump 255", 255, [&](uint8_t k) { mPlain->Dump(location, k, kDumpStructure, true, kOS_Unix, ""); }},
        {"LoadDump 3", 3, [&](uint8_t k) { mPlain->LoadDump(missing, nullptr, k, ""); }},
        {"LoadDumpTable 1", 1, [&](uint8_t k) { Ex().LoadDumpTable(mTable, missing, k, ""); }},
        {"LoadDumpTable 9", 9, [&](uint8_t k) { Ex().LoadDumpTable(mTable, missing, k, ""); }},
    };
    for (const Case& c : cases)
    {
        const auto failure = Failure([&] { c.call(c.kind); });
        EXPECT_EQ(0xA502u, failure.first) << c.what;
        EXPECT_EQ(std::to_string(c.kind), failure.second) << c.what;
        // Checked after each case, so a file made before the refusal is blamed on the right call.
        EXPECT_FALSE(Exists("out.xml")) << c.what;
    }
}

TEST_F(DatabaseDumpEntryTest, ADumpFileIsNewAndOnlyItsOwnerMayReadIt)
{
    // The known content shows afterwards whether either call has truncated or replaced the file.
    WriteBytes("taken.xml", "keep");
    for (bool table : {false, true})
    {
        try
        {
            if (table)
                Ex().DumpTable(mTable, Location("taken.xml"), 2, kDumpStructure, true, kOS_Unix, "");
            else
                mPlain->Dump(Location("taken.xml"), 2, kDumpStructure, true, kOS_Unix, "");
            ADD_FAILURE() << "an existing file was overwritten";
        }
        catch (const xOSFileError& e)
        {
            // The system's own error number is passed on, here the one for a file that already
            // exists.
            EXPECT_EQ(static_cast<uint32_t>(EEXIST), e.get_ErrorCode());
        }
        EXPECT_EQ("keep", ReadBytes("taken.xml"));
    }
    mPlain->Dump(Location("new.xml"), 2, kDumpStructureAndData, false, kOS_Unix, "UTF-8");
    struct stat info;
    ASSERT_EQ(0, stat(PathOf("new.xml").c_str(), &info));
    // The mask leaves only the permission bits: 0600 is read and write for the owner and nothing
    // for anyone else.
    EXPECT_EQ(0600u, info.st_mode & 0777u);
    // The value of the last record proves that data was dumped too. With UTF-8 the text can be
    // found by a plain search of the bytes.
    EXPECT_NE(std::string::npos, ReadBytes("new.xml").find("<f n=\"x\">4</f>"));
}

TEST_F(DatabaseDumpEntryTest, LoadDumpPutsADatabaseWithoutLocationAtTheSecondOneAndFlushes)
{
    mPlain->Dump(Location("whole.xml"), 2, kDumpStructureAndData, true, kOS_Unix, "");
    // Made without a location, so LoadDump has to place it and create its files.
    const smart_ptr<I_Database> fresh = qmx::CreateDatabase(kStorage_Disk);
    fresh->LoadDump(Location("whole.xml"), Location("fresh.db"), 2, "");
    const std::string place = AsciiOf(*fresh->get_Location()->get_Path());
    // The path must begin with the given name; whatever is added behind it does not matter here.
    EXPECT_EQ(0u, place.find(PathOf("fresh.db"))) << place;
    EXPECT_EQ(2u, fresh->get_Table(String("t"))->get_RecordCount());
    Db_Statistics* statistics = dynamic_cast<Database_imp&>(*fresh).get_Statistics();
    // The dereference copies the number now, so later flushes do not change it.
    const uint64_t flushes = *statistics->get_Statistics(Db_Statistics::kFlush);
    // With a location already, the second one is ignored; the load ends with a flush.
    fresh->LoadDump(Location("whole.xml"), Location("elsewhere.db"), 2, "");
    EXPECT_EQ(place, AsciiOf(*fresh->get_Location()->get_Path()));
    // The second load adds to the table already there: 2 records and 2 more.
    EXPECT_EQ(4u, fresh->get_Table(String("t"))->get_RecordCount());
    EXPECT_LT(flushes, *statistics->get_Statistics(Db_Statistics::kFlush));
    fresh->Close();
    EXPECT_FALSE(Exists("elsewhere.db.zdb"));
}

TEST_F(DatabaseDumpEntryTest, OneTableGoesThroughDumpTableAndLoadDumpTable)
{
    Ex().DumpTable(mTable, Location("table.xml"), 2, kDumpStructureAndData, true, kOS_Unix, "UTF-16BE");
    // The copy starts without fields, so its one field and its two records must both come from the
    // dump, which was made from a table with another name.
    const smart_ptr<I_TableEx> copy(mPlain->CreateTable(String("copy"), ETableKind(0), kStorage_Default, 1));
    Ex().LoadDumpTable(copy, Location("table.xml"), 2, "UTF-16BE");
    ASSERT_EQ(1u, copy->get_FieldCount());
    EXPECT_EQ(2u, copy->get_RecordCount());
}

TEST_F(DatabaseDumpEntryTest, EveryWayOutClosesTheDumpFile)
{
    // The text stops inside a record, so reading fails after the file has been opened.
    WriteBytes("broken.xml", "<BaseObject><BaseObjectData Name=\"t\"><Record>");
    // A name that no dump can carry makes the dump fail halfway.
    const smart_ptr<I_TableEx> odd(mPlain->CreateTable(String("odd"), ETableKind(0), kStorage_Default, 1));
    String property(u"bad name");
    String value("v");
    // The blank in the property name is what makes the dump fail.
    Dumpable_XML::CustomProperties_Nandler(smart_ptr<I_SchemaStorable>(odd), property, value);
    // Counted after all the preparation, so the files the open database holds are part of the
    // baseline.
    const size_t before = OpenDescriptors();
    struct Case
    {
        const char* what;
        std::function<void()> call;
    };
    // Each dump gets a file name of its own, because a name that exists would be refused before
    // the failure under test is reached.
    const Case cases[] = {
        {"LoadDumpTable of a broken file", [&] { Ex().LoadDumpTable(mTable, Location("broken.xml"), 2, "UTF-8"); }},
        {"LoadDump of a broken file", [&] { mPlain->LoadDump(Location("broken.xml"), nullptr, 2, "UTF-8"); }},
        {"Dump that fails", [&] { mPlain->Dump(Location("failed.xml"), 2, kDumpStructure, true, kOS_Unix, ""); }},
        {"DumpTable that fails",
         [&] { Ex().DumpTable(odd, Location("failed2.xml"), 2, kDumpStructure, true, kOS_Unix, ""); }},
        {"DumpTable that succeeds",
         [&] { Ex().DumpTable(mTable, Location("fine.xml"), 2, kDumpStructure, true, kOS_Unix, ""); }},
    };
    for (const Case& c : cases)
    {
        // Whether the call throws does not matter here; only the descriptors left open afterwards
        // do.
        try
        {
            c.call();
        }
        catch (const xException&)
        {
        }
        EXPECT_EQ(before, OpenDescriptors()) << c.what;
    }
}

TEST_F(DatabaseDumpEntryTest, TheEmbeddedFilesOfEveryVolumeAreListed)
{
    String text;
    // The stream writes into `text`, so the listing can be searched without a file.
    Ex().DumpEmbeddedFiles(smart_ptr<I_OStream>(new String_Stream(&text)));
    EXPECT_NE(std::string::npos, AsciiOf(text).find("Files Table"));
}

} // namespace
} // namespace qmx
