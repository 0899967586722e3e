/*
 * Turns rows of values into a cursor through the maker held by the environment, passing along its
 * SQL database; without a maker it throws an internal error.
 */
#include "engine/sql/CursorOnValues.h"

#include "base/errors/xException.h"
#include "engine/sql/SqlEnvironment.h"

namespace qmx
{
namespace zsql
{

namespace
{
constexpr uint32_t kErrInternalFunc = 0x99515;
}

smart_ptr<I_Cursor> MakeCursorOnValues(SqlEnvironment& environment, const smart_ptr<ValueRows>& rows)
{
    if (environment.mCursorOnValuesMaker == nullptr)
        throw xInternalError(kErrInternalFunc, "CursorOnValues");
    return environment.mCursorOnValuesMaker->MakeCursorOnValues(environment.mSqlDatabase, rows, nullptr);
}

} // namespace zsql
} // namespace qmx
