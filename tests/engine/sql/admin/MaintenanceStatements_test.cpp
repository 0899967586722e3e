// The maintenance and database utility statements from SQL text on databases on
// disk: the nodes the grammar builds and the texts it refuses, COMPACT, DEFRAGMENT
// and REINDEX keeping the data through a reopening, DIAGNOSE writing its report,
// BACKUP copying the database's files into a time-stamped folder whose copy opens
// with the same data, USE moving the rest of the batch to another database, and the
// errors of each.
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "base/errors/xException.h"
#include "base/io/I_Location.h"
#include "base/io/I_Stream.h"
#include "base/values/I_Value.h"
#include "engine/expr/ENode_Field.h"
#include "engine/expr/Name_List.h"
#include "engine/sql/admin/Node_Backup.h"
#include "engine/sql/admin/Node_Diagnose.h"
#include "engine/sql/admin/Node_Maintenance.h"
#include "engine/sql/admin/Node_UseDB.h"
#include "engine/sql/datachange/Node_CopyLinks.h"
#include "engine/sql/frontend/LocalConnection.h"
#include "engine/sql/frontend/SqlDatabase.h"
#include "engine/sql/frontend/SqlEnvironment.h"
#include "engine/sql/frontend/SqlParserPool.h"
#include "tests/engine/schema/catalogue/CatalogueTestKit.h"
#include "tests/support/RecordingTextStream.h"
#include "tests/support/ScratchFolder.h"

