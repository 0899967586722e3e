#include "engine/expr/Log10.h"

namespace qmx
{

double Log10[32];

void init_log10()
{
    double power = 1;
    for (double& element : Log10)
    {
        element = power;
        power *= 10;
    }
}

} // namespace qmx
