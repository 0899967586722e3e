/*
 * Moves one cursor record into routine variables by turning each field value into a constant node
 * and assigning that. CheckCursorForVariable compares the shapes and is meant to run before
 * FetchCursorRowToVariables, which assigns one variable after another and does not undo earlier
 * assignments when a later one throws.
 */
#include "engine/sql/routines/CursorToVariables.h"

#include "base/object/I_Field.h"
#include "base/values/I_Value.h"
#include "engine/diagnostics/EngineErrors.h"
#include "engine/expr/ENode_Const.h"
#include "engine/expr/ENode_TypeDef.h"
#include "engine/expr/NodeFactory.h"
#include "engine/expr/NodeValue.h"

namespace qmx
{
namespace zsql
{

namespace
{

constexpr uint32_t kErrTooFewValues = 0x21501;  // ERR_TOO_FEW_VALUES
constexpr uint32_t kErrTooMuchValues = 0x21502; // ERR_TOO_MUCH_VALUES
constexpr uint32_t kErrFeatureNotSupported = 0xA000; // ERR_FEATURE_NOT_SUPPORTED

} // namespace

smart_ptr<I_ENode> ConstantForAssignment(const smart_ptr<I_Value>& value)
{
    if (!value || value->get_IsNull())
        return smart_ptr<I_ENode>(new ENode_Null());
    smart_ptr<I_ENode> constant(make_enode_const_helper(value->get_Type(), value, nullptr));
    if (!constant)
        throw xFeatureError(kErrFeatureNotSupported, "Assign a value of this type to a variable");
    return constant;
}

smart_ptr<I_ENode> ConstantForAssignment(I_ENode& expression)
{
    smart_ptr<I_Value> value = expression.toValue();
    // Only a missing value object leads to the second attempt. A value object that holds NULL is
    // kept and becomes a NULL constant.
    if (!value)
        value = ValueOfNode(expression, 0);
    return ConstantForAssignment(value);
}

void CheckCursorForVariable(const smart_ptr<I_Cursor>& cursor, const smart_ptr<VariableList>& variables, bool singleRow)
{
    const uint32_t fields = cursor->get_FieldCount();
    const uint32_t count = variables->get_Count();
    // The error names the side that falls short: 3 fields for 2 variables are too few values, 2
    // fields for 3 variables too many. An empty cursor passes if the counts match, even with
    // `singleRow`.
    if (fields > count)
        throw xCardinalitySQLError(kErrTooFewValues);
    if (fields < count || (singleRow && cursor->get_RecordCount() > 1))
        throw xCardinalitySQLError(kErrTooMuchValues);
}

void FetchCursorRowToVariables(const smart_ptr<I_Cursor>& cursor, const smart_ptr<VariableList>& variables)
{
    // Without records there is no current row to read, so the fields are not touched and every
    // variable receives a NULL constant.
    const bool hasRows = cursor->get_RecordCount() != 0;
    const uint32_t fields = cursor->get_FieldCount();
    for (uint32_t i = 1; i <= variables->get_Count(); ++i)
    {
        smart_ptr<I_ENode> value;
        if (!hasRows)
            value = new ENode_Null();
        else
        {
            // The shape check comes first at every caller; this keeps a caller that
            // skipped it from reading a field that is not there.
            if (i > fields)
                throw xCardinalitySQLError(kErrTooMuchValues);
            value = ConstantForAssignment(cursor->get_Field(static_cast<uint16_t>(i))->get_Value());
        }
        variables->get_ItemAt(i)->Assign(value);
    }
}

} // namespace zsql
} // namespace qmx
