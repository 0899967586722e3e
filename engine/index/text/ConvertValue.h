// The conversion value of a string: the work value that holds a text in a storage
// encoding on its way between a string field or a string index and its column.
#pragma once

#include "base/object/smart_ptr.h"

namespace qmx
{

class I_Converter;
class Value_string;

// The conversion value of `value` for a storage converter: none without a converter
// (the field stores its UTF-16 units as they are); an empty clone of the value for
// the UTF-16 big- and little-endian converters; otherwise an empty clone marked
// single-byte with room for get_MaxChars + 1 bytes. Throws xFieldError
// ERR_FIELD_MAX_LENGTH_TOO_BIG (0x80511) when that size does not fit in 32 bits.
smart_ptr<Value_string> MakeConvertValue(const Value_string& value, I_Converter* converter);

} // namespace qmx
