/*
 * Checks the two-way bookkeeping between goods and the consumers that depend on them. The test
 * objects inherit both sides, so one object can consume a table and be goods for the next object.
 * AddGoods on a consumer fills both lists. A notification then travels from the goods to the
 * consumers, which count it and pass it on to consumers of their own. The remaining tests end such
 * links from either side, by destroying the goods or by unregistering the consumer, and look at
 * what each list still holds.
 */
#include "engine/schema/Goods_Imp.h"

#include "engine/expr/I_Node.h"
#include "engine/interfaces/I_View.h"
#include "engine/interfaces/I_StoredProcedure.h"
#include "engine/interfaces/I_Trigger.h"
#include "tests/support/StoredProcedureStubs.h"
#include "tests/support/TestServices.h"
#include "tests/support/UnexpectedCall.h"
#include "tests/support/ViewStubs.h"
#include "tests/support/TriggerStubs.h"

#include <gtest/gtest.h>

namespace qmx
{
namespace
{

// A schema object with both sides, as tables, views, procedures and triggers are;
// it unregisters from its goods before it goes away.
class Dependent : public Goods_Imp, public Consumer_Imp
{
public:
    explicit Dependent(EConsumerKind kind) : mKind(kind) {}
    // Runs before the destructors of both bases, so the two lists are still whole while the goods
    // are told to forget this object.
    ~Dependent() override { UnregisterFromAllGoods(); }

    EConsumerKind get_ObjectKind() const override { return mKind; }
    String DescribeSelf() const override { return String(u"object"); }

private:
    EConsumerKind mKind;
};

class Table : public Dependent
{
    QMX_IMPLEMENT_UNKNOWN

public:
    Table() : Dependent(kConsumer_Table) {}
    const INTERFACE_ITEM* GetInterfaceTable() const
    {
        // The static table is filled from the first object that asks and then serves the others
        // too; this works because a base lies at the same offset in each object of the class. The
        // zero pair ends the list.
        static const INTERFACE_ITEM table[] = {
            {IID_I_Goods, OffsetOf<I_Goods>(this)}, {IID_I_Consumer, OffsetOf<I_Consumer>(this)}, {0, 0}};
        return table;
    }
};

// A view or a stored procedure: a null query clears it and tells its consumers.
template <class Side, EConsumerKind kKind> class Compiled : public Dependent, public Side
{
    QMX_IMPLEMENT_UNKNOWN

public:
    Compiled() : Dependent(kKind) {}
    const INTERFACE_ITEM* GetInterfaceTable() const
    {
        static const INTERFACE_ITEM table[] = {{IID_I_Goods, OffsetOf<I_Goods>(this)},
                                               {IID_I_Consumer, OffsetOf<I_Consumer>(this)},
                                               {Side::kIID, OffsetOf<Side>(this)},
                                               {0, 0}};
        return table;
    }
    // A non-null query is ignored, so mCleared counts null calls alone. The notification sent from
    // here carries a change along a chain: the table clears v1, and v1 in turn clears v2.
    void put_Query(smart_ptr<I_Node> query) override
    {
        if (query)
            return;
        ++mCleared;
        NotifyAllConsumers();
    }

    int32_t mCleared = 0;
};

using View = Compiled<test::ViewStubs<>, kConsumer_View>;
class Procedure : public Compiled<test::StoredProcedureStubs<>, kConsumer_StoredProcedure>
{
public:
    const String& get_Name() const override { return mName; }

private:
    String mName;
};

class Trigger : public Dependent, public test::TriggerStubs<>
{
    QMX_IMPLEMENT_UNKNOWN

public:
    Trigger() : Dependent(kConsumer_Trigger) {}
    const INTERFACE_ITEM* GetInterfaceTable() const
    {
        static const INTERFACE_ITEM table[] = {{IID_I_Goods, OffsetOf<I_Goods>(this)},
                                               {IID_I_Consumer, OffsetOf<I_Consumer>(this)},
                                               {IID_I_Trigger, OffsetOf<I_Trigger>(this)},
                                               {0, 0}};
        return table;
    }
    // Does for a trigger what a null query does for a view: counts the call, then notifies the
    // trigger's own consumers.
    void EraseTree() override
    {
        ++mErased;
        NotifyAllConsumers();
    }
    // None of these value-returning overrides has a return statement, so they depend on
    // UnexpectedCall never coming back.
    const String& get_Name() const override { test::UnexpectedCall("Trigger::get_Name"); }
    bool get_ForEachRow() const override { test::UnexpectedCall("Trigger::get_ForEachRow"); }
    uint32_t get_TriggerTime() const override { test::UnexpectedCall("Trigger::get_TriggerTime"); }
    uint32_t get_TriggerEvents() const override { test::UnexpectedCall("Trigger::get_TriggerEvents"); }
    smart_ptr<I_Table> get_TriggeringTable() const override { test::UnexpectedCall("Trigger::get_TriggeringTable"); }
    void Execute(uint32_t) override { test::UnexpectedCall("Trigger::Execute"); }

