// The example's database: a table of customers and a table of their orders, whose
// every column follows from the row number, so a reader can work out each answer,
// and the loaders that fill them through one INSERT with bound values, many rows
// an execution.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "base/errors/ZsqlInterfaces.h"
#include "base/object/Enumerations.h"
#include "base/object/I_Database.h"
#include "base/object/smart_ptr.h"

namespace zk_host
{

struct Customer
{
    int32_t id;
    std::string name; // UTF-8; some names hold characters outside Latin-1
    double balance;
    int32_t year;
    uint16_t month;
    uint16_t day;
    bool active;
};

// Row i of the customer table (i from 1).
Customer CustomerRow(int32_t i);

struct Order
{
    int32_t id;
    int32_t customer; // the id of a customer, a foreign key
    double amount;
};

// The customers that orders refer to: ids kFirstOrdering .. kFirstOrdering + 999.
constexpr int32_t kFirstOrdering = 2001;

// Row j of the order table (j from 1).
Order OrderRow(int32_t j);

// The date text of a customer as the shop database shows dates: "YYYY-MM-DD".
std::string DateText(const Customer& customer);

// Dates in year-month-day order separated by '-', as the shop shows them. The
// format is a setting of the open database object, not of its files, so a host
// sets it each time it opens or reaches the database.
void PutShopDateFormat(qmx::I_Database& database);

// The CREATE TABLE statements of the customer table (an integer key that is unique
// and indexed, a VARCHAR(40), a DOUBLE, a DATE and a BOOLEAN) and of the order
// table (its key, a foreign key to the customer and a DOUBLE), in that order.
extern const char* const kCreateCustomers;
extern const char* const kCreateOrders;
void CreateShopTables(qmx::zsql::I_SqlDatabase& database);

// The statements that add one customer, with five bound values, and one order,
// with three.
extern const char* const kInsertCustomer;
extern const char* const kInsertOrder;

// The rows of one execution of the loaders' INSERT in the batch form. Through a
// server each execution is one request; a request above 1 KB is deflated at
// level 9, whose cost a row grows with the request (longer match chains), so a
// few dozen rows cost less a row than a thousand.
constexpr uint32_t kBatchRows = 40;

// Adds rows first .. last through one INSERT with bound values, kBatchRows rows an
// execution in the batch form; calls progress(i) once row i, a multiple of every,
// is in. Throws when an execution adds fewer rows than it was given.
void LoadCustomers(qmx::zsql::I_SqlDatabase& database, int32_t first, int32_t last,
                   const std::function<void(int32_t)>& progress = nullptr, int32_t every = 0);
// Adds orders first .. last the same way; their customers must be there.
void LoadOrders(qmx::zsql::I_SqlDatabase& database, int32_t first, int32_t last);

} // namespace zk_host
