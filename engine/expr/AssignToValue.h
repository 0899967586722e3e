// qmx::AssignToValue: stores an expression's result for one record into a typed value.
#pragma once

#include <cstdint>

#include "base/object/smart_ptr.h"

namespace qmx
{

class I_ENode;
class I_Value;

// Evaluates the expression for the record by the value's category:
//   signed        put_LLong(llong_val)
//   unsigned      put_ULLong of llong_val: all 64 bits for an Unsigned Long Long,
//                 the low 32 bits, widened with zeros, for the narrower types
//   approximate   put_Double(double_val)
//   string        the text of str_val (no limit); no text stores the empty text
//   date          a string result parsed with the value's format; a date-time
//                 result's date part; a time result 0; otherwise the low 32 bits
//   time          a string result parsed; a date-time result's time part; a date
//                 result 0; otherwise the low 32 bits
//   date-time     a string result parsed; a date result as the date part (time 0);
//                 a time result as the time part (date 0); otherwise llong_val
//   binary        the bytes of a binary result (toValue), cut to the value's room;
//                 the bytes of the text of any other result
// then the value's null state becomes the expression's is_null. No expression makes
// the value NULL; no value does nothing. Parse errors of the date and time
// conversions (xValueError) pass through.
void AssignToValue(const smart_ptr<I_Value>& value, const smart_ptr<I_ENode>& node, uint32_t recId);

} // namespace qmx
