// qmx::I_ValueBinary: the byte content of a binary value, reached from the value
// by QueryInterface.
#pragma once

#include <cstdint>

#include "base/object/I_Unknown.h"

namespace qmx
{

class I_ValueBinary : public I_Unknown
{
public:
    static constexpr uint32_t kIID = IID_I_ValueBinary;

    // Copies up to n bytes of the data to out; returns the bytes copied.
    virtual uint32_t get_Data(uint8_t* out, uint32_t n) const = 0;
    virtual void put_Data(const uint8_t* bytes, uint32_t n) = 0;
};

} // namespace qmx
