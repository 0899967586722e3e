// The path of a host's first database through the SQL database object: create,
// load through one prepared INSERT, query by key, by a key range and by a column
// without an index, change and delete a subset, close and reopen; every answer
// against the model the test keeps of the table, on disk and in RAM.
#include <string>
#include <vector>

#include "tests/integration/IntegrationKit.h"

namespace zk_host
{
namespace test
{
namespace
{

constexpr int32_t kRows = 3000;

class HostPathTest : public ::testing::TestWithParam<qmx::EStorageType>
{
protected:
    void SetUp() override
    {
        mPath = mFolder.path() + "/shop.db";
        mDatabase = CreateShopDatabase(GetParam(), mPath);
        CreateShopTables(*mDatabase);
        LoadCustomers(*mDatabase, 1, kRows);
        mModel = ModelOfRows(1, kRows);
    }

    void TearDown() override
    {
        if (mDatabase)
            Close(*mDatabase);
    }

    bool OnDisk() const { return GetParam() != qmx::kStorage_RAM; }

    void Reopen()
    {
        Close(*mDatabase);
        mDatabase = nullptr;
        mDatabase = OpenShopDatabase(mPath);
    }

    // The queries of the example, each answer against the model.
    void ExpectAnswersOfTheModel()
    {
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

        // An expression over the DOUBLE column compares as a double.
        std::vector<Customer> doubled;
        for (const auto& entry : mModel)
            if (entry.second.balance * 2 == 1001)
                doubled.push_back(entry.second);
        ExpectCustomers(SelectCustomers(*mDatabase, "WHERE balance * 2 = 1001 ORDER BY id"), doubled);

        ExpectCustomers(SelectCustomers(*mDatabase, "ORDER BY id"), Ascending(mModel));
    }

    ScratchFolder mFolder;
    std::string mPath;
    qmx::smart_ptr<qmx::zsql::I_SqlDatabase> mDatabase;
    Model mModel;
};

TEST_P(HostPathTest, EveryAnswerEqualsTheModelsBeforeAndAfterChangesAndReopening)
{
    ExpectAnswersOfTheModel();

    // A subset changes: the active customers above a key get a new name and more money.
    const std::string renamed = "geändert €";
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
    Execute(*mDatabase, "INSERT INTO customer (id, name, balance, since, active) VALUES (" + std::to_string(id) +
                            ", '" + literal.name + "', " + std::to_string(literal.balance) + ", '" +
                            DateText(literal) + "', " + (literal.active ? "TRUE" : "FALSE") + ")");
    mModel.emplace(id, literal);

    for (int pass = 0; pass < (OnDisk() ? 2 : 1); ++pass)
    {
        SCOPED_TRACE(pass == 0 ? "as written" : "after reopening");
        for (const auto& entry : mModel)
        {
            if (entry.first <= kRows && entry.first % 500 != 0)
                continue;
            const Rows found = SelectCustomers(*mDatabase, "WHERE name = ?", &Values().Text(entry.second.name));
            ExpectCustomers(found, {entry.second});
        }
        ExpectCustomers(SelectCustomers(*mDatabase, "WHERE id > ? ORDER BY id", &Values().Long(10000)),
                        Ascending(Model(mModel.upper_bound(10000), mModel.end())));
        if (OnDisk() && pass == 0)
            Reopen();
    }
}

INSTANTIATE_TEST_SUITE_P(Storages, HostPathTest, ::testing::Values(qmx::kStorage_Disk, qmx::kStorage_RAM),
                         [](const ::testing::TestParamInfo<qmx::EStorageType>& info)
                         { return info.param == qmx::kStorage_RAM ? "Ram" : "Disk"; });

} // namespace
} // namespace test
} // namespace zk_host
