// Whole-database maintenance over a database on disk whose table and link lists
// also hold recording doubles: which objects each operation visits, in which order,
// where Diagnose stops without a report, and what a report file begins with.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "base/errors/xException.h"
#include "base/io/Factories.h"
#include "base/io/I_Stream.h"
#include "engine/diagnostics/Statistics.h"
#include "tests/engine/schema/catalogue/CatalogueTestKit.h"
#include "tests/support/FakeLink.h"
#include "tests/support/FakeTableEx.h"

namespace qmx
{
namespace
{

namespace fs = std::filesystem;
using test::ErrorOf;
using test::Utf8;

using Log = std::vector<std::string>;

// A table that logs "<operation> <name>" and diagnoses as `healthy` says.
class MaintainedTable : public test::FakeTableEx
{
public:
    MaintainedTable(const char16_t* name, Log& log, bool healthy, bool temporary)
        : FakeTableEx(name), mLog(log), mHealthy(healthy), mTemporary(temporary)
    {
    }
    // False even for the double named "sys". What makes Compact and Defragment pass that one by is
    // its place in the list, not this answer.
    bool get_IsSystem() const override { return false; }
    bool get_IsTemporary() const override { return mTemporary; }
    bool get_IsStatic() const override { return true; }
    smart_ptr<I_TableStorage> get_Storage() const override { return nullptr; }
    void Compact() override { Note("compact"); }
    void Defragment() override { Note("defragment"); }
    void Reindex() override { Note("reindex"); }
    // Logs before it answers, so a damaged table appears in the log as the last one visited when
    // the run stops there. The stream and the level are ignored.
    bool Diagnose(smart_ptr<I_OStream>, EVerboseLevel) override
    {
        Note("diagnose");
        return mHealthy;
    }

private:
    // Builds entries such as "compact t1"; the expected logs of the tests are written in exactly
    // this form.
    void Note(const char* operation) { mLog.push_back(std::string(operation) + " " + Utf8(get_Name())); }

