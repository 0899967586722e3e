/*
 * Checks what an evaluation environment owns, shares or merely points to. The table list belongs
 * to it, though the entries are counted and can be shared, while bound values and declared
 * parameters are shared with a copy. Database, trigger and parent are pointed to without being
 * owned, so they have to outlive the environment. Reference counts read before, during and after
 * an environment's life make these rules visible.
 */
#include "engine/expr/Environment.h"

#include "base/values/I_Value.h"
#include "engine/expr/ENode_ParameterDef.h"
#include "engine/interfaces/I_Trigger.h"
#include "engine/expr/TableOrAlias.h"
#include "tests/engine/expr/ExprTestKit.h"
#include "tests/support/FakeDatabaseEx.h"
#include "tests/support/UnexpectedCall.h"
#include "tests/support/TriggerStubs.h"

namespace qmx
{
namespace
{

// A trigger that only counts its references.
class CountedTrigger : public test::TriggerStubs<>
{
    QMX_IMPLEMENT_UNKNOWN

public:
    const INTERFACE_ITEM* GetInterfaceTable() const
    {
        static const INTERFACE_ITEM table[] = {{IID_I_Trigger, OffsetOf<I_Trigger>(this)}, {0, 0}};
        return table;
    }
    int32_t Count() const
    {
        // Release returns the count that remains, so the pair reports the current count and leaves
        // it unchanged. The caller must hold a reference, or the Release would destroy the object.
        AddRef();
        return Release();
    }
    const String& get_Name() const override { test::UnexpectedCall("CountedTrigger::get_Name"); }
    bool get_ForEachRow() const override { return true; }
    uint32_t get_TriggerTime() const override { return 1; }
    uint32_t get_TriggerEvents() const override { return 1; }
    smart_ptr<I_Table> get_TriggeringTable() const override { return nullptr; }
    void EraseTree() override { test::UnexpectedCall("CountedTrigger::EraseTree"); }
    void Execute(uint32_t) override { test::UnexpectedCall("CountedTrigger::Execute"); }
};

class EnvironmentTest : public test::ExprTest
{
protected:
    void SetUp() override
    {
        // The base fixture is set up first, so the database is created in a prepared engine.
        ExprTest::SetUp();
        mDatabase = new test::FakeDatabaseEx();
    }

    static smart_ptr<TableOrAlias> Entry(const char* alias)
    {
        return smart_ptr<TableOrAlias>(new TableOrAlias(nullptr, String(alias)));
    }

