/*
 * Starts the engine for the test program and supplies what the tests share: a scratch folder, the
 * model of the customer table, the comparison of query results with it, and a way to read a
 * database from a second process. SelectCustomers fixes the column order that ExpectCustomers
 * reads by position, so the two must change together.
 */
#include "tests/integration/IntegrationKit.h"

#include <stdio.h>
#include <stdlib.h>

#include <algorithm>
#include <filesystem>
#include <stdexcept>

#include "base/errors/xException.h"
#include "base/values/I_ValueDate.h"

namespace zk_host
{
namespace test
{
namespace
{

// Starts the engine once for the whole test program and stops it at the end, as a
// host does around its work.
class EngineEnvironment : public ::testing::Environment
{
public:
    void SetUp() override { StartEngine(ZK_COMPONENTS_DIR); }
    void TearDown() override { StopEngine(); }
};

// Registered during static initialization, before the tests run. gtest takes ownership and deletes
// the object.
const ::testing::Environment* const gEngine = ::testing::AddGlobalTestEnvironment(new EngineEnvironment);

} // namespace

ScratchFolder::ScratchFolder()
{
    // mkdtemp replaces the X characters in place, so this must be a writable array and not a
    // pointer to a literal.
    char pattern[] = "/tmp/zk_integration_XXXXXX";
    if (!mkdtemp(pattern))
        throw std::runtime_error("mkdtemp failed");
    mPath = pattern;
}

ScratchFolder::~ScratchFolder()
{
    std::error_code ignored;
    // The overload with an error code reports a failed removal there; an exception leaving a
    // destructor would end the program.
    std::filesystem::remove_all(mPath, ignored);
}

std::vector<std::string> ScratchFolder::Names() const
{
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(mPath))
        names.push_back(entry.path().filename().string());
    // Directory iteration has no defined order; sorting makes the result repeatable.
    std::sort(names.begin(), names.end());
    return names;
}

void Close(qmx::zsql::I_SqlDatabase& database)
{
    database.get_BaseDatabase()->Close();
}

// Both ends are included, and first above last gives an empty model. last must stay below the
// int32_t maximum, since the loop counter steps past it.
Model ModelOfRows(int32_t first, int32_t last)
{
    Model model;
    for (int32_t i = first; i <= last; ++i)
        model.emplace(i, CustomerRow(i));
    return model;
}

std::vector<Customer> Ascending(const Model& model)
{
    std::vector<Customer> rows;
    for (const auto& entry : model)
        rows.push_back(entry.second);
    return rows;
}

void ExpectCustomers(const Rows& rows, const std::vector<Customer>& expected)
{
    // Both sizes are checked before cells are read by index. A mismatch leaves only this function,
    // not the calling test.
    ASSERT_EQ(5u, rows.columns.size());
    ASSERT_EQ(expected.size(), rows.size());
    for (size_t r = 0; r < rows.size(); ++r)
    {
        const Customer& customer = expected[r];
        SCOPED_TRACE("row " + std::to_string(r + 1) + ", id " + std::to_string(customer.id));
        EXPECT_EQ(customer.id, rows.at(r, 0).get_Long());
        EXPECT_EQ(customer.name, Utf8(rows.at(r, 1).get_String(-1)));
        EXPECT_EQ(customer.balance, rows.at(r, 2).get_Double());
        const auto* date = dynamic_cast<const qmx::I_ValueDate*>(&rows.at(r, 3));
        ASSERT_NE(nullptr, date);
        int32_t year = 0;
        uint16_t month = 0, day = 0;
        date->get_Date(year, month, day);
        // The temporary Customer only carries the date that was read, so both sides pass through
        // DateText and a failure shows two readable dates.
        EXPECT_EQ(DateText(customer), DateText(Customer{0, "", 0, year, month, day, false}));
        EXPECT_EQ(customer.active, rows.at(r, 4).get_Boolean());
    }
}

Rows SelectCustomers(qmx::zsql::I_SqlDatabase& database, const std::string& tail, const Values* values)
{
    return Select(database, "SELECT id, name, balance, since, active FROM customer " + tail, values);
}

// Returns an untouched Failure if the action throws nothing. Exceptions of types other than
// xException pass through to the caller.
Failure FailureOf(const std::function<void()>& action)
{
    Failure failure;
    try
    {
        action();
    }
    catch (const qmx::xException& error)
    {
        failure.code = error.get_ErrorCode();
        // get_Param counts from 1 and params from 0, so params[0] receives parameter 1.
        for (uint32_t i = 0; i < 3; ++i)
            failure.params[i] = Utf8(error.get_Param(i + 1));
        failure.message = Utf8(error.get_ErrorString());
    }
    return failure;
}

std::string ReadInAnotherProcess(const std::string& path, const std::string& query, int& status)
{
    // The shell parses this line: the paths must hold no single quote, and the query no double
    // quote, dollar sign, backquote or backslash. Error output is merged into the returned text.
    const std::string command = std::string("'") + ZK_READER + "' '" + ZK_COMPONENTS_DIR + "' '" + path + "' \"" +
                                query + "\" 2>&1";
    FILE* pipe = popen(command.c_str(), "r");
    if (!pipe)
    {
        status = -1;
        return std::string();
    }
    std::string output;
    char buffer[4096];
    for (size_t n; (n = fread(buffer, 1, sizeof buffer, pipe)) > 0;)
        output.append(buffer, n);
    // Called after reading to the end, so the reader can finish writing. This is a wait status,
    // not a plain exit code: 0 means success, but exit code 1 arrives as 256 on Linux.
    status = pclose(pipe);
    return output;
}

} // namespace test
} // namespace zk_host
