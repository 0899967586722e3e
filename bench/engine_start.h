// The engine started once per benchmark program, as a host starts it, with a page
// cache of 128 MiB that holds every table the benchmarks load.
#pragma once

#include "engine/startup/ZelkovaInit.h"

namespace bench
{

inline void StartEngine()
{
    static const bool started = (qmx::ZelkovaInit(128u << 20), true);
    (void)started;
}

} // namespace bench
