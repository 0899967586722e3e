// qmx::I_ValueApproximate: precision and scale of a Float or Double value, reached
// from the value by QueryInterface. The scale selects the text form; the precision
// is only carried for whoever describes a column. Any 16-bit number is kept.
#pragma once

#include <cstdint>

#include "base/object/I_Unknown.h"

namespace qmx
{

class I_ValueApproximate : public I_Unknown
{
public:
    static constexpr uint32_t kIID = IID_I_ValueApproximate;

    virtual uint16_t get_Precision() const = 0;
    virtual void put_Precision(uint16_t precision) = 0;
    virtual uint16_t get_Scale() const = 0;
    virtual void put_Scale(uint16_t scale) = 0;
};

} // namespace qmx
