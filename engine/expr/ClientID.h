// The id of the client whose request the engine thread is serving; 0 while no
// client is set. Per-client values (user and system variables) are chosen by it.
#pragma once

#include <cstdint>

namespace qmx
{

extern uint32_t gClientID;

} // namespace qmx
