/*
 * Checks the upkeep side of a Table: selecting and inverting records, diagnosing, the walks over
 * fields and links, dumps and the registration of links. The tests put stub fields, an index with
 * scripted answers or links that can be changed later into a table, call one operation, and
 * compare either the report text or the entries the stubs append to the fixture's call log. Fields
 * and links write into the same log, so the order of its entries is the order of the calls across
 * both. A test that needs exact entries clears the log once its set-up is done.
 */
#include <fstream>
#include <iterator>

#include <gtest/gtest.h>

#include "base/io/Factories.h"
#include "base/io/I_Location.h"
#include "base/sets/BitSet.h"
#include "base/sets/Range.h"
#include "engine/expr/Node_Explain.h"
#include "tests/engine/index/SortTestKit.h"
#include "tests/engine/schema/tables/TableFixture.h"
#include "tests/support/FakeLink.h"
#include "tests/support/RecordingTextStream.h"
#include "tests/support/ScratchFolder.h"

namespace qmx
{
namespace test
{
namespace
{

// An index that reports the record count and the set of valued records a test gives.
class CountedIndex : public MemoryIndex
{
public:
    // Set apart from valued, so a test can make the record count wrong while the values are right,
    // or the other way round.
    uint32_t records = 0;
    // FindAsBitSet hands out this pointer itself, so its caller shares the set with the test. It
    // is null until a test fills it.
    smart_ptr<BitSet> valued;

    using MemoryIndex::FindAsBitSet;
    uint32_t get_RecordCount() const override { return records; }
    smart_ptr<BitSet> FindAsBitSet(const smart_ptr<const Range>& range, uint32_t) override
    {
        // Null at both ends means a range without bounds. Expecting rather than asserting lets the
        // method go on and return the set even when the range is wrong.
        EXPECT_TRUE(range->LeftValue == nullptr && range->RightValue == nullptr) << "every value";
        return valued;
    }
};

// A link between the tables a test names, which it may change later; it logs its
// repairs and the questions it is asked.
class MovableLink : public FakeLinkOf<I_Link>
{
public:
    // The tables are held as plain pointers and add no reference, so the smart pointers in the
    // test must keep both tables alive while the link is in use.
    MovableLink(const UChar* name, I_Table* first, I_Table* second, CallLog& log)
        : FakeLinkOf<I_Link>(name), first(first), second(second), mLog(log)
    {
    }

    I_Table* first;
    I_Table* second;
    // Makes the link refuse the deletion of every record. Updates are allowed whatever it says.
    bool refuses = false;

    // Branches count from 1, and a number other than 1 or 2 gives null. The members are read on
    // every call, so assigning to first after the link was registered changes which tables it
    // claims to join.
    smart_ptr<I_Table> get_Table(uint32_t branch) const override
    {
        return smart_ptr<I_Table>(branch == 1 ? first : branch == 2 ? second : nullptr);
    }
    void Repair() override { mLog.push_back("Repair " + Narrow(get_LinkName())); }
    bool IsUpdateAllowedFor(smart_ptr<const I_Table>, uint32_t, ERecursionDirection) const override { return true; }
    // The question is logged before it is answered, so a refusal leaves its entry too. A const
    // method can log because mLog is a reference to a log kept elsewhere.
    bool IsDeletionAllowedFor(smart_ptr<const I_Table>, uint32_t recId, ERecursionDirection) const override
    {
        mLog.push_back("IsDeletionAllowedFor " + std::to_string(recId) + " " + Narrow(get_LinkName()));
        return !refuses;
    }

private:
    CallLog& mLog;
};

// maxValue is the upper bound of the set, not its greatest member: SetOf(4, {1, 2, 3}) still
// covers 4, which is what lets an inversion yield {4}.
smart_ptr<BitSet> SetOf(uint32_t maxValue, const std::vector<uint32_t>& ids)
{
    smart_ptr<BitSet> set(new BitSet(maxValue));
    for (const uint32_t id : ids)
        set->Append(id);
    return set;
}

// Tries every id from 1 to the set's maximum, so the list comes out ascending. A null set and an
// empty set both give an empty list; a test that must tell them apart asserts the pointer first.
std::vector<uint32_t> Members(const smart_ptr<BitSet>& set)
{
    std::vector<uint32_t> ids;
    for (uint32_t id = 1; set && id <= set->get_MaxValue(); ++id)
        if (set->Include(id))
            ids.push_back(id);
    return ids;
}

// Outlives a single test, so a test that relies on exact times sets it before use.
uint32_t sClockReading = 0;
// Moves on by 5 before answering: from 100 the readings are 105, 110, and so on. Each reading
// differs, so a time in a result tells which reading it came from.
uint32_t ScriptedClock()
{
    return sClockReading += 5;
}

class TableMaintenanceTest : public TableFixture
{
protected:
    // The record and the caller get the same field, so a test can still change what the field
    // answers after it joined the table.
    smart_ptr<IndexStubField> AddStub(Table& table, const char* name, bool indexed = true)
    {
        const smart_ptr<IndexStubField> field(new IndexStubField(name, mLog, indexed));
        table.get_Record()->AddField(field);
        return field;
    }

