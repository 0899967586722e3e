/*
 * Checks how a table keeps its triggers: one slot for each combination of event, time and row or
 * statement level, filled on registering, emptied on unregistering and read when records change.
 * Register puts a RecordingTrigger into the table, get_Trigger looks into a single slot, and
 * AddRecord makes the triggers run. Triggers write their calls to the fixture's shared log, so a
 * test can tell a trigger that ran from one that merely sits in a slot.
 */
#include <gtest/gtest.h>

#include "tests/engine/schema/tables/TableFixture.h"

namespace qmx
{
namespace test
{
namespace
{

using TriggerSlotsTest = TableFixture;

// Time 2 is AFTER, and events are bits: 1 insert, 2 delete, 4 update. The trigger with 1 | 4
// therefore fills two slots at row level, and get_TriggerCount counts filled slots, not triggers.
TEST_F(TriggerSlotsTest, ATriggerFillsOneSlotPerEventBitOfItsTimeAndLevel)
{
    const smart_ptr<Table> table = MakeTable();
    const smart_ptr<RecordingTrigger> trigger = Register(*table, "t", 2, 1 | 4, true);
    EXPECT_EQ(2u, table->get_TriggerCount());
    EXPECT_EQ(trigger.get(), table->get_Trigger(kTriggerEvent_Insert, kTriggerTime_After, true).get());
    EXPECT_EQ(trigger.get(), table->get_Trigger(kTriggerEvent_Update, kTriggerTime_After, true).get());
    EXPECT_FALSE(table->get_Trigger(kTriggerEvent_Delete, kTriggerTime_After, true));
    EXPECT_FALSE(table->get_Trigger(kTriggerEvent_Insert, kTriggerTime_After, false));
    EXPECT_FALSE(table->get_Trigger(kTriggerEvent_Insert, kTriggerTime_Before, true));
    // 3 is the insert and delete bits together. A look-up takes a single event, so this finds no
    // slot.
    EXPECT_FALSE(table->get_Trigger(static_cast<ETriggerEvent>(3), kTriggerTime_After, true));
    EXPECT_FALSE(table->get_Trigger(kTriggerEvent_Insert, kTriggerTime_InsteadOf, true));
    EXPECT_EQ(1u, trigger->get_ConsumerCount()) << "the table watches the trigger";

    // All three event bits with time 3: the count stays 2, as none of them has a place to go.
    const smart_ptr<RecordingTrigger> insteadOf = Register(*table, "v", 3, 7, true);
    EXPECT_EQ(2u, table->get_TriggerCount()) << "a table has no INSTEAD OF slots";

    table->UnRegisterTrigger(trigger);
    EXPECT_EQ(0u, table->get_TriggerCount());
    EXPECT_EQ(0u, trigger->get_ConsumerCount());
}

// CheckTrigger names the first taken slot it meets and stores nothing. The cases share one table,
// which works only because a check leaves the slots as they are.
TEST_F(TriggerSlotsTest, CheckTriggerRefusesATakenSlotAndATimeWithoutSlots)
{
    struct Case
    {
        const char* name;
        uint32_t time;
        uint32_t events;
        bool forEachRow;
        uint32_t code;
        const char* slot;
    };
    // Code 0 means accepted. In the case 4 | 2, update is free at that time and level and delete
    // is taken, so the error names DeleteBefore; with 1 | 2 both are taken and InsertBefore is
    // named.
    const std::vector<Case> cases = {
        {"second BEFORE DELETE statement trigger", 1, 2, false, 0x91506, "DeleteBefore"},
        {"BEFORE DELETE row trigger", 1, 2, true, 0, ""},
        {"AFTER DELETE statement trigger", 2, 2, false, 0, ""},
        {"BEFORE INSERT OR DELETE statement trigger", 1, 1 | 2, false, 0x91506, "InsertBefore"},
        {"AFTER INSERT OR UPDATE row trigger", 2, 1 | 4, true, 0x91506, "InsertAfter"},
        {"AFTER UPDATE row trigger", 2, 4, true, 0x91506, "UpdateAfter"},
        {"BEFORE UPDATE OR DELETE statement trigger", 1, 4 | 2, false, 0x91506, "DeleteBefore"},
        {"INSTEAD OF trigger", 3, 1, false, 0x91504, "InsteadOf"},
        {"trigger without time", 0, 1, false, 0x91504, "Unknown"},
    };
    const smart_ptr<Table> table = MakeTable(u"Orders");
    // Two triggers fill four slots: insert and delete BEFORE at statement level, insert and update
    // AFTER at row level. A case that differs only in level or time must pass.
    const auto keep = {Register(*table, "old", 1, 1 | 2, false), Register(*table, "oldRow", 2, 1 | 4, true)};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        const smart_ptr<RecordingTrigger> trigger(new RecordingTrigger("new", c.time, c.events, c.forEachRow, mLog));
        const Thrown thrown = ThrownBy([&] { table->CheckTrigger(trigger); });
        EXPECT_EQ(c.code, thrown.code);
        if (c.code == 0)
            continue;
        EXPECT_EQ("trigger", thrown.kind);
        EXPECT_EQ("new", thrown.param);
        EXPECT_EQ(c.slot, thrown.param2);
        // The table is named only when a slot is taken; a time without slots is refused with an
        // empty third parameter.
        EXPECT_EQ(c.code == 0x91506 ? "Orders" : "", thrown.param3);
    }
    EXPECT_EQ(4u, table->get_TriggerCount()) << "checking registers nothing";
}

// Slots are emptied by the trigger they hold, not by the event bits the trigger reports at that
// moment. Otherwise a changed trigger would stay behind, or another trigger's slot would be
// cleared.
TEST_F(TriggerSlotsTest, UnregisteringEmptiesExactlyTheSlotsThatHoldTheTrigger)
{
    const smart_ptr<Table> table = MakeTable();
    // Registered while it was an INSERT trigger; its event changed since.
    const smart_ptr<RecordingTrigger> changed = Register(*table, "changed", 2, 1, true);
    changed->events = 4;
    // Two triggers read from the schema for one slot: the second one took it.
    const smart_ptr<RecordingTrigger> first = Register(*table, "first", 1, 1 | 2, false);
    const smart_ptr<RecordingTrigger> second = Register(*table, "second", 1, 1, false);
    // Three slots are filled: changed in insert AFTER, second in insert BEFORE, and first left
    // with delete BEFORE only.
    ASSERT_EQ(3u, table->get_TriggerCount());

    table->UnRegisterTrigger(changed);
    EXPECT_FALSE(table->get_Trigger(kTriggerEvent_Insert, kTriggerTime_After, true));
    // first still reports the insert bit, but that slot now belongs to second and has to survive.
    table->UnRegisterTrigger(first);
    EXPECT_EQ(second.get(), table->get_Trigger(kTriggerEvent_Insert, kTriggerTime_Before, false).get());
    EXPECT_FALSE(table->get_Trigger(kTriggerEvent_Delete, kTriggerTime_Before, false));
    EXPECT_EQ(1u, table->get_TriggerCount());
}

TEST_F(TriggerSlotsTest, ADroppedTriggerIsNeverCalled)
{
    const smart_ptr<Table> table = MakeTable();
    const smart_ptr<I_FieldEx> a = AddLong(*table, u"a");
    // The trigger sets this flag when it is destroyed, which shows whether the table still holds a
    // reference.
    bool destroyed = false;
    {
        const smart_ptr<RecordingTrigger> trigger = Register(*table, "dropped", 1, 1, true);
        trigger->destroyed = &destroyed;
        // Dropping detaches the trigger from its table; the database then lets it go.
        table->UnRegisterTrigger(trigger);
    }
    EXPECT_TRUE(destroyed);
    Set(*a, 1);
    EXPECT_EQ(1u, table->AddRecord());
    // The insert went through and the log is empty, although the trigger was made for this very
    // event.
    EXPECT_TRUE(mLog.empty());

    // A trigger let go while still registered stays alive as long as its slot.
    bool released = false;
    {
        const smart_ptr<RecordingTrigger> trigger = Register(*table, "kept", 2, 1, true);
        trigger->destroyed = &released;
    }
    EXPECT_FALSE(released);
    EXPECT_EQ(2u, table->AddRecord());
    // The entry gives the trigger's name and the record ID: "kept" ran for record 2.
    EXPECT_EQ((CallLog{"kept 2"}), mLog);
    // The slot held the last lasting reference. Once the pointer passed here is gone as well, the
    // trigger is destroyed.
    table->UnRegisterTrigger(table->get_Trigger(kTriggerEvent_Insert, kTriggerTime_After, true));
    EXPECT_TRUE(released);
}

TEST_F(TriggerSlotsTest, ATriggerErrorEndsTheRecordChangeWhereItStands)
{
    const smart_ptr<Table> table = MakeTable();
    const smart_ptr<I_FieldEx> a = AddLong(*table, u"a");
    const smart_ptr<RecordingTrigger> before = Register(*table, "BIR", 1, 1, true);
    // The error is thrown from inside the trigger's run and must come out of AddRecord with its
    // own code.
    before->onExecute = [](uint32_t) { throw xTriggerError(0x91500); };
    Set(*a, 1);
    EXPECT_EQ(0x91500u, ThrownBy([&] { table->AddRecord(); }).code);
    EXPECT_EQ(0u, table->get_RecordCount()) << "a BEFORE trigger's error keeps the record out";
}

} // namespace
} // namespace test
} // namespace qmx
