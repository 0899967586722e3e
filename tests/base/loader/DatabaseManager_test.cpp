/*
 * Checks the process-wide list of databases: its numbering, lookup by position and name, the
 * shut-down walk and use from several threads at once. Positions count from 1, and 0 or a null
 * pointer means not found. All tests share the one list, so the fixture requires it to be empty
 * before and after each. The list does not keep a database alive; a database has to leave it
 * before it is destroyed, which the fakes do by themselves.
 */
#include "base/loader/DatabaseManager.h"

#include <atomic>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "base/object/smart_ptr.h"
#include "tests/support/FakeDatabase.h"
#include "tests/support/TestServices.h"

namespace qmx
{
namespace
{

using test::FakeDatabase;

class DatabaseManagerTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        test::InstallTestServices();
        // Fatal on purpose: the tests expect exact positions, which a leftover entry would shift,
        // so the test body must not run then.
        ASSERT_EQ(mManager->get_DatabaseCount(), 0u) << "an earlier test left databases registered";
    }
    // Every fake unregisters itself when destroyed, so a test leaves the list empty.
    void TearDown() override { EXPECT_EQ(mManager->get_DatabaseCount(), 0u); }

    // The caller has to hold on to the result: dropping the last pointer destroys the fake, which
    // takes it off the list again.
    static smart_ptr<FakeDatabase> Registered(const char16_t* name, bool remote = false)
    {
        smart_ptr<FakeDatabase> db(new FakeDatabase(name, remote));
        db->Register();
        return db;
    }

    // Fetched while the fixture is constructed, which is before SetUp installs the services.
    DatabaseManager* mManager = DatabaseManager::get_DatabaseManager();
};

TEST_F(DatabaseManagerTest, IsOneSingleton)
{
    EXPECT_EQ(DatabaseManager::get_DatabaseManager(), mManager);
}

TEST_F(DatabaseManagerTest, RegistersEachDatabaseOnceAndMovesLaterOnesDown)
{
    smart_ptr<FakeDatabase> first(new FakeDatabase(u"first.zdb"));
    smart_ptr<FakeDatabase> second(new FakeDatabase(u"second.zdb"));
    smart_ptr<FakeDatabase> third(new FakeDatabase(u"third.zdb"));

    EXPECT_EQ(mManager->RegisterDatabase(first.get()), 1u);
    // Registering again answers the position already held and adds no second entry.
    EXPECT_EQ(mManager->RegisterDatabase(first.get()), 1u);
    EXPECT_EQ(mManager->get_DatabaseCount(), 1u);
    EXPECT_EQ(mManager->RegisterDatabase(second.get()), 2u);
    EXPECT_EQ(mManager->RegisterDatabase(third.get()), 3u);
    EXPECT_EQ(mManager->RegisterDatabase(nullptr), 0u);
    EXPECT_EQ(mManager->get_DatabaseCount(), 3u);

    // The later entries move down, second from 2 to 1 and third from 3 to 2, so a position kept
    // across a removal may name another database.
    mManager->UnRegisterDatabase(first.get());
    EXPECT_EQ(mManager->FindIndex(first.get()), 0u);
    EXPECT_EQ(mManager->FindIndex(second.get()), 1u);
    EXPECT_EQ(mManager->FindIndex(third.get()), 2u);
    EXPECT_EQ(mManager->get_Database(1), second.get());

    // Removing a database that is no longer listed, or null, changes nothing.
    mManager->UnRegisterDatabase(first.get());
    mManager->UnRegisterDatabase(nullptr);
    EXPECT_EQ(mManager->get_DatabaseCount(), 2u);
}

TEST_F(DatabaseManagerTest, FindsDatabasesByPosition)
{
    smart_ptr<FakeDatabase> first = Registered(u"first.zdb");
    smart_ptr<FakeDatabase> second = Registered(u"second.zdb");

    // The u suffix matters: a plain 0 could also be a null name, and the call would be ambiguous
    // between the two overloads.
    EXPECT_EQ(mManager->get_Database(0u), nullptr);
    EXPECT_EQ(mManager->get_Database(1u), first.get());
    EXPECT_EQ(mManager->get_Database(2u), second.get());
    EXPECT_EQ(mManager->get_Database(mManager->get_DatabaseCount() + 1), nullptr);
}

