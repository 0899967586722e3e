#include "engine/sql/frontend/SqlFailure.h"

#include <antlr/ANTLRException.hpp>

#include <cstdint>
#include <exception>
#include <new>
#include <string>

#include "base/errors/xException.h"
#include "base/errors/xZSQLException.h"

namespace qmx
{
namespace zsql
{
namespace
{

constexpr uint32_t kErrSqlParserError = 0x71000;     // ERR_SQL_PARSER_ERROR
constexpr uint32_t kErrInsufficientMemory = 0x53502; // ERR_INSUFFICIENT_MEMORY
constexpr uint32_t kErrInternalError = 0x99000;      // ERR_INTERNAL_ERROR
constexpr char kUnclosedQuote[] = "a quoted text or name is not closed";

} // namespace

void RethrowAsSqlFailure()
{
    try
    {
        throw;
    }
    catch (const xException&)
    {
        throw;
    }
    catch (const antlr::ANTLRException& ex)
    {
        // The scanner's failure on a quoted text or name that is not closed has no
        // text of its own.
        const std::string text = ex.toString();
        throw xZSQLException(kErrSqlParserError, text.empty() ? kUnclosedQuote : text.c_str());
    }
    catch (const std::bad_alloc&)
    {
        throw xInsufficientError(kErrInsufficientMemory);
    }
    catch (const std::exception& ex)
    {
        throw xInternalError(kErrInternalError, ex.what());
    }
}

} // namespace zsql
} // namespace qmx
