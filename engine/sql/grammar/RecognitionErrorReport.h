// The error report that both SQL recognisers use for a recognition exception.
#pragma once

namespace antlr
{
class RecognitionException;
}

namespace qmx
{
class I_OStream;

namespace zsql
{

// Writes the exception's text (converted from 8-bit text with the default converter)
// and a line feed to `log` when it is set, and the text and "\n" to the standard
// output when `toConsole` is true. Throws nothing and records nothing: a failing log
// loses the line.
void ReportRecognitionError(const antlr::RecognitionException& ex, I_OStream* log, bool toConsole);

} // namespace zsql
} // namespace qmx
