// The trigger object without SQL text to compile: its values and how they reach the
// catalogue of a database on disk and come back from it, its attachment to a table,
// its name and its two enabled flags.
#include <string>

#include <gtest/gtest.h>

#include "base/io/I_Location.h"
#include "base/object/I_Table.h"
#include "base/values/I_Value.h"
#include "engine/interfaces/I_Goods.h"
#include "engine/interfaces/I_TableEx.h"
#include "engine/schema/I_SchemaStorable_Impl.h"
#include "engine/sql/frontend/SqlDatabase.h"
#include "engine/sql/routines/Trigger.h"
#include "tests/engine/schema/catalogue/CatalogueTestKit.h"

namespace qmx
{
namespace
{

using test::ErrorOf;
using test::Utf8;

// Runs trigger objects against a disk database in which SetUp has created table t. Stored makes a
// trigger by direct calls instead of SQL, attaches it to t, lists it in the database and writes
// it. Tests then change it through its setters and call Reopen, which puts a new database object
// on the same file, so later checks see what was really written. Pointers taken before a Reopen
// belong to the old database, which is why tests keep them in inner blocks.
class TriggerObjectTest : public test::CatalogueFixture
{
protected:
    void SetUp() override
    {
        CatalogueFixture::SetUp();
        Open(true);
        mDatabase->SqlExecute(String("CREATE TABLE t (a LONG)"), smart_ptr<zsql::ValueList>());
    }
    // Undoes SetUp in reverse: the database is closed and released before the base fixture goes.
    void TearDown() override
    {
        mDatabase->Close();
        mDatabase = nullptr;
        CatalogueFixture::TearDown();
    }

    void Open(bool create)
    {
        const smart_ptr<zsql::I_SqlDatabase> made = zsql::CreateSqlDatabase(kStorage_Disk);
        // mDatabase takes its own reference, so the object outlives the local made.
        mDatabase = smart_ptr<zsql::SqlDatabase>(dynamic_cast<zsql::SqlDatabase*>(made.get()));
        mDatabase->put_Location(smart_ptr<I_Location>(CreateDiskLocation(PathOf("trigger").c_str())));
        if (create)
            mDatabase->Create();
        else
            mDatabase->Open();
    }
    void Reopen()
    {
        mDatabase->Close();
        Open(false);
    }

    // Looked up afresh at each call, so after Reopen it gives the table of the new database.
    smart_ptr<I_TableEx> Table() const { return smart_ptr<I_TableEx>(mDatabase->get_Table(String("t"))); }

    // A trigger on t as the database would make it, listed and written; nothing is
    // compiled.
    smart_ptr<I_Trigger> Stored(int32_t id, const char* name,
                                uint16_t events = kTriggerEvent_Insert | kTriggerEvent_Update)
    {
        const smart_ptr<I_Trigger> trigger =
            CreateTrigger(smart_ptr<I_DatabaseEx>(static_cast<I_DatabaseEx*>(mDatabase.get())), id, String(name));
        trigger->put_ForEachRow(true);
        trigger->put_Text(String("CREATE TRIGGER ..."));
        trigger->put_TriggerTime(kTriggerTime_After);
        trigger->put_TriggerEvents(events);
        // Attached once its events, time and row flag are set, since the table finds a trigger by
        // these three.
        trigger->put_TriggeringTable(Table());
        mDatabase->AddTrigger(trigger);
        // The first write, made after all values are set. Later setter calls on a trigger with a
        // nonzero ID reach the file without another call of this.
        dynamic_cast<I_SchemaStorable_Impl&>(*trigger).WriteToSchema(true);
        return trigger;
    }

