// The path of a host's first database through the SQL database object: create,
// load through one prepared INSERT, query by key, by a key range and by a column
// without an index, change and delete a subset, close and reopen; every answer
// against the model the test keeps of the table, on disk and in RAM.
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "tests/integration/IntegrationKit.h"

namespace zk_host
{
namespace test
{
namespace
{

// Runs each test once on a disk database and once in RAM, and judges the answers by a second copy
// of the data held in ordinary maps. SetUp fills the tables and the maps with the same numbered
// rows. A test then makes its changes on both sides, so that ExpectAnswersOfTheModel can work out
// each expected result from mModel and mOrders and compare it with what the SQL returns. The check
// keeps no state of its own, so it can be repeated after a change or a reopening.
constexpr int32_t kRows = 3000;
constexpr int32_t kOrders = 2000;

// gtest builds a new fixture for each test and storage, so no test sees rows left by another.
// Whatever a test writes to customer must also go into mModel, with the same values, before the
// next check.
class HostPathTest : public ::testing::TestWithParam<qmx::EStorageType>
{
protected:
    void SetUp() override
    {
        mPath = mFolder.path() + "/shop.db";
        mDatabase = CreateShopDatabase(GetParam(), mPath);
        CreateShopTables(*mDatabase);
        LoadCustomers(*mDatabase, 1, kRows);
        LoadOrders(*mDatabase, 1, kOrders);
        mModel = ModelOfRows(1, kRows);
        for (int32_t j = 1; j <= kOrders; ++j)
            mOrders.emplace(j, OrderRow(j));
    }

    // gtest calls this even after a failed SetUp. mDatabase is null if creating or reopening the
    // database threw, and then there is nothing to close.
    void TearDown() override
    {
        if (mDatabase)
            Close(*mDatabase);
    }

    bool OnDisk() const { return GetParam() != qmx::kStorage_RAM; }

    void Reopen()
    {
        Close(*mDatabase);
        // Drops the fixture's reference before the file is opened again; with a single assignment
        // the old object would live until the new one was open. If opening throws, mDatabase stays
        // null and TearDown does not close a second time.
        mDatabase = nullptr;
        mDatabase = OpenShopDatabase(mPath);
    }

    // The queries of the example, each answer against the model.
    void ExpectAnswersOfTheModel()
    {
        // Keys 0 and 3001 lie just outside the loaded range and expect no row. After the reopened
        // table takes ten more customers, 3001 is in the model and the same probe expects a row.
        for (int32_t key : {1, 42, 1500, 2500, kRows, kRows + 1, 0})
        {
            SCOPED_TRACE("key " + std::to_string(key));
            std::vector<Customer> expected;
            if (mModel.count(key))
                expected.push_back(mModel.at(key));
            ExpectCustomers(SelectCustomers(*mDatabase, "WHERE id = ?", &Values().Long(key)), expected);
        }

        const int32_t low = 1000, high = 2000;
        std::vector<Customer> range;
        // Walks backwards to imitate ORDER BY id DESC LIMIT 10. With all rows present,
        // upper_bound(2000) points at 2001, so the first step back gives 2000 and the walk ends
        // after 1991. Testing for begin() before the decrement keeps it inside the map.
        for (auto it = mModel.upper_bound(high); it != mModel.begin() && range.size() < 10;)
        {
            --it;
            if (it->first < low)
                break;
            range.push_back(it->second);
        }
        ExpectCustomers(SelectCustomers(*mDatabase, "WHERE id BETWEEN ? AND ? ORDER BY id DESC LIMIT 10",
                                        &Values().Long(low).Long(high)),
                        range);

        // balance is not indexed: the search scans the column.
        const double least = 600.0;
        std::vector<Customer> rich;
        for (const auto& entry : mModel)
            if (entry.second.balance > least && entry.second.active)
                rich.push_back(entry.second);
        ExpectCustomers(
            SelectCustomers(*mDatabase, "WHERE balance > ? AND active = TRUE ORDER BY id", &Values().Double(least)),
            rich);

        // An expression over the DOUBLE column compares, and is a column, as a double.
        std::vector<Customer> doubled;
        // Only a balance of 500.5 matches. It and its double have exact binary forms, so comparing
        // with == is reliable here.
        for (const auto& entry : mModel)
            if (entry.second.balance * 2 == 1001)
                doubled.push_back(entry.second);
        ExpectCustomers(SelectCustomers(*mDatabase, "WHERE balance * 2 = 1001 ORDER BY id"), doubled);
        // With no match the query asks for id 0, which the model never holds, and expects an empty
        // result. With a match, 500.5 gives 1001.5.
        const Rows twice = Select(*mDatabase, "SELECT id, balance * 2 + 0.5 AS twice FROM customer WHERE id = ?",
                                  &Values().Long(doubled.empty() ? 0 : doubled.front().id));
        ASSERT_EQ(doubled.empty() ? 0u : 1u, twice.size());
        if (!doubled.empty())
        {
            EXPECT_EQ(doubled.front().balance * 2 + 0.5, twice.at(0, 1).get_Double());
        }

        ExpectCustomers(SelectCustomers(*mDatabase, "ORDER BY id"), Ascending(mModel));
        ExpectAggregatesOfTheModel();
        ExpectJoinOfTheModel();
    }

