// Derived tables in FROM: the outer block over the derived result, the copy decision,
// the statement's ORDER BY and LIMIT held back from the derived query, and the copy
// itself (storage, column types, flags and properties).
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "base/io/I_Property.h"
#include "base/io/NamedProperties.h"
#include "base/io/PropertyContainer.h"
#include "base/object/I_TypedFields.h"
#include "engine/index/sorting/SortOrder.h"
#include "engine/interfaces/I_FldStorage.h"
#include "engine/schema/fields/FieldFlags.h"
#include "engine/schema/tables/Table.h"
#include "engine/schema/tables/TableStorage_Join_Array.h"
#include "engine/sql/frontend/ConvertToMaterialTable.h"
#include "engine/sql/frontend/Cursor.h"
#include "engine/sql/query/Node_QueryExpr.h"
#include "engine/sql/query/Node_TableExpr.h"
#include "engine/sql/query/Node_Table_NonJoin.h"
#include "tests/engine/sql/aggregates/AggregateQueryTestKit.h"
#include "tests/support/FieldStubs.h"
#include "tests/support/FldBlobStubs.h"

namespace qmx
{
namespace
{

using test::TextRows;

// A derived query that answers a given table: it notes what the environment it runs
// in holds of the statement's ORDER BY and LIMIT, and can fail instead.
class GivenQuery : public zsql::Node_QueryExpr
{
public:
    // The database pointer is borrowed and must outlive the query, while the table is held by a
    // counted pointer.
    GivenQuery(zsql::I_SqlDatabaseEx* database, const smart_ptr<I_TableEx>& table) : mDatabase(database), mTable(table)
    {
    }

    void ExecuteSql(zsql::SqlEnvironment& environment, smart_ptr<Node_Explain>) override
    {
        // Noted before the failure below, so a run that throws still shows what the environment
        // held at that moment.
        sawNoOrdering = environment.mNoOrdering;
        sawSortOrder = static_cast<bool>(environment.mSortOrder);
        sawLimit = environment.mLimit;
        if (fail)
            throw xInternalError(0x99000);
        // Set only on success; a failing run leaves the query without a cursor.
        mCursor = smart_ptr<zsql::I_Cursor>(
            new zsql::Cursor(smart_ptr<zsql::I_SqlDatabaseEx>(mDatabase), mTable, zsql::kCursorLocation_Server,
                             zsql::kLockType_None, zsql::kCursorDirection_Forward));
    }

    bool fail = false;
    // These three start out as the opposite of what the ordering test expects: true, false and
    // kNoLimit. If the query were never executed, the checks would fail instead of passing by
    // accident.
    bool sawNoOrdering = false;
    bool sawSortOrder = true;
    uint32_t sawLimit = 0;

private:
    zsql::I_SqlDatabaseEx* mDatabase;
    smart_ptr<I_TableEx> mTable;
};

// Fixture with two source tables and helpers to make a separate environment and a result table, so
// the decision and the copy can be tested without going through SQL text.
class DerivedTableTest : public test::AggregateQueryTest
{
protected:
    void SetUp() override
    {
        // The base class has to be set up first, because the tables below are created with its
        // help.
        AggregateQueryTest::SetUp();
        // The value 2 appears twice in `a`, which gives the grouping cases something to combine: 5
        // + 9 = 14 for group 2, and 7 alone for group 1.
        mS = MakeTable("s", {"a", "v"}, {{2, 5}, {1, 7}, {2, 9}});
        MakeCountingTable("big", 200);
    }

    // A fresh environment per call, so sort order, limit and offset set by one case don't reach
    // the next.
    std::unique_ptr<zsql::SqlEnvironment> NewEnvironment()
    {
        return std::unique_ptr<zsql::SqlEnvironment>(
            new zsql::SqlEnvironment(smart_ptr<zsql::I_SqlDatabaseEx>(mDatabase.get()), String(), nullptr));
    }

