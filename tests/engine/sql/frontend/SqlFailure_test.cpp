/*
 * Checks how exceptions that leave the recognisers are turned into the system's own. Each case
 * throws inside a catch-all handler that calls RethrowAsSqlFailure, and the test then examines
 * what comes out: the code, the first parameter and the exception class.
 */
#include "engine/sql/frontend/SqlFailure.h"

#include <antlr/TokenStreamIOException.hpp>

#include <cstdint>
#include <functional>
#include <new>
#include <stdexcept>
#include <string>

#include <gtest/gtest.h>

#include "base/errors/xException.h"
#include "base/errors/xZSQLException.h"
#include "engine/diagnostics/EngineErrors.h"
#include "tests/engine/expr/ExprTestKit.h"

namespace qmx
{
namespace zsql
{
namespace
{

using SqlFailureTest = test::ExprTest;

// Runs `raise` inside the handler that the front end puts around its recognisers.
void Translated(const std::function<void()>& raise)
{
    // RethrowAsSqlFailure takes no argument, so the exception being handled is its only input and
    // it has to be called from within the handler.
    try
    {
        raise();
    }
    catch (...)
    {
        RethrowAsSqlFailure();
    }
}

TEST_F(SqlFailureTest, EveryFailureBelowBecomesTheSystemsExceptionWithItsCode)
{
    // Kept outside the table so that the expected text can be asked of the same object that is
    // thrown.
    const antlr::TokenStreamIOException scanner(std::runtime_error("input in flex scanner failed"));
    struct Case
    {
        const char* name;
        std::function<void()> raise;
        uint32_t code;
        std::string param;
    } cases[] = {
        {"system's own", [] { throw xDBError(0x51508, "t"); }, 0x51508, "t"},
        {"ANTLR runtime", [&] { throw scanner; }, 0x71000, scanner.toString()},
        {"memory", [] { throw std::bad_alloc(); }, 0x53502, ""},
        {"standard library", [] { throw std::out_of_range("vector::_M_range_check"); }, 0x99000,
         "vector::_M_range_check"},
    };
    // Catching the common base lets one loop read every row. It cannot show which subclass
    // arrived, so the two checks after the loop do that.
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        try
        {
            Translated(c.raise);
            ADD_FAILURE() << "nothing thrown";
        }
        catch (const xException& error)
        {
            EXPECT_EQ(c.code, error.get_ErrorCode());
            EXPECT_EQ(c.param, test::Narrow(error.get_Param(1)));
        }
    }
    EXPECT_THROW(Translated([] { throw xDBError(0x51508); }), xDBError) << "the subclass stays";
    EXPECT_THROW(Translated([] { throw antlr::TokenStreamIOException(); }), xZSQLException);
}

TEST_F(SqlFailureTest, TheFrontEndsOwnTransfersPassUnchanged)
{
    // A type with no base class, thus neither a system, ANTLR nor standard exception; it must come
    // out with its type intact.
    struct Transfer
    {
    };
    EXPECT_THROW(Translated([] { throw Transfer(); }), Transfer);
}

} // namespace
} // namespace zsql
} // namespace qmx
