#include "engine/expr/Log10.h"

namespace qmx
{

double Log10[32];

namespace
{

// Written out rather than multiplied up: repeated multiplication in double misses
// the nearest double of several powers above 1e22.
constexpr double kPowersOfTen[32] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,  1e8,  1e9,  1e10,
                                     1e11, 1e12, 1e13, 1e14, 1e15, 1e16, 1e17, 1e18, 1e19, 1e20, 1e21,
                                     1e22, 1e23, 1e24, 1e25, 1e26, 1e27, 1e28, 1e29, 1e30, 1e31};

} // namespace

void init_log10()
{
    for (int i = 0; i < 32; ++i)
        Log10[i] = kPowersOfTen[i];
}

} // namespace qmx
