// qmx::xUDFError: the failures of user-defined functions (registration, dropping,
// return types). It differs from xException only by its class, and is defined with
// the other classes of the engine's areas in base/errors/EngineErrors.h.
#pragma once

#include "base/errors/EngineErrors.h"
