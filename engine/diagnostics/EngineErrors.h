// The exception classes of the engine. Each is an xException that differs only by
// its class, so that callers can catch one area's failures; a throw site builds it
// from the error code and the texts its message template expects, in order.
// Exhausted resources are reported with the base library's xInsufficientError.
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

// Tables (0x705xx).
class xTableError : public xException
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

// Cursors of the SQL layer.
class xCursorError : public xZSQLException
{
public:
    using xZSQLException::xZSQLException;
    void DummyCall() const override {}
};

} // namespace zsql
} // namespace qmx
