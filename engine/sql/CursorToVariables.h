// The moves of a query result into routine variables, used by SELECT ... INTO, the
// cursor FETCH statement and the assignment of a query to variables: the shape
// check first, then the copy of the current record.
#pragma once

#include "base/errors/ZsqlInterfaces.h"
#include "base/object/Array.h"
#include "base/object/smart_ptr.h"
#include "engine/expr/I_ENode.h"

namespace qmx
{
namespace zsql
{

using VariableList = ArrayOfSmartPtrs<smart_ptr<I_ENode>>;

// Throws xCardinalitySQLError, without parameters: ERR_TOO_FEW_VALUES (0x21501)
// when the cursor has more fields than there are variables; ERR_TOO_MUCH_VALUES
// (0x21502) when it has fewer, or when `singleRow` is set and it holds more than
// one record.
void CheckCursorForVariable(const smart_ptr<I_Cursor>& cursor, const smart_ptr<VariableList>& variables,
                            bool singleRow);

// Assigns field i of the cursor's current record to variable i: a constant of the
// value's type, or NULL for a NULL value. A cursor without records sets every
// variable to NULL. A variable beyond the cursor's fields throws
// xCardinalitySQLError ERR_TOO_MUCH_VALUES (0x21502); variables before it have
// been assigned.
void FetchCursorRowToVariables(const smart_ptr<I_Cursor>& cursor, const smart_ptr<VariableList>& variables);

} // namespace zsql
} // namespace qmx
