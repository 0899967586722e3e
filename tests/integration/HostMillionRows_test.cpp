// A table of a million rows in a disk database, loaded through the prepared
// INSERT, closed, opened again and queried by key through its index.
#include <string>
#include <vector>

#include "base/object/I_Table.h"
#include "tests/integration/IntegrationKit.h"

namespace zk_host
{
namespace test
{
namespace
{

constexpr int32_t kRows = 1000000;

TEST(HostMillionRowsTest, EveryKeyIsFoundThroughItsIndexAfterReopening)
{
    ScratchFolder folder;
    const std::string path = folder.path() + "/million.db";
    {
        const qmx::smart_ptr<qmx::zsql::I_SqlDatabase> database = CreateShopDatabase(qmx::kStorage_Disk, path);
        CreateShopTables(*database);
        LoadCustomers(*database, 1, kRows);
        Close(*database);
    }

    const qmx::smart_ptr<qmx::zsql::I_SqlDatabase> database = OpenShopDatabase(path);
    EXPECT_EQ(static_cast<uint32_t>(kRows),
              database->get_BaseDatabase()->get_Table(Text("customer"))->get_RecordCount());
    for (int32_t key : {1, 2, 65535, 65536, 500000, 777777, 999999, kRows, kRows + 1, 0, -5})
    {
        SCOPED_TRACE("key " + std::to_string(key));
        std::vector<Customer> expected;
        if (key >= 1 && key <= kRows)
            expected.push_back(CustomerRow(key));
        ExpectCustomers(SelectCustomers(*database, "WHERE id = ?", &Values().Long(key)), expected);
    }
    std::vector<Customer> last;
    for (int32_t key = kRows; key > kRows - 10; --key)
        last.push_back(CustomerRow(key));
    ExpectCustomers(SelectCustomers(*database, "WHERE id >= ? ORDER BY id DESC LIMIT 10", &Values().Long(kRows - 50)),
                    last);
    Close(*database);
}

} // namespace
} // namespace test
} // namespace zk_host
