// qmx::I_BreakIterator: word boundaries of a UTF-16 text under a locale's rules,
// made by the loaded library. Reference counted.
#pragma once

#include <cstdint>

#include "base/object/I_Unknown.h"
#include "base/text/UChar.h"

namespace qmx
{

class I_BreakIterator : public I_Unknown
{
public:
    static constexpr uint32_t kIID = IID_I_BreakIterator;

    // The text to walk: the units from `begin` up to, not including, `end`. The
    // text is not copied and must outlive the walk.
    virtual void SetText(const UChar* begin, const UChar* end) = 0;
    // The first boundary (0), or -1 before a text is set.
    virtual int32_t First() = 0;
    // The next boundary, or -1 when there is none.
    virtual int32_t Next() = 0;
};

} // namespace qmx
