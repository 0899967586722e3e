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

// The constant that a variable takes for a value: a NULL constant for no value or a
// NULL one, otherwise a new constant of the value's own type holding it. Throws
// xFeatureError ERR_FEATURE_NOT_SUPPORTED (0xA000) for a type that has no constant
// node (binaries, BLOBs, pictures): a variable cannot hold such a value.
smart_ptr<I_ENode> ConstantForAssignment(const smart_ptr<I_Value>& value);
// The same for an expression's value outside any record (record id 0): its toValue,
// or for a node that makes no value object of its own (a scalar subquery) a value
// of the type its result type stands for.
smart_ptr<I_ENode> ConstantForAssignment(I_ENode& expression);

// Throws xCardinalitySQLError, without parameters: ERR_TOO_FEW_VALUES (0x21501)
// when the cursor has more fields than there are variables; ERR_TOO_MUCH_VALUES
// (0x21502) when it has fewer, or when `singleRow` is set and it holds more than
// one record.
void CheckCursorForVariable(const smart_ptr<I_Cursor>& cursor, const smart_ptr<VariableList>& variables,
                            bool singleRow);

// Assigns field i of the cursor's current record to variable i: the
// ConstantForAssignment of its value. A cursor without records sets every
// variable to NULL. A variable beyond the cursor's fields throws
// xCardinalitySQLError ERR_TOO_MUCH_VALUES (0x21502); variables before it have
// been assigned; so have those before a field of a type that no variable holds.
void FetchCursorRowToVariables(const smart_ptr<I_Cursor>& cursor, const smart_ptr<VariableList>& variables);

} // namespace zsql
} // namespace qmx