    // COUNT(*), and the count and sum of balances of each group of active.
    void ExpectAggregatesOfTheModel()
    {
        const Rows count = Select(*mDatabase, "SELECT COUNT(*) FROM customer");
        // ASSERT leaves only this helper, here before a missing row is read; the caller carries on
        // with its next check.
        ASSERT_EQ(1u, count.size());
        EXPECT_EQ(static_cast<int64_t>(mModel.size()), count.at(0, 0).get_LLong());

        // The map sorts false before true, the order expected from ORDER BY active. A value of
        // active that no customer has gets no entry, just as GROUP BY returns no row for it.
        std::map<bool, std::pair<int64_t, double>> groups;
        for (const auto& entry : mModel)
        {
            groups[entry.second.active].first += 1;
            groups[entry.second.active].second += entry.second.balance;
        }
        const Rows grouped = Select(*mDatabase, "SELECT active, COUNT(*) AS n, SUM(balance) AS total FROM customer "
                                                "GROUP BY active ORDER BY active");
        ASSERT_EQ(groups.size(), grouped.size());
        size_t r = 0;
        for (const auto& group : groups)
        {
            SCOPED_TRACE(group.first ? "active" : "inactive");
            EXPECT_EQ(group.first, grouped.at(r, 0).get_Boolean());
            EXPECT_EQ(group.second.first, grouped.at(r, 1).get_LLong());
            // The engine may add the balances in another order than the model, so the sums may
            // differ by rounding. This comparison allows a few units in the last place, while the
            // counts must be equal.
            EXPECT_DOUBLE_EQ(group.second.second, grouped.at(r, 2).get_Double());
            ++r;
        }
    }

    // The orders of a few customers through the join along the foreign key, and
    // the number of orders of active customers.
    void ExpectJoinOfTheModel()
    {
        const std::string join = "FROM customer JOIN orders ON orders.customer_id = customer.id ";
        for (int32_t customer : {kFirstOrdering, kFirstOrdering + 37, kFirstOrdering + 999, 1})
        {
            SCOPED_TRACE("customer " + std::to_string(customer));
            std::vector<Order> expected;
            // mOrders keeps the orders of customers a test has deleted. The inner join cannot
            // return those, so they are expected only while the customer is in mModel.
            for (const auto& entry : mOrders)
                if (entry.second.customer == customer && mModel.count(customer))
                    expected.push_back(entry.second);
            const Rows rows = Select(*mDatabase,
                                     "SELECT customer.id, customer.name, orders.id, orders.amount " + join +
                                         "WHERE customer.id = ? ORDER BY orders.id",
                                     &Values().Long(customer));
            ASSERT_EQ(expected.size(), rows.size());
            for (size_t r = 0; r < rows.size(); ++r)
            {
                EXPECT_EQ(customer, rows.at(r, 0).get_Long());
                // at() cannot throw here: the loop runs only if orders were expected, and that
                // requires the customer to be in the model.
                EXPECT_EQ(mModel.at(customer).name, Utf8(rows.at(r, 1).get_String(-1)));
                EXPECT_EQ(expected[r].id, rows.at(r, 2).get_Long());
                EXPECT_EQ(expected[r].amount, rows.at(r, 3).get_Double());
            }
        }
        int64_t active = 0;
        // The count() test comes first because at() throws for a deleted customer. The conditional
        // covers the whole && expression, so each order adds 1 or 0.
        for (const auto& entry : mOrders)
            active += mModel.count(entry.second.customer) && mModel.at(entry.second.customer).active ? 1 : 0;
        const Rows count = Select(*mDatabase, "SELECT COUNT(*) " + join + "WHERE customer.active = TRUE");
        ASSERT_EQ(1u, count.size());
        EXPECT_EQ(active, count.at(0, 0).get_LLong());
    }