TEST_F(DatabaseManagerTest, FindsDatabasesByNameBeforeThePointIgnoringCase)
{
    smart_ptr<FakeDatabase> shop = Registered(u"shop.zdb");
    smart_ptr<FakeDatabase> archive = Registered(u"Archive");
    smart_ptr<FakeDatabase> dotted = Registered(u"year.2024.zdb");
    smart_ptr<FakeDatabase> shopAgain = Registered(u"SHOP.dat");

    // Only the registered name is cut at its point; the name asked for is compared whole. So
    // "year.2024.zdb" is found as "year", while "year.2024" matches nothing.
    const struct
    {
        const char16_t* name;
        I_Database* found;
    } cases[] = {
        {u"SHOP", shop.get()},                                // the first in list order
        {u"shop", shop.get()},   {u"archive", archive.get()}, // a name without a point compares whole
        {u"year", dotted.get()},                              // cut before the first point
        {u"year.2024", nullptr}, {u"shop.zdb", nullptr},      // the extension is never compared
        {u"sho", nullptr},       {u"", nullptr},
        {nullptr, nullptr},
    };
    for (const auto& c : cases)
    {
        // The index is the label because a name may be null. It works only while c is a reference
        // into the array.
        SCOPED_TRACE(::testing::Message() << "case " << (&c - cases));
        EXPECT_EQ(mManager->get_Database(c.name), c.found);
    }
}

TEST_F(DatabaseManagerTest, MasterIsNamedExactlyMasterZdb)
{
    // Two near misses, one by case and one by the absent extension. The search by name would
    // accept both for "master"; get_MasterDb must not.
    smart_ptr<FakeDatabase> upper = Registered(u"Master.zdb");
    smart_ptr<FakeDatabase> bare = Registered(u"master");
    EXPECT_EQ(mManager->get_MasterDb(), nullptr);

    smart_ptr<FakeDatabase> master = Registered(u"master.zdb");
    EXPECT_EQ(mManager->get_MasterDb(), master.get());
}

TEST_F(DatabaseManagerTest, DestroyClosesTheDatabasesOfOneKindAndUnregistersAll)
{
    // Local and remote databases alternate in the list, so the walk has to step over the other
    // kind. The fakes die at the end of each round, which leaves the list empty for the next.
    for (const bool remote : {false, true})
    {
        SCOPED_TRACE(remote ? "remote" : "local");
        smart_ptr<FakeDatabase> local1 = Registered(u"local1.zdb");
        smart_ptr<FakeDatabase> remote1 = Registered(u"remote1.zdb", true);
        smart_ptr<FakeDatabase> local2 = Registered(u"local2.zdb");
        smart_ptr<FakeDatabase> remote2 = Registered(u"remote2.zdb", true);
        // Its Close throws before it unregisters itself: the manager must do it.
        (remote ? remote1 : local1)->set_CloseThrows(true);

        mManager->Destroy_Databases(remote);

        // The throwing database counts its call too, and the second of its kind is still closed:
        // the exception neither leaves Destroy_Databases nor ends the walk. The other kind is
        // taken off the list without a Close.
        EXPECT_EQ(local1->get_CloseCalls(), remote ? 0 : 1);
        EXPECT_EQ(local2->get_CloseCalls(), remote ? 0 : 1);
        EXPECT_EQ(remote1->get_CloseCalls(), remote ? 1 : 0);
        EXPECT_EQ(remote2->get_CloseCalls(), remote ? 1 : 0);
        EXPECT_EQ(mManager->get_DatabaseCount(), 0u);
        for (FakeDatabase* db : {local1.get(), remote1.get(), local2.get(), remote2.get()})
            EXPECT_EQ(mManager->FindIndex(db), 0u);
    }
}

TEST_F(DatabaseManagerTest, DestroyLeavesClosedDatabasesClosed)
{
    smart_ptr<FakeDatabase> closed = Registered(u"closed.zdb");
    closed->Close();
    // Close takes the database off the list, so it is registered again to give the walk a closed
    // entry.
    closed->Register();
    ASSERT_FALSE(closed->get_IsOpen());

    mManager->Destroy_Databases(false);

    // The one call is the test's own above; 2 would mean that the walk closed it again.
    EXPECT_EQ(closed->get_CloseCalls(), 1);
    EXPECT_EQ(mManager->get_DatabaseCount(), 0u);
}