    smart_ptr<zsql::SqlDatabase> mDatabase;
};

// What a test holds of a trigger goes before its database closes: the trigger holds
// the catalogue, whose tables must not outlive the database.
TEST_F(TriggerObjectTest, TheValuesAndTheTableComeBackFromTheFile)
{
    {
        const smart_ptr<I_Trigger> trigger = Stored(5, "tr");
        EXPECT_EQ(trigger, Table()->get_Trigger(kTriggerEvent_Insert, kTriggerTime_After, true));
        EXPECT_EQ(trigger, Table()->get_Trigger(kTriggerEvent_Update, kTriggerTime_After, true));
        // Delete is not in the default event mask, so the same time and row flag find nothing.
        EXPECT_FALSE(Table()->get_Trigger(kTriggerEvent_Delete, kTriggerTime_After, true));
        trigger->put_Enabled(true);
    }
    Reopen();
    {
        // The name was stored as "tr"; the lookup ignores letter case.
        const smart_ptr<I_Trigger> read = mDatabase->get_Trigger(String("TR"));
        ASSERT_TRUE(read);
        EXPECT_EQ(5, read->get_ID());
        EXPECT_TRUE(read->get_Enabled()) << "a single change of a stored trigger is written";
        EXPECT_TRUE(read->get_ForEachRow());
        EXPECT_EQ(kTriggerTime_After, read->get_TriggerTime());
        // Insert | Update, the default mask of Stored, has the value 5.
        EXPECT_EQ(5u, read->get_TriggerEvents());
        EXPECT_EQ("CREATE TRIGGER ...", Utf8(read->get_Text()));
        EXPECT_EQ(1u, read->get_TriggeringObjectType());
        EXPECT_EQ(static_cast<I_Table*>(Table().get()), read->get_TriggeringTable().get());
        EXPECT_EQ(read, Table()->get_Trigger(kTriggerEvent_Update, kTriggerTime_After, true)) << "registered again";
        // One above the highest stored ID: 5 + 1.
        EXPECT_EQ(6, mDatabase->GetNextTriggerID());

        // Detached, it is stored as belonging to nothing.
        read->put_TriggeringTable(nullptr);
        EXPECT_FALSE(Table()->get_Trigger(kTriggerEvent_Insert, kTriggerTime_After, true));
    }
    Reopen();
    // The type was 1 while attached to t and is 0 now. The temporary trigger is released at the
    // end of this statement, before TearDown closes the database.
    EXPECT_EQ(0u, mDatabase->get_Trigger(String("tr"))->get_TriggeringObjectType());
}

// With ID 0 the setters change only the object in memory, so the file keeps what Stored wrote: not
// enabled, time After.
TEST_F(TriggerObjectTest, ATriggerWithoutAnIdWritesOnlyWhenItIsFirstWritten)
{
    {
        const smart_ptr<I_Trigger> trigger = Stored(0, "zero");
        trigger->put_Enabled(true);
        trigger->put_TriggerTime(kTriggerTime_Before);
    }
    Reopen();
    const smart_ptr<I_Trigger> read = mDatabase->get_Trigger(String("zero"));
    ASSERT_TRUE(read);
    EXPECT_FALSE(read->get_Enabled());
    EXPECT_EQ(kTriggerTime_After, read->get_TriggerTime());
}

TEST_F(TriggerObjectTest, NamesChangeOnlyToAFreeNameAndNotByLetterCaseAlone)
{
    {
        const smart_ptr<I_Trigger> first = Stored(1, "first");
        // The returned pointer is dropped; the database's list keeps the trigger alive.
        Stored(2, "second", kTriggerEvent_Delete);
        // Accepted without an error, yet the old spelling stays.
        first->put_Name(String("FIRST"));
        EXPECT_EQ("first", Utf8(first->get_Name()));
        // Collides with "second" despite the capital letter, and the failed call leaves the name
        // as it was.
        EXPECT_EQ(0x91502u, ErrorOf([&] { first->put_Name(String("Second")); }).code);
        EXPECT_EQ("first", Utf8(first->get_Name()));
        first->put_Name(String("renamed"));
        EXPECT_EQ(first, mDatabase->get_Trigger(String("renamed"))) << "the name map follows";
    }
    Reopen();
    // The rename was written by put_Name itself, as the trigger has ID 1.
    EXPECT_TRUE(mDatabase->get_Trigger(String("renamed")));
}

TEST_F(TriggerObjectTest, TheSessionFlagHidesTheStoredOneWithoutChangingIt)
{
    const smart_ptr<I_Trigger> trigger = Stored(3, "tr");
    trigger->put_Enabled(true);
    mDatabase->put_CurrentSession_TriggersEnabled(false);
    EXPECT_FALSE(trigger->get_Enabled());
    mDatabase->put_CurrentSession_TriggersEnabled(true);
    // True again without a new put_Enabled: get_Enabled needs both flags, and the session's left
    // the trigger's own untouched.
    EXPECT_TRUE(trigger->get_Enabled());

    // The plain number 1 gives the same interface pointer as IID_I_Consumer.
    EXPECT_EQ(static_cast<I_Consumer*>(trigger->QueryInterface(IID_I_Consumer)), trigger->QueryInterface(1));
    const I_Consumer* consumer = static_cast<const I_Consumer*>(trigger->QueryInterface(IID_I_Consumer));
    EXPECT_EQ(kConsumer_Trigger, consumer->get_ObjectKind());
    EXPECT_EQ("trigger 'tr'", Utf8(consumer->DescribeSelf()));
}

} // namespace
} // namespace qmx
