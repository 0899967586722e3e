// How a link joins two given tables, compared as objects with the link's first
// table T1 and second table T2.
#pragma once

#include <cstdint>

#include "base/object/smart_ptr.h"

namespace qmx
{

class I_Link;
class I_Table;

// 1 when (first, second) is (T1, T2), 2 when it is (T2, T1), 4 for a link of a
// table to itself when `second` is that table, 5 for anything else.
int32_t DetectLinkDirection_(const smart_ptr<const I_Link>& link, const smart_ptr<const I_Table>& first,
                             const smart_ptr<const I_Table>& second);

} // namespace qmx