// A database whose Close drops the last reference to another registered database,
// which unregisters itself as it dies: the walk must not touch it afterwards.
class OwningDatabase : public FakeDatabase
{
public:
    OwningDatabase(const char16_t* name, smart_ptr<FakeDatabase> owned) : FakeDatabase(name), mOwned(owned) {}
    void Close() override
    {
        // Dropped before the base Close, so the owned database dies while the walk is still inside
        // this call.
        mOwned = nullptr;
        FakeDatabase::Close();
    }

private:
    smart_ptr<FakeDatabase> mOwned;
};

class CountedDatabase : public FakeDatabase
{
public:
    // The counter is held by reference and has to outlive the database, whose destructor writes to
    // it.
    CountedDatabase(const char16_t* name, int& destroyed) : FakeDatabase(name), mDestroyed(destroyed) {}
    ~CountedDatabase() override { ++mDestroyed; }

private:
    int& mDestroyed;
};

TEST_F(DatabaseManagerTest, DestroyPassesOverDatabasesThatAnEarlierCloseDestroyed)
{
    int destroyed = 0;
    smart_ptr<FakeDatabase> owner;
    {
        // The block ends this pointer, so the owner then holds the only reference and its Close
        // really destroys the database. The owner is registered first, which leaves the owned one
        // still ahead in list order.
        smart_ptr<FakeDatabase> owned(new CountedDatabase(u"owned.zdb", destroyed));
        owner = new OwningDatabase(u"owner.zdb", owned);
        owner->Register();
        owned->Register();
    }
    smart_ptr<FakeDatabase> last = Registered(u"last.zdb");

    mManager->Destroy_Databases(false);

    EXPECT_EQ(destroyed, 1);
    EXPECT_EQ(owner->get_CloseCalls(), 1);
    // Shows that the walk went on behind the entry that vanished.
    EXPECT_EQ(last->get_CloseCalls(), 1);
    EXPECT_EQ(mManager->get_DatabaseCount(), 0u);
}

// Hosts make and drop databases on threads of their own at once: every registration
// and every removal must hold, or the list keeps a pointer to a destroyed database
// that the shut-down then closes.
TEST_F(DatabaseManagerTest, ThreadsRegisteringAndUnregisteringAtOnceLeaveNoDatabaseBehind)
{
    constexpr int kThreads = 8;
    constexpr int kRounds = 20000;
    // Stays registered throughout, so the end can show that the traffic of the other threads
    // neither removed nor moved it.
    smart_ptr<FakeDatabase> kept(new FakeDatabase(u"kept.zdb"));
    mManager->RegisterDatabase(kept.get());
    std::atomic<int> waiting{kThreads};
    // Registrations not found right after, and removals that did not hold.
    std::atomic<int> lost{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t)
        threads.emplace_back(
            [this, &waiting, &lost]
            {
                // Local to the thread, so it is released before join returns and cannot disturb
                // the final count.
                smart_ptr<FakeDatabase> db(new FakeDatabase(u"t.zdb"));
                // All threads start together, so that their calls meet.
                --waiting;
                while (waiting.load() > 0)
                    std::this_thread::yield();
                for (int i = 0; i < kRounds; ++i)
                {
                    mManager->RegisterDatabase(db.get());
                    // No other thread touches this database, so it must be found here whatever
                    // they do. Its position may shift as others leave, so only 0 counts as lost.
                    if (mManager->FindIndex(db.get()) == 0)
                        ++lost;
                    mManager->UnRegisterDatabase(db.get());
                    if (mManager->FindIndex(db.get()) != 0)
                        ++lost;
                }
            });
    // The threads use locals of this test by reference, so they must have ended before the
    // counters are read and the test returns.
    for (std::thread& thread : threads)
        thread.join();
    EXPECT_EQ(lost.load(), 0);
    EXPECT_EQ(mManager->get_DatabaseCount(), 1u);
    EXPECT_EQ(mManager->get_Database(1), kept.get());
    mManager->UnRegisterDatabase(kept.get());
}

} // namespace
} // namespace qmx
