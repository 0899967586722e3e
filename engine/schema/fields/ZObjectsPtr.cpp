/*
 * Makes the field's value by asking the value factory for one fixed type code, ignoring the
 * requested type and properties and passing on the flags.
 */
#include "engine/schema/fields/ZObjectsPtr.h"

#include "base/values/I_Value.h"
#include "base/values/TypeCodes.h"
#include "base/values/ValueFactory.h"

namespace qmx
{

ZObjectsPtr::ZObjectsPtr(const String& name) : Field_Imp(name) {}

ZObjectsPtr::~ZObjectsPtr() = default;

void ZObjectsPtr::MakeValue(uint32_t, uint16_t flags, const smart_ptr<const I_PropertyContainer>&)
{
    const smart_ptr<I_Value> value(internal::CreateValue(kTypeObjectsPtr, flags));
    put_OwnValue(value);
}

} // namespace qmx
