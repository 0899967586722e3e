// The database and table proxies against the engine-backed test server: a real
// engine behind the wire, so the requests the proxies build are the ones the
// engine reads.
#include <gtest/gtest.h>

#include <functional>
#include <vector>

#include "base/errors/ZsqlInterfaces.h"
#include "base/object/I_Field.h"
#include "base/values/I_Value.h"
#include "base/values/TypeCodes.h"
#include "base/values/ValueFactory.h"
#include "remote/connection/ZC_Connection.h"
#include "remote/core/ClientErrors.h"
#include "remote/proxies/ClientProxyFactories.h"
#include "remote/proxies/ZC_Database.h"
#include "remote/proxies/ZC_SqlDatabase.h"
#include "remote/stubs/ProxyFactories.h"
#include "tests/remote/support/EngineServerProcess.h"
#include "tests/remote/support/Watchdog.h"
#include "tests/support/TestServices.h"

namespace qmx
{
namespace
{

// Each test starts its own server process and connection, so nothing stored by one test reaches
// the next. What the tests do share is process-wide: the installed services, the standard values
// and the proxy factories.
class ProxiesEndToEndTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        test::InstallTestServices();
        internal::RegisterStandardValues();
        InstallClientProxyFactories();
    }
    // Assigning an empty ProxyFactories undoes InstallClientProxyFactories, so a later test in the
    // same process does not inherit these factories.
    void TearDown() override { get_ProxyFactories() = ProxyFactories(); }

    test::Watchdog mWatchdog{"ProxiesEndToEndTest", 90};
};

// Sets one field of the table proxy and stops there. A record changes when the caller follows with
// AddRecord or UpdateRecord. Positions count from 1.
void Put(I_Table& table, uint16_t position, int32_t value)
{
    smart_ptr<I_Value> number(CreateValueLong(false));
    number->put_Long(value);
    table.get_Field(position)->put_Value(number);
}

int32_t Get(const I_Table& table, uint16_t position)
{
    return table.get_Field(position)->get_Value()->get_Long();
}

// The rows from the first record on: RecID and both columns of each.
std::vector<std::vector<int32_t>> ReadBack(I_Table& table)
{
    std::vector<std::vector<int32_t>> rows;
    // FirstRecord returns false on an empty table, which gives an empty list. The walk moves the
    // table's current record, so a caller must set the position again before it edits.
    for (bool more = table.FirstRecord(); more; more = table.NextRecord())
        rows.push_back({static_cast<int32_t>(table.get_RecID()), Get(table, 1), Get(table, 2)});
    return rows;
}

TEST_F(ProxiesEndToEndTest, AnAttachedDatabaseCreatesATableAndItsRecordsChangeOnTheEngine)
{
    test::EngineServerProcess server;
    smart_ptr<ZC_Connection> connection(new ZC_Connection(String("127.0.0.1"), String("anna"), String("secret"),
                                                          nullptr, server.get_Port(), 5, nullptr));
    // The test server takes the password over plain TCP.
    connection->put_PlainPasswordsAllowed(true);
    // No Open call comes first: building the database proxy on the connection is enough to get a
    // nonzero remote id. The password setting therefore has to be made before this line.
    smart_ptr<ZC_Database> database(new ZC_Database(connection.get()));
    ASSERT_NE(0u, database->get_RemoteID());

    smart_ptr<I_Table> table = database->CreateTable("stock", kTblPermanent, kStorage_Default, 1);
    ASSERT_NE(nullptr, table);
    ASSERT_NE(nullptr, table->CreateField(String("item"), kTypeLong, 1, nullptr));
    ASSERT_NE(nullptr, table->CreateField(String("qty"), kTypeLong, 1, nullptr));
    ASSERT_EQ(2, table->get_FieldCount());
    // The lookup ignores case and hands back the proxy that CreateTable returned, not a second one
    // for the same table.
    EXPECT_EQ(table.get(), database->get_Table("STOCK").get());

    // Gives records 1 to 3 the values (100, 10), (200, 20) and (300, 30).
    for (int32_t item : {100, 200, 300})
    {
        Put(*table, 1, item);
        Put(*table, 2, item / 10);
        EXPECT_NE(0u, table->AddRecord());
    }
    EXPECT_EQ(3u, table->get_RecordCount());

    ASSERT_TRUE(table->put_RecID(2));
    Put(*table, 2, 77);
    // An id of 0 means the current record, here 2, whose qty goes from 20 to 77.
    table->UpdateRecord(0);
    ASSERT_TRUE(table->put_RecID(1));
    // The proxy stands on record 1 while record 3 is deleted, so the id passed in decides, not the
    // position.
    table->DeleteRecord(3);

    const std::vector<std::vector<int32_t>> expected{{1, 100, 10}, {2, 200, 77}};
    EXPECT_EQ(expected, ReadBack(*table));
    EXPECT_EQ(2u, table->get_RecordCount());

    // A second connection's proxies see the same rows.
    smart_ptr<ZC_Connection> other(new ZC_Connection(String("127.0.0.1"), String("anna"), String("secret"), nullptr,
                                                     server.get_Port(), 5, nullptr));
    other->put_PlainPasswordsAllowed(true);
    // Nothing is shared with the first connection's proxies, so equal rows here show that the
    // changes reached the engine.
    smart_ptr<ZC_Database> again(new ZC_Database(other.get()));
    smart_ptr<I_Table> seen = again->get_Table("stock");
    ASSERT_NE(nullptr, seen);
    EXPECT_EQ(expected, ReadBack(*seen));
}

