// The exception classes of the engine. Each is an xException that differs only by
// its class, so that callers can catch one area's failures; a throw site builds it
// from the error code and the texts its message template expects, in order.
// The classes that the client library throws too (xTableError, zsql::xCursorError)
// and those of the base library (xOSFileError, xInsufficientError for exhausted
// resources, xInternalError, ...) are in base/errors/xException.h and
// base/errors/xZSQLException.h; the codes by name are in base/errors/ErrorCodes.h.
// The index layer throws xIndexError (engine/index/xIndexError.h), data
// conversions of statements zsql::xDataSQLError (engine/sql/frontend/xDataSQLError.h).
//
// A host catches by class, or catches xException and compares get_ErrorCode with
// the names of base/errors/ErrorCodes.h; get_ErrorString is the message.
#pragma once

#include "base/errors/ErrorCodes.h"
#include "base/errors/xException.h"
#include "base/errors/xZSQLException.h"

namespace qmx
{

// The database as a whole (0x515xx: location, version, read-only, not found,
// already exists, ambiguous identifier).
class xDBError : public xException
{
public:
    using xException::xException;
    void DummyCall() const override {}
};

// Fields (0x805xx).
class xFieldError : public xException
{
public:
    using xException::xException;
    void DummyCall() const override {}
};

// Links (0x815xx).
class xLinkError : public xException
{
public:
    using xException::xException;
    void DummyCall() const override {}
};

// Index styles (0x845xx).
class xIndexStyleError : public xException
{
public:
    using xException::xException;
    void DummyCall() const override {}
};

// Reading XML dumps (0x87000 with the parser's message).
class xXMLParserError : public xException
{
public:
    using xException::xException;
    void DummyCall() const override {}
};

// Views (0x885xx).
class xViewError : public xException
{
public:
    using xException::xException;
    void DummyCall() const override {}
};

// Calculated fields and their expressions (0x905xx).
class xMethodError : public xException
{
public:
    using xException::xException;
    void DummyCall() const override {}
};

// Triggers (0x915xx).
class xTriggerError : public xException
{
public:
    using xException::xException;
    void DummyCall() const override {}
};

// Stored procedures (0x925xx).
class xStoredProcedureError : public xException
{
public:
    using xException::xException;
    void DummyCall() const override {}
};

// The engine's own SQL variables (0x935xx).
class xZelkovaError : public xException
{
public:
    using xException::xException;
    void DummyCall() const override {}
};

// Constraints (0x23000 and 0x23xxx: violations and definition errors).
class xConstraintError : public xException
{
public:
    using xException::xException;
    void DummyCall() const override {}
};

// Encryption (0x61xxx).
class xEncryptionError : public xException
{
public:
    using xException::xException;
    void DummyCall() const override {}
};

namespace zsql
{

// Semantic errors of an SQL statement found while it is prepared or run.
class xZSQL_Semantic : public xZSQLException
{
public:
    using xZSQLException::xZSQLException;
    void DummyCall() const override {}
};

// A query result that does not fit the variables it is fetched into (0x215xx).
class xCardinalitySQLError : public xZSQLException
{
public:
    using xZSQLException::xZSQLException;
    void DummyCall() const override {}
};

// Bound parameters that name no bound value, or a statement run without any (0x700x).
class xDynamicSQLError : public xZSQLException
{
public:
    using xZSQLException::xZSQLException;
    void DummyCall() const override {}
};

// Statements whose form or use of aggregates the SQL layer refuses (0x42xxx).
class xSyntaxOrAccessSQLError : public xZSQLException
{
public:
    using xZSQLException::xZSQLException;
    void DummyCall() const override {}
};

// An error raised by RAISE in the user range (0x50000 to 0x50FFF); its one
// parameter, the message, is its whole text.
class xUserError : public xZSQLException
{
public:
    using xZSQLException::xZSQLException;
    void DummyCall() const override {}
};

// The failures of BACKUP (0x665xx) with one text parameter.
class xBackupError : public xZSQLException
{
public:
    using xZSQLException::xZSQLException;
    void DummyCall() const override {}
};

// The failures of events and their schedules (0x655xx).
class xScheduleError : public xZSQLException
{
public:
    using xZSQLException::xZSQLException;
    void DummyCall() const override {}
};

} // namespace zsql
} // namespace qmx
