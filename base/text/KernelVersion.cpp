/*
 * Returns a string literal, so callers must not free it.
 */
#include "base/text/KernelVersion.h"

namespace qmx
{

const char* GetKernelVersionString()
{
    return "3.5.3 ";
}

} // namespace qmx