    // Wraps a table in an indirect result. Kind 4 gets the source's fields and is filled by
    // Refresh; with another kind the result stays bare, which is enough where just the copy
    // decision is asked for.
    smart_ptr<Table_Indirect> ResultOver(const smart_ptr<I_TableEx>& table, uint32_t storageKind = 4)
    {
        smart_ptr<Table_Indirect> result(new Table_Indirect(table, nullptr, 0, storageKind, nullptr));
        if (storageKind == 4)
        {
            result->AppendAllOriginalFields();
            result->Refresh(nullptr);
        }
        return result;
    }

    smart_ptr<I_TableEx> mS;
};

TEST_F(DerivedTableTest, TheOuterBlockReadsTheDerivedResult)
{
    struct Case
    {
        const char* text;
        TextRows rows;
    };
    // The LIMIT case would expose a limit applied too early: the first five records of `big` are 1
    // to 5, none passes a > 100, and the result would be empty instead of 101 to 105.
    const std::vector<Case> cases = {
        {"SELECT a FROM (SELECT a FROM s) AS d", {{"2"}, {"1"}, {"2"}}},
        {"SELECT v FROM (SELECT a, v FROM s WHERE a = 2) AS d WHERE v > 6", {{"9"}}},
        // The outer LIMIT cuts the outer result, not the derived one.
        {"SELECT * FROM (SELECT a FROM big) AS d WHERE a > 100 LIMIT 5", {{"101"}, {"102"}, {"103"}, {"104"}, {"105"}}},
        {"SELECT a FROM (SELECT a FROM big WHERE a < 4) AS d ORDER BY 1 DESC", {{"3"}, {"2"}, {"1"}}},
        {"SELECT COUNT(*) FROM (SELECT a FROM s) AS d", {{"3"}}},
        {"SELECT a, SUM(v) FROM (SELECT a, v FROM s) AS d GROUP BY a", {{"1", "7"}, {"2", "14"}}},
        {"SELECT n FROM (SELECT a, COUNT(*) AS n FROM s GROUP BY a) AS d WHERE a = 2", {{"2"}}},
        {"SELECT a, v FROM (SELECT a, v FROM s WHERE a > 100) AS d", {}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.text);
        smart_ptr<zsql::I_Cursor> cursor;
        try
        {
            cursor = Select(c.text);
        }
        catch (const xException& e)
        {
            // An exception is recorded as a failure of this case alone, and the loop goes on with
            // the remaining statements.
            ADD_FAILURE() << "error " << std::hex << e.get_ErrorCode();
            continue;
        }
        EXPECT_EQ(c.rows, Rows(cursor));
    }
    // A derived join result is copied: the outer block reads stored records.
    MakeTable("j1", {"k"}, {{1}, {2}, {3}});
    // Key 1 matches twice and key 2 not at all, so the join gives (1, 10), (1, 15) and (3, 30);
    // the outer y > 10 then drops the first.
    MakeTable("j2", {"k", "y"}, {{1, 10}, {1, 15}, {3, 30}});
    const smart_ptr<zsql::I_Cursor> joined =
        Select("SELECT k, y FROM (SELECT j1.k, j2.y FROM j1 JOIN j2 ON j1.k = j2.k) AS d WHERE y > 10");
    EXPECT_EQ((TextRows{{"1", "15"}, {"3", "30"}}), Rows(joined));
    EXPECT_EQ(nullptr, dynamic_cast<const Table_Indirect*>(UnderlyingTable(joined).get()));
    // The outer WHERE is prepared against the derived columns, and refused there.
    EXPECT_EQ(0x42510u, SelectError("SELECT a FROM (SELECT a FROM s) AS d WHERE SUM(a) > 1"));
    // The empty derived result still gives its columns.
    EXPECT_EQ(2u, Select("SELECT a, v FROM (SELECT a, v FROM s WHERE a > 100) AS d")->get_FieldCount());
}

// The outer block over one view or derived table binds its WHERE and select list at
// each run, in a scope that must still hold what the statement brings: its bound
// values and, inside a routine, the routine's parameters.
TEST_F(DerivedTableTest, TheOuterBlockSeesTheBoundValuesAndTheRoutinesParameters)
{
    const auto execute = [&](const char* text) { mDatabase->SqlExecute(String(text), smart_ptr<zsql::ValueList>()); };
    execute("CREATE VIEW sv AS SELECT a, v FROM s");
    execute("CREATE PROCEDURE pick (lo LONG) BEGIN SELECT v FROM sv WHERE a > lo; END");
    execute("CREATE PROCEDURE pickd (lo LONG) BEGIN SELECT v + lo FROM (SELECT a, v FROM s) AS d WHERE a = lo; END");
    // One value object serves each case: its content is changed before the statement runs, and the
    // list built for the case points to it.
    const smart_ptr<I_Value> bound(CreateValueLong(true));
    // With table `s`, pick(1) reads the records with a > 1 and gives 5 and 9, while pickd(2) reads
    // those with a = 2 and adds the parameter, 5 + 2 = 7 and 9 + 2 = 11. The UNION case joins (1,
    // 7) from the bound value with (2, 5) from the constant.
    const struct
    {
        const char* text;
        int32_t value;
        TextRows rows;
    } cases[] = {
        {"SELECT v FROM sv WHERE a = ? ORDER BY v DESC", 2, {{"9"}, {"5"}}},
        {"SELECT v FROM sv WHERE a = ? ORDER BY v DESC", 1, {{"7"}}},
        {"SELECT v + ? FROM (SELECT a, v FROM s) AS d WHERE a = 1", 10, {{"17"}}},
        {"SELECT * FROM sv WHERE a = ? UNION SELECT * FROM sv WHERE v = 5 ORDER BY v DESC", 1, {{"1", "7"}, {"2", "5"}}},
        {"CALL pick(?)", 1, {{"5"}, {"9"}}},
        {"CALL pickd(?)", 2, {{"7"}, {"11"}}},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(std::string(c.text) + " with " + std::to_string(c.value));
        bound->put_Long(c.value);
        smart_ptr<zsql::ValueList> values(new zsql::ValueList(1, true));
        values->AddItem(bound);
        try
        {
            EXPECT_EQ(c.rows, Rows(mDatabase->SqlSelect(String(c.text), zsql::kCursorLocation_Server,
                                                        zsql::kLockType_None,
                                                        zsql::kCursorDirection_Forward, values)));
        }
        catch (const xException& e)
        {
            ADD_FAILURE() << "error " << std::hex << e.get_ErrorCode();
        }
    }
}

TEST_F(DerivedTableTest, TheCopyIsStoredByItsRecordCountAndOwnedByTheCursor)
{
    MakeCountingTable("n1000", 1000);
    MakeCountingTable("n1001", 1001);
    // Counted after the two source tables exist, so any difference later comes from a copy that
    // wasn't removed.
    const uint32_t tables = TableCount();
    struct Case
    {
        const char* text;
        uint32_t records;
        EStorageType storage;
    };
    // The two cases sit on either side of the boundary: 1000 records still go to RAM, 1001 go to
    // disk.
    for (const Case& c : {Case{"SELECT a, v FROM (SELECT a, v FROM n1000) AS d", 1000, kStorage_RAM},
                          Case{"SELECT a, v FROM (SELECT a, v FROM n1001) AS d", 1001, kStorage_Disk}})
    {
        SCOPED_TRACE(c.text);
        {
            // Cursor and table pointer live in an inner block, so both are released before the
            // tables are counted again. The copy must vanish with them.
            const smart_ptr<zsql::I_Cursor> cursor = Select(c.text);
            const smart_ptr<I_TableEx> copy = UnderlyingTable(cursor);
            ASSERT_TRUE(copy);
            EXPECT_EQ(nullptr, dynamic_cast<const Table_Indirect*>(copy.get()));
            EXPECT_EQ(c.storage, StorageOf(copy));
            const TextRows rows = Rows(cursor);
            ASSERT_EQ(c.records, rows.size());
            // Samples records 1, 201, 401 and so on instead of comparing them all. The last record
            // is checked separately, because with 1000 records the loop ends at 801.
            for (uint32_t i = 0; i < c.records; i += 200)
                EXPECT_EQ((test::TextRow{std::to_string(i + 1), std::to_string(i + 1)}), rows[i]);
            EXPECT_EQ((test::TextRow{std::to_string(c.records), std::to_string(c.records)}), rows.back());
        }
        EXPECT_EQ(tables, TableCount());
    }
}

TEST_F(DerivedTableTest, WhenTheDerivedResultIsCopied)
{
    // A result table whose storage is a join of two tables. It is built directly, so the decision
    // can be tested without running a join.
    const smart_ptr<I_TableEx> join(
        new Table(static_cast<I_DatabaseEx*>(mDatabase.get()), String(u"J"), 70, kTblResultTable, kStorage_RAM, 5));
    const smart_ptr<TableStorage_Join_Array> rows(new TableStorage_Join_Array(join, 2));
    rows->AddPair(1, 1);
    join->put_Storage(smart_ptr<I_TableStorage>(rows.get()));

    struct Case
    {
        const char* what;
        smart_ptr<I_TableEx> table;
        bool ownEnvironment;
        bool setOperation;
        bool outerOrderBy;
        bool copied;
    };
    // The first case is the one that needs no copy. Each of the others differs from it in a single
    // respect, so a wrong answer points at the condition responsible.
    const std::vector<Case> cases = {
        {"plain result in its own environment", ResultOver(mS), true, false, false, false},
        {"outer ORDER BY", ResultOver(mS), true, false, true, true},
        {"no table", nullptr, true, false, false, true},
        {"stored table", mS, true, false, false, true},
        {"result over a join", ResultOver(join, 5), true, false, false, true},
        {"query without an environment of its own", ResultOver(mS), false, false, false, true},
        {"set operation", ResultOver(mS), true, true, false, true},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        const smart_ptr<GivenQuery> query(new GivenQuery(mDatabase.get(), c.table));
        // Without this the query's mEnvironment stays null, which is itself one of the reasons for
        // a copy.
        if (c.ownEnvironment)
        {
            query->mEnvironment =
                new zsql::SqlEnvironment(smart_ptr<zsql::I_SqlDatabaseEx>(mDatabase.get()), String(), nullptr);
            query->mEnvironment->mIsSetOperation = c.setOperation;
        }
        const smart_ptr<zsql::Node_Table_NonJoin> reference(
            new zsql::Node_Table_NonJoin(smart_ptr<zsql::Node_QueryExpr>(query.get()), "d"));
        const std::unique_ptr<zsql::SqlEnvironment> environment = NewEnvironment();
        // The sort order has no items; its mere presence counts as an outer ORDER BY.
        if (c.outerOrderBy)
            environment->mSortOrder = new SortOrder();
        const smart_ptr<zsql::Node_TableExpr> expression(new zsql::Node_TableExpr(nullptr, nullptr, nullptr, nullptr));
        // Only the decision is asked for. The table is handed over directly and the query is never
        // executed, so its cursor plays no part.
        EXPECT_EQ(c.copied, expression->IsMaterialTableRequired(*environment, c.table, reference));
    }
}

// The outer sort order, limit and offset must be hidden from the derived query and put back
// afterwards, whether it returns or throws. The loop runs both ways out through the same checks.
TEST_F(DerivedTableTest, TheStatementOrderingIsHeldBackWhileTheDerivedQueryRuns)
{
    for (const bool fail : {false, true})
    {
        SCOPED_TRACE(fail);
        const smart_ptr<GivenQuery> query(new GivenQuery(mDatabase.get(), ResultOver(mS)));
        query->fail = fail;
        const smart_ptr<zsql::Node_Table_NonJoin> reference(
            new zsql::Node_Table_NonJoin(smart_ptr<zsql::Node_QueryExpr>(query.get()), "d"));
        const std::unique_ptr<zsql::SqlEnvironment> environment = NewEnvironment();
        const smart_ptr<SortOrder> order(new SortOrder());
        environment->mSortOrder = order;
        environment->mLimit = 5;
        environment->mOffset = 2;
        const smart_ptr<zsql::Node_TableExpr> expression(new zsql::Node_TableExpr(nullptr, nullptr, nullptr, nullptr));
        try
        {
            const smart_ptr<I_TableEx> copy = expression->Execute_Select_From_Select(reference, *environment, nullptr);
            EXPECT_FALSE(fail);
            ASSERT_TRUE(copy);
            // The three records of `s` all arrive. Had the outer offset of 2 been applied to the
            // derived query, one would be left.
            EXPECT_EQ(3u, copy->get_RecordCount());
            // No cursor owns this copy, so the test has to drop it itself.
            mDatabase->DropTable(smart_ptr<I_Table>(copy.get()));
        }
        catch (const xException& e)
        {
            EXPECT_TRUE(fail);
            EXPECT_EQ(0x99000u, e.get_ErrorCode());
        }
        // What the query saw while running: ordering switched off, no sort order and no limit.
        EXPECT_TRUE(query->sawNoOrdering);
        EXPECT_FALSE(query->sawSortOrder);
        EXPECT_EQ(zsql::SqlEnvironment::kNoLimit, query->sawLimit);
        EXPECT_FALSE(environment->mNoOrdering);
        // The same object must be back, not an equal one, so pointers are compared.
        EXPECT_EQ(order.get(), environment->mSortOrder.get());
        EXPECT_EQ(5u, environment->mLimit);
        EXPECT_EQ(2u, environment->mOffset);
    }
}

TEST_F(DerivedTableTest, TheCopyMapsTypesFlagsAndLengths)
{
    const smart_ptr<I_TableEx> source = mDatabase->CreateTableEx(String("kinds"), kTblPermanent, kStorage_Default, 1);
    struct Column
    {
        const char* name;
        uint32_t type;
        uint16_t flags;
        uint32_t maxLength; // 0: none
        uint32_t copiedType;
        uint16_t copiedFlags;
    };
    // Two text columns with different lengths and a numeric one without a length, with the low
    // flag both set and clear, so a property or flag taken from the wrong column would show.
    const std::vector<Column> columns = {{"s", 19, 0, 30, 19, 0}, {"vc", 20, 1, 40, 20, 1}, {"l", 8, 1, 0, 8, 1}};
    for (const Column& c : columns)
    {
        const smart_ptr<PropertyContainer> properties(new PropertyContainer());
        if (c.maxLength != 0)
            properties->Add(smart_ptr<I_Property>(new Prop_MaxLen(c.maxLength)));
        source->CreateField(String(c.name), c.type, c.flags, smart_ptr<const I_PropertyContainer>(properties.get()));
    }
    for (int32_t l : {42, 43})
    {
        // Only `l` is given a value; the other two columns stay blank in both records.
        source->SetBlank(kValueAccess_Completion);
        source->get_Field(String("l"))->get_Value(kValueAccess_Completion)->put_Long(l);
        source->AddRecord();
    }

    const std::unique_ptr<zsql::SqlEnvironment> environment = NewEnvironment();
    const smart_ptr<I_TableEx> copy = zsql::ConvertToMaterialTable(*environment, source);
    ASSERT_TRUE(copy);
    ASSERT_EQ(columns.size(), copy->get_FieldCount());
    for (size_t i = 0; i < columns.size(); ++i)
    {
        const Column& c = columns[i];
        SCOPED_TRACE(c.name);
        // Fields are numbered from 1, the vector from 0.
        const smart_ptr<I_FieldEx> field = copy->get_FieldEx(static_cast<uint16_t>(i + 1));
        EXPECT_EQ(c.copiedType, field->get_Type());
        EXPECT_EQ(std::string(c.name), test::Narrow(field->get_Name()));
        // The mask limits the comparison to two flag bits. The sources set at most the lowest one,
        // so the upper one is expected to be clear in the copy; other bits may differ.
        EXPECT_EQ(c.copiedFlags, field->get_Storage()->get_Flags() & 0x81);
        if (c.maxLength != 0)
        {
            EXPECT_EQ(c.maxLength, field->get_MaxLength());
        }
    }
    ASSERT_EQ(2u, copy->get_RecordCount());
    copy->FirstRecord();
    EXPECT_EQ(42, copy->get_Field(3)->get_Value()->get_Long());
    copy->NextRecord();
    EXPECT_EQ(43, copy->get_Field(3)->get_Value()->get_Long());
    mDatabase->DropTable(smart_ptr<I_Table>(copy.get()));

    // A result showing RecID and OID: Unsigned Long and Long Long columns holding them.
    const smart_ptr<Table_Indirect> result(new Table_Indirect(source, nullptr, 0, 4, nullptr));
    result->AppendField(String("RecID"), nullptr);
    result->AppendField(String("OID"), nullptr);
    result->Refresh(nullptr);
    const smart_ptr<I_TableEx> ids = zsql::ConvertToMaterialTable(*environment, smart_ptr<I_TableEx>(result.get()));
    ASSERT_EQ(2u, ids->get_FieldCount());
    EXPECT_EQ(9u, ids->get_Field(1)->get_Type());
    EXPECT_EQ(10u, ids->get_Field(2)->get_Type());
    ids->LastRecord();
    EXPECT_EQ(2u, ids->get_Field(1)->get_Value()->get_ULong());
    // Moves the source to record 2, the one the copy stands on after LastRecord, so both sides
    // give the OID of the same record.
    ASSERT_TRUE(source->put_RecID(2));
    EXPECT_EQ(source->get_OID(), ids->get_Field(2)->get_Value()->get_LLong());
    mDatabase->DropTable(smart_ptr<I_Table>(ids.get()));

    try
    {
        // A null source is refused with an error that names the function in its first parameter.
        zsql::ConvertToMaterialTable(*environment, nullptr);
        ADD_FAILURE() << "no exception";
    }
    catch (const xException& e)
    {
        EXPECT_EQ(0x99515u, e.get_ErrorCode());
        EXPECT_EQ(std::string("ConvertToMaterialTable"), test::Narrow(e.get_Param(1)));
    }
}

// A field that answers its maximum length and, through its BLOB side, its segment
// size.
class SizedField : public test::FieldStubs<I_Field>, public test::FldBlobStubs<I_FldBlob>
{
    QMX_IMPLEMENT_UNKNOWN

public:
    // Maps interface ids to the offset of each base within the object, since the two bases lie at
    // different places. The entry with zeros ends the table, so new entries must go before it.
    const INTERFACE_ITEM* GetInterfaceTable() const
    {
        static const INTERFACE_ITEM table[] = {
            {IID_I_Field, OffsetOf<I_Field>(this)}, {IID_I_FldBlob, OffsetOf<I_FldBlob>(this)}, {0, 0}};
        return table;
    }
    // The length and the segment size are deliberately different numbers, so a property filled
    // from the wrong one is noticed.
    uint32_t get_MaxLength() const override { return 40; }
    uint32_t get_SegmentSize() const override { return 512; }
};

// The value of the named property, -1 when there is none.
int32_t PropertyValue(const PropertyContainer& properties, const char16_t* name)
{
    // A missing property is reported as -1, which can't be mistaken for the 40 or 512 the tests
    // look for.
    const smart_ptr<I_Property> property = properties.get_Property(String(name));
    return property ? property->get_Long() : -1;
}

TEST_F(DerivedTableTest, CopiedColumnsKeepLengthsAndSegmentSizesOnly)
{
    const smart_ptr<I_Field> field(static_cast<I_Field*>(new SizedField()));
    // The same field, able to answer both sizes, is used for each type, so the type number alone
    // decides: 19 to 22 give a length, 23 to 26 a segment size, and the rest nothing.
    for (uint32_t type = 1; type <= 30; ++type)
    {
        SCOPED_TRACE(type);
        const smart_ptr<PropertyContainer> properties = zsql::GetProperties(type, field);
        const bool length = type >= 19 && type <= 22;
        const bool segments = type >= 23 && type <= 26;
        // Checks the exact count, so an additional property fails the test even when the expected
        // one is there.
        ASSERT_EQ(length || segments ? 1u : 0u, properties->get_Count());
        if (length)
        {
            EXPECT_EQ(40, PropertyValue(*properties, u"maxlen"));
        }
        if (segments)
        {
            EXPECT_EQ(512, PropertyValue(*properties, u"segmentSize"));
        }
    }
}

} // namespace
} // namespace qmx
