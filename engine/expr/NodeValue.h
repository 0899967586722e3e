// The value of an expression node for one record as a new value of the type its
// result type stands for.
#pragma once

#include <cstdint>

#include "base/object/smart_ptr.h"

namespace qmx
{

class I_ENode;
class I_Value;
struct DTFormat;

// By result type: integer Long Long, double Double (default precision and scale),
// string String (maximum the text's length), date-time, date and time values
// that keep `format` (not copied; without one, the values' own default format) for
// their text; a NULL value gives a nullable value that is NULL; any other result
// type none.
smart_ptr<I_Value> ValueOfNode(I_ENode& node, uint32_t recId, const DTFormat* format = nullptr);

} // namespace qmx