    // A reference to the fixture's log, not a copy. TearDown lets go of the database, and so of
    // its table list, before the fixture's members are destroyed.
    Log& mLog;
    bool mHealthy;
    bool mTemporary;
};

class MaintainedLink : public test::FakeLink
{
public:
    MaintainedLink(const char16_t* name, Log& log, bool temporary) : FakeLink(name), mLog(log), mTemporary(temporary) {}
    bool get_IsTemporary() const override { return mTemporary; }
    // Does nothing and logs nothing, so closing the database with the double still listed leaves
    // the log as it was.
    void Flush() override {}
    void Close() override {}
    void Compact() override { mLog.push_back("compact " + Utf8(get_LinkName())); }
    void Defragment() override { mLog.push_back("defragment " + Utf8(get_LinkName())); }
    // Answers true for every link, so a false result of the whole database has to come from a
    // table.
    bool Diagnose(smart_ptr<I_OStream>, EVerboseLevel) override
    {
        mLog.push_back("diagnose " + Utf8(get_LinkName()));
        return true;
    }

private:
    Log& mLog;
    bool mTemporary;
};

// Reads in binary mode, so the byte order mark and the zero bytes of 16-bit text arrive unchanged.
// A file that cannot be opened gives an empty string, which the caller's size check catches.
std::string FileBytes(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

class DatabaseMaintenanceTest : public test::CatalogueFixture
{
protected:
    void SetUp() override
    {
        CatalogueFixture::SetUp();
        mDatabase = NewDatabase("shop");
    }
    void TearDown() override
    {
        if (mDatabase->get_IsOpen())
            mDatabase->Close();
        mDatabase = nullptr;
        CatalogueFixture::TearDown();
    }

    // After the two catalogue tables: "t1", a damaged "t2", "t3" and a temporary
    // "tmp"; a link "l1" and a temporary "ltmp". With `withSystem`, a recording
    // "sys" takes the first place of the list, the place of a catalogue table.
    void AddDoubles(bool withSystem)
    {
        TableExArray& tables = *mDatabase->get_Tables();
        for (const auto& t : {std::make_pair(u"t1", true), std::make_pair(u"t2", false), std::make_pair(u"t3", true)})
            tables.AddItem(smart_ptr<I_TableEx>(new MaintainedTable(t.first, log, t.second, false)));
        // Temporary and unhealthy at once: Diagnose would log it if it did not leave temporary
        // tables out.
        tables.AddItem(smart_ptr<I_TableEx>(new MaintainedTable(u"tmp", log, false, true)));
        if (withSystem)
        {
            // The list counts from 1. With two catalogue tables c1 and c2 it reads c1, c2, t1, t2,
            // t3, tmp, sys before the swap and sys, c2, t1, t2, t3, tmp, c1 after it, so "sys"
            // stands where c1 stood.
            tables.AddItem(smart_ptr<I_TableEx>(new MaintainedTable(u"sys", log, true, false)));
            tables.SwapItems(1, tables.get_Count());
            mSwapped = true;
        }
        mDatabase->AddLink(smart_ptr<I_Link>(new MaintainedLink(u"l1", log, false)));
        mDatabase->AddLink(smart_ptr<I_Link>(new MaintainedLink(u"ltmp", log, true)));
    }
    // Finds the displaced catalogue table as the last item, so nothing may be added to the table
    // list between AddDoubles and this call. Clearing mSwapped makes a second call harmless;
    // without it the tables would be swapped again.
    void PutCatalogueBack()
    {
        if (mSwapped)
            mDatabase->get_Tables()->SwapItems(1, mDatabase->get_Tables()->get_Count());
        mSwapped = false;
    }

    smart_ptr<Database> mDatabase;
    Log log;
    bool mSwapped = false;
};

TEST_F(DatabaseMaintenanceTest, CompactAndDefragmentPassTheSystemTablesByAndReindexVisitsThem)
{
    AddDoubles(true);
    // Pairs a member function with the exact log it should leave, order included. Tables come
    // before links, temporary objects take part, and the Reindex list holds no link.
    const struct
    {
        const char* what;
        void (Database::*operation)();
        Log visited;
    } cases[] = {
        {"Compact", &Database::Compact, {"compact t1", "compact t2", "compact t3", "compact tmp", "compact l1", "compact ltmp"}},
        {"Defragment", &Database::Defragment,
         {"defragment t1", "defragment t2", "defragment t3", "defragment tmp", "defragment l1", "defragment ltmp"}},
        {"Reindex", &Database::Reindex, {"reindex sys", "reindex t1", "reindex t2", "reindex t3", "reindex tmp"}},
    };
    for (const auto& c : cases)
    {
        log.clear();
        (mDatabase.get()->*c.operation)();
        EXPECT_EQ(log, c.visited) << c.what;
    }
    PutCatalogueBack();
}

TEST_F(DatabaseMaintenanceTest, DiagnoseStopsAtTheFirstFaultWithoutAReportAndVisitsEverythingWithOne)
{
    // Run before the doubles are added, so that the false results below can be put down to the
    // damaged "t2".
    EXPECT_TRUE(mDatabase->Diagnose(smart_ptr<I_OStream>(), kVerbose_None)) << "a healthy database";
    AddDoubles(true);
    EXPECT_FALSE(mDatabase->Diagnose(smart_ptr<I_OStream>(), kVerbose_None));
    EXPECT_EQ(log, (Log{"diagnose sys", "diagnose t1", "diagnose t2"})) << "no link after a damaged table";

    log.clear();
    const std::string report = PathOf("report.txt");
    // With a report to write, the same fault no longer ends the run: it goes on from t2 to t3 and
    // the link, and the result is still false.
    EXPECT_FALSE(mDatabase->Diagnose(smart_ptr<I_Location>(CreateDiskLocation(report.c_str())), kVerbose_VeryHigh));
    EXPECT_EQ(log, (Log{"diagnose sys", "diagnose t1", "diagnose t2", "diagnose t3", "diagnose l1"}))
        << "temporary objects are not diagnosed";
    // Done before the first ASSERT, because a failing ASSERT returns at once and would leave the
    // list swapped for TearDown.
    PutCatalogueBack();
    const std::string bytes = FileBytes(report);
    ASSERT_GE(bytes.size(), 2u);
    EXPECT_EQ(bytes.substr(0, 2), std::string("\xFF\xFE"));
    std::u16string text;
    // Starts behind the two mark bytes and joins pairs with the low byte first: 0x44 0x00 becomes
    // 0x0044, "D". The casts to unsigned char keep bytes above 0x7F from being sign-extended into
    // the high half. The condition leaves out an odd last byte.
    for (size_t i = 2; i + 1 < bytes.size(); i += 2)
        text += static_cast<char16_t>(static_cast<unsigned char>(bytes[i]) | static_cast<unsigned char>(bytes[i + 1]) << 8);
    EXPECT_NE(text.find(u"Database:"), std::u16string::npos);
    EXPECT_NE(text.find(u"sysItem"), std::u16string::npos) << "the catalogue tables are diagnosed";
}

TEST_F(DatabaseMaintenanceTest, DiagnoseRefusesAClosedDatabaseAndRepairOnlyWarns)
{
    mDatabase->Close();
    const test::ThrownError closed = ErrorOf([&] { mDatabase->Diagnose(smart_ptr<I_OStream>(), kVerbose_None); });
    EXPECT_EQ(closed.code, 0x59505u);
    EXPECT_EQ(closed.param, Utf8(*mDatabase->get_Location()->get_Path()));

    mDatabase->Open();
    // The counter is global and other tests raise it too, so the check compares with a reading
    // taken just before Repair.
    const int64_t warnings = gKernelStatistics.Get(Kernel_Statistics::kWarnings);
    mDatabase->Repair();
    EXPECT_EQ(gKernelStatistics.Get(Kernel_Statistics::kWarnings), warnings + 1) << "a repair that did not happen";
}

} // namespace
} // namespace qmx
