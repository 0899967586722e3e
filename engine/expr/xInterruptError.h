// qmx::xInterruptError: an operation stopped before it could give its answer: a
// statement refused while it is being prepared, before any record is touched (a
// column named twice in a column list), or a regular-expression match that ran out
// of its time limit. It differs from xException only by its class, and is defined
// with the other classes of the engine's areas in base/errors/EngineErrors.h.
#pragma once

#include "base/errors/EngineErrors.h"
