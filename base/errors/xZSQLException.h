// The base of the SQL engine's exceptions. Its messages come from the SQL error
// table (base/errors/ZsqlErrorMap.h), and codes of the user error range carry
// their whole text as the first parameter.
#pragma once

#include "base/errors/xException.h"

namespace qmx
{
namespace zsql
{

class xZSQLException : public xException
{
public:
    using xException::xException;

    // An error reported through a connection (a server's error answer, raised by
    // the client library) gives the server's text, as xException does. Otherwise a
    // code of the user error range gives the first parameter, or "UNKNOWN" when
    // there is none, and any other code its SQL table row's template with the
    // parameters put into its placeholders ("UNKNOWN" for a missing one), or the
    // empty string when the SQL table has no such row or the row no message; the
    // main table is not consulted. The reference is to one string shared by every
    // xZSQLException, separate from xException's, that the next call overwrites
    // (xException's for an error reported through a connection).
    const String& get_ErrorString() const override;

    void DummyCall() const override {}
};

// Cursors (0x565xx): thrown by the engine's cursors, and by a client-side cursor of
// the client library for every change asked of it (ERR_CURSOR_READONLY 0x56500).
class xCursorError : public xZSQLException
{
public:
    using xZSQLException::xZSQLException;
    void DummyCall() const override {}
};

} // namespace zsql
} // namespace qmx
