// The view object and the database's views: INSTEAD OF trigger places and their
// refusals, the compiled query with its use counter, renaming, and the stored ID,
// name and text (short and long) read back when the database opens again; the
// database's creation checks, registration only while open, and dropping.
#include <string>

#include <gtest/gtest.h>

#include "base/errors/xException.h"
#include "engine/diagnostics/Statistics.h"
#include "engine/expr/Name_List.h"
#include "engine/expr/Node.h"
#include "engine/schema/View.h"
#include "tests/engine/schema/catalogue/CatalogueTestKit.h"
#include "tests/support/UnexpectedCall.h"
#include "tests/support/TriggerStubs.h"

namespace qmx
{
namespace
{

using test::ErrorOf;

// A trigger whose name, time and events are chosen by the test, which is what a view looks at when
// it checks and registers one.
class TestTrigger : public test::TriggerStubs<>
{
    QMX_IMPLEMENT_UNKNOWN

public:
    TestTrigger(const char* name, uint32_t time, uint32_t events) : mName(name), mTime(time), mEvents(events) {}

    const INTERFACE_ITEM* GetInterfaceTable() const
    {
        static const INTERFACE_ITEM table[] = {{IID_I_Trigger, OffsetOf<I_Trigger>(this)}, {0, 0}};
        return table;
    }
    const String& get_Name() const override { return mName; }
    bool get_ForEachRow() const override { return true; }
    uint32_t get_TriggerTime() const override { return mTime; }
    uint32_t get_TriggerEvents() const override { return mEvents; }
    smart_ptr<I_Table> get_TriggeringTable() const override { return nullptr; }
    // Checking and registering must neither erase nor run a trigger, so both calls are reported as
    // unexpected.
    void EraseTree() override { test::UnexpectedCall("TestTrigger::EraseTree"); }
    void Execute(uint32_t) override { test::UnexpectedCall("TestTrigger::Execute"); }

private:
    String mName;
    uint32_t mTime;
    uint32_t mEvents;
};

// A node standing for a compiled query.
class QueryNode : public Node
{
};

// Fixes the time to the only one a view accepts, so that a refusal can come only from the events.
smart_ptr<I_Trigger> InsteadOf(const char* name, uint32_t events)
{
    return smart_ptr<I_Trigger>(new TestTrigger(name, kTriggerTime_InsteadOf, events));
}

class ViewTest : public test::CatalogueFixture
{
protected:
    void SetUp() override
    {
        CatalogueFixture::SetUp();
        // Built directly and not through a database, so the tests on this view need no catalogue
        // entry. Each test gets a fresh one without triggers.
        mView = new View(nullptr, 1, String("v"), String("CREATE VIEW v AS SELECT 1"), nullptr, nullptr);
    }

