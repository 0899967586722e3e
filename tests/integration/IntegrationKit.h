// What the integration tests share: the engine started once per process as a host
// starts it, scratch folders, databases made and opened through the public
// interfaces, and the model of the customer table that the answers are checked
// against.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "base/errors/ZsqlInterfaces.h"
#include "base/object/Enumerations.h"
#include "base/object/I_Database.h"
#include "examples/host/HostSql.h"
#include "examples/host/LocalEngine.h"
#include "examples/host/Shop.h"

namespace zk_host
{
namespace test
{

// A new folder under /tmp, removed with everything in it at destruction.
class ScratchFolder
{
public:
    ScratchFolder();
    ~ScratchFolder();
    ScratchFolder(const ScratchFolder&) = delete;
    ScratchFolder& operator=(const ScratchFolder&) = delete;

    const std::string& path() const { return mPath; }
    // The names of what the folder holds, sorted.
    std::vector<std::string> Names() const;

private:
    std::string mPath;
};

// Closes the database through its base database.
void Close(qmx::zsql::I_SqlDatabase& database);

// The customer table as the test believes it to be, by id.
using Model = std::map<int32_t, Customer>;

Model ModelOfRows(int32_t first, int32_t last);

// The rows of the model from low to high id, or in reverse.
std::vector<Customer> Ascending(const Model& model);

// Each row of the answer, read by its typed accessors, equals the customer at the
// same place: id, name (exactly, as UTF-8), balance, date and flag.
void ExpectCustomers(const Rows& rows, const std::vector<Customer>& expected);

// The answer of a query that selects the five columns of the customer table.
Rows SelectCustomers(qmx::zsql::I_SqlDatabase& database, const std::string& tail, const Values* values = nullptr);

// The code and texts of the xException the action throws; code 0 when it throws none.
struct Failure
{
    uint32_t code = 0;
    std::string params[3];
    std::string message; // get_ErrorString, as UTF-8
};
Failure FailureOf(const std::function<void()>& action);

// Runs the reader program (a second process) over the database at path: what it
// prints, its error included ("error 0x<code>: <message>"), and its exit status.
std::string ReadInAnotherProcess(const std::string& path, const std::string& query, int& status);

} // namespace test
} // namespace zk_host
