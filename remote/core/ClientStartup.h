// The small exports of the client library's start-up and wire conventions beside
// its entry points: the start-up and shut-down a host calls are declared with the
// other entry points in remote/core/ZelkovaClient.h.
#pragma once

#include <cstdint>

#include "remote/core/ZelkovaClient.h"

namespace qmx
{

// The platform start-up step: nothing to do here; true.
bool ZelkovaInitC_win();
// The cache size recorded by the first start-up (8388608 before any).
uint32_t GetRecordedCacheSize();
// No default encoding name: null.
const char* GetDefaultCodepage();
// The byte-order word of the login request.
uint16_t GetByteOrder();

} // namespace qmx