    int32_t mErased = 0;
};

class GoodsTest : public ::testing::Test
{
protected:
    void SetUp() override { test::InstallTestServices(); }
};

TEST_F(GoodsTest, AConsumerRegistersWithTheSameGoodsOnce)
{
    const smart_ptr<Table> table(new Table);
    const smart_ptr<View> view(new View);
    EXPECT_EQ(1u, view->AddGoods(table.get()));
    // The repeat gives 1 again and the table still has one consumer, because the view finds the
    // table already in its own list.
    EXPECT_EQ(1u, view->AddGoods(table.get()));
    EXPECT_EQ(1u, table->get_ConsumerCount());
    // The casts pick the interface base whose address the list holds. Positions start at 1, so
    // with one entry both 0 and 2 lie outside.
    EXPECT_EQ(static_cast<I_Consumer*>(view.get()), table->get_Consumer(1));
    EXPECT_EQ(static_cast<I_Goods*>(table.get()), view->get_Goods(1));
    for (uint32_t outside : {0u, 2u})
    {
        EXPECT_EQ(nullptr, table->get_Consumer(outside));
        EXPECT_EQ(nullptr, view->get_Goods(outside));
    }

    // Goods take a consumer as often as they are given it.
    EXPECT_EQ(2u, table->AddConsumer(view.get()));
    // Takes the view's only entry but just one of the table's two, which leaves 2 - 1 = 1 on the
    // table's side.
    view->RemoveGoods(table.get());
    EXPECT_EQ(0u, view->get_GoodsCount());
    EXPECT_EQ(1u, table->get_ConsumerCount());
    // A consumer that no longer lists the goods still asks them to forget it.
    view->RemoveGoods(table.get());
    EXPECT_EQ(0u, table->get_ConsumerCount());
}

TEST_F(GoodsTest, ANotificationClearsEveryConsumerAlongTheChain)
{
    const smart_ptr<Table> table(new Table);
    const smart_ptr<View> v1(new View), v2(new View);
    const smart_ptr<Procedure> procedure(new Procedure);
    const smart_ptr<Trigger> trigger(new Trigger);
    const smart_ptr<Table> other(new Table);
    v1->AddGoods(table.get());
    v2->AddGoods(v1.get());
    procedure->AddGoods(table.get());
    trigger->AddGoods(table.get());
    // A table as consumer has no query to clear; the notification only has to take it off the
    // list.
    other->AddGoods(table.get());

    table->NotifyAllConsumers();
    EXPECT_EQ(1, v1->mCleared);
    EXPECT_EQ(1, v2->mCleared) << "V1's cleared query clears V2's";
    EXPECT_EQ(1, procedure->mCleared);
    EXPECT_EQ(1, trigger->mErased);
    // Notifying also dissolves the links: the table forgets its consumers, and they no longer list
    // it as goods.
    EXPECT_EQ(0u, table->get_ConsumerCount());
    EXPECT_EQ(0u, v1->get_ConsumerCount());
    for (const I_Consumer* consumer :
         {static_cast<I_Consumer*>(v1.get()), static_cast<I_Consumer*>(v2.get()),
          static_cast<I_Consumer*>(procedure.get()), static_cast<I_Consumer*>(other.get())})
        EXPECT_EQ(0u, consumer->get_GoodsCount());
    // Being cleared is not being out of date; that mark belongs to consumers whose goods were
    // destroyed.
    EXPECT_FALSE(v1->get_OutOfDate());
}

TEST_F(GoodsTest, DestroyedGoodsMarkTheirConsumersOutOfDate)
{
    smart_ptr<Table> table(new Table);
    const smart_ptr<View> v1(new View), v2(new View);
    v1->AddGoods(table.get());
    v2->AddGoods(table.get());
    // Drops the only reference, which destroys the table. The views therefore cannot own their
    // goods.
    table = nullptr;
    for (const smart_ptr<View>& view : {v1, v2})
    {
        EXPECT_TRUE(view->get_OutOfDate());
        EXPECT_EQ(0u, view->get_GoodsCount());
        // Zero shows that the views were only marked and never received a null query.
        EXPECT_EQ(0, view->mCleared);
    }
}

TEST_F(GoodsTest, AConsumerUnregistersFromAllItsGoodsBeforeItGoes)
{
    const smart_ptr<Table> t1(new Table), t2(new Table);
    smart_ptr<View> view(new View);
    view->AddGoods(t1.get());
    view->AddGoods(t2.get());
    view->UnregisterFromAllGoods();
    EXPECT_EQ(0u, t1->get_ConsumerCount());
    EXPECT_EQ(0u, t2->get_ConsumerCount());
    EXPECT_EQ(2u, view->get_GoodsCount()) << "its own list stays";

    view->AddGoods(t1.get()); // listed already: not registered again
    EXPECT_EQ(0u, t1->get_ConsumerCount());
    // Registers from the goods' side alone. The view still lists t2, so its destructor reaches t2
    // and the count falls from 1 back to 0.
    t2->AddConsumer(view.get());
    view = nullptr;
    EXPECT_EQ(0u, t2->get_ConsumerCount());
}

} // namespace
} // namespace qmx
