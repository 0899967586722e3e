// Example host: the main job of an embedded database. It starts the engine, creates
// a disk database in a temporary folder, defines two tables linked by a foreign
// key, loads 100,000 customers through one prepared INSERT with bound values and
// their orders, queries them, changes a subset, closes the database, opens it again
// from its files and asks the same questions, printing every answer as a small
// table. It ends with status 1 when an answer after
// reopening differs from the one before, or on any error.
#include <stdlib.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <string>

#include "base/errors/xException.h"
#include "base/object/Enumerations.h"
#include "base/object/I_Database.h"
#include "examples/host/HostSql.h"
#include "examples/host/Shop.h"

namespace
{

using Clock = std::chrono::steady_clock;

constexpr int32_t kRows = 100000;
constexpr int32_t kProgressEvery = 20000;
constexpr int32_t kOrders = 20000;

double SecondsSince(Clock::time_point start)
{
    return std::chrono::duration<double>(Clock::now() - start).count();
}

// Prints the query and its answer, and gives both as text.
std::string Show(qmx::zsql::I_SqlDatabase& database, const std::string& sql)
{
    const std::string shown = "\n" + sql + "\n" + zk_host::FormatRows(zk_host::Select(database, sql));
    std::fputs(shown.c_str(), stdout);
    return shown;
}

void Run(qmx::zsql::I_SqlDatabase& database, const std::string& sql)
{
    const uint32_t changed = zk_host::Execute(database, sql);
    std::printf("\n%s\n-> %u rows changed\n", sql.c_str(), changed);
}

// Loads the rows through one prepared INSERT, timing it.
void Load(qmx::zsql::I_SqlDatabase& database)
{
    std::printf("\n%s\nbinding %d rows of values, one execution each\n", zk_host::kInsertCustomer, kRows);
    const Clock::time_point start = Clock::now();
    zk_host::LoadCustomers(
        database, 1, kRows, [&](int32_t i) { std::printf("  %6d rows, %.2f s\n", i, SecondsSince(start)); },
        kProgressEvery);
    const double seconds = SecondsSince(start);
    std::printf("inserted %d rows in %.2f s: %.0f rows per second\n", kRows, seconds, kRows / seconds);
    std::printf("\n%s\n", zk_host::kInsertOrder);
    zk_host::LoadOrders(database, 1, kOrders);
    std::printf("inserted %d orders of customers %d to %d\n", kOrders, zk_host::kFirstOrdering,
                zk_host::kFirstOrdering + 999);
}

// The questions asked before and after reopening; the answers as printed.
std::string Queries(qmx::zsql::I_SqlDatabase& database)
{
    const char* const questions[] = {
        "SELECT id, name, balance, since, active FROM customer WHERE id = 4242",
        "SELECT id, name, balance FROM customer WHERE id BETWEEN 50000 AND 60000 ORDER BY id DESC LIMIT 10",
        "SELECT id, name, balance FROM customer WHERE balance > 24990 AND active = TRUE ORDER BY id",
        "SELECT id, name, since FROM customer WHERE name LIKE '%日本語%' AND id < 5000 ORDER BY id",
        "SELECT COUNT(*) AS customers FROM customer",
        "SELECT active, COUNT(*) AS customers, SUM(balance) AS total FROM customer GROUP BY active ORDER BY active",
        "SELECT customer.id, customer.name, orders.id, orders.amount FROM customer "
        "JOIN orders ON orders.customer_id = customer.id WHERE customer.id = 2500 ORDER BY orders.id",
    };
    std::string answers;
    for (const char* question : questions)
        answers += Show(database, question);
    return answers;
}

void ListFolder(const char* folder)
{
    std::printf("\nclosed; the folder holds:");
    for (const auto& entry : std::filesystem::directory_iterator(folder))
        std::printf(" %s", entry.path().filename().c_str());
    std::printf("\n");
}

} // namespace

int main()
{
    const Clock::time_point start = Clock::now();
    std::printf("zelkova host example\n");
    bool same = false;
    try
    {
        zk_host::StartEngine(ZK_COMPONENTS_DIR);
        char pattern[] = "/tmp/zk_host_example_XXXXXX";
        const char* folder = mkdtemp(pattern);
        if (!folder)
        {
            std::perror("mkdtemp");
            return 1;
        }
        const std::string path = std::string(folder) + "/shop.db";
        std::printf("database: %s\n", path.c_str());
        std::string before;
        {
            const qmx::smart_ptr<qmx::zsql::I_SqlDatabase> database =
                zk_host::CreateShopDatabase(qmx::kStorage_Disk, path);
            std::printf("\n%s\n%s\n", zk_host::kCreateCustomers, zk_host::kCreateOrders);
            zk_host::CreateShopTables(*database);
            Load(*database);
            Queries(*database);
            Run(*database, "UPDATE customer SET balance = balance + 1000 WHERE id > 99990");
            Run(*database, "DELETE FROM customer WHERE id BETWEEN 50001 AND 50005");
            before = Queries(*database);
            database->get_BaseDatabase()->Close();
        }
        ListFolder(folder);
        std::printf("\nopened again from the files\n");
        {
            const qmx::smart_ptr<qmx::zsql::I_SqlDatabase> database = zk_host::OpenShopDatabase(path);
            same = Queries(*database) == before;
            database->get_BaseDatabase()->Close();
        }
        std::filesystem::remove_all(folder);
        zk_host::StopEngine();
    }
    catch (const qmx::xException& error)
    {
        std::printf("error 0x%X: %s\n", unsigned(error.get_ErrorCode()), zk_host::Utf8(error.get_ErrorString()).c_str());
        return 1;
    }
    catch (const std::exception& error)
    {
        std::printf("error: %s\n", error.what());
        return 1;
    }
    std::printf("\nanswers after reopening: %s\ndone in %.1f s\n", same ? "the same" : "DIFFERENT", SecondsSince(start));
    return same ? 0 : 1;
}
