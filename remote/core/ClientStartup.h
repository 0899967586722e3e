// Start-up and shut-down of the client library, and the small exports of its wire
// conventions. The host calls ZelkovaInitC before making any connection, proxy or
// string of the client and pairs every call with a ZelkovaShutDownC.
#pragma once

#include <cstdint>

namespace qmx
{

// Counted start-up. The first call records the cache size (kept, not used), runs
// the platform step, binds libzremote into libzbase through the loader (nothing is
// bound while another library's string factory is installed) and registers the
// standard value classes; every call answers the new count, or 0 when the platform
// step fails (then nothing is counted).
uint32_t ZelkovaInitC(uint32_t cacheSize);
// Counted shut-down; nothing without a start-up. The last one closes and
// unregisters every remote database of the database manager and then clears the
// string factory: no qmx::String may be used until the next start-up.
void ZelkovaShutDownC();
// The platform start-up step: nothing to do here; true.
bool ZelkovaInitC_win();
// The cache size recorded by the first start-up (8388608 before any).
uint32_t GetRecordedCacheSize();
// No default encoding name: null.
const char* GetDefaultCodepage();
// The byte-order word of the login request.
uint16_t GetByteOrder();

} // namespace qmx
