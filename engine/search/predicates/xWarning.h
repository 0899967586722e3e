// qmx::xWarning: conditions reported as warnings rather than errors, such as a
// comparison with the NULL literal (ERR_WARNING_NULL_COMPARE 0x1501). It is defined
// with the other classes of the engine's areas in base/errors/EngineErrors.h.
#pragma once

#include "base/errors/EngineErrors.h"
