/*
 * Puts a read-only table over rows of expressions and hands it to the base cursor. The constructor
 * stores the rows and names, makes the table and moves to the first record; MakeCursorTable
 * repeats the table step from the same stored rows. The free function chooses who makes the
 * cursor.
 */
#include "engine/sql/frontend/CursorOnValues.h"

#include "base/errors/xException.h"
#include "base/object/I_Database.h"
#include "engine/schema/tables/TableOnValues.h"
#include "engine/sql/frontend/I_SqlDatabaseEx.h"
#include "engine/sql/frontend/SqlEnvironment.h"

namespace qmx
{
namespace zsql
{

namespace
{

constexpr uint32_t kErrInternalFunc = 0x99515;
constexpr auto kValuesLocation = kCursorLocation_Client;
constexpr auto kValuesLock = kLockType_None;
constexpr auto kValuesDirection = kCursorDirection_Scrollable;

smart_ptr<ValueRows> RowsOrNone(const smart_ptr<ValueRows>& rows)
{
    // Null rows become an empty list, so MakeCursorTable can dereference mRows without a check.
    return rows ? rows : smart_ptr<ValueRows>(new ValueRows(1, true));
}

} // namespace

CursorOnValues::CursorOnValues(const smart_ptr<I_SqlDatabaseEx>& database, const smart_ptr<ValueRows>& rows,
                               const smart_ptr<ArrayOfPtrs<String*>>& names)
    : Cursor(database, kValuesLocation, kValuesLock, kValuesDirection), mRows(RowsOrNone(rows)), mNames(names)
{
    // FirstRecord needs the table, so it comes second.
    MakeCursorTable();
    FirstRecord();
}

void CursorOnValues::MakeCursorTable()
{
    const smart_ptr<I_TableEx> table(new TableOnValues(get_Database(), *mRows, u"", mNames));
    SetCursorTable(table);
}

smart_ptr<I_Cursor> MakeCursorOnValues(SqlEnvironment& environment, const smart_ptr<ValueRows>& rows)
{
    // The environment's maker wins even when there is no SQL database; it then receives the null
    // pointer.
    if (environment.mCursorOnValuesMaker)
        return environment.mCursorOnValuesMaker->MakeCursorOnValues(environment.mSqlDatabase, rows, nullptr);
    if (!environment.mSqlDatabase)
        throw xInternalError(kErrInternalFunc, "CursorOnValues");
    return smart_ptr<I_Cursor>(
        new CursorOnValues(smart_ptr<I_SqlDatabaseEx>(environment.mSqlDatabase), rows, nullptr));
}

} // namespace zsql
} // namespace qmx
