// Unit types of text. UTF-16 text is an array of qmx::UChar (char16_t, so u"..."
// literals work and a unit never mixes with a number by accident); the platform's
// wide characters stay wchar_t (32-bit on Linux) and meet UTF-16 only through
// pzu_strFromWCS / pzu_strToWCS. `u16` is the same type under its short name.
#pragma once

namespace qmx
{

using UChar = char16_t;
using u16 = UChar;

} // namespace qmx
