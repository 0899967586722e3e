// The aggregates of one field over a selection (null: every existing record of the
// field's table): minimum, maximum, sum and average of the non-NULL values, each
// by a scan of the records in ascending order.
#pragma once

#include "base/object/smart_ptr.h"

namespace qmx
{

class BitSet;
class I_FieldEx;
class I_Value;

// The smallest (greatest) value, the first record's on ties; null when every value
// is NULL. A scan, also for an indexed field; adds 1 to "FIND NOT INDEXED".
smart_ptr<I_Value> FindValue_Min(smart_ptr<const I_FieldEx> field, smart_ptr<BitSet> selection);
smart_ptr<I_Value> FindValue_Max(smart_ptr<const I_FieldEx> field, smart_ptr<BitSet> selection);
// The sum as Long Long (10) for signed integers, Unsigned Long Long (11) for
// unsigned ones (Boolean and Byte included), Double (13) for approximate numbers;
// null when nothing was summed or the field is not numeric.
smart_ptr<I_Value> FindValue_Sum(smart_ptr<const I_FieldEx> field, smart_ptr<BitSet> selection);
// The sum divided by the count of summed values (integer division for integers) as
// a Double; null when nothing was summed.
smart_ptr<I_Value> FindValue_Avg(smart_ptr<const I_FieldEx> field, smart_ptr<BitSet> selection);

} // namespace qmx
