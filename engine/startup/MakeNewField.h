// qmx::MakeNewField: the field factory by type code. The field it gives is not
// attached to a table and has no value, storage or files until FinishCreate,
// FinishConvert or InitCloned runs; its reference count is 0.
#pragma once

#include <cstdint>

namespace qmx
{

class Field_Imp;
class String;

// Throws xFieldError ERR_FIELD_WRONG_TYPE (0x8050A; the name and the type code as
// text) for ObjectsPtr (31), and xInternalError ERR_INTERNAL_ERROR (0x99000) for a
// type whose field class is not built yet.
Field_Imp* MakeNewField(const String& name, uint32_t type);

} // namespace qmx
