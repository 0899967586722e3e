/*
 * Turns integer settings into their names by way of the enum name tables, and gives each name
 * either as text or wrapped in a constant node.
 */
#include "engine/sql/properties/Node_PropertyValueNames.h"

#include "base/text/EnumNames.h"
#include "engine/expr/ENode_Str.h"
#include "engine/sql/frontend/xDataSQLError.h"

namespace qmx
{
namespace zsql
{

namespace
{

constexpr uint32_t kErrInvalidParameterValue = 0x22023; // ERR_INVALID_PARAMETER_VALUE

String Named(const char* text)
{
    // The name tables answer null for a value they do not know, so this one test covers both date
    // formats and collation attributes.
    if (!text)
        throw xDataSQLError(kErrInvalidParameterValue);
    return String(text);
}

} // namespace

String ChooseDateFormatStr(int format)
{
    return Named(DateFormat2String(static_cast<EDateFormat>(format)));
}

smart_ptr<ENode> ChooseDateFormat(int format)
{
    // Built on the text form, so an unnamed value throws the same error here.
    return smart_ptr<ENode>(new ENode_Str(ChooseDateFormatStr(format)));
}

String ChooseAttributeStr(int value)
{
    return Named(ColAttribValue2String(static_cast<UColAttributeValue>(value)));
}

smart_ptr<ENode> ChooseStrengthAttribute(int value)
{
    return smart_ptr<ENode>(new ENode_Str(ChooseAttributeStr(value)));
}

} // namespace zsql
} // namespace qmx
