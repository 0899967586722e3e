// The one translation of what the libraries below the SQL front end throw (the ANTLR
// runtime of the scanner, ZSQL_Parser and ZSQL_TreeParser, and the standard library)
// into the system's exceptions, applied at every entry of the front end that parses
// or runs a caller's text: none of their exceptions reaches the host.
#pragma once

namespace qmx
{
namespace zsql
{

// Called only inside a catch block: throws the exception being handled again as the
// system's own.
// - A qmx::xException passes unchanged, with its code and parameters.
// - An exception of the ANTLR runtime (a syntax error of the parser, a tree that the
//   walk does not take, a scanner failure) becomes xZSQLException 0x71000
//   ERR_SQL_PARSER_ERROR whose one parameter is the runtime's text of it ("line 1:7:
//   unexpected token: *"), or "a quoted text or name is not closed" for the
//   scanner's failure that has no text.
// - std::bad_alloc becomes xInsufficientError 0x53502 ERR_INSUFFICIENT_MEMORY.
// - Any other standard exception becomes xInternalError 0x99000 ERR_INTERNAL_ERROR
//   with its what() text.
// - Anything else passes unchanged: the front end's own control transfers.
[[noreturn]] void RethrowAsSqlFailure();

} // namespace zsql
} // namespace qmx
