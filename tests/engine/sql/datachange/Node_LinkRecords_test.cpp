// LINK and UNLINK RECORDS run from SQL text through the SQL database, over tables of
// the engine: the pairs of plain and EACH mode in the order they reach the link, the
// sides ordered by the link, subquery sides, bound parameters and a pooled plan run
// again with new values, a real one-to-one link, and the refusals of preparation and
// execution. Also the two factories and the record list's own checks.
#include "engine/sql/datachange/Node_LinkRecords.h"

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "base/errors/xException.h"
#include "base/io/I_Location.h"
#include "base/io/I_Property.h"
#include "base/object/I_Database.h"
#include "base/object/I_Field.h"
#include "base/object/I_Table.h"
#include "base/sets/ArraySet.h"
#include "base/sets/BitSet.h"
#include "base/values/I_Value.h"
#include "engine/diagnostics/EngineErrors.h"
#include "engine/expr/ENode_Int.h"
#include "engine/schema/links/Binary_Link_11.h"
#include "engine/sql/datachange/LinkRecordsFactories.h"
#include "tests/engine/sql/datachange/DataChangeTestKit.h"
#include "tests/engine/sql/frontend/SqlRunTestKit.h"
#include "tests/support/FakeLink.h"
#include "tests/support/MemorySchema.h"
#include "tests/support/ScratchFolder.h"

namespace qmx
{
namespace
{

constexpr uint32_t kTypeLong = 8;
constexpr uint32_t kRecords = 6;

using Pairs = std::vector<std::pair<uint32_t, uint32_t>>;

// A many-to-many link between two tables that keeps its pairs in the order linked.
// Like the engine's links it refuses a record its table lacks (0x70504), a pair
// linked twice (0x81518) and the unlinking of a pair that is not linked (0x81517).
class PairListLink : public test::FakeLink
{
public:
    PairListLink(const UChar* name, I_Table* left, I_Table* right) : FakeLink(name), mLeft(left), mRight(right) {}

    bool get_IsBetween(smart_ptr<const I_Table> a, smart_ptr<const I_Table> b) const override
    {
        return (a.get() == mLeft && b.get() == mRight) || (a.get() == mRight && b.get() == mLeft);
    }
    smart_ptr<I_Table> get_Table(uint32_t branch) const override
    {
        return smart_ptr<I_Table>(branch == 1 ? mLeft : branch == 2 ? mRight : nullptr);
    }
    bool get_IsLinked(uint32_t* ids) const override { return Find(ids) != mPairs.end(); }
    void LinkRecords(uint32_t* ids) override
    {
        CheckRecord(*mLeft, ids[0]);
        CheckRecord(*mRight, ids[1]);
        if (get_IsLinked(ids))
            throw xLinkError(0x81518);
        mPairs.emplace_back(ids[0], ids[1]);
    }
    void UnlinkRecords(uint32_t* ids) override
    {
        const auto found = Find(ids);
        if (found == mPairs.end())
            throw xLinkError(0x81517);
        mPairs.erase(found);
    }
    using FakeLink::UnlinkRecords;
    // The database flushes and closes its links; there is nothing stored.
    void Flush() override {}
    void Close() override {}
    void FlushLink(bool) override {}

    Pairs mPairs;

private:
    Pairs::const_iterator Find(const uint32_t* ids) const
    {
        for (auto it = mPairs.begin(); it != mPairs.end(); ++it)
            if (it->first == ids[0] && it->second == ids[1])
                return it;
        return mPairs.end();
    }
    static void CheckRecord(const I_Table& table, uint32_t id)
    {
        if (id == 0 || id > table.get_RecordCount())
            throw xTableError(0x70504);
    }

    I_Table* mLeft;
    I_Table* mRight;
};

class LinkRecordsTest : public test::SqlRunTest
{
protected:
    void SetUp() override
    {
        SqlRunTest::SetUp();
        mSchema = new test::MemorySchema(mDatabase.get());
        mDatabase->put_Location(smart_ptr<I_Location>(CreateDiskLocation((mFolder.get_Path() + "/links.db").c_str())));
        mDatabase->Create();
        for (const char* name : {"a", "b", "c", "d"})
            MakeTable(name);
        // ab joins a (its first table) and b; ac is the engine's one-to-one link
        // between a and c; d is linked to nothing.
        mAB = AddPairLink(u"ab", "a", "b");
        mAC = new Binary_Link_11(mDatabase->get_BaseDatabaseEx(), 9, String(u"ac"), Table("a"), Table("c"), 1, 1,
                                 kOnDelete_SetNull, kStorage_Default, false);
        mAC->Create();
        mDatabase->AddLink(smart_ptr<I_Link>(mAC.get()));
    }

