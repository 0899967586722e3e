// Reading the text of an argument node into scratch room of the node that needs
// it, for the functions that cannot build their value in the caller's buffer.
#pragma once

#include <cstdint>
#include <string>

namespace qmx
{

class I_ENode;

// The argument's text for the record, at most `limit` characters (-1: all of it),
// into `text`; false (and `text` empty) when the value is NULL. A whole read goes
// through the buffer form sized from the argument's maximum length, or through
// the String form when that maximum is unbounded (-1).
bool ReadArgumentText(I_ENode& argument, uint32_t recId, int32_t limit, std::u16string& text);

} // namespace qmx
