/*
 * Turns a name and a type code into a new field object. Each public factory checks the name before
 * it constructs anything, so a bad name is reported ahead of a bad type. MakeNewField and
 * MakeNewStoredField share one switch and differ over a code that gives no field: the first
 * throws, the second returns null. CloneField builds on MakeNewField, then has InitCloned join the
 * new field to its source and table.
 */
#include "engine/schema/fields/MakeNewField.h"

#include <memory>

#include "base/errors/xException.h"
#include "base/text/String.h"
#include "base/values/TypeCodes.h"
#include "engine/diagnostics/EngineErrors.h"
#include "engine/expr/SchemaNames.h"
#include "engine/schema/fields/FldDateTime_Imp.h"
#include "engine/schema/fields/ZApproximate.h"
#include "engine/schema/fields/ZBlob.h"
#include "engine/schema/fields/ZBoolean.h"
#include "engine/schema/fields/ZByte.h"
#include "engine/schema/fields/ZField_Numeric_imp.h"
#include "engine/schema/fields/ZFixedBinary.h"
#include "engine/schema/fields/ZObjectPtr.h"
#include "engine/schema/fields/ZPicture.h"
#include "engine/schema/fields/ZRecID.h"
#include "engine/schema/fields/ZString.h"
#include "engine/schema/fields/ZText.h"
#include "engine/schema/fields/ZVarBinary.h"
#include "engine/schema/fields/ZVarChar.h"

namespace qmx
{

namespace
{

constexpr uint32_t kErrFieldBadName = 0x80502;   // ERR_FIELD_BAD_NAME
constexpr uint32_t kErrFieldWrongType = 0x8050A; // ERR_FIELD_WRONG_TYPE
// Until the creation properties or the catalogue give the field its own.
constexpr uint32_t kPictureSegmentSize = 1024;

// What a refused type code's error says of it: the code, then its SQL name, or that
// no field takes the code.
String RefusedTypeText(uint32_t type)
{
    String text;
    text.addUInt(type);
    // The parentheses force the appends to run left to right on `text`; a bare chain of += would
    // group from the right.
    if (const char* name = GetInternalTypeCodeString(type))
        ((text += " (") += name) += ", which no field takes)";
    else
        text += " (no field takes this code)";
    return text;
}

void CheckName(const String& name)
{
    if (!isWellFormedName(name.c_str()))
        throw xFieldError(kErrFieldBadName, name.c_str());
}

} // namespace

Field_Imp* MakeNewVarChar(const String& name, uint32_t maxLength)
{
    CheckName(name);
    return new ZVarChar(name, maxLength);
}

Field_Imp* MakeNewText(const String& name, uint32_t segmentSize)
{
    CheckName(name);
    return new ZText(name, segmentSize);
}

namespace
{

// The field of a type code; null for a code that makes no field.
Field_Imp* NewFieldOfType(const String& name, uint32_t type)
{
    switch (type)
    {
    case 2:
        return new ZBoolean(name);
    case 3:
        return new ZByte(name);
    case 4:
    case 5:
    case 6:
    case 7:
    case 8:
    case 10:
    case 11:
        // The constructor is not given the code, so a field made for 4 and one made for 11 are
        // alike until FinishCreate supplies the type.
        return new ZField_Numeric_imp(name);
    case 9:
        return new ZULong(name);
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
    case 21:
        return new ZFixedBinary(name);
    case 22:
        return new ZVarBinary(name);
    case 28:
        return new ZRecID(name);
    case 29:
        return new ZOID(name);
    case 23:
        return new ZBlob(name, ZBlob::kMinSegmentSize);
    case 24:
        return new ZText(name, ZBlob::kMinSegmentSize);
    case 25:
        return new ZPicture(name, kPictureSegmentSize);
    case 30:
        return new ZObjectPtr(name);
    default:
        return nullptr;
    }
}

} // namespace

Field_Imp* MakeNewField(const String& name, uint32_t type)
{
    CheckName(name);
    if (Field_Imp* field = NewFieldOfType(name, type))
        return field;
    throw xFieldError(kErrFieldWrongType, name.c_str(), RefusedTypeText(type).c_str());
}

Field_Imp* MakeNewStoredField(const String& name, uint32_t type)
{
    // The name is checked even for a code that ends in null: a bad name with code 28 throws, a
    // good one returns null.
    CheckName(name);
    return type == kTypeRecID || type == kTypeOID ? nullptr : NewFieldOfType(name, type);
}

Field_Imp* CloneField(smart_ptr<const I_Field> source, smart_ptr<I_Table> table)
{
    uint32_t type = source->get_Type();
    // Mapped before the factory call, which would otherwise build the built-in classes: 28 becomes
    // 9 and gives a ZULong, 29 becomes 10 and gives a ZField_Numeric_imp.
    if (type == 28 || type == 30)
        type = 9;
    else if (type == 29)
        type = 10;
    // Owned here until InitCloned has succeeded, so that an exception from it deletes the
    // half-made field; release then hands it to the caller.
    std::unique_ptr<Field_Imp> field(MakeNewField(source->get_Name(), type));
    field->InitCloned(source, table);
    return field.release();
}

} // namespace qmx