    void TearDown() override
    {
        mAB = nullptr;
        mAC = nullptr;
        mDatabase = nullptr;
        mSchema = nullptr;
        SqlRunTest::TearDown();
    }

    // A table with one Long field "id" holding each record's id.
    void MakeTable(const char* name)
    {
        const smart_ptr<I_TableEx> table = mDatabase->CreateTableEx(String(name), kTblPermanent, kStorage_Default, 1);
        ASSERT_TRUE(table);
        const smart_ptr<I_Field> id = table->CreateField(String("id"), kTypeLong, 0, nullptr);
        const smart_ptr<I_Field> other = table->CreateField(String("other"), kTypeLong, 0, nullptr);
        for (uint32_t i = 1; i <= kRecords; ++i)
        {
            table->SetBlank(kValueAccess_Completion);
            id->get_Value(kValueAccess_Completion)->put_Long(static_cast<int32_t>(i));
            other->get_Value(kValueAccess_Completion)->put_Long(0);
            table->AddRecord();
        }
    }

    smart_ptr<I_Table> Table(const char* name) const { return mDatabase->get_Table(String(name)); }

    smart_ptr<PairListLink> AddPairLink(const UChar* name, const char* left, const char* right)
    {
        const smart_ptr<PairListLink> link(new PairListLink(name, Table(left).get(), Table(right).get()));
        mDatabase->AddLink(smart_ptr<I_Link>(link.get()));
        for (const char* table : {left, right})
            dynamic_cast<I_TableEx&>(*Table(table)).AddLink(smart_ptr<I_Link>(link.get()));
        return link;
    }

    uint32_t Run(const char* text, const smart_ptr<zsql::ValueList>& values = nullptr)
    {
        return mDatabase->SqlExecute(String(text), values);
    }

    // The code of what the run threw, 0 when it ran; `params` the thrown texts.
    uint32_t CodeOf(const char* text, std::vector<std::string>* params = nullptr,
                    const smart_ptr<zsql::ValueList>& values = nullptr)
    {
        try
        {
            Run(text, values);
        }
        catch (const xException& e)
        {
            for (uint32_t i = 1; params && i <= 3; ++i)
                if (e.get_Param(i).length() > 0)
                    params->push_back(std::string(e.get_Param(i).getBufferA("UTF-8")));
            return e.get_ErrorCode();
        }
        return 0;
    }

    bool LinkedInAC(uint32_t a, uint32_t c) const
    {
        uint32_t pair[2] = {a, c};
        return mAC->get_IsLinked(pair);
    }

