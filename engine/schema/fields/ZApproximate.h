// qmx::ZFloat (type 12, a 4-byte IEEE 754 single) and qmx::ZDouble (type 13, an
// 8-byte double): the approximate-number fields. They differ only in type code and in
// the precision and scale their values get without creation properties: 6 and 5 for
// Float, 15 and 6 for Double (the value classes' defaults). A value takes a plain
// fixed slot of its size in the column.
#pragma once

#include <cstdint>

#include "engine/schema/fields/FldApproximate_Imp.h"

namespace qmx
{

class ZFloat : public FldApproximate_Imp
{
public:
    using FldApproximate_Imp::FldApproximate_Imp;

    uint16_t get_DefaultPrecision() const override;
    uint16_t get_DefaultScale() const override;

protected:
    uint32_t get_TypeCode() const override { return 12; }
};

class ZDouble : public FldApproximate_Imp
{
public:
    using FldApproximate_Imp::FldApproximate_Imp;

    uint16_t get_DefaultPrecision() const override;
    uint16_t get_DefaultScale() const override;

protected:
    uint32_t get_TypeCode() const override { return 13; }
};

} // namespace qmx
