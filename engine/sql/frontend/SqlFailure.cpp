#include "engine/sql/frontend/SqlFailure.h"

#include <antlr/ANTLRException.hpp>

#include <cstdint>
#include <exception>
#include <new>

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
        throw xZSQLException(kErrSqlParserError, ex.toString().c_str());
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
