/*
 * Builds the work value by cloning the given string value and, for converters other than the two
 * fixed-order UTF-16 ones, turning the clone into a byte buffer.
 */
#include "engine/index/text/ConvertValue.h"

#include <cstdint>

#include "base/text/I_Converter.h"
#include "base/values/I_Value.h"
#include "base/values/Value_string.h"
#include "engine/diagnostics/EngineErrors.h"

namespace qmx
{

namespace
{

constexpr uint32_t kErrMaxLengthTooBig = 0x80511; // ERR_FIELD_MAX_LENGTH_TOO_BIG

// ICU's converter types of UTF-16 with a fixed byte order.
constexpr int32_t kConverterUTF16BigEndian = 5;
constexpr int32_t kConverterUTF16LittleEndian = 6;

} // namespace

smart_ptr<Value_string> MakeConvertValue(const Value_string& value, I_Converter* converter)
{
    if (!converter)
        return nullptr;
    const smart_ptr<I_Value> clone = value.Clone(false);
    smart_ptr<Value_string> result(dynamic_cast<Value_string*>(clone.get()));
    const int32_t type = converter->getType();
    if (type == kConverterUTF16BigEndian || type == kConverterUTF16LittleEndian)
        return result;
    // Added in 64 bits so that the sum cannot wrap: a maximum of 4294967295 gives 4294967296 and
    // is refused, where a 32-bit sum would give 0 and pass the check.
    const uint64_t size = uint64_t(value.get_MaxChars()) + 1;
    if (size > UINT32_MAX)
        throw xFieldError(kErrMaxLengthTooBig);
    result->put_IsSingleByte(true);
    result->put_Allocated(static_cast<uint32_t>(size));
    return result;
}

} // namespace qmx
