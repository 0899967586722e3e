/*
 * Checks the context object that accompanies one SQL statement: what a new one holds, what a copy
 * takes over or resets, how it changes database, and when its invariants throw. Fake databases
 * from the fixture stand behind each environment, and the tests compare public fields directly,
 * mostly through tables of cases. The last test hands an environment's used-object list to
 * SetDependency and reads the outcome from a consumer that records each call. The local fakes
 * implement just what these paths reach, so a call outside them ends in UnexpectedCall.
 */
#include "engine/sql/frontend/SqlEnvironment.h"

#include <cstdint>
#include <vector>

#include "base/errors/xException.h"
#include "base/values/I_Value.h"
#include "engine/schema/Goods_Imp.h"
#include "engine/sql/admin/Node_Transaction.h"
#include "tests/engine/expr/ExprTestKit.h"
#include "tests/support/FakeCursor.h"
#include "tests/support/FakeSqlDatabaseEx.h"
#include "tests/support/UnexpectedCall.h"

namespace qmx
{
namespace
{

using test::FakeSqlDatabaseEx;
using zsql::SqlEnvironment;

// The code expected from the exception that ParsedInvariant throws.
constexpr uint32_t kErrInternalError = 0x99000;

// A table or view as the used-object list sees it.
class Goods : public Goods_Imp
{
    QMX_IMPLEMENT_UNKNOWN

public:
    const INTERFACE_ITEM* GetInterfaceTable() const
    {
        // The table is built on the first call and then shared by all objects of the class. That
        // works because the offset of a base is the same in each of them. The {0, 0} entry ends
        // the list.
        static const INTERFACE_ITEM table[] = {{IID_I_Goods, OffsetOf<I_Goods>(this)}, {0, 0}};
        return table;
    }
};

// A consumer that keeps every AddGoods call in order.
class RecordingConsumer : public I_Consumer
{
    QMX_IMPLEMENT_UNKNOWN

public:
    const INTERFACE_ITEM* GetInterfaceTable() const
    {
        static const INTERFACE_ITEM table[] = {{IID_I_Consumer, OffsetOf<I_Consumer>(this)}, {0, 0}};
        return table;
    }

    // Returns the count after the addition, so the first call answers 1. A repeated object would
    // be recorded again, which lets a test notice duplicate notifications.
    uint32_t AddGoods(I_Goods* goods) override
    {
        mAdded.push_back(goods);
        return static_cast<uint32_t>(mAdded.size());
    }

    // None of these overrides has a return statement after the call, even where a value is due, so
    // they depend on UnexpectedCall not returning.
    EConsumerKind get_ObjectKind() const override { test::UnexpectedCall("RecordingConsumer::get_ObjectKind"); }
    String DescribeSelf() const override { test::UnexpectedCall("RecordingConsumer::DescribeSelf"); }
    uint32_t get_GoodsCount() const override { test::UnexpectedCall("RecordingConsumer::get_GoodsCount"); }
    I_Goods* get_Goods(uint32_t) const override { test::UnexpectedCall("RecordingConsumer::get_Goods"); }
    void RemoveGoods(I_Goods*) override { test::UnexpectedCall("RecordingConsumer::RemoveGoods"); }
    void UnregisterFromAllGoods() override { test::UnexpectedCall("RecordingConsumer::UnregisterFromAllGoods"); }
    void put_OutOfDate(bool) override { test::UnexpectedCall("RecordingConsumer::put_OutOfDate"); }
    bool get_OutOfDate() const override { test::UnexpectedCall("RecordingConsumer::get_OutOfDate"); }

    // Plain pointers that take no reference: the recorded objects must outlive the consumer's use
    // of them.
    std::vector<I_Goods*> mAdded;
};

class SqlEnvironmentTest : public test::ExprTest
{
protected:
    void SetUp() override
    {
        ExprTest::SetUp();
        mDatabase = new FakeSqlDatabaseEx();
        mOther = new FakeSqlDatabaseEx();
    }

