/*
 * Supplies the default precision and scale of the two approximate-number fields by handing back
 * the value classes' shared constants, so fields and bare values agree.
 */
#include "engine/schema/fields/ZApproximate.h"

#include "base/values/Value_approximate.h"

namespace qmx
{

uint16_t ZFloat::get_DefaultPrecision() const
{
    return gFloatDefaultPrecision;
}

uint16_t ZFloat::get_DefaultScale() const
{
    return gFloatDefaultScale;
}

uint16_t ZDouble::get_DefaultPrecision() const
{
    return gDoubleDefaultPrecision;
}

uint16_t ZDouble::get_DefaultScale() const
{
    return gDoubleDefaultScale;
}

} // namespace qmx