    // A table of three records with one indexed stub field "f" whose index the test fills.
    smart_ptr<Table> IndexedTable(smart_ptr<CountedIndex>& index)
    {
        smart_ptr<Table> table = MakeTable(u"Orders");
        mField = AddStub(*table, "f");
        // The records go in while the field still has no CountedIndex; whatever index upkeep
        // adding causes cannot reach the scripted one.
        for (int i = 0; i < 3; ++i)
            table->AddRecord();
        index = new CountedIndex();
        mField->Storage().index = index;
        // Drops whatever building the table logged, so a test starts from an empty log.
        mLog.clear();
        return table;
    }

    // Set by IndexedTable and replaced by each further call; null in tests that build their table
    // another way.
    smart_ptr<IndexStubField> mField;
};

TEST_F(TableMaintenanceTest, SelectionsCoverTheExistingRecords)
{
    const smart_ptr<Table> table = MakeTable();
    const smart_ptr<I_FieldEx> a = AddLong(*table, u"a");
    AddRecords(*table, *a, {1, 2, 3, 4});
    // Leaves a gap: RecIDs still run to 4 but only three records exist, so a selection that
    // overlooked the deletion would name 2.
    table->DeleteRecord(2);

    EXPECT_EQ((std::vector<uint32_t>{1, 3, 4}), Members(table->SelectAllRecords()));
    const smart_ptr<BitSet> none = table->SelectNoneRecords();
    ASSERT_TRUE(none);
    // The empty selection is sized by the highest RecID, 4, and not by the record count, 3;
    // otherwise record 4 could not be added to it.
    EXPECT_EQ(4u, none->get_MaxValue());
    EXPECT_EQ(0u, none->get_Count());
    // A null selection counts as nothing selected, so its inverse is every existing record.
    EXPECT_EQ((std::vector<uint32_t>{1, 3, 4}), Members(table->InvertSelection(smart_ptr<BitSet>())));
    EXPECT_EQ((std::vector<uint32_t>{4}), Members(table->InvertSelection(SetOf(4, {1, 2, 3}))));
    // Within 1 to 4 the plain complement of {1, 3, 4} is {2}, a deleted record. The result must
    // therefore be empty, yet still a set and not null.
    const smart_ptr<BitSet> empty = table->InvertSelection(table->SelectAllRecords());
    ASSERT_TRUE(empty);
    EXPECT_EQ(0u, empty->get_Count());
    EXPECT_EQ((std::vector<uint32_t>{1, 3, 4}), Members(table->SelectAllRecords())) << "the delete map is untouched";
    EXPECT_EQ(3u, table->get_RecordCount());
}

TEST_F(TableMaintenanceTest, InvertSelectionWithAnExplainNodeAddsItsStep)
{
    const smart_ptr<Table> table = MakeTable(u"Orders");
    const smart_ptr<I_FieldEx> a = AddLong(*table, u"a");
    AddRecords(*table, *a, {1, 2, 3});
    // The clock is a global function pointer. It is put back right after the call and before the
    // assertions, because a failed ASSERT leaves the test at once and would leave the scripted
    // clock in place for later tests.
    uint32_t (*const savedClock)() = pMilisecondsClock;
    pMilisecondsClock = ScriptedClock;
    sClockReading = 100;
    const smart_ptr<Node_Explain> explain(new Node_Explain());
    const smart_ptr<BitSet> result = table->InvertSelection_WithExplain(SetOf(3, {2}), explain.get());
    pMilisecondsClock = savedClock;

    EXPECT_EQ((std::vector<uint32_t>{1, 3}), Members(result));
    ASSERT_TRUE(explain->mChildren);
    ASSERT_EQ(1u, explain->mChildren->get_Count());
    const Node_Explain* child = dynamic_cast<const Node_Explain*>(explain->mChildren->get_ItemAt(1).get());
    ASSERT_NE(nullptr, child);
    EXPECT_EQ("Table", Narrow(child->mKind));
    EXPECT_EQ("Orders", Narrow(child->mObject));
    EXPECT_EQ("InvertSelection", Narrow(child->mAction));
    // The scripted clock starts at 100, so 105 is its first reading and 110 its second: one is
    // taken when the step begins and the next when it ends.
    EXPECT_EQ(105u, child->mStartTime);
    EXPECT_EQ(110u, child->mEndTime);
    EXPECT_EQ(2u, child->mRows);
    EXPECT_TRUE(child->mRowsShown);
}

TEST_F(TableMaintenanceTest, AResultTableIsDiagnosedSoundWithoutAWord)
{
    const smart_ptr<Table> table = MakeTable(u"R", 1, kTblResultTable);
    // The field would fail the diagnosis if it were asked, so a true result shows that the table
    // answers without turning to its fields.
    AddStub(*table, "f")->diagnoseResult = false;
    const smart_ptr<RecordingTextStream> report(new RecordingTextStream());
    EXPECT_TRUE(table->Diagnose(smart_ptr<I_OStream>(report.get()), kVerbose_VeryHigh));
    EXPECT_EQ("", report->get_Text());
    EXPECT_TRUE(mLog.empty()) << "no field is asked";
}

TEST_F(TableMaintenanceTest, AnIndexCountOtherThanTheRecordCountFailsAndIsNamedFromLevelTwo)
{
    for (const EVerboseLevel level : {kVerbose_Low, kVerbose_Normal, kVerbose_High, kVerbose_VeryHigh})
    {
        SCOPED_TRACE(level);
        smart_ptr<CountedIndex> index;
        const smart_ptr<Table> table = IndexedTable(index);
        index->records = 2;
        // All three values are present, so counting the values at the highest level finds nothing
        // wrong and the record count alone causes the failure.
        index->valued = SetOf(3, {1, 2, 3});
        const smart_ptr<RecordingTextStream> report(new RecordingTextStream());
        EXPECT_FALSE(table->Diagnose(smart_ptr<I_OStream>(report.get()), level));
        const std::string line = "Field: f. Index record count (2) differ from field one (3).\n";
        // Compares two truths: the line must be there from kVerbose_Normal up and must be missing
        // at kVerbose_Low. The level decides only what is written; the diagnosis fails at each of
        // them.
        EXPECT_EQ(level >= kVerbose_Normal, report->get_Text().find(line) != std::string::npos) << report->get_Text();
        EXPECT_NE(std::string::npos, report->get_Text().find("Table: Orders")) << "the reporter frames the table";
        EXPECT_FALSE(table->Diagnose(smart_ptr<I_OStream>(), level)) << "fails without a report too";
    }
}

TEST_F(TableMaintenanceTest, AtTheHighestLevelTheIndexedValuesAreCountedToo)
{
    // valued is what the index holds. What it should hold is every record for a field that is not
    // nullable, and notNulls for one that is.
    struct Case
    {
        const char* name;
        bool nullable;
        std::vector<uint32_t> valued;
        std::vector<uint32_t> notNulls;
        EVerboseLevel level;
        bool ok;
        const char* line;
    };
    // With three records and no NULLs allowed, {1, 2} lacks 3 - 2 = 1 value. A nullable field with
    // {1, 3} set but only {1} indexed lacks 2 - 1 = 1, and one with only {1} set but three indexed
    // has 3 - 1 = 2 too many.
    const std::vector<Case> cases = {
        {"an index short of a value", false, {1, 2}, {}, kVerbose_VeryHigh, false, "Field: f. Index have 1 missing records.\n"},
        {"an index short of a non-NULL value", true, {1}, {1, 3}, kVerbose_VeryHigh, false,
         "Field: f. Index have 1 missing records.\n"},
        {"an index with a value too many", true, {1, 2, 3}, {1}, kVerbose_VeryHigh, false,
         "Field: f. Index have 2 phantom records.\n"},
        {"every non-NULL value", true, {1, 3}, {1, 3}, kVerbose_VeryHigh, true, ""},
        {"values not counted below the highest level", false, {1}, {}, kVerbose_High, true, ""},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        smart_ptr<CountedIndex> index;
        const smart_ptr<Table> table = IndexedTable(index);
        // Matches the three records, so the check of the record count passes and the outcome rests
        // on the values.
        index->records = 3;
        index->valued = SetOf(3, c.valued);
        mField->nullable = c.nullable;
        mField->notNulls = SetOf(3, c.notNulls);
        const smart_ptr<RecordingTextStream> report(new RecordingTextStream());
        EXPECT_EQ(c.ok, table->Diagnose(smart_ptr<I_OStream>(report.get()), c.level));
        if (c.ok)
        {
            // Searches for the words both messages share. The line of a sound case is empty, and a
            // search for an empty string would always succeed.
            EXPECT_EQ(std::string::npos, report->get_Text().find("Index have")) << report->get_Text();
        }
        else
        {
            EXPECT_NE(std::string::npos, report->get_Text().find(c.line)) << report->get_Text();
        }
    }
}

TEST_F(TableMaintenanceTest, WithoutAReportTheFirstFailingFieldDecides)
{
    const smart_ptr<Table> table = MakeTable();
    AddStub(*table, "first")->diagnoseResult = false;
    AddStub(*table, "second");
    // Without a report one failure settles the answer, so the walk ends at the first field and the
    // second is not asked.
    EXPECT_FALSE(table->Diagnose(smart_ptr<I_OStream>(), kVerbose_Normal));
    EXPECT_EQ((CallLog{"Diagnose 2 first"}), mLog);

    mLog.clear();
    // With a report the walk goes on past the failing field, so that the report can cover all of
    // them.
    const smart_ptr<RecordingTextStream> report(new RecordingTextStream());
    EXPECT_FALSE(table->Diagnose(smart_ptr<I_OStream>(report.get()), kVerbose_Normal));
    EXPECT_EQ((CallLog{"Diagnose 2 first", "Diagnose 2 second"}), mLog);
    EXPECT_NE(std::string::npos, report->get_Text().find("Problems found!"));
}

TEST_F(TableMaintenanceTest, ALinkOfOtherTablesFailsAndIsNamedFromLevelThree)
{
    const smart_ptr<Table> table = MakeTable();
    const smart_ptr<Table> other = MakeTable(u"Other");
    const smart_ptr<MovableLink> link(new MovableLink(u"L", table.get(), other.get(), mLog));
    table->AddLink(link);
    // Here the table stands in the second branch: a link belongs to a table that appears in either
    // branch.
    const smart_ptr<MovableLink> own(new MovableLink(u"Own", other.get(), table.get(), mLog));
    table->AddLink(own);
    EXPECT_TRUE(table->Diagnose(smart_ptr<I_OStream>(), kVerbose_High));

    // Now both branches name the other table. This has to happen after AddLink, which refuses a
    // link that does not include the table.
    link->first = other.get();
    for (const EVerboseLevel level : {kVerbose_Low, kVerbose_Normal, kVerbose_High, kVerbose_VeryHigh})
    {
        SCOPED_TRACE(level);
        const smart_ptr<RecordingTextStream> report(new RecordingTextStream());
        EXPECT_FALSE(table->Diagnose(smart_ptr<I_OStream>(report.get()), level));
        const size_t found = report->get_Text().find("Link L registered to this table but should not.\n");
        EXPECT_EQ(level >= kVerbose_High, found != std::string::npos) << report->get_Text();
        // The link that still belongs must not be blamed at any level.
        EXPECT_EQ(std::string::npos, report->get_Text().find("Link Own"));
    }
}

TEST_F(TableMaintenanceTest, DiagnoseToALocationWritesTheReportIntoANewFile)
{
    ScratchFolder folder("table_diagnose_");
    ASSERT_TRUE(folder.ok());
    smart_ptr<CountedIndex> index;
    const smart_ptr<Table> table = IndexedTable(index);
    // One against three records is enough to fail. valued can stay null because values are not
    // counted at kVerbose_Normal.
    index->records = 1;
    const std::string path = folder.get_Path() + "/report.txt";
    EXPECT_FALSE(table->Diagnose(smart_ptr<I_Location>(CreateDiskLocation(path.c_str())), kVerbose_Normal));
    std::ifstream in(path, std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::string text;
    // The report is stored in two-byte units with the low byte first. The loop skips the first two
    // bytes, where a byte order mark stands, and keeps the first byte of each pair, which is
    // enough for ASCII text; the i + 1 test ignores an odd byte at the end.
    for (size_t i = 2; i + 1 < bytes.size(); i += 2)
        text += bytes[i];
    EXPECT_NE(std::string::npos, text.find("Index record count (1) differ from field one (3)")) << text;

    EXPECT_FALSE(table->Diagnose(smart_ptr<I_Location>(), kVerbose_Normal)) << "no location: no report";
}

TEST_F(TableMaintenanceTest, TheMaintenanceWalksVisitEveryFieldInOrderAndStopAtAnError)
{
    const smart_ptr<Table> table = MakeTable();
    const smart_ptr<IndexStubField> first = AddStub(*table, "first");
    // This field has no index, yet each walk visits it as well; only get_IndexCount leaves it out.
    AddStub(*table, "second", false);
    const smart_ptr<MovableLink> link(new MovableLink(u"L", table.get(), table.get(), mLog));
    table->AddLink(link);
    table->Compact();
    table->Defragment();
    table->Reindex();
    table->Repair();
    // Each walk finishes all fields in the order they were added, and Repair turns to the links
    // only after that.
    EXPECT_EQ((CallLog{"Compact 0 first", "Compact 0 second", "Defragment 0 first", "Defragment 0 second",
                       "Reindex 0 first", "Reindex 0 second", "Repair 0 first", "Repair 0 second", "Repair L"}),
              mLog);
    EXPECT_EQ(1u, table->get_IndexCount());

    mLog.clear();
    // The error passes through Repair with its code unchanged, and neither the second field nor
    // the link is reached.
    first->onRepair = [] { throw xFieldError(0x80505); };
    EXPECT_EQ(0x80505u, ThrownBy([&] { table->Repair(); }).code);
    EXPECT_EQ((CallLog{"Repair 0 first"}), mLog);
}

TEST_F(TableMaintenanceTest, DumpsAreHandedToTheDatabaseWithTheTable)
{
    const smart_ptr<Table> table = MakeTable(u"Orders");
    const smart_ptr<I_Location> location(CreateDiskLocation("orders.xml"));
    // The numbers only have to be recognisable in the recorded call: 2, then 3, then true as 1,
    // then 1, in the order of the parameters.
    table->Dump(location, 2, static_cast<EDumpData>(3), true, static_cast<OS_Type>(1), "UTF-8");
    table->LoadDump(location, 2, "UTF-16");
    EXPECT_EQ((std::vector<std::string>{"DumpTable Orders location 2 3 1 1 UTF-8", "LoadDumpTable Orders location 2 UTF-16"}),
              mDatabase->get_DumpCalls());
}

TEST_F(TableMaintenanceTest, LinksAreRegisteredOnceAndAskedFromTheLastToTheFirst)
{
    const smart_ptr<Table> table = MakeTable(u"Orders");
    const smart_ptr<Table> other = MakeTable(u"Other");
    // Neither branch is the table, so registering the link must throw and name both the table and
    // the link.
    const smart_ptr<MovableLink> foreign(new MovableLink(u"Foreign", other.get(), other.get(), mLog));
    const Thrown thrown = ThrownBy([&] { table->AddLink(foreign); });
    EXPECT_EQ(0x81505u, thrown.code);
    EXPECT_EQ("link", thrown.kind);
    EXPECT_EQ("Orders", thrown.param);
    EXPECT_EQ("Foreign", thrown.param2);

    const smart_ptr<MovableLink> first(new MovableLink(u"First", table.get(), other.get(), mLog));
    const smart_ptr<MovableLink> last(new MovableLink(u"Last", other.get(), table.get(), mLog));
    table->AddLink(first);
    table->AddLink(last);
    // Registering a link again neither adds it twice nor moves it to the end: the count stays 2,
    // and the deletion below still asks Last first.
    table->AddLink(first);
    EXPECT_EQ(2u, table->get_LinkCount());
    // Positions count from 1, so with two links both 0 and 3 lie outside and give null, not an
    // error. The casts choose the lookup by position over the one by name.
    EXPECT_FALSE(table->get_Link(uint16_t(0)));
    EXPECT_FALSE(table->get_Link(uint16_t(3)));
    // The lookup by name ignores case: "LAST" finds the link named "Last".
    EXPECT_EQ(last.get(), static_cast<MovableLink*>(table->get_Link(String(u"LAST")).get()));

    const smart_ptr<I_FieldEx> a = AddLong(*table, u"a");
    AddRecords(*table, *a, {1, 2});
    // Both links refuse, so a single log entry proves that the first refusal ends the questions.
    first->refuses = true;
    last->refuses = true;
    mLog.clear();
    const Thrown refused = ThrownBy([&] { table->DeleteRecord(1); });
    EXPECT_EQ(0x81521u, refused.code);
    EXPECT_EQ("Last", refused.param) << "the link registered last is asked first";
    EXPECT_EQ((CallLog{"IsDeletionAllowedFor 1 Last"}), mLog);
    EXPECT_TRUE(table->get_RecordExists(1));
}

} // namespace
} // namespace test
} // namespace qmx