    // Turns a pointer into a number so that addresses, counts and flags fit one column of a case
    // table. A null pointer is expected as 0 there.
    static uintptr_t Address(const void* p) { return reinterpret_cast<uintptr_t>(p); }
    // The engine's view of the fake database. QueryInterface answers an untyped pointer, so the
    // cast must name the very interface whose id was asked for; another type would not have its
    // address adjusted.
    static I_DatabaseEx* EngineSide(const smart_ptr<FakeSqlDatabaseEx>& database)
    {
        return static_cast<I_DatabaseEx*>(database->QueryInterface(IID_I_DatabaseEx));
    }

    // Most tests use the first database alone; the second is the target when an environment
    // changes database.
    smart_ptr<FakeSqlDatabaseEx> mDatabase;
    smart_ptr<FakeSqlDatabaseEx> mOther;
};

// Two environments go through the same checks. Only the database, its views, the text and the
// values differ by row; the remaining expectations are fixed numbers, which shows that those
// defaults do not depend on having a database.
TEST_F(SqlEnvironmentTest, NewEnvironmentHoldsTheDefaultsOverItsDatabase)
{
    const smart_ptr<zsql::ValueList> values(new zsql::ValueList(2, true));
    const SqlEnvironment over(mDatabase, String(u"SELECT * FROM t; DELETE FROM t"), values);
    const SqlEnvironment none;

    struct Case
    {
        const char* name;
        // A reference, so the environments must be declared before the table and outlive it.
        const SqlEnvironment& environment;
        I_DatabaseEx* database;
        zsql::I_SqlDatabaseEx* sqlDatabase;
        I_Collator* collator;
        const char* text;
        zsql::ValueList* values;
    };
    const Case cases[] = {
        {"over a database", over, EngineSide(mDatabase), mDatabase.get(), mDatabase->get_Collator(),
         "SELECT * FROM t; DELETE FROM t", values.get()},
        {"default", none, nullptr, nullptr, nullptr, "", nullptr},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        const SqlEnvironment& e = c.environment;
        EXPECT_EQ(c.database, e.mDatabase);
        EXPECT_EQ(c.sqlDatabase, e.mSqlDatabase);
        EXPECT_EQ(c.collator, e.mCollator);
        EXPECT_EQ(c.text, test::Narrow(e.QueryText()));
        EXPECT_EQ(c.values, e.mBoundValues.get());
        // The casts pin the numeric values of the enumerators, not just their names, so
        // renumbering an enumeration fails here.
        EXPECT_EQ(2, static_cast<int32_t>(e.mCursorLocation));
        EXPECT_EQ(1, static_cast<int32_t>(e.mLockType));
        EXPECT_EQ(1, static_cast<int32_t>(e.mCursorDirection));
        // The largest 32-bit value is what the limit holds while none is set; 0 could not serve,
        // since it is a limit in its own right.
        EXPECT_EQ(0xFFFFFFFFu, e.mLimit);
        EXPECT_EQ(0u, e.mOffset);
        EXPECT_EQ(0u, e.mQueryFlags);
        EXPECT_EQ(0u, e.mAffectedRecords);
        EXPECT_EQ(0u, e.mSelectListIndex);
        EXPECT_FALSE(e.mNoOrdering);
        EXPECT_FALSE(e.mDatabaseSwitched);
        EXPECT_FALSE(e.mNode);
        EXPECT_FALSE(e.mCursor);
        EXPECT_FALSE(e.mXNode);
        EXPECT_FALSE(e.mViewColumnNames);
        EXPECT_FALSE(e.mCursorDefs);
        EXPECT_FALSE(e.mSortOrder);
        EXPECT_EQ(nullptr, e.mParentEnvironment);
        EXPECT_EQ(nullptr, e.mCurrentWith);
        // ASSERT rather than EXPECT, because the next two lines go through the pointer. Even an
        // environment without a database has a list, empty but with room for ten.
        ASSERT_TRUE(e.mUsedObjects);
        EXPECT_EQ(0u, e.mUsedObjects->get_Count());
        EXPECT_EQ(10u, e.mUsedObjects->get_Capacity());
    }
}

// The source is filled with values that differ from the defaults, so that a copied field and a
// reset one cannot look alike. The limit, for instance, is 5 in the source and must be 0xFFFFFFFF
// in the copy, while the lock type must arrive as 3 and not as the default 1.
TEST_F(SqlEnvironmentTest, CopySharesTheContextButNotTheResult)
{
    const smart_ptr<zsql::ValueList> values(new zsql::ValueList(1, true));
    // Serves only as an address for mParentEnvironment. It is declared before the source and so
    // outlives it.
    SqlEnvironment parent(mDatabase, String(u"BEGIN ... END"), nullptr);
    SqlEnvironment source(mDatabase, String(u"SELECT a FROM t"), values);
    source.mCursorLocation = zsql::kCursorLocation_Client;
    source.mLockType = zsql::kLockType_Exclusive;
    source.mCursorDirection = zsql::kCursorDirection_Scrollable;
    source.mQueryFlags = 1;
    source.mAffectedRecords = 4;
    source.mSelectListIndex = 3;
    source.mDatabaseSwitched = true;
    source.mParentEnvironment = &parent;
    source.mCursorDefs = new SqlEnvironment::CursorDefList(2, false);
    source.mCursor = smart_ptr<zsql::I_Cursor>(new test::FakeCursor(u"result"));
    source.mNode = smart_ptr<zsql::I_SqlNode>(new zsql::Node_Transaction());
    source.mSortOrder = new SortOrder();
    source.mViewColumnNames = new zsql::ViewColumnNames("v", nullptr);
    source.mLimit = 5;
    source.mOffset = 2;
    source.mNoOrdering = true;
    // Two distinct objects, so that the order of the copied list can be checked as well as its
    // length.
    Goods first;
    Goods second;
    source.mUsedObjects->AddItem(&first);
    source.mUsedObjects->AddItem(&second);

    const SqlEnvironment copy(source);

    struct Case
    {
        const char* field;
        uintptr_t actual;
        uintptr_t expected;
    };
    // Flags become 0 or 1 when stored as numbers. Pointer rows compare identity: equal addresses
    // mean the copy shares the object instead of cloning it. Items of the used-object list are
    // counted from 1, so the object added first is expected at position 1.
    const Case cases[] = {
        // copied
        {"mQueryFlags", copy.mQueryFlags, 1},
        {"mAffectedRecords", copy.mAffectedRecords, 4},
        {"mSelectListIndex", copy.mSelectListIndex, 3},
        {"mDatabaseSwitched", copy.mDatabaseSwitched, true},
        {"mCursorLocation", static_cast<uintptr_t>(copy.mCursorLocation), 1},
        {"mLockType", static_cast<uintptr_t>(copy.mLockType), 3},
        {"mCursorDirection", static_cast<uintptr_t>(copy.mCursorDirection), 2},
        {"mQueryText", copy.QueryText() == source.QueryText(), true},
        {"mSqlDatabase", Address(copy.mSqlDatabase), Address(source.mSqlDatabase)},
        {"mDatabase", Address(copy.mDatabase), Address(EngineSide(mDatabase))},
        {"mCollator", Address(copy.mCollator), Address(mDatabase->get_Collator())},
        {"mBoundValues", Address(copy.mBoundValues.get()), Address(values.get())},
        {"mParentEnvironment", Address(copy.mParentEnvironment), Address(&parent)},
        {"mCursorDefs", Address(copy.mCursorDefs.get()), Address(source.mCursorDefs.get())},
        // reset
        {"mNode", Address(copy.mNode.get()), 0},
        {"mCursor", Address(copy.mCursor.get()), 0},
        {"mSortOrder", Address(copy.mSortOrder.get()), 0},
        {"mViewColumnNames", Address(copy.mViewColumnNames.get()), 0},
        {"mLimit", copy.mLimit, 0xFFFFFFFF},
        {"mOffset", copy.mOffset, 0},
        {"mNoOrdering", copy.mNoOrdering, false},
        // the used objects: the same ones in a list of its own
        {"mUsedObjects list", copy.mUsedObjects.get() != source.mUsedObjects.get(), true},
        {"mUsedObjects count", copy.mUsedObjects->get_Count(), 2},
        {"mUsedObjects 1", Address(copy.mUsedObjects->get_ItemAt(1)), Address(&first)},
        {"mUsedObjects 2", Address(copy.mUsedObjects->get_ItemAt(2)), Address(&second)},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.expected, c.actual) << c.field;

    // The source keeps its own result.
    EXPECT_TRUE(source.mNode);
    // Resetting the copy must not move the cursor or node out of the source, which still needs
    // them.
    EXPECT_TRUE(source.mCursor);
    EXPECT_EQ(5u, source.mLimit);

    // The copy is const, but that fixes only its pointer to the list, not the list. After the
    // addition the copy counts 3 and the source still 2, so the two lists do not share storage.
    Goods third;
    copy.mUsedObjects->AddItem(&third);
    EXPECT_EQ(3u, copy.mUsedObjects->get_Count());
    EXPECT_EQ(2u, source.mUsedObjects->get_Count());
}

// The environment holds two interface pointers to one database and that database's collator. All
// three must change together, or a statement would run on one database and compare text by the
// rules of another.
TEST_F(SqlEnvironmentTest, PutDatabaseMovesBothDatabasesAndTheCollator)
{
    // If both fakes answered the same collator, the last check could not tell whether it had been
    // replaced.
    ASSERT_NE(mDatabase->get_Collator(), mOther->get_Collator());
    SqlEnvironment environment(mDatabase, String(u"USE other; SELECT 1"), nullptr);

    environment.put_Database(mOther);

    EXPECT_EQ(mOther.get(), environment.mSqlDatabase);
    EXPECT_EQ(EngineSide(mOther), environment.mDatabase);
    EXPECT_EQ(mOther->get_Collator(), environment.mCollator);
}

// A statement before parsing may lack a node, one after parsing may not. UnParsedInvariant passes
// in both states, so it does not demand that the node be absent.
TEST_F(SqlEnvironmentTest, OnlyAParsedInvariantWithoutANodeThrows)
{
    SqlEnvironment environment(mDatabase, String(u"SELECT 1"), nullptr);
    EXPECT_NO_THROW(environment.UnParsedInvariant());
    try
    {
        environment.ParsedInvariant();
        FAIL() << "a statement without a node passed";
    }
    catch (const xInternalError& e)
    {
        EXPECT_EQ(kErrInternalError, e.get_ErrorCode());
        // The error carries no text as its first parameter, only its code.
        EXPECT_TRUE(e.get_Param(1).isEmpty());
    }

    // The kind of node does not matter here; its presence is enough to satisfy the invariant.
    environment.mNode = smart_ptr<zsql::I_SqlNode>(new zsql::Node_Transaction());
    EXPECT_NO_THROW(environment.ParsedInvariant());
    EXPECT_NO_THROW(environment.UnParsedInvariant());
}

// The same two objects appear in both orders, so a SetDependency that sorted or reversed them
// would fail one of the rows. The empty row expects no call at all.
TEST_F(SqlEnvironmentTest, SetDependencyTellsTheConsumerEachUsedObjectInOrder)
{
    Goods table;
    Goods view;
    struct Case
    {
        const char* name;
        std::vector<I_Goods*> used;
    };
    const Case cases[] = {
        {"nothing used", {}},
        {"a table and a view", {&table, &view}},
        {"the view first", {&view, &table}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        SqlEnvironment environment(mDatabase, String(u"SELECT * FROM v"), nullptr);
        for (I_Goods* goods : c.used)
            environment.mUsedObjects->AddItem(goods);
        // A new consumer for each row, since a shared one would still hold the objects of the row
        // before.
        const smart_ptr<RecordingConsumer> consumer(new RecordingConsumer());

        zsql::SetDependency(environment, smart_ptr<I_Consumer>(consumer));

        // Comparing whole vectors checks number, identity and order at once.
        EXPECT_EQ(c.used, consumer->mAdded);
    }
}

} // namespace
} // namespace qmx
