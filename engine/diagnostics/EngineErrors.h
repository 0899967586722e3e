// The exception classes of the engine: those of its areas, which the client library
// raises too for a server's error answers, are defined in base/errors/EngineErrors.h;
// those of the base library (xOSFileError, xInsufficientError for exhausted
// resources, xInternalError, xTableError, zsql::xCursorError, ...) in
// base/errors/xException.h and base/errors/xZSQLException.h; the codes by name are
// in base/errors/ErrorCodes.h. This header brings them all.
//
// A host catches by class, or catches xException and compares get_ErrorCode with
// the names of base/errors/ErrorCodes.h; get_ErrorString is the message.
#pragma once

#include "base/errors/EngineErrors.h"
#include "base/errors/ErrorCodes.h"
#include "base/errors/xException.h"
#include "base/errors/xZSQLException.h"
