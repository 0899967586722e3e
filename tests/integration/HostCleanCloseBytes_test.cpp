// The bytes a clean Close leaves: a database made, loaded, changed and closed
// through the host's path holds files whose checksums are those of the same work
// done by the build before the database kept a rollback journal. A change to what
// a volume writes, or to the order in which its bytes reach the file, shows here.
#include <cstdint>
#include <fstream>
#include <ios>
#include <iterator>
#include <map>
#include <string>
#include <vector>

#include "tests/integration/IntegrationKit.h"

namespace zk_host
{
namespace test
{
namespace
{

// FNV-1a, 64 bits.
uint64_t Checksum(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    const std::vector<char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    uint64_t hash = 0xcbf29ce484222325ull;
    for (char c : bytes)
    {
        hash ^= static_cast<uint8_t>(c);
        hash *= 0x100000001b3ull;
    }
    return hash;
}

// Customers, orders and a table with a BLOB column; rows deleted and changed, so that
// segments are freed and taken again; flushed in the middle, then closed.
void MakeFixture(const std::string& path)
{
    const qmx::smart_ptr<qmx::zsql::I_SqlDatabase> database = CreateShopDatabase(qmx::kStorage_Disk, path);
    CreateShopTables(*database);
    Execute(*database, "CREATE TABLE note (id INTEGER NOT NULL UNIQUE INDEXED, body BLOB)");
    LoadCustomers(*database, 1, 3000);
    LoadOrders(*database, 1, 500);
    database->get_BaseDatabase()->Flush();
    for (int32_t i = 1; i <= 40; ++i)
        Execute(*database, "INSERT INTO note (id, body) VALUES (" + std::to_string(i) + ", '" +
                               std::string(static_cast<size_t>(i) * 700, static_cast<char>('a' + i % 26)) + "')");
    Execute(*database, "DELETE FROM customer WHERE id > 1500 AND id <= 1700");
    Execute(*database, "UPDATE customer SET balance = balance + 1 WHERE id <= 300");
    Execute(*database, "DELETE FROM note WHERE id <= 10");
    LoadCustomers(*database, 3001, 3400);
    Close(*database);
}

TEST(HostCleanCloseBytesTest, FilesOfACleanCloseAreTheBytesOfTheBuildBeforeTheJournal)
{
    ScratchFolder folder;
    const Failure failure = FailureOf([&] { MakeFixture(folder.path() + "/shop.db"); });
    ASSERT_EQ(0u, failure.code) << std::hex << failure.code << " " << failure.params[0];
    // Made by the build before the journal, from the same work; the description and
    // index files since hold every field's and table's encryption items ("IsEncrypted"
    // 0 and an empty "EncryptedExample"), which that build left out.
    const std::map<std::string, uint64_t> expected = {
        {"shop.db.blb", 0xa5b52f7cb7583136ull},
        {"shop.db.dat", 0x706f6424281dd779ull},
        {"shop.db.ind", 0x32926cb2bcdcfb45ull},
        {"shop.db.zdb", 0xcf7e52ae392071eaull},
    };
    std::map<std::string, uint64_t> sums;
    for (const std::string& name : folder.Names())
        sums[name] = Checksum(folder.path() + "/" + name);
    EXPECT_EQ(expected, sums);
}

} // namespace
} // namespace test
} // namespace zk_host