    smart_ptr<View> mView;
};

TEST_F(ViewTest, InsteadOfTriggersFillThePlacesOfTheirEventsAndOnlyTheFirstConflictIsReported)
{
    // Events are bits that can be combined: this one trigger takes the insert and the update
    // place.
    const smart_ptr<I_Trigger> both = InsteadOf("both", kTriggerEvent_Insert | kTriggerEvent_Update);
    // CheckTrigger reports a conflict by throwing and fills no place itself; RegisterTrigger does
    // that afterwards.
    mView->CheckTrigger(both);
    mView->RegisterTrigger(both);
    EXPECT_EQ(both, mView->get_Trigger(kTriggerEvent_Insert));
    EXPECT_EQ(both, mView->get_Trigger(kTriggerEvent_Update));
    EXPECT_FALSE(mView->get_Trigger(kTriggerEvent_Delete));
    EXPECT_FALSE(mView->get_Trigger(static_cast<ETriggerEvent>(3))) << "no event value of its own";

    const smart_ptr<I_Trigger> deletes = InsteadOf("del", kTriggerEvent_Delete);
    mView->CheckTrigger(deletes);
    mView->RegisterTrigger(deletes);

    // Insert is reported before delete; update only is taken by "both".
    const struct
    {
        uint32_t events;
        const char* word;
    } conflicts[] = {{kTriggerEvent_Insert | kTriggerEvent_Delete, "InsertInsteadOf"},
                     {kTriggerEvent_Delete | kTriggerEvent_Update, "UpdateInsteadOf"},
                     {kTriggerEvent_Delete, "DeleteInsteadOf"}};
    // All three places are taken by now. The second row clashes on both of its events, and update
    // is the one reported, so delete comes last in the order of checking.
    for (const auto& conflict : conflicts)
    {
        try
        {
            mView->CheckTrigger(InsteadOf("second", conflict.events));
            // Reached only if nothing was thrown. It records the failure and lets the remaining
            // rows run.
            ADD_FAILURE() << conflict.word;
        }
        catch (const xException& error)
        {
            // The parameters are the name of the refused trigger, the taken place and the name of
            // the view, in that order.
            EXPECT_EQ(0x91506u, error.get_ErrorCode());
            EXPECT_EQ("second", test::Utf8(error.get_Param(1)));
            EXPECT_EQ(conflict.word, test::Utf8(error.get_Param(2)));
            EXPECT_EQ("v", test::Utf8(error.get_Param(3)));
        }
    }

    // Frees both places the trigger held and leaves the one of the delete trigger alone.
    mView->UnRegisterTrigger(both);
    EXPECT_FALSE(mView->get_Trigger(kTriggerEvent_Insert));
    EXPECT_FALSE(mView->get_Trigger(kTriggerEvent_Update));
    EXPECT_EQ(deletes, mView->get_Trigger(kTriggerEvent_Delete));
    // The update place is free again, so the event refused above now passes.
    EXPECT_NO_THROW(mView->CheckTrigger(InsteadOf("again", kTriggerEvent_Update)));
}

TEST_F(ViewTest, TriggersThatAreNotInsteadOfAreRefusedWithTheirTime)
{
    const struct
    {
        uint32_t time;
        const char* word;
    } times[] = {{kTriggerTime_Before, "Before"}, {kTriggerTime_After, "After"}, {kTriggerTime_None, "Unknown"}};
    // No trigger is registered on this view, so the time alone can cause the refusal. A time that
    // is neither before nor after is reported as Unknown.
    for (const auto& time : times)
    {
        const smart_ptr<I_Trigger> trigger(new TestTrigger("t", time.time, kTriggerEvent_Insert));
        try
        {
            mView->CheckTrigger(trigger);
            ADD_FAILURE() << time.word;
        }
        catch (const xException& error)
        {
            EXPECT_EQ(0x91504u, error.get_ErrorCode());
            EXPECT_EQ("t", test::Utf8(error.get_Param(1)));
            EXPECT_EQ(time.word, test::Utf8(error.get_Param(2)));
        }
    }
}

TEST_F(ViewTest, EveryQueryLookupCountsAndANewTextDropsTheCompiledForm)
{
    EXPECT_EQ("view 'v'", test::Utf8(mView->DescribeSelf()));
    EXPECT_FALSE(mView->get_Query());
    const smart_ptr<I_Node> query(new QueryNode());
    mView->put_Query(query);
    mView->put_ColumnNameList(smart_ptr<ColumnName_List>(new ColumnName_List()));
    // This is the second look-up; the first, before any query was set, found null and was counted
    // too. A further get_Query in this test, even inside an EXPECT, would change the 2 below.
    EXPECT_EQ(query, mView->get_Query());
    EXPECT_EQ(2, mView->get_Statistics()->Get(View_Statistics::kExecute)) << "the lookup that found none counts too";

    // The query and the column names were compiled from the old text, so both have to go with it;
    // the column list was set above only to show this.
    mView->put_Text(String("CREATE VIEW v AS SELECT 2"));
    EXPECT_FALSE(mView->get_Query());
    EXPECT_FALSE(mView->get_ColumnNameList());
    EXPECT_EQ("CREATE VIEW v AS SELECT 2", test::Utf8(mView->get_Text()));
}

TEST_F(ViewTest, TheDatabaseChecksNamesAndRegistersViewsOnlyWhileOpen)
{
    const smart_ptr<Database> database = MakeDatabase("closed");
    // The view is made and counted in the statistics but not entered in the name map, so the name
    // v is still free when the database is open.
    const smart_ptr<I_View> unlisted = database->CreateView(String("v"), String("text"), nullptr, nullptr);
    ASSERT_TRUE(unlisted);
    EXPECT_FALSE(database->get_View(String("v"))) << "made on a closed database";
    EXPECT_EQ(1, database->get_Statistics()->Get(Db_Statistics::kCreateView));

    database->Create();
    // A name may not begin with a digit. The error carries the refused name as its parameter.
    const test::ThrownError bad =
        ErrorOf([&] { database->CreateView(String("9v"), String("text"), nullptr, nullptr); });
    EXPECT_EQ(0x88503u, bad.code);
    EXPECT_EQ("9v", bad.param);
    const smart_ptr<I_View> view = database->CreateView(String("v"), String("text"), nullptr, nullptr);
    EXPECT_EQ(view, database->get_View(String("V")));
    // The name alone decides; a different text does not make the view acceptable.
    EXPECT_EQ(0x88502u, ErrorOf([&] { database->CreateView(String("v"), String("other"), nullptr, nullptr); }).code);
    EXPECT_EQ(1u, database->get_ViewCount());

    // Renaming: a change of case alone changes nothing, a name taken by another
    // view is refused, and the name map follows a real rename.
    const smart_ptr<I_View> other = database->CreateView(String("w"), String("text"), nullptr, nullptr);
    view->put_Name(String("V"));
    EXPECT_EQ("v", test::Utf8(view->get_Name()));
    // Names are compared without regard to case, so W meets the existing w. The refused rename
    // leaves the view under its old name.
    EXPECT_EQ(0x88502u, ErrorOf([&] { view->put_Name(String("W")); }).code);
    view->put_Name(String("renamed"));
    EXPECT_FALSE(database->get_View(String("v")));
    EXPECT_EQ(view, database->get_View(String("renamed")));

    // A long text goes to the catalogue's long-text column whole.
    const std::u16string longText(5000, u'x');
    const smart_ptr<I_View> big = database->CreateView(String("big"), String(longText.c_str()), nullptr, nullptr);
    ASSERT_TRUE(big);
    EXPECT_EQ(longText, std::u16string(big->get_Text().c_str()));
    database->DropView(big);

    // Second counted drop after big. The null drop that follows is accepted and not counted, which
    // leaves 2 drops and w as the one remaining view.
    database->DropView(view);
    database->DropView(nullptr);
    EXPECT_FALSE(database->get_View(String("renamed")));
    EXPECT_EQ(1u, database->get_ViewCount());
    EXPECT_EQ(2, database->get_Statistics()->Get(Db_Statistics::kDropView));
    database->Close();
}

TEST_F(ViewTest, StoredViewsComeBackWithTheirTextsButNothingCompiled)
{
    // The statement has 32 characters, so 471 blanks bring it to 503 and 472 bring the other to
    // 504. The pair lies on either side of the limit between the short and the long text column.
    const std::string shortText = "CREATE VIEW s AS SELECT a FROM t" + std::string(503 - 32, ' ');
    const std::string longText = "CREATE VIEW l AS SELECT a FROM t" + std::string(504 - 32, ' ');
    ASSERT_EQ(503u, shortText.size());
    ASSERT_EQ(504u, longText.size());
    {
        const smart_ptr<Database> database = NewDatabase("stored");
        // Only s gets a compiled query, so that its absence after reopening shows that queries are
        // not stored.
        database->CreateView(String("s"), String(shortText.c_str()), nullptr, smart_ptr<I_Node>(new QueryNode()));
        database->CreateView(String("l"), String(longText.c_str()), nullptr, nullptr);
        // A dropped view must leave nothing behind: it does not come back, and its ID is free
        // again for the view n below.
        const smart_ptr<I_View> dropped = database->CreateView(String("d"), String("gone"), nullptr, nullptr);
        database->DropView(dropped);
        // Closed and released before a second database object opens the same name.
        database->Close();
    }
    const smart_ptr<Database> database = MakeDatabase("stored");
    database->Open();
    ASSERT_EQ(2u, database->get_ViewCount());
    const smart_ptr<I_View> s = database->get_View(String("s"));
    const smart_ptr<I_View> l = database->get_View(String("l"));
    ASSERT_TRUE(s && l);
    EXPECT_FALSE(database->get_View(String("d")));
    EXPECT_EQ(1, s->get_ID());
    EXPECT_EQ(2, l->get_ID());
    EXPECT_EQ(shortText, test::Utf8(s->get_Text()));
    EXPECT_EQ(longText, test::Utf8(l->get_Text()));
    EXPECT_FALSE(s->get_Query());
    EXPECT_FALSE(s->get_ColumnNameList());
    // Counts the one look-up just above; opening the database added none.
    EXPECT_EQ(1, s->get_Statistics()->Get(View_Statistics::kExecute));
    // The next view takes the ID after the greatest stored one.
    EXPECT_EQ(3, database->CreateView(String("n"), String("text"), nullptr, nullptr)->get_ID());
    database->Close();
}

} // namespace
} // namespace qmx
