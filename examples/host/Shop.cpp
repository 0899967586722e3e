/*
 * Creates the shop's two tables and fills them with rows computed from their number alone, so the
 * same range gives the same content on each load. The tables come first, then the customers, then
 * the orders that refer to them. Each loader sets one Values again for every row and passes it to
 * BatchLoader, which copies it and runs the INSERT whenever kBatchRows rows are gathered.
 */
#include "examples/host/Shop.h"

#include <cstdio>
#include <stdexcept>
#include <string>

#include "base/object/Enumerations.h"
#include "base/object/I_Database.h"
#include "examples/host/HostSql.h"

namespace zk_host
{
namespace
{

// The width of the name column of kCreateCustomers, in characters.
constexpr int32_t kNameLength = 40;

// Gathers the rows of one INSERT and runs them in executions of the batch form of
// kBatchRows rows each (one request each to a server).
class BatchLoader
{
public:
    // The database and the INSERT text are not copied, so both must outlive the loader. Its
    // destruction sends nothing: callers end with Flush, or the last partial batch is lost.
    BatchLoader(qmx::zsql::I_SqlDatabase& database, const char* insert)
        : mDatabase(database), mInsert(insert), mBatch(kBatchRows)
    {
    }

    void Add(const Values& row)
    {
        mBatch.Add(row);
        if (mBatch.size() == kBatchRows)
            Flush();
    }

    // Runs the rows gathered so far; throws when the database added fewer.
    void Flush()
    {
        // Nothing is left when the last row has just filled a batch or reported progress.
        if (mBatch.size() == 0)
            return;
        const uint32_t added = Execute(mDatabase, mInsert, mBatch);
        if (added != mBatch.size())
            throw std::runtime_error("an INSERT of " + std::to_string(mBatch.size()) + " rows added " +
                                     std::to_string(added));
        mBatch.Clear();
    }

private:
    qmx::zsql::I_SqlDatabase& mDatabase;
    const char* mInsert;
    Batch mBatch;
};

} // namespace

const char* const kCreateCustomers = "CREATE TABLE customer (id INTEGER NOT NULL UNIQUE INDEXED, name VARCHAR(40), "
                                    "balance DOUBLE, since DATE, active BOOLEAN)";
const char* const kCreateOrders =
    "CREATE TABLE orders (id INTEGER NOT NULL UNIQUE INDEXED, customer_id INTEGER REFERENCES customer (id), "
    "amount DOUBLE)";
const char* const kInsertCustomer =
    "INSERT INTO customer (id, name, balance, since, active) VALUES (?, ?, ?, ?, ?)";
const char* const kInsertOrder = "INSERT INTO orders (id, customer_id, amount) VALUES (?, ?, ?)";

Customer CustomerRow(int32_t i)
{
    std::string name = "customer " + std::to_string(i);
    if (i % 1000 == 0)
        name = "Kunde " + std::to_string(i) + " €";
    else if (i % 1000 == 500)
        name = "顧客 " + std::to_string(i) + " 日本語";
    // Customer 7 has balance 1.75, date 2007-08-08 and is not active. The day stays within 28, so
    // it exists in every month. Numbers are expected to be non-negative, since a negative
    // remainder would spoil the date.
    return Customer{i,
                    name,
                    i * 0.25,
                    2000 + i % 25,
                    static_cast<uint16_t>(1 + i % 12),
                    static_cast<uint16_t>(1 + i % 28),
                    i % 3 == 0};
}

Order OrderRow(int32_t j)
{
    // Order 30 gives 1110 % 1000 = 110, so customer kFirstOrdering + 110, and amount 40.5. As 37
    // shares no factor with 1000, a run of 1000 orders reaches 1000 different customers, which
    // must exist for the REFERENCES clause.
    return Order{j, kFirstOrdering + (j * 37) % 1000, 10 + j % 90 + 0.5};
}

std::string DateText(const Customer& customer)
{
    char text[32];
    std::snprintf(text, sizeof text, "%04d-%02u-%02u", int(customer.year), unsigned(customer.month),
                  unsigned(customer.day));
    return text;
}

void PutShopDateFormat(qmx::I_Database& database)
{
    database.put_DateFormat(qmx::kYMD);
    database.put_DateSep(u'-');
}

void CreateShopTables(qmx::zsql::I_SqlDatabase& database)
{
    // Customers first, because the orders table refers to them.
    Execute(database, kCreateCustomers);
    Execute(database, kCreateOrders);
}

void LoadCustomers(qmx::zsql::I_SqlDatabase& database, int32_t first, int32_t last,
                   const std::function<void(int32_t)>& progress, int32_t every)
{
    Values values;
    // These placeholders fix the order and types of the parameters. The name gets the column's
    // width, as an empty text alone would have room for one character.
    values.Long(0).Text("", kNameLength).Double(0).Date(2000, 1, 1).Boolean(false);
    BatchLoader loader(database, kInsertCustomer);
    for (int32_t i = first; i <= last; ++i)
    {
        const Customer row = CustomerRow(i);
        values.At(1).put_Long(row.id);
        values.At(2).put_String(Text(row.name));
        values.At(3).put_Double(row.balance);
        PutDate(values.At(4), row.year, row.month, row.day);
        values.At(5).put_Boolean(row.active);
        loader.Add(values);
        // The flush puts the rows up to i into the database before progress hears of them, and
        // every > 0 keeps the remainder from dividing by zero.
        if (progress && every > 0 && i % every == 0)
        {
            loader.Flush();
            progress(i);
        }
    }
    loader.Flush();
}

void LoadOrders(qmx::zsql::I_SqlDatabase& database, int32_t first, int32_t last)
{
    Values values;
    values.Long(0).Long(0).Double(0);
    BatchLoader loader(database, kInsertOrder);
    for (int32_t j = first; j <= last; ++j)
    {
        const Order row = OrderRow(j);
        values.At(1).put_Long(row.id);
        values.At(2).put_Long(row.customer);
        values.At(3).put_Double(row.amount);
        loader.Add(values);
    }
    // Sends the rows that did not fill a batch.
    loader.Flush();
}

} // namespace zk_host
