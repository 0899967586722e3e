/*
 * Picks the field class for a type code and gives back a new object made from little more than its
 * name; no reference is taken here, so the caller has to hold it.
 */
#include "engine/startup/MakeNewField.h"

#include "base/errors/xException.h"
#include "base/text/String.h"
#include "engine/schema/fields/FldDateTime_Imp.h"
#include "engine/schema/fields/ZApproximate.h"
#include "engine/schema/fields/ZBoolean.h"
#include "engine/schema/fields/ZField_Numeric_imp.h"
#include "engine/schema/fields/ZRecID.h"
#include "engine/schema/fields/ZString.h"
#include "engine/schema/fields/ZVarChar.h"
#include "engine/startup/EngineErrors.h"

namespace qmx
{

namespace
{

constexpr uint32_t kErrFieldWrongType = 0x8050A; // ERR_FIELD_WRONG_TYPE
constexpr uint32_t kErrInternalError = 0x99000;  // ERR_INTERNAL_ERROR

} // namespace

Field_Imp* MakeNewField(const String& name, uint32_t type)
{
    switch (type)
    {
    case 2:
        return new ZBoolean(name);
    // Seven codes share one class and the code is not passed on, so the object cannot learn from
    // this call which of them was asked for.
    case 4:
    case 5:
    case 6:
    case 7:
    case 8:
    case 10:
    case 11:
        return new ZField_Numeric_imp(name);
    case 12:
        return new ZFloat(name);
    case 13:
        return new ZDouble(name);
    case 16:
        return new ZDate(name);
    case 17:
        return new ZTime(name);
    case 18:
        return new ZDateTime(name);
    case 19:
        return new ZString(name, 20);
    case 20:
        return new ZVarChar(name);
    case 28:
        return new ZRecID(name);
    case 29:
        return new ZOID(name);
    case 31:
    {
        String code;
        code.addUInt(type);
        throw xFieldError(kErrFieldWrongType, name.c_str(), code.c_str());
    }
    // Codes with no case, such as 9 or 30, end here; no field has been made yet, so the throw
    // leaves none to free.
    default:
        throw xInternalError(kErrInternalError, "MakeNewField");
    }
}

} // namespace qmx
