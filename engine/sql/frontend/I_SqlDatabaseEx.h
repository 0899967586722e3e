// qmx::zsql::I_SqlDatabaseEx: the engine's own side of an SQL database, reached
// through QueryInterface with 455. It extends the public I_SqlDatabase by what the
// statement runner and the cursors need: the plan pool, the cursor registry and the
// cursor IDs, and the database's engine side.
//
// Slot order after the eight operations of I_SqlDatabase: 9 get_PlansPool,
// 10 AddCursor, 11 GetNextCursorID, 12 FreeCursorID, 13 get_BaseDatabaseEx.
#pragma once

#include <cstdint>

#include "base/errors/ZsqlInterfaces.h"
#include "base/object/InterfaceIds.h"
#include "base/object/smart_ptr.h"
#include "engine/interfaces/I_DatabaseEx.h"

namespace qmx
{
namespace zsql
{

class SqlPlanPool;

class I_SqlDatabaseEx : public I_SqlDatabase
{
public:
    static constexpr uint32_t kIID = IID_I_SqlDatabaseEx;

    // The database's cached statement plans; owned by the database.
    virtual SqlPlanPool* get_PlansPool() = 0;
    // Registers the cursor without a reference; the new number of cursors.
    virtual uint32_t AddCursor(I_Cursor& cursor) = 0;
    // The lowest cursor ID (1-65535) not in use, now marked as used; 0 for none.
    virtual uint16_t GetNextCursorID() = 0;
    // The ID is handed out again by a later GetNextCursorID.
    virtual void FreeCursorID(uint16_t id) = 0;
    // The same object as I_DatabaseEx.
    virtual smart_ptr<I_DatabaseEx> get_BaseDatabaseEx() = 0;
};

} // namespace zsql
} // namespace qmx
