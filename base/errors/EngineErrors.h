// The exception classes of the engine's areas. Each is an xException that differs
// only by its class, so that callers can catch one area's failures; a throw site
// builds it from the error code and the texts its message template expects, in
// order. They live in the base library because both libraries raise them: the
// engine where it fails, and the client library for the error answer of a server
// (remote/core/ServerErrors.h), so that a host catches the same class whichever
// library it loaded. The class of a code follows from its area, the first digits
// of the code read in hexadecimal (base/errors/ErrorCodes.h); the classes of the
// base library itself (xOSFileError, xInsufficientError, xInternalError, xTableError,
// zsql::xCursorError, ...) are in base/errors/xException.h and
// base/errors/xZSQLException.h.
#pragma once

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

// Indexes, their pages, inventories and iterators (0x83xxx, engine/index/xIndexError.h
// names the codes).
class xIndexError : public xException
{
public:
    using xException::xException;
    void DummyCall() const override {}
};

// An operation stopped before it could give its answer (0x57xxx): a statement
// refused while it is being prepared, before any record is touched (a column named
// twice in a column list), or a regular-expression match that ran out of its time
// limit.
class xInterruptError : public xException
{
public:
    using xException::xException;
    void DummyCall() const override {}
};

// User-defined functions: registration, dropping, return types (0x94xxx).
class xUDFError : public xException
{
public:
    using xException::xException;
    void DummyCall() const override {}
};

// Conditions reported as warnings rather than errors (0x1xxx), such as a comparison
// with the NULL literal (ERR_WARNING_NULL_COMPARE 0x1501).
class xWarning : public xException
{
public:
    using xException::xException;
    void DummyCall() const override {}
};

namespace zsql
{

// A statement's data cannot be stored as asked (0x22xxx), such as a query column
// that cannot feed a BLOB-like column (ERR_CONVERT_NOT_ALLOWED, 0x22501).
class xDataSQLError : public xZSQLException
{
public:
    using xZSQLException::xZSQLException;
    void DummyCall() const override {}
};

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