namespace qmx
{
namespace
{

namespace fs = std::filesystem;
using test::ErrorOf;
using test::Utf8;

// The one code that every text in the malformed list must give, so that test checks the kind of
// refusal and not its wording.
constexpr uint32_t kParserError = 0x71000;

// The engine's list counts from 1, so the loop runs from 1 up to and including the count; for "a,
// b" it reads items 1 and 2. An empty list gives an empty vector.
std::vector<std::string> Names(const Name_List& list)
{
    std::vector<std::string> names;
    for (uint32_t i = 1; i <= list.get_Names()->get_Count(); ++i)
        names.push_back(Utf8(*list.get_Names()->get_ItemAt(i)));
    return names;
}

// Binary mode keeps the bytes untranslated on every platform, which the comparisons with FF FE
// need. A file that cannot be opened reads as an empty string and raises nothing, so a missing
// report shows up as a size or content mismatch.
std::string FileBytes(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Each test starts from a fresh open shop.zdb: t holds a = 1 to 20 with an index on a, and u is
// empty. Tests reach the engine through Execute, Error, Parsed or Values, and may close or replace
// mDatabase, which TearDown allows for.
class MaintenanceStatementTest : public test::CatalogueFixture
{
protected:
    void SetUp() override
    {
        // The base fixture is set up first and torn down last, so the database lives wholly within
        // its lifetime.
        CatalogueFixture::SetUp();
        mDatabase = OpenSql("shop.zdb", true);
        // u gets no rows here; a later test relies on that to show that nothing of a refused batch
        // ran.
        Execute("CREATE TABLE t (a LONG INDEXED, b VARCHAR(10)); CREATE TABLE u (c LONG)");
        for (int i = 1; i <= 20; ++i)
            Execute(("INSERT INTO t (a, b) VALUES (" + std::to_string(i) + ", 'v" + std::to_string(i) + "')").c_str());
    }
    void TearDown() override
    {
        // The local connection is shared and outlives the test, and running a request leaves a
        // database active in it. Clearing it first keeps it from pointing at a database that is
        // about to be closed.
        zsql::GetLocalConnection()->put_ActiveDatabase(nullptr);
        // The pointer is null if SetUp failed early, and the database is already closed in the
        // test that closes it itself, so both are checked.
        if (mDatabase && mDatabase->get_IsOpen())
            mDatabase->Close();
        mDatabase = nullptr;
        CatalogueFixture::TearDown();
    }

    // Opens or creates a disk database. A path starting with '/' is used as it stands, which the
    // backup copy needs; any other is placed through PathOf. The path must not be empty, because
    // its first character is read.
    smart_ptr<zsql::SqlDatabase> OpenSql(const std::string& path, bool create) const
    {
        // Both smart pointers hold the same object; made lets go at the return and the returned
        // pointer keeps the database alive.
        const smart_ptr<zsql::I_SqlDatabase> made = zsql::CreateSqlDatabase(kStorage_Disk);
        smart_ptr<zsql::SqlDatabase> database(dynamic_cast<zsql::SqlDatabase*>(made.get()));
        const std::string full = path.front() == '/' ? path : PathOf(path.c_str());
        // The location has to be set before Create or Open, which work on the file it names.
        database->put_Location(smart_ptr<I_Location>(CreateDiskLocation(full.c_str())));
        if (create)
            database->Create();
        else
            database->Open();
        return database;
    }

    // Runs a whole text, which may hold several statements, with no parameter values. Errors leave
    // as exceptions, so a plain call fails the test and Error turns them into a value.
    void Execute(const char* text) { mDatabase->SqlExecute(String(text), smart_ptr<zsql::ValueList>()); }
    // A code of 0 means that nothing was thrown; param carries the name or path the error is
    // about.
    test::ThrownError Error(const char* text)
    {
        return ErrorOf([&] { Execute(text); });
    }
    // Parses one statement without preparing or running it, so the tables, fields and links in the
    // text need not exist. A node of another type comes back as null, which makes a plain truth
    // check a check of the node's type.
    template <class NodeType> smart_ptr<NodeType> Parsed(const char* text)
    {
        zsql::SqlParser& parser = zsql::SqlParserPool::GetSqlParserPool()->get_Parser();
        const smart_ptr<zsql::I_SqlNode> node = parser.ParseSingleCommand(*mDatabase, String(text));
        return smart_ptr<NodeType>(dynamic_cast<NodeType*>(node.get()));
    }
    // The values of column a of t, in record order.
    static std::vector<int32_t> Values(zsql::SqlDatabase& database, const char* text = "SELECT a FROM t")
    {
        // Field 1 is the first selected column, as fields count from 1, so the same helper also
        // reads c of u or n of only_stock when given another query.
        std::vector<int32_t> out;
        const smart_ptr<zsql::I_Cursor> cursor =
            database.SqlSelect(String(text), zsql::kCursorLocation_Server, zsql::kLockType_None,
                               zsql::kCursorDirection_Forward, nullptr);
        // A null cursor or one without records skips the loop and gives an empty vector.
        for (bool more = cursor && cursor->FirstRecord(); more; more = cursor->NextRecord())
            out.push_back(cursor->get_Field(1)->get_Value()->get_Long());
        return out;
    }
    // Both ends are included: Range(11, 20) gives ten values. If from is greater than to, the
    // result is empty.
    static std::vector<int32_t> Range(int32_t from, int32_t to)
    {
        std::vector<int32_t> out;
        for (int32_t i = from; i <= to; ++i)
            out.push_back(i);
        return out;
    }

    // Besides returning the text, this checks that the indentation level is back at 0, so a node
    // that indents without undoing it fails in every dump test.
    static std::string DumpOf(I_Node& node)
    {
        test::RecordingTextStream stream;
        node.Dump(stream);
        EXPECT_EQ(0, stream.get_Level());
        return stream.get_Text();
    }
    // A null node becomes "(none)", so a wrong node type reads as a text mismatch and is not
    // dereferenced.
    std::string DumpOf(const char* text)
    {
        const smart_ptr<zsql::SqlNode> node = Parsed<zsql::SqlNode>(text);
        return node ? DumpOf(*node) : "(none)";
    }

    smart_ptr<zsql::SqlDatabase> mDatabase;
};

// Everything here is parsed only, which is why tables a and b may be named although the fixture
// has neither.
TEST_F(MaintenanceStatementTest, TheGrammarBuildsOneNodePerFormWithItsListsLevelAndFolder)
{
    EXPECT_TRUE(Parsed<zsql::Node_RepairDatabase>("REPAIR DATABASE"));
    EXPECT_TRUE(Parsed<zsql::Node_ReindexDatabase>("reindex database"));
    EXPECT_TRUE(Parsed<zsql::Node_Compact>("COMPACT"));
    EXPECT_TRUE(Parsed<zsql::Node_Defragment>("DEFRAGMENT"));

    const smart_ptr<zsql::Node_ReindexTable> tables = Parsed<zsql::Node_ReindexTable>("REINDEX TABLE a, b");
    ASSERT_TRUE(tables);
    EXPECT_EQ((std::vector<std::string>{"a", "b"}), Names(*tables->get_Tables()));
    const smart_ptr<zsql::Node_RepairTable> repairTables = Parsed<zsql::Node_RepairTable>("REPAIR TABLE t");
    ASSERT_TRUE(repairTables);
    EXPECT_EQ((std::vector<std::string>{"t"}), Names(*repairTables->get_Tables()));
    const smart_ptr<zsql::Node_ReindexField> fields = Parsed<zsql::Node_ReindexField>("REINDEX FIELD a.p, b.q");
    ASSERT_TRUE(fields);
    EXPECT_EQ(2u, fields->get_Columns()->get_Count());
    const smart_ptr<zsql::Node_RepairField> repairFields = Parsed<zsql::Node_RepairField>("REPAIR FIELD t.a");
    ASSERT_TRUE(repairFields);
    EXPECT_EQ(1u, repairFields->get_Columns()->get_Count());

    struct DiagnoseCase
    {
        const char* text;
        EVerboseLevel level;
        const char* folder;
    };
    // The level is optional and defaults to none, VERBOSE may stand before it, and the folder
    // comes last in single quotes. For "DIAGNOSE TABLE t LOW '/tmp/reports'" the node must hold
    // kVerbose_Low and /tmp/reports.
    for (const DiagnoseCase& c : {DiagnoseCase{"DIAGNOSE DATABASE", kVerbose_None, ""},
                                  DiagnoseCase{"DIAGNOSE DATABASE HIGH", kVerbose_High, ""},
                                  DiagnoseCase{"DIAGNOSE DATABASE VERBOSE HIGH", kVerbose_High, ""},
                                  DiagnoseCase{"diagnose database veryhigh", kVerbose_VeryHigh, ""},
                                  DiagnoseCase{"DIAGNOSE DATABASE '/tmp/r'", kVerbose_None, "/tmp/r"},
                                  DiagnoseCase{"DIAGNOSE TABLE t LOW '/tmp/reports'", kVerbose_Low, "/tmp/reports"},
                                  DiagnoseCase{"DIAGNOSE FIELD t.a NORMAL", kVerbose_Normal, ""}})
    {
        SCOPED_TRACE(c.text);
        // Asking for Node_Diagnose lets one loop check the database, table and field forms, since
        // each can be cast to it.
        const smart_ptr<zsql::Node_Diagnose> node = Parsed<zsql::Node_Diagnose>(c.text);
        ASSERT_TRUE(node);
        EXPECT_EQ(c.level, node->get_Level());
        EXPECT_EQ(c.folder, Utf8(node->get_Folder()));
    }
    const smart_ptr<zsql::Node_DiagnoseTable> diagnosed = Parsed<zsql::Node_DiagnoseTable>("DIAGNOSE TABLE t, u");
    ASSERT_TRUE(diagnosed);
    EXPECT_EQ((std::vector<std::string>{"t", "u"}), Names(*diagnosed->get_Tables()));
    EXPECT_TRUE(Parsed<zsql::Node_DiagnoseField>("DIAGNOSE FIELD t.a"));

    // Double quotes allow a space in the name and are not part of what get_Name returns.
    const smart_ptr<zsql::Node_UseDB> use = Parsed<zsql::Node_UseDB>("USE DATABASE \"my db\"");
    ASSERT_TRUE(use);
    EXPECT_EQ("my db", use->get_Name());
    // Asserted first because the next line dereferences a freshly parsed node.
    ASSERT_TRUE(Parsed<zsql::Node_UseDB>("use shop"));
    EXPECT_EQ("shop", Parsed<zsql::Node_UseDB>("use shop")->get_Name());

    struct BackupCase
    {
        const char* text;
        const char* folder;
        bool withDiagnose;
    };
    // DATABASE, the TO folder and WITH DIAGNOSE are each optional. Without TO the folder stays
    // empty, and the choice of place is left to the run.
    for (const BackupCase& c : {BackupCase{"BACKUP", "", false},
                                BackupCase{"BACKUP DATABASE TO '/tmp/b' WITH DIAGNOSE", "/tmp/b", true},
                                BackupCase{"BACKUP WITH DIAGNOSE", "", true}, BackupCase{"BACKUP TO '/x'", "/x", false}})
    {
        SCOPED_TRACE(c.text);
        const smart_ptr<zsql::Node_Backup> node = Parsed<zsql::Node_Backup>(c.text);
        ASSERT_TRUE(node);
        EXPECT_EQ(c.folder, Utf8(node->get_Folder()));
        EXPECT_EQ(c.withDiagnose, node->get_WithDiagnose());
    }
}

TEST_F(MaintenanceStatementTest, MalformedStatementsAreParserErrorsAndNothingRuns)
{
    // Among these are a missing scope, a word too many as in COMPACT DATABASE, a level after the
    // folder, a folder in double quotes, and WITH DIAGNOSE before TO. The last text puts a valid
    // INSERT ahead of a bad statement.
    for (const char* text :
         {"REPAIR", "REINDEX", "DIAGNOSE", "COMPACT DATABASE", "DEFRAGMENT DATABASE", "DIAGNOSE DATABASE VERBOSE",
          "DIAGNOSE DATABASE '/tmp' HIGH", "DIAGNOSE DATABASE \"/tmp\"", "REINDEX TABLE", "REINDEX FIELD t",
          "USE", "USE 'shop'", "USE DATABASE", "BACKUP WITH DIAGNOSE TO '/tmp/b'", "BACKUP TO '/tmp/b' DATABASE",
          "BACKUP TO shop", "COPY LINKS FROM l1, l2 TO l3", "COPY LINKS l1 TO l2", "COPY LINKS FROM l1 TO", "CONVERT RDBLINK t.a t.b INTO u.c", "CONVERT RDBLINK t.a = u.c u.c", "INSERT INTO u (c) VALUES (1); COMPACT DATABASE"})
    {
        SCOPED_TRACE(text);
        EXPECT_EQ(kParserError, Error(text).code);
    }
    // u is still empty, so the INSERT before the faulty COMPACT DATABASE did not run: an error
    // anywhere in the text stops the whole batch.
    EXPECT_TRUE(Values(*mDatabase, "SELECT c FROM u").empty());
    // Two statements in one text.
    Execute("COMPACT; DEFRAGMENT");
    EXPECT_EQ(Range(1, 20), Values(*mDatabase));
}

TEST_F(MaintenanceStatementTest, CompactDefragmentAndReindexKeepTheDataThroughAReopening)
{
    // Ten of the twenty rows go first, so the statements that follow work on a file with deleted
    // records.
    Execute("DELETE FROM t WHERE a <= 10");
    Execute("COMPACT");
    Execute("DEFRAGMENT; REINDEX DATABASE; REINDEX TABLE t, u; REINDEX FIELD t.a; REPAIR DATABASE; REPAIR TABLE t");
    // Closing and opening again makes the checks read what reached the disk. The new object takes
    // over mDatabase, so TearDown closes that one.
    mDatabase->Close();
    mDatabase = OpenSql("shop.zdb", false);
    EXPECT_EQ(Range(11, 20), Values(*mDatabase));
    // The condition is on the indexed column, so this checks a lookup by value as well as the full
    // read above.
    EXPECT_EQ((std::vector<int32_t>{15}), Values(*mDatabase, "SELECT a FROM t WHERE a = 15"));
    // The rebuilt index still finds what comes after.
    Execute("INSERT INTO t (a, b) VALUES (99, 'x')");
    EXPECT_EQ((std::vector<int32_t>{99}), Values(*mDatabase, "SELECT a FROM t WHERE a = 99"));
}

TEST_F(MaintenanceStatementTest, ReindexAndRepairOfUnknownObjectsFailWhenPrepared)
{
    // t exists, so the error must name the second table, the one that is missing.
    const test::ThrownError table = Error("REINDEX TABLE t, nosuch");
    EXPECT_EQ(0x70503u, table.code);
    EXPECT_EQ("nosuch", table.param);
    EXPECT_NE(0u, Error("REINDEX FIELD t.nosuch").code);
    // Both names are valid; it is the repetition of t.a in one list that is refused.
    EXPECT_NE(0u, Error("REINDEX FIELD t.a, t.a").code);
    // REPAIR looks nothing up.
    EXPECT_EQ(0u, Error("REPAIR TABLE nosuch; REPAIR FIELD nosuch.col").code);
}

TEST_F(MaintenanceStatementTest, DiagnoseWritesItsReportBesideTheDatabaseOrIntoTheGivenFolder)
{
    // With no folder in the statement, the report lands next to shop.zdb.
    const fs::path beside = fs::path(PathOf("Diagnose_report.txt"));
    Execute("DIAGNOSE DATABASE VERYHIGH");
    const std::string report = FileBytes(beside);
    ASSERT_GE(report.size(), 2u);
    // FF FE is the byte order mark of little-endian UTF-16, so the text has to be decoded before
    // it is searched below.
    EXPECT_EQ("\xFF\xFE", report.substr(0, 2));
    EXPECT_NE(std::string::npos, test::ReadUtf16TextFile(beside.string()).find("Database:"));

    const fs::path folder = fs::path(PathOf("reports"));
    // The folder has to exist beforehand; the last check of this test shows that a missing one is
    // an error.
    fs::create_directory(folder);
    const std::string text = "DIAGNOSE TABLE t LOW '" + folder.string() + "'";
    Execute(text.c_str());
    EXPECT_TRUE(fs::exists(folder / "Diagnose_report.txt"));
    // The TABLE run has already left a report of the same name here, so this also shows that an
    // existing file does not make the statement fail.
    const std::string field = "DIAGNOSE FIELD t.a HIGH '" + folder.string() + "'";
    Execute(field.c_str());
    EXPECT_FALSE(test::ReadUtf16TextFile((folder / "Diagnose_report.txt").string()).empty());

    // An unknown table fails after the report was created.
    fs::remove(beside);
    const test::ThrownError missing = Error("DIAGNOSE TABLE t, nosuch");
    EXPECT_EQ(0x70503u, missing.code);
    EXPECT_EQ("nosuch", missing.param);
    EXPECT_THROW(Execute("DIAGNOSE TABLE nosuch"), xTableError);
    // The earlier report was removed above, so this file can only come from the statements that
    // failed.
    EXPECT_TRUE(fs::exists(beside));
    // A folder that does not exist is a file error.
    EXPECT_NE(0u, Error("DIAGNOSE DATABASE '/nonexistent-folder-of-the-test'").code);
}

TEST_F(MaintenanceStatementTest, EachNodeDumpsItsScopeLineAndItsList)
{
    EXPECT_EQ("Repair_Database\n", DumpOf("REPAIR DATABASE"));
    EXPECT_EQ("Reindex_Database\n", DumpOf("REINDEX DATABASE"));
    EXPECT_EQ("Compact\n", DumpOf("COMPACT"));
    EXPECT_EQ("Defragment\n", DumpOf("DEFRAGMENT"));
    // Neither the level nor the folder appears in the dump, only the scope line.
    EXPECT_EQ("Diagnose_Database\n", DumpOf("DIAGNOSE DATABASE HIGH '/tmp'"));
    struct DumpCase
    {
        const char* text;
        const char* dump;
    };
    // Table forms put their names one level deeper, under a TableName_List line, while field forms
    // list theirs directly under the scope line. The text is compared exactly, including names
    // without an underscore such as DiagnoseTable.
    for (const DumpCase& c : {DumpCase{"REPAIR TABLE t, u", "Repair_Table\n  TableName_List\n    t\n    u\n"},
                              DumpCase{"REINDEX TABLE t, u", "Reindex_Table\n  TableName_List\n    t\n    u\n"},
                              DumpCase{"DIAGNOSE TABLE t, u LOW", "DiagnoseTable\n  TableName_List\n    t\n    u\n"},
                              DumpCase{"REPAIR FIELD t.a, u.c", "Repair_Field\n  t.a\n  u.c\n"},
                              DumpCase{"REINDEX FIELD t.a, u.c", "Reindex_Field\n  t.a\n  u.c\n"},
                              DumpCase{"DIAGNOSE FIELD t.a, u.c", "DiagnoseField\n  t.a\n  u.c\n"}})
    {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(c.dump, DumpOf(c.text));
    }
    EXPECT_EQ("Use Database\n  shop\n", DumpOf("USE shop"));
    EXPECT_EQ("Backup\n", DumpOf("BACKUP"));
    const std::string backup = DumpOf("BACKUP TO '/tmp/b' WITH DIAGNOSE");
    // A position of 0 means the dump begins with these lines; the WithDiagnose line is then
    // searched for anywhere, so what lies between is left open.
    EXPECT_EQ(0u, backup.find("Backup\n  /tmp/b\n")) << backup;
    EXPECT_NE(std::string::npos, backup.find("WithDiagnose = 1")) << backup;
}

TEST_F(MaintenanceStatementTest, CopyLinksChoosesItsFormByTheNamesAndFindsEveryLinkWhenPrepared)
{
    // The number of names picks the node: one source and one target convert, two sources
    // concatenate, two targets split. Only parsing happens here, so l1 to l3 need not exist.
    EXPECT_EQ("Node_Convert_Link\n  l1\n  l2\n", DumpOf("COPY LINKS FROM l1 TO l2"));
    EXPECT_EQ("Node_Concat_Links\n  l1\n  l2\n  l3\n", DumpOf("COPY LINKS FROM l1 AND l2 TO l3"));
    EXPECT_EQ("Node_Split_Link\n  l1\n  l2\n  l3\n", DumpOf("COPY LINKS FROM l1 TO l2 AND l3"));

    // Neither link exists, and the error names the source, not the target.
    const test::ThrownError missing = Error("COPY LINKS FROM nosuch TO other");
    EXPECT_EQ(0x81502u, missing.code);
    EXPECT_EQ("nosuch", missing.param);
    // The concatenating and splitting forms refuse unknown links with the same code as the
    // converting one.
    EXPECT_EQ(0x81502u, Error("COPY LINKS FROM a AND b TO c").code);
    EXPECT_EQ(0x81502u, Error("COPY LINKS FROM a TO b AND c").code);
    // Two sources and two targets parse but make no statement, which the runner
    // refuses when it comes to prepare it.
    EXPECT_NE(0u, Error("COPY LINKS FROM l1 AND l2 TO l3 AND l4").code);
}

TEST_F(MaintenanceStatementTest, ConvertRdbLinkWantsAnObjectPtrFieldAfterInto)
{
    // The dump gives the left field, the field after the equals sign and then the INTO field, so
    // u.c appears twice.
    EXPECT_EQ("Convert_RDBLink\n    t.a\n    u.c\n    u.c\n", DumpOf("CONVERT RDBLINK t.a = u.c INTO u.c"));
    // All the fields exist, but u.c is a LONG, so it is the type of the INTO field that is
    // refused. The parameter is the bare column name, without its table.
    const test::ThrownError wrong = Error("CONVERT RDBLINK t.a = u.c INTO u.c");
    EXPECT_EQ(0x8050Au, wrong.code);
    EXPECT_EQ("c", wrong.param);
    EXPECT_NE(0u, Error("CONVERT RDBLINK t.a = u.nosuch INTO u.c").code);
}

TEST_F(MaintenanceStatementTest, DatabaseDiagnoseAnswersWithoutAStreamAndReportsIntoAFile)
{
    // A null stream is allowed: the diagnosis still runs and gives its answer, but writes no
    // report.
    EXPECT_TRUE(mDatabase->Diagnose(smart_ptr<I_OStream>(), kVerbose_VeryHigh));
    const std::string path = PathOf("report.txt");
    // The overload that takes a location writes the report to that file itself, in the same UTF-16
    // form as the DIAGNOSE statement.
    EXPECT_TRUE(mDatabase->Diagnose(smart_ptr<I_Location>(CreateDiskLocation(path.c_str())), kVerbose_Normal));
    EXPECT_EQ("\xFF\xFE", FileBytes(path).substr(0, 2));
    EXPECT_NE(std::string::npos, test::ReadUtf16TextFile(path).find("Database:"));
}

TEST_F(MaintenanceStatementTest, DatabaseDiagnoseRefusesAClosedDatabase)
{
    // TearDown asks get_IsOpen first, so closing here does not lead to a second close.
    mDatabase->Close();
    const test::ThrownError closed = ErrorOf([&] { mDatabase->Diagnose(smart_ptr<I_OStream>(), kVerbose_None); });
    EXPECT_EQ(0x59505u, closed.code);
    // Only the file name is looked for, since the folder in front of it depends on the scratch
    // location.
    EXPECT_NE(std::string::npos, closed.param.find("shop.zdb"));
}

TEST_F(MaintenanceStatementTest, BackupCopiesTheFilesIntoATimeStampedFolderThatOpensWithTheSameData)
{
    // Without TO, the copy goes into a Backup folder beside the database, which the statement
    // creates itself.
    Execute("BACKUP DATABASE WITH DIAGNOSE");
    const fs::path base = fs::path(PathOf("Backup"));
    ASSERT_TRUE(fs::is_directory(base));
    std::vector<fs::path> stamps;
    for (const fs::directory_entry& entry : fs::directory_iterator(base))
        stamps.push_back(entry.path());
    // One backup must leave exactly one entry, and stamps[0] is used from here on.
    ASSERT_EQ(1u, stamps.size());
    const std::string stamp = stamps[0].filename().string();
    // The stamp is eight characters, an underscore and six more: 8 + 1 + 6 = 15. The length is
    // asserted first so that index 8 is in range.
    ASSERT_EQ(15u, stamp.size());
    EXPECT_EQ('_', stamp[8]);
    ASSERT_TRUE(fs::exists(stamps[0] / "shop.zdb"));

    // The copy is opened by its full path while the original is still open.
    const smart_ptr<zsql::SqlDatabase> copy = OpenSql((stamps[0] / "shop.zdb").string(), false);
    EXPECT_EQ(Range(1, 20), Values(*copy));
    // TearDown closes only mDatabase, so any other database must be closed by the test that opened
    // it.
    copy->Close();

    // A given folder, with or without its separator; one that does not exist fails.
    const fs::path target = fs::path(PathOf("target"));
    fs::create_directory(target);
    const std::string text = "BACKUP TO '" + target.string() + "'";
    Execute(text.c_str());
    EXPECT_FALSE(fs::is_empty(target));
    const test::ThrownError invalid = Error("BACKUP TO '/nonexistent-folder-of-the-test'");
    EXPECT_EQ(0x66501u, invalid.code);
    // The statement gave no closing separator, yet the error shows one: it is added before the
    // folder is checked.
    EXPECT_EQ("/nonexistent-folder-of-the-test/", invalid.param);
}

TEST_F(MaintenanceStatementTest, BackupOfADatabaseInMemoryIsRefused)
{
    const smart_ptr<zsql::I_SqlDatabase> made = zsql::CreateSqlDatabase(kStorage_RAM);
    smart_ptr<zsql::SqlDatabase> memory(dynamic_cast<zsql::SqlDatabase*>(made.get()));
    // A location is set even though the storage is in memory, so the refusal cannot be put down to
    // a missing path.
    memory->put_Location(smart_ptr<I_Location>(CreateDiskLocation(PathOf("memory.zdb").c_str())));
    memory->Create();
    const test::ThrownError refused = ErrorOf([&] { memory->SqlExecute(String("BACKUP"), smart_ptr<zsql::ValueList>()); });
    EXPECT_EQ(0x66502u, refused.code);
    memory->Close();
}

TEST_F(MaintenanceStatementTest, UseMovesTheRestOfTheBatchToTheNamedDatabase)
{
    // The second database has to be open before the batch, as USE picks it by name. STOCK finding
    // stock.zdb shows that case does not matter.
    const smart_ptr<zsql::SqlDatabase> stock = OpenSql("stock.zdb", true);
    // The batch starts on mDatabase; after USE, both the CREATE and the INSERT must land in stock.
    Execute("USE STOCK; CREATE TABLE only_stock (n LONG); INSERT INTO only_stock (n) VALUES (7)");
    EXPECT_TRUE(stock->get_Table(String("only_stock")));
    EXPECT_FALSE(mDatabase->get_Table(String("only_stock")));
    EXPECT_EQ((std::vector<int32_t>{7}), Values(*stock, "SELECT n FROM only_stock"));
    const smart_ptr<zsql::I_SqlDatabase> active = zsql::GetLocalConnection()->get_ActiveDatabase();
    // Both sides are compared as I_SqlDatabase pointers, the type the connection holds. The switch
    // also lasts beyond the end of the batch.
    EXPECT_EQ(static_cast<zsql::I_SqlDatabase*>(stock.get()), active.get());

    const test::ThrownError unknown = Error("USE nosuch; CREATE TABLE never (n LONG)");
    EXPECT_EQ(0x51504u, unknown.code);
    EXPECT_EQ("nosuch", unknown.param);
    // The failed USE ends the batch, so the CREATE after it must not run against the database that
    // was current before.
    EXPECT_FALSE(mDatabase->get_Table(String("never")));
    // A request makes its own database the active one; the failed USE left it so.
    EXPECT_EQ(static_cast<zsql::I_SqlDatabase*>(mDatabase.get()), zsql::GetLocalConnection()->get_ActiveDatabase().get());
    // The connection lets go of its active database before the test closes stock, in the same
    // order as in TearDown.
    zsql::GetLocalConnection()->put_ActiveDatabase(nullptr);
    stock->Close();
}

} // namespace
} // namespace qmx
