// qmx::zsql::CursorDef: one cursor declared in a compound statement: its name, the
// query of its DECLARE CURSOR, while it is open the cursor that the query gave, and
// the cursor options with which OPEN runs the query. Kept by value in an
// ArrayOfClasses, so it is copied by assignment; copies share the query and the
// open cursor.
#pragma once

#include "base/errors/ZsqlInterfaces.h"
#include "base/object/smart_ptr.h"
#include "base/text/String.h"
#include "engine/sql/frontend/SqlNode.h"

namespace qmx
{
namespace zsql
{

class CursorDef
{
public:
    // Empty name, no query, not open.
    CursorDef() = default;
    // Not open.
    CursorDef(const String& name, const smart_ptr<SqlNode>& query) : mName(name), mQuery(query) {}
    // The members go in reverse order: the open cursor, the query, the name.
    virtual ~CursorDef() = default;

    CursorDef(const CursorDef&) = default;
    CursorDef& operator=(const CursorDef&) = default;

    String mName;
    smart_ptr<SqlNode> mQuery;
    // Null while the cursor is closed.
    smart_ptr<I_Cursor> mOpenCursor;
    ECursorLocation mCursorLocation{};
    ELockType mLockType{};
    ECursorDirection mCursorDirection{};
};

} // namespace zsql
} // namespace qmx