    test::ScratchFolder mFolder{"linkrecords"};
    smart_ptr<test::MemorySchema> mSchema;
    smart_ptr<PairListLink> mAB;
    smart_ptr<Binary_Link_11> mAC;
};

TEST_F(LinkRecordsTest, PairsFollowTheModeAndTheLinksSides)
{
    struct Case
    {
        const char* text;
        Pairs pairs;
    } cases[] = {
        {"LINK RECORDS (1, 2) OF a WITH RECORDS (3, 4) OF b", {{1, 3}, {2, 4}}},
        {"LINK RECORDS (1, 2) OF a WITH EACH RECORDS (3, 4) OF b", {{1, 3}, {1, 4}, {2, 3}, {2, 4}}},
        // One record of the link's first table against several switches to EACH,
        // whichever side the statement names first.
        {"LINK RECORD (1) OF a WITH RECORDS (3, 4, 5) OF b", {{1, 3}, {1, 4}, {1, 5}}},
        {"LINK RECORDS (3, 4, 5) OF b WITH RECORD (1) OF a", {{1, 3}, {1, 4}, {1, 5}}},
        {"LINK (2, 1) OF b WITH (5, 6) OF a USING ab", {{5, 2}, {6, 1}}},
        {"LINK (1) OF a WITH (SELECT id FROM b WHERE id > 4) OF b", {{1, 5}, {1, 6}}},
        {"LINK (SELECT id FROM a WHERE id < 3) OF a WITH EACH (SELECT id FROM b WHERE id > 4) OF b",
         {{1, 5}, {1, 6}, {2, 5}, {2, 6}}},
        {"link records (4) of a with records (4) of b; LINK (5) OF a WITH (6) OF b", {{4, 4}, {5, 6}}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.text);
        mAB->mPairs.clear();
        EXPECT_EQ(0u, Run(c.text));
        EXPECT_EQ(c.pairs, mAB->mPairs);
    }
}

TEST_F(LinkRecordsTest, UnlinkRemovesThePairsAndKeepsWhatWasDoneBeforeAFailure)
{
    mAB->mPairs = {{1, 3}, {2, 4}, {1, 4}, {5, 5}};
    EXPECT_EQ(0u, Run("UNLINK RECORDS (1, 2) OF a FROM RECORDS (3, 4) OF b"));
    EXPECT_EQ((Pairs{{1, 4}, {5, 5}}), mAB->mPairs);

    // (1, 4) goes, then (1, 3) is not linked: no undo of the first.
    EXPECT_EQ(0x81517u, CodeOf("UNLINK RECORD (1) OF a FROM EACH RECORDS (4, 3) OF b"));
    EXPECT_EQ((Pairs{{5, 5}}), mAB->mPairs);
}

TEST_F(LinkRecordsTest, TheEnginesOneToOneLinkStoresAndRefusesPairs)
{
    EXPECT_EQ(0u, Run("LINK RECORD (2) OF a WITH RECORD (3) OF c"));
    EXPECT_TRUE(LinkedInAC(2, 3));
    // The sides are taken by the link: c's record 4 with a's record 5.
    EXPECT_EQ(0u, Run("LINK (4) OF c WITH (5) OF a USING ac"));
    EXPECT_TRUE(LinkedInAC(5, 4));

    EXPECT_EQ(0x81518u, CodeOf("LINK (2) OF a WITH (3) OF c"));
    EXPECT_EQ(0x70504u, CodeOf("LINK (1) OF a WITH (99) OF c"));
    // A record id beyond 31 bits reaches the link unchanged: no record has it.
    EXPECT_EQ(0x70504u, CodeOf("LINK (1) OF a WITH (4294967295) OF c"));
    EXPECT_FALSE(LinkedInAC(1, 6));

    EXPECT_EQ(0u, Run("UNLINK (2) OF a FROM (3) OF c"));
    EXPECT_FALSE(LinkedInAC(2, 3));
    EXPECT_TRUE(LinkedInAC(5, 4));
    EXPECT_EQ(0x81517u, CodeOf("UNLINK (2) OF a FROM (3) OF c"));
}

TEST_F(LinkRecordsTest, BoundValuesAreReadAtEveryRunOfThePooledPlan)
{
    const char* text = "LINK RECORD (?) OF a WITH RECORDS (?, :3) OF b";
    EXPECT_EQ(0u, Run(text, test::Longs(*mDatabase, {1, 3, 4})));
    EXPECT_EQ(1u, mDatabase->get_PlansPool()->get_Count());
    EXPECT_EQ(0u, Run(text, test::Longs(*mDatabase, {2, 4, 5})));
    EXPECT_EQ(1u, mDatabase->get_PlansPool()->get_Count());
    EXPECT_EQ((Pairs{{1, 3}, {1, 4}, {2, 4}, {2, 5}}), mAB->mPairs);

    // The sides swap in the text; the link's first table still comes first.
    EXPECT_EQ(0u, Run("UNLINK (?, ?) OF b FROM (?) OF a", test::Longs(*mDatabase, {3, 4, 1})));
    EXPECT_EQ((Pairs{{2, 4}, {2, 5}}), mAB->mPairs);

    // A new text names a third value that is not there: refused in preparation.
    EXPECT_EQ(0x7001u, CodeOf("LINK (?) OF a WITH (?, :3) OF b", nullptr, test::Longs(*mDatabase, {1, 3})));
    EXPECT_EQ(0x7004u, CodeOf("LINK (?) OF a WITH (3) OF b"));
    EXPECT_EQ((Pairs{{2, 4}, {2, 5}}), mAB->mPairs);
    // The pooled plan reads each value when its pair is formed: the first pair is
    // linked before the missing third value fails the second.
    EXPECT_EQ(0x7001u, CodeOf(text, nullptr, test::Longs(*mDatabase, {1, 3})));
    EXPECT_EQ((Pairs{{2, 4}, {2, 5}, {1, 3}}), mAB->mPairs);
}

TEST_F(LinkRecordsTest, RefusalsNameWhatIsWrong)
{
    const smart_ptr<PairListLink> second = AddPairLink(u"cd", "c", "d");
    struct Case
    {
        const char* text;
        uint32_t code;
        std::vector<std::string> params;
    } cases[] = {
        {"LINK (1) OF nowhere WITH (1) OF b", 0x70503, {"nowhere"}},
        {"LINK (1) OF a WITH (1) OF nowhere", 0x70503, {"nowhere"}},
        {"LINK (1) OF a WITH (1) OF b USING missing", 0x81502, {"missing"}},
        // ac does not join a and b: the table named is b, as a is ac's first table.
        {"LINK (1) OF a WITH (1) OF b USING ac", 0x81505, {"b", "ac"}},
        {"LINK (1) OF b WITH (1) OF a USING ac", 0x81505, {"b", "ac"}},
        {"LINK (1) OF a WITH (1) OF c USING ab", 0x81505, {"c", "ab"}},
        {"LINK (1) OF b WITH (1) OF d", 0x81514, {"b d"}},
        {"LINK (1) OF a WITH (SELECT id, other FROM b) OF b", 0x21503, {}},
        {"LINK (1) OF a WITH (SELECT id FROM b WHERE id > 99) OF b", 0x21501, {}},
        {"LINK RECORDS (1, 2, 3) OF a WITH RECORD (5) OF b", 0x21502, {}},
        {"LINK (1, 2) OF a WITH (3, 4, 5) OF b", 0x21502, {}},
        {"LINK (4294967296) OF a WITH (1) OF b", 0x71000, {}},
        // EACH stands after WITH only.
        {"LINK EACH (1) OF a WITH (2) OF b", 0x71000, {}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.text);
        std::vector<std::string> params;
        EXPECT_EQ(c.code, CodeOf(c.text, &params));
        if (c.code != 0x71000)
        {
            EXPECT_EQ(c.params, params);
        }
    }
    EXPECT_TRUE(mAB->mPairs.empty());
    EXPECT_TRUE(second->mPairs.empty());

    // Two links between the same tables: only USING chooses.
    const smart_ptr<PairListLink> twin = AddPairLink(u"ab2", "a", "b");
    EXPECT_EQ(0x81515u, CodeOf("LINK (1) OF a WITH (2) OF b"));
    EXPECT_EQ(0u, Run("LINK (1) OF a WITH (2) OF b USING ab2"));
    EXPECT_EQ((Pairs{{1, 2}}), twin->mPairs);
    EXPECT_TRUE(mAB->mPairs.empty());
}

// The string and value services, for the tests without a database.
using LinkRecordsNodeTest = test::ExprTest;

TEST_F(LinkRecordsNodeTest, FactoriesBuildTheStatementWithItsFlagAndConvertedNames)
{
    const smart_ptr<zsql::Node_Link_ListOfRecords> first(new zsql::Node_Link_ListOfRecords());
    const smart_ptr<zsql::Node_Link_ListOfRecords> second(new zsql::Node_Link_ListOfRecords());
    const smart_ptr<zsql::Node_LinkRecords> linking =
        zsql::make_link_records(first, "t\xC3\xA4", second, "u", true, "l");
    const smart_ptr<zsql::Node_LinkRecords> unlinking = zsql::make_unlink_records(first, "t", second, "u", false, "");
    ASSERT_TRUE(linking && unlinking);
    EXPECT_TRUE(linking->get_LinkOrUnlink());
    EXPECT_FALSE(unlinking->get_LinkOrUnlink());
    EXPECT_TRUE(linking->get_Each());
    EXPECT_FALSE(unlinking->get_Each());
    EXPECT_EQ(first, linking->get_FirstRecords());
    EXPECT_EQ(second, linking->get_SecondRecords());
    EXPECT_EQ(String(u"t\u00E4"), linking->get_FirstTableName());
    EXPECT_EQ(String(u"u"), linking->get_SecondTableName());
    EXPECT_EQ(String(u"l"), linking->get_LinkName());
    EXPECT_EQ(0, unlinking->get_LinkName().length());
    // Nothing is looked up: no link before preparation.
    EXPECT_FALSE(linking->get_Link());
}

TEST_F(LinkRecordsNodeTest, AListNeedsExactlyOneSourceAndRefusesPositionsPastItsCount)
{
    zsql::SqlEnvironment environment;
    zsql::Node_Link_ListOfRecords empty;
    try
    {
        empty.PreprocessSql(environment);
        ADD_FAILURE() << "prepared";
    }
    catch (const xInternalError& e)
    {
        EXPECT_EQ(0x99513u, e.get_ErrorCode());
        EXPECT_EQ(std::string("Link records"), std::string(e.get_Param(1).getBufferA("UTF-8")));
    }

    zsql::Node_Link_ListOfRecords written;
    const smart_ptr<zsql::Node_Link_ListOfRecords::ExpressionArray> ids(
        new zsql::Node_Link_ListOfRecords::ExpressionArray(10, true));
    ids->AddItem(smart_ptr<I_ENode>(new ENode_Int(7)));
    ids->AddItem(smart_ptr<I_ENode>(new ENode_Int(4294967295LL)));
    written.AssignArray(ids);
    written.PreprocessSql(environment);
    EXPECT_EQ(2u, written.get_RecordCount());
    EXPECT_EQ(7u, written.get_RecordForPosition(1));
    EXPECT_EQ(4294967295u, written.get_RecordForPosition(2));
    for (const uint32_t position : {0u, 3u})
    {
        try
        {
            written.get_RecordForPosition(position);
            ADD_FAILURE() << position;
        }
        catch (const zsql::xCardinalitySQLError& e)
        {
            EXPECT_EQ(0x21502u, e.get_ErrorCode());
        }
    }
}

// A one-column query over rows of values whose cursor moves to a 1-based position.
class IdsCursor : public test::dml::RowsCursor
{
public:
    using RowsCursor::RowsCursor;
    bool put_Position(uint32_t position) override
    {
        bool there = FirstRecord();
        for (uint32_t i = 1; there && i < position; ++i)
            there = NextRecord();
        return there;
    }
};

class IdsQuery : public test::dml::CursorQuery
{
public:
    using CursorQuery::CursorQuery;
    uint32_t get_ColumnCount() override { return 1; }
};

TEST_F(LinkRecordsNodeTest, ASubqueryIsPreparedApartAndARunWithoutResultHasNoRecords)
{
    const smart_ptr<IdsCursor> cursor(new IdsCursor({{test::dml::Long(4)}, {test::dml::Long(2)}}));
    cursor->mCurrent.push_back(test::dml::Long(0));
    cursor->AddColumn(smart_ptr<I_Field>(new test::dml::CursorColumn("id", kTypeLong, *cursor, 0)));
    const smart_ptr<IdsQuery> query(new IdsQuery(smart_ptr<zsql::I_Cursor>(cursor.get())));

    zsql::Node_Link_ListOfRecords list;
    list.AssignSubquery(smart_ptr<zsql::Node_QueryExpr>(query.get()));
    zsql::SqlEnvironment environment;
    list.PreprocessSql(environment);
    EXPECT_EQ(1, query->mPrepared);
    ASSERT_NE(nullptr, query->mEnvironment);
    EXPECT_NE(&environment, query->mEnvironment);
    EXPECT_FALSE(query->mEnvironment->mBoundValues);
    EXPECT_EQ("Link_ListOfRecords\n    SelectQuery\n", DumpOf(list));

    list.ExecuteSql(environment, nullptr);
    EXPECT_EQ(2u, list.get_RecordCount());
    EXPECT_EQ(2u, list.get_RecordForPosition(2));
    EXPECT_EQ(4u, list.get_RecordForPosition(1));

    // The ids of the earlier run are gone with its cursor.
    query->mResult = nullptr;
    list.ExecuteSql(environment, nullptr);
    EXPECT_EQ(0u, list.get_RecordCount());
    EXPECT_THROW(list.get_RecordForPosition(1), zsql::xCardinalitySQLError);
}

} // namespace
} // namespace qmx
