// qmx::Log10: the powers of ten 10^0 to 10^31 that the rounding functions read.
// Filled once by init_log10 at engine start-up, before any expression runs, and
// read-only afterwards.
#pragma once

namespace qmx
{

extern double Log10[32];

// Element i becomes the double nearest 10^i (exact up to 10^22).
void init_log10();

} // namespace qmx
