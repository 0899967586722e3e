#include "base/errors/xZSQLException.h"

#include "base/errors/ErrorMessage.h"
#include "base/errors/ZsqlErrorMap.h"
#include "base/text/String.h"

namespace qmx
{
namespace zsql
{

namespace
{

constexpr const UChar* kUnknown = u"UNKNOWN";

// get_Param answers the shared empty string for a missing parameter, so a present
// parameter is told apart by its address even when it is empty.
bool HasParam(const xException& e, uint32_t index)
{
    return &e.get_Param(index) != &String::sEmpty();
}

// A present parameter must replace its placeholder even when empty, so it never
// reaches the formatter as a null text.
const UChar* ParamText(const xException& e, uint32_t index)
{
    if (!HasParam(e, index))
        return kUnknown;
    const UChar* text = e.get_Param(index).c_str();
    return text ? text : u"";
}

} // namespace

const String& xZSQLException::get_ErrorString() const
{
    // A server's error came with its text; a process of the client has no templates.
    if (get_HasConnection())
        return xException::get_ErrorString();
    String& result = SharedSqlErrorString();
    const uint32_t code = get_ErrorCode();
    if (code >= gUserErrorRangeStart && code <= gUserErrorRangeEnd)
    {
        if (HasParam(*this, 1))
            result = get_Param(1);
        else
            result = kUnknown;
        return result;
    }

    const UChar* texts[3] = {ParamText(*this, 1), ParamText(*this, 2), ParamText(*this, 3)};
    const UChar* message = FormatErrorMessage(FindErrorEntry(code), texts);
    if (message)
        result = message;
    else
        result.clear();
    return result;
}

} // namespace zsql
} // namespace qmx
