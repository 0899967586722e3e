// The example host's job on the shop database, the same whichever library serves
// the database: the tables, the prepared INSERT of every customer and order with
// bound values, the questions (a key, key ranges, COUNT, GROUP BY, the join along
// the foreign key) and the changes (UPDATE, DELETE). Each step prints what it did
// and gives its answers as text, so two runs can be compared answer by answer.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "base/errors/ZsqlInterfaces.h"
#include "base/object/smart_ptr.h"

namespace zk_host
{

// The size of a run. The orders refer to customers kFirstOrdering .. + 999, so a
// run holds at least that many customers.
struct ShopSize
{
    int32_t customers = 100000;
    int32_t orders = 20000;
};

// A size of `customers` rows with an order for every fifth; throws
// std::invalid_argument below 3,000 (the customers the orders refer to).
ShopSize SizeOf(int32_t customers);

// Creates the tables and loads every customer and order, printing the progress
// and the load's speed.
void LoadShop(qmx::zsql::I_SqlDatabase& database, const ShopSize& size);
// Asks the questions; the printed answers.
std::string AskShop(qmx::zsql::I_SqlDatabase& database, const ShopSize& size);
// Runs the UPDATE and the DELETE; the printed statements with the changed counts.
std::string ChangeShop(qmx::zsql::I_SqlDatabase& database, const ShopSize& size);

// Parses "--rows N": the size, or the full one without the option. Other options
// are left to the caller; a bad count throws std::invalid_argument.
ShopSize SizeFromArguments(int argc, char** argv);
// The value after `name` among the arguments, or empty.
std::string Argument(int argc, char** argv, const char* name);
// Writes the answers to the file named after "--answers", when there is one, for a
// comparison of two runs; throws std::runtime_error when it cannot.
void WriteAnswers(int argc, char** argv, const std::string& answers);

// Where a host's shop lives, for RunShopJob: how the library starts and stops, how
// the database is reached (the first time, and again after it was closed), how it
// is closed, and what happens in between.
struct ShopHost
{
    const char* title;
    // "reopening", "reconnecting": what the second asking follows.
    const char* again;
    std::function<void()> start;
    std::function<qmx::smart_ptr<qmx::zsql::I_SqlDatabase>(bool again)> open;
    std::function<void(qmx::zsql::I_SqlDatabase&)> close;
    std::function<void()> between;
    std::function<void()> stop;
};

// The whole job: start, load, ask, change, ask, close, reach the database again,
// ask once more, stop; every answer goes to the file of "--answers" when there is
// one. Prints an error that ends the job. The exit status: 0 when the last answers
// are the ones before closing, else 1.
int RunShopJob(int argc, char** argv, const ShopHost& host);

} // namespace zk_host
