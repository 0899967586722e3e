// The library's version text.
#pragma once

namespace qmx
{

// The constant text "3.5.3 " (with one trailing blank).
const char* GetKernelVersionString();

} // namespace qmx
