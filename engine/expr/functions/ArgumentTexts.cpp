/*
 * Reads an argument's text by one of two routes: straight into the caller's string when a whole
 * read has a known maximum, otherwise through a String object.
 */
#include "engine/expr/functions/ArgumentTexts.h"

#include <memory>

#include "base/text/String.h"
#include "engine/expr/I_ENode.h"

namespace qmx
{

bool ReadArgumentText(I_ENode& argument, uint32_t recId, int32_t limit, std::u16string& text)
{
    text.clear();
    const int32_t maximum = limit < 0 ? argument.max_length(recId) : -1;
    if (limit < 0 && maximum >= 0)
    {
        text.resize(static_cast<size_t>(maximum) + 1);
        const UChar* end = argument.str_val(recId, text.data(), maximum + 1);
        // The null flag is asked for only after str_val, as it belongs to the value just read.
        if (argument.is_null() || !end)
        {
            text.clear();
            return false;
        }
        // Cuts the string back from the maximum to the units written, which the returned end
        // pointer marks.
        text.resize(static_cast<size_t>(end - text.data()));
        return true;
    }
    // The String returned is owned here and freed on both exits.
    const std::unique_ptr<String> value(argument.str_val(recId, limit));
    if (argument.is_null() || !value)
        return false;
    text.assign(value->getBuffer(), static_cast<size_t>(value->length()));
    return true;
}

} // namespace qmx
