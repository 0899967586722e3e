// qmx::MakeConvertValue: the value that holds a text in an index's storage form when
// the index keeps its texts converted by an 8-bit converter.
#pragma once

#include "base/object/smart_ptr.h"

namespace qmx
{

class I_Converter;
class I_Value;
class Value_string;

// An empty text value with the localizable of `model` (a text value) and room for
// the 255 bytes an index form can hold, to be filled by DoAssignFromUTF16(source,
// converter): its index form then holds the converted bytes. Null without a
// converter.
smart_ptr<Value_string> MakeConvertValue(const Value_string& model, I_Converter* converter);

} // namespace qmx
