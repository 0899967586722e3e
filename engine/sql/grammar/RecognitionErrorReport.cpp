#include "engine/sql/grammar/RecognitionErrorReport.h"

#include <antlr/RecognitionException.hpp>

#include <iostream>
#include <string>

#include "base/io/I_Stream.h"
#include "base/text/Converters.h"

namespace qmx
{
namespace zsql
{

void ReportRecognitionError(const antlr::RecognitionException& ex, I_OStream* log, bool toConsole)
{
    try
    {
        const std::string text = ex.toString();
        if (log)
        {
            // A null encoding name selects the system's default converter.
            StToUTF16 unicode(text.c_str(), -1, static_cast<const char*>(nullptr));
            if (unicode.u_str())
                log->put(unicode.u_str());
            log->put(u"\n");
        }
        if (toConsole)
            std::cout << text << "\n";
    }
    catch (...)
    {
        // Reporting runs while a syntax error is already on its way to the caller; a
        // second failure here must not replace it.
    }
}

} // namespace zsql
} // namespace qmx