    // Declared first and so destroyed last: the folder is removed only after the database
    // reference is gone.
    ScratchFolder mFolder;
    std::string mPath;
    qmx::smart_ptr<qmx::zsql::I_SqlDatabase> mDatabase;
    Model mModel;
    std::map<int32_t, Order> mOrders;
};

TEST_P(HostPathTest, EveryAnswerEqualsTheModelsBeforeAndAfterChangesAndReopening)
{
    ExpectAnswersOfTheModel();

    // A subset changes: the active customers above a key get a new name and more money.
    const std::string renamed = "geändert €";
    // Counts the active customers with keys 2801 to 3000, which the UPDATE must report as its
    // number of changed rows.
    uint32_t changed = 0;
    for (auto& entry : mModel)
        if (entry.first > 2800 && entry.second.active)
        {
            entry.second.name = renamed;
            entry.second.balance += 1000;
            ++changed;
        }
    EXPECT_EQ(changed, Execute(*mDatabase, "UPDATE customer SET balance = balance + 1000, name = ? "
                                           "WHERE id > ? AND active = TRUE",
                               &Values().Text(renamed).Long(2800)));

    // A key range and a condition on a column without an index go.
    uint32_t deleted = 0;
    // erase() returns the iterator after the removed entry, so the loop advances by itself only
    // when it keeps a row. This must follow the change above, because a raised balance may no
    // longer be below 5.
    for (auto it = mModel.begin(); it != mModel.end();)
        if ((it->first >= 1200 && it->first <= 1300) || it->second.balance < 5)
        {
            it = mModel.erase(it);
            ++deleted;
        }
        else
        {
            ++it;
        }
    // A row that meets both conditions is removed, and counted, by whichever DELETE runs first.
    // The sum therefore matches the model, which counts it once, in either order of evaluation.
    EXPECT_EQ(deleted, Execute(*mDatabase, "DELETE FROM customer WHERE id BETWEEN 1200 AND 1300") +
                           Execute(*mDatabase, "DELETE FROM customer WHERE balance < 5"));
    ExpectAnswersOfTheModel();

    if (!OnDisk())
        return;
    Reopen();
    ExpectAnswersOfTheModel();
    // The reopened table takes new rows under its index as before.
    LoadCustomers(*mDatabase, kRows + 1, kRows + 10);
    for (int32_t i = kRows + 1; i <= kRows + 10; ++i)
        mModel.emplace(i, CustomerRow(i));
    ExpectAnswersOfTheModel();
}

TEST_P(HostPathTest, TextOutsideLatinOneIsStoredAndReadBackExactly)
{
    const std::vector<std::string> texts = {"€", "日本語", "Grüße, € 5 — 日本語のテキスト", "𝄞 clef", "ÆØÅ ÿ"};
    // Incremented before each use, so the five texts get ids 10001 to 10005 and the literal row
    // 10006, well above the 3000 loaded customers.
    int32_t id = 10000;
    for (const std::string& text : texts)
    {
        Customer row = CustomerRow(++id);
        row.name = text;
        Execute(*mDatabase, kInsertCustomer,
                &Values().Long(row.id).Text(row.name).Double(row.balance).Date(row.year, row.month, row.day).Boolean(
                    row.active));
        mModel.emplace(row.id, row);
    }
    // A literal in the statement text goes the same way as a bound value.
    Customer literal = CustomerRow(++id);
    literal.name = "日本語 literal €";
    // The name is placed between single quotes as it is, so it must not contain one.
    // std::to_string writes six decimals, so the balance must need no more to compare equal later.
    Execute(*mDatabase, "INSERT INTO customer (id, name, balance, since, active) VALUES (" + std::to_string(id) +
                            ", '" + literal.name + "', " + std::to_string(literal.balance) + ", '" +
                            DateText(literal) + "', " + (literal.active ? "TRUE" : "FALSE") + ")");
    mModel.emplace(id, literal);

    for (int pass = 0; pass < (OnDisk() ? 2 : 1); ++pass)
    {
        SCOPED_TRACE(pass == 0 ? "as written" : "after reopening");
        for (const auto& entry : mModel)
        {
            // Of the loaded customers only every 500th is looked up, 500 to 3000, which makes
            // twelve searches a pass with the six new rows.
            if (entry.first <= kRows && entry.first % 500 != 0)
                continue;
            const Rows found = SelectCustomers(*mDatabase, "WHERE name = ?", &Values().Text(entry.second.name));
            // Expects exactly one row, so each name looked up must occur once in the table.
            ExpectCustomers(found, {entry.second});
        }
        ExpectCustomers(SelectCustomers(*mDatabase, "WHERE id > ? ORDER BY id", &Values().Long(10000)),
                        Ascending(Model(mModel.upper_bound(10000), mModel.end())));
        if (OnDisk() && pass == 0)
            Reopen();
    }
}

// The generated suffix becomes part of the test name, so it must be unique and made of letters,
// digits or underscores.
INSTANTIATE_TEST_SUITE_P(Storages, HostPathTest, ::testing::Values(qmx::kStorage_Disk, qmx::kStorage_RAM),
                         [](const ::testing::TestParamInfo<qmx::EStorageType>& info)
                         { return info.param == qmx::kStorage_RAM ? "Ram" : "Disk"; });

} // namespace
} // namespace test
} // namespace zk_host