TEST_F(ProxiesEndToEndTest, PutRecIDStandsOnTheRecordOfThatIdAfterDeletions)
{
    test::EngineServerProcess server;
    smart_ptr<ZC_Connection> connection(new ZC_Connection(String("127.0.0.1"), String("anna"), String("secret"),
                                                          nullptr, server.get_Port(), 5, nullptr));
    // The test server takes the password over plain TCP.
    connection->put_PlainPasswordsAllowed(true);
    smart_ptr<ZC_Database> database(new ZC_Database(connection.get()));
    smart_ptr<zsql::I_SqlDatabase> sql(zsql::CreateSqlDatabase(connection.get()));
    ASSERT_TRUE(sql);
    // Record 2 of four goes through the table proxy or through SQL, which the
    // proxy does not see.
    struct Case
    {
        const char* table;
        std::function<void(I_Table&)> deleteTwo;
    } const cases[] = {
        {"byclient", [](I_Table& table) { table.DeleteRecord(2); }},
        {"bysql",
         [&](I_Table&)
         {
             // Item 200 was the second row added and so has id 2. Both cases thus remove the same
             // record and can share one list of expected rows.
             EXPECT_EQ(1u, sql->SqlExecute(String("DELETE FROM bysql WHERE item = 200"), smart_ptr<zsql::ValueList>()));
         }},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.table);
        // A new table for each case lets the record ids start at 1 again.
        smart_ptr<I_Table> table = database->CreateTable(c.table, kTblPermanent, kStorage_Default, 1);
        ASSERT_NE(nullptr, table);
        ASSERT_NE(nullptr, table->CreateField(String("item"), kTypeLong, 1, nullptr));
        ASSERT_NE(nullptr, table->CreateField(String("qty"), kTypeLong, 1, nullptr));
        for (int32_t item : {100, 200, 300, 400})
        {
            Put(*table, 1, item);
            Put(*table, 2, item / 10);
            ASSERT_NE(0u, table->AddRecord());
        }
        c.deleteTwo(*table);

        // The ids left are 1, 3 and 4. A move that took 3 as a row position would land on item
        // 400, so reading 300 below proves that the id was used.
        ASSERT_TRUE(table->put_RecID(3));
        EXPECT_EQ(3u, table->get_RecID());
        EXPECT_EQ(300, Get(*table, 1));
        Put(*table, 2, 77);
        table->UpdateRecord(0);
        // A record that is gone: false, and the proxy stays where it was.
        EXPECT_FALSE(table->put_RecID(2));
        EXPECT_EQ(3u, table->get_RecID());
        EXPECT_EQ(300, Get(*table, 1));
        ASSERT_TRUE(table->put_RecID(4));
        EXPECT_EQ(400, Get(*table, 1));
        Put(*table, 2, 44);
        // This update names its record by id, whereas the one above passes 0 for the current
        // record. Both forms have to work after a deletion.
        table->UpdateRecord(4);

        const std::vector<std::vector<int32_t>> expected{{1, 100, 10}, {3, 300, 77}, {4, 400, 44}};
        EXPECT_EQ(expected, ReadBack(*table));
    }
}

} // namespace
} // namespace qmx
