// The exception a server's error answer becomes: the class that the engine throws
// for that code, so that a host catches the same class, code and message whether
// the engine runs in its process or behind a server. The class follows from the
// code's area, its first digits read in hexadecimal (base/errors/ErrorCodes.h):
// 0x23504 is a constraint's (xConstraintError), 0x71000 the SQL parser's
// (zsql::xZSQLException), a value below 0x1000 an errno value (xOSFileError). The
// table of areas is in ServerErrors.cpp. Every other code (the connection's
// 0x82xxx, a character set the server does not know, a code of no area) is an
// xConnectionError.
#pragma once

#include <cstdint>

namespace qmx
{

class I_Connection;
class String;

// Throws the class of the code with the server's text as its message; the
// exception holds a reference to the connection.
[[noreturn]] void ThrowServerError(uint32_t code, const String& text, I_Connection* connection);

} // namespace qmx
