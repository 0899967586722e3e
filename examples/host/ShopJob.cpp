/*
 * Runs the same load, questions and changes against whatever database a ShopHost opens, and checks
 * that the answers survive closing it and reaching it again. RunShopJob drives the rest: it takes
 * the size from the arguments, then passes each opened database to LoadShop, AskShop and
 * ChangeShop. Every statement of the questions and changes goes through Show or Run, which print
 * it with its result and return the same text. Those texts are joined in a fixed order, so
 * comparing two askings is a plain string comparison. An exception from any step ends the job with
 * status 1.
 */
#include "examples/host/ShopJob.h"

#include <chrono>
#include <cstdio>
#include <fstream>
#include <stdexcept>

#include "base/errors/xException.h"
#include "examples/host/HostSql.h"
#include "examples/host/Shop.h"

namespace zk_host
{
namespace
{

using Clock = std::chrono::steady_clock;

// The clock is steady, so setting the system time during a load does not change the result.
double SecondsSince(Clock::time_point start)
{
    return std::chrono::duration<double>(Clock::now() - start).count();
}

// Prints the query and its answer, and gives both as text.
std::string Show(qmx::zsql::I_SqlDatabase& database, const std::string& sql)
{
    const std::string shown = "\n" + sql + "\n" + FormatRows(Select(database, sql));
    std::fputs(shown.c_str(), stdout);
    return shown;
}

// The counterpart of Show for a statement without rows: the count of changed rows is its answer
// and so reaches the answers file.
std::string Run(qmx::zsql::I_SqlDatabase& database, const std::string& sql)
{
    const uint32_t changed = Execute(database, sql);
    const std::string shown = "\n" + sql + "\n-> " + std::to_string(changed) + " rows changed\n";
    std::fputs(shown.c_str(), stdout);
    return shown;
}

std::string Number(int64_t value)
{
    return std::to_string(value);
}

} // namespace

ShopSize SizeOf(int32_t customers)
{
    // The bound is 2001 + 999 = 3,000, the highest customer id an order refers to.
    if (customers < kFirstOrdering + 999)
        throw std::invalid_argument("a shop holds at least " + Number(kFirstOrdering + 999) + " customers");
    // Integer division: 3,000 customers get 600 orders, 100,000 get 20,000.
    return ShopSize{customers, customers / 5};
}

void LoadShop(qmx::zsql::I_SqlDatabase& database, const ShopSize& size)
{
    std::printf("\n%s\n%s\n", kCreateCustomers, kCreateOrders);
    CreateShopTables(database);
    std::printf("\n%s\nbinding %d rows of values, %u rows an execution\n", kInsertCustomer, int(size.customers),
                unsigned(kBatchRows));
    const Clock::time_point start = Clock::now();
    // Reports five times a load: with 100,000 customers, after each 20,000 rows.
    LoadCustomers(
        database, 1, size.customers, [&](int32_t i) { std::printf("  %6d rows, %.2f s\n", int(i), SecondsSince(start)); },
        size.customers / 5);
    // Taken before the orders are loaded, so the speed covers customers alone.
    const double seconds = SecondsSince(start);
    std::printf("inserted %d rows in %.2f s: %.0f rows per second\n", int(size.customers), seconds,
                size.customers / seconds);
    std::printf("\n%s\n", kInsertOrder);
    LoadOrders(database, 1, size.orders);
    std::printf("inserted %d orders of customers %d to %d\n", int(size.orders), int(kFirstOrdering),
                int(kFirstOrdering + 999));
}

std::string AskShop(qmx::zsql::I_SqlDatabase& database, const ShopSize& size)
{
    // The numbers follow the size so that every question has rows to show: the key
    // 4242 and the range 50,000 to 60,000 of the full run, the balances of its last
    // 40 customers.
    const int64_t n = size.customers;
    // With 3,000 customers the questions ask for id 127, ids 1500 to 1800 and balances above 740.
    // The products are 64-bit, since 4242 * n passes the 32-bit range from about 507,000 customers
    // on. The fixed id 2500 lies within the smallest shop and among the customers with orders.
    const std::string questions[] = {
        "SELECT id, name, balance, since, active FROM customer WHERE id = " + Number(4242 * n / 100000),
        "SELECT id, name, balance FROM customer WHERE id BETWEEN " + Number(n / 2) + " AND " + Number(n * 6 / 10) +
            " ORDER BY id DESC LIMIT 10",
        "SELECT id, name, balance FROM customer WHERE balance > " + Number(n / 4 - 10) +
            " AND active = TRUE ORDER BY id",
        "SELECT id, name, since FROM customer WHERE name LIKE '%日本語%' AND id < 5000 ORDER BY id",
        "SELECT COUNT(*) AS customers FROM customer",
        "SELECT active, COUNT(*) AS customers, SUM(balance) AS total FROM customer GROUP BY active ORDER BY active",
        "SELECT customer.id, customer.name, orders.id, orders.amount FROM customer "
        "JOIN orders ON orders.customer_id = customer.id WHERE customer.id = 2500 ORDER BY orders.id",
    };
    std::string answers;
    for (const std::string& question : questions)
        answers += Show(database, question);
    return answers;
}

std::string ChangeShop(qmx::zsql::I_SqlDatabase& database, const ShopSize& size)
{
    // With 100,000 customers the UPDATE covers ids from 99,991 up and the DELETE ids 50,001 to
    // 50,005.
    const int64_t n = size.customers;
    std::string answers = Run(database, "UPDATE customer SET balance = balance + 1000 WHERE id > " + Number(n - 10));
    answers += Run(database, "DELETE FROM customer WHERE id BETWEEN " + Number(n / 2 + 1) + " AND " + Number(n / 2 + 5));
    return answers;
}

std::string Argument(int argc, char** argv, const char* name)
{
    // The loop stops one short of the end, so a name given last, without a value, counts as
    // absent. The first match wins.
    for (int i = 1; i + 1 < argc; ++i)
        if (std::string(argv[i]) == name)
            return argv[i + 1];
    return std::string();
}

ShopSize SizeFromArguments(int argc, char** argv)
{
    const std::string rows = Argument(argc, argv, "--rows");
    if (rows.empty())
        return ShopSize();
    size_t used = 0;
    long count = 0;
    try
    {
        count = std::stol(rows, &used);
    }
    catch (const std::exception&)
    {
        // Text that is no number, or is out of range, joins the check below: rows is not empty
        // here, so 0 never equals its size. "12x" fails there too, with 2 of 3 characters used.
        used = 0;
    }
    if (used != rows.size() || count <= 0 || count > 100000000)
        throw std::invalid_argument("--rows takes a count of customers, not " + rows);
    return SizeOf(static_cast<int32_t>(count));
}

void WriteAnswers(int argc, char** argv, const std::string& answers)
{
    const std::string path = Argument(argc, argv, "--answers");
    if (path.empty())
        return;
    // Binary mode keeps line ends as they are, so files of two runs compare byte by byte.
    std::ofstream file(path, std::ios::binary | std::ios::trunc);
    file << answers;
    // A failed open also shows here, because the stream stays in its failed state; the destructor
    // would drop a write error silently.
    if (!file.flush())
        throw std::runtime_error("the answers cannot be written to " + path);
}

int RunShopJob(int argc, char** argv, const ShopHost& host)
{
    const Clock::time_point start = Clock::now();
    std::printf("%s\n", host.title);
    bool same = false;
    try
    {
        const ShopSize size = SizeFromArguments(argc, argv);
        host.start();
        std::string answers;
        std::string before;
        {
            // The inner block releases this reference before between() runs and the database is
            // opened again.
            const qmx::smart_ptr<qmx::zsql::I_SqlDatabase> database = host.open(false);
            LoadShop(*database, size);
            answers = AskShop(*database, size);
            answers += ChangeShop(*database, size);
            // Asked after the changes, so the comparison also covers the updated and deleted rows.
            before = AskShop(*database, size);
            host.close(*database);
        }
        host.between();
        {
            const qmx::smart_ptr<qmx::zsql::I_SqlDatabase> database = host.open(true);
            const std::string after = AskShop(*database, size);
            same = after == before;
            answers += before + after;
            host.close(*database);
        }
        host.stop();
        WriteAnswers(argc, argv, answers);
    }
    catch (const qmx::xException& error)
    {
        std::printf("error 0x%X: %s\n", unsigned(error.get_ErrorCode()), Utf8(error.get_ErrorString()).c_str());
        return 1;
    }
    catch (const std::exception& error)
    {
        std::printf("error: %s\n", error.what());
        return 1;
    }
    std::printf("\nanswers after %s: %s\ndone in %.1f s\n", host.again, same ? "the same" : "DIFFERENT",
                SecondsSince(start));
    return same ? 0 : 1;
}

} // namespace zk_host
