// qmx::zsql::xDataSQLError: a statement's data cannot be stored as asked (0x22xxx),
// such as a query column that cannot feed a BLOB-like column (ERR_CONVERT_NOT_ALLOWED,
// 0x22501). It is defined with the other classes of the engine's areas in
// base/errors/EngineErrors.h.
#pragma once

#include "base/errors/EngineErrors.h"
