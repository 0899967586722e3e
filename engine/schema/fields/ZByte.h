// qmx::ZByte (type 3) and qmx::ZULong (type 9): the two integer fields that differ
// from the plain numeric field. A Byte field's index is a byte index (kind 1) unless
// the field is unique (kind 2); an Unsigned Long field is the one field class that
// may carry the Identity flag (0x40), since its value can hold a record id.
#pragma once

#include "engine/schema/fields/ZField_Numeric_imp.h"

namespace qmx
{

class ZByte : public ZField_Numeric_imp
{
public:
    using ZField_Numeric_imp::ZField_Numeric_imp;

    uint32_t DefineIndexType() const override { return get_Unique() ? 2 : 1; }
};

class ZULong : public ZField_Numeric_imp
{
public:
    using ZField_Numeric_imp::ZField_Numeric_imp;

    uint16_t get_FlagsAlwaysOFF() const override { return 0; }
};

} // namespace qmx
