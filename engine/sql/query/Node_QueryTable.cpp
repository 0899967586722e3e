/*
 * Serves a whole stored table as a query result. Preparation looks the name up and keeps a bare
 * pointer; execution opens a cursor on that table and leaves it both in the environment and in the
 * node. Preparation has to come first, since execution refuses a null pointer.
 */
#include "engine/sql/query/Node_QueryTable.h"

#include "base/io/I_Stream.h"
#include "engine/diagnostics/EngineErrors.h"
#include "engine/diagnostics/WarningLog.h"
#include "engine/expr/FindTableEx.h"
#include "engine/expr/NodePrint.h"
#include "engine/expr/Node_Explain.h"
#include "engine/interfaces/I_DatabaseEx.h"
#include "engine/interfaces/I_TableEx.h"
#include "engine/sql/frontend/Cursor.h"
#include "engine/sql/frontend/SqlEnvironment.h"

namespace qmx
{
namespace zsql
{

namespace
{
constexpr uint32_t kErrTableNotFound = 0x70503;
}

void Node_QueryTable::PreprocessSql(SqlEnvironment& environment)
{
    smart_ptr<I_TableEx> table;
    {
        // The inner braces end the guard right after the lookup, so the error below is raised
        // outside it.
        WarningsOff quiet;
        // Without a database the table stays null, and the name is reported as not found.
        table = environment.mDatabase ? FindTableEx(environment.mDatabase->get_Tables(), mTableName) : nullptr;
    }
    if (!table)
        throw xTableError(kErrTableNotFound, mTableName.c_str());
    mTable = table.get();
}

void Node_QueryTable::ExecuteSql(SqlEnvironment& environment, smart_ptr<Node_Explain>)
{
    if (mTable == nullptr)
        throw xTableError(kErrTableNotFound, mTableName.c_str());
    // Location, lock type and direction are read at each run, not at preparation, so a prepared
    // node follows the options of the environment it runs in.
    const smart_ptr<Cursor> cursor(new Cursor(smart_ptr<I_SqlDatabaseEx>(environment.mSqlDatabase),
                                              smart_ptr<I_TableEx>(mTable), environment.mCursorLocation,
                                              environment.mLockType, environment.mCursorDirection));
    environment.mCursor = smart_ptr<I_Cursor>(cursor.get());
    mCursor = environment.mCursor;
}

uint32_t Node_QueryTable::get_ColumnCount()
{
    return mTable != nullptr ? static_cast<uint16_t>(mTable->get_FieldCount()) : 0;
}

void Node_QueryTable::Dump(I_OStream& stream)
{
    print(stream, "QueryTable");
    stream.IndentRight();
    if (!mTableName.isEmpty())
        print(stream, mTableName);
    stream.IndentLeft();
}

} // namespace zsql
} // namespace qmx