    smart_ptr<test::FakeDatabaseEx> mDatabase;
};

TEST_F(EnvironmentTest, NewEnvironmentTakesTheDatabasesCollator)
{
    Environment environment{smart_ptr<I_DatabaseEx>(mDatabase.get())};
    EXPECT_EQ(static_cast<I_DatabaseEx*>(mDatabase.get()), environment.mDatabase);
    ASSERT_NE(nullptr, environment.mCollator);
    EXPECT_EQ(mDatabase->get_Collator(), environment.mCollator);
    ASSERT_TRUE(environment.mTables);
    EXPECT_EQ(0u, environment.mTables->get_Count());
    // The list starts with room for 10 entries but holds none.
    EXPECT_EQ(10u, environment.mTables->get_Capacity());
    EXPECT_FALSE(environment.mBoundValues);
    EXPECT_FALSE(environment.mDeclaredParams);
    EXPECT_EQ(nullptr, environment.mTrigger);
    EXPECT_EQ(nullptr, environment.mParent);
    EXPECT_FALSE(environment.mIsSetOperation);
}

TEST_F(EnvironmentTest, DatabaseIsNotCountedAndNoneKeepsTheCollator)
{
    // AddRef returns the raised count, so one less is the count as it was; the Release below
    // undoes the raise.
    const int32_t before = mDatabase->AddRef() - 1;
    mDatabase->Release();
    Environment environment{smart_ptr<I_DatabaseEx>(mDatabase.get())};
    // If the environment held a reference, this would be before + 2.
    EXPECT_EQ(before + 1, mDatabase->AddRef());
    mDatabase->Release();
    I_Collator* collator = environment.mCollator;
    // Clearing the database leaves the collator pointer as it was, so the environment goes on
    // using the earlier one.
    environment.put_Database(nullptr);
    EXPECT_EQ(nullptr, environment.mDatabase);
    EXPECT_EQ(collator, environment.mCollator);

    // The braces matter: with parentheses this line would declare a function and not an
    // environment.
    Environment withoutDatabase{smart_ptr<I_DatabaseEx>()};
    EXPECT_EQ(nullptr, withoutDatabase.mCollator);
}

TEST_F(EnvironmentTest, CopyHasItsOwnTablesButSharesValuesAndParameters)
{
    smart_ptr<Environment::ValueList> values(new Environment::ValueList(4, true));
    Environment parent{smart_ptr<I_DatabaseEx>(mDatabase.get())};
    Environment original(smart_ptr<I_DatabaseEx>(mDatabase.get()), values);
    smart_ptr<CountedTrigger> trigger(new CountedTrigger());
    original.mTrigger = trigger.get();
    original.mParent = &parent;
    original.mIsSetOperation = true;
    original.mDeclaredParams = new Environment::ParameterList(10, true);
    original.mTables->AddItem(Entry("c"));
    original.mTables->AddItem(Entry("o"));
    // The original now has a collator but no database. That lets the last check tell whether a
    // copy takes the collator from the original or from the database.
    original.put_Database(nullptr);

    Environment copy(original);
    // Both additions are made after the copy. The late table must not appear in the copy, whose
    // list is its own, while the parameter must, because that list is shared.
    original.mTables->AddItem(Entry("late"));
    original.mDeclaredParams->AddItem(smart_ptr<ENode_ParameterDef>(new ENode_ParameterDef(String("p"))));

    ASSERT_EQ(2u, copy.mTables->get_Count());
    // The lists are separate, but their entries are the same objects and not duplicates.
    EXPECT_EQ(original.mTables->get_ItemAt(1), copy.mTables->get_ItemAt(1));
    EXPECT_EQ(original.mTables->get_ItemAt(2), copy.mTables->get_ItemAt(2));
    EXPECT_EQ(original.mTables->get_Capacity(), copy.mTables->get_Capacity());
    EXPECT_EQ(3u, original.mTables->get_Count());
    EXPECT_EQ(original.mDeclaredParams, copy.mDeclaredParams);
    EXPECT_EQ(1u, copy.mDeclaredParams->get_Count());
    EXPECT_EQ(values, copy.mBoundValues);
    EXPECT_EQ(trigger.get(), copy.mTrigger);
    EXPECT_EQ(&parent, copy.mParent);
    EXPECT_TRUE(copy.mIsSetOperation);
    EXPECT_EQ(nullptr, copy.mDatabase);
    EXPECT_EQ(nullptr, copy.mCollator) << "the copy takes its collator from the database only";
}

TEST_F(EnvironmentTest, DestroyingAnEnvironmentLeavesTriggerAndParentAlone)
{
    smart_ptr<CountedTrigger> trigger(new CountedTrigger());
    Environment parent{smart_ptr<I_DatabaseEx>(mDatabase.get())};
    parent.mTables->AddItem(Entry("kept"));
    smart_ptr<TableOrAlias> shared = Entry("shared");
    {
        // The inner scope ends the child's life before the checks below. Its parent stands on the
        // stack and would be ruined if the child tried to free it.
        Environment child{smart_ptr<I_DatabaseEx>(mDatabase.get())};
        child.mTrigger = trigger.get();
        child.mParent = &parent;
        child.mTables->AddItem(shared);
        // The two references are the local pointer and the child's table list.
        EXPECT_EQ(2, shared->AddRef() - 1);
        shared->Release();
    }
    // The one reference left is the local pointer's, so the child released nothing it had not
    // counted.
    EXPECT_EQ(1, trigger->Count());
    EXPECT_EQ(1u, parent.mTables->get_Count());
    EXPECT_EQ(1, shared->AddRef() - 1) << "the child's table list let its entry go";
    shared->Release();
}

} // namespace
} // namespace qmx
