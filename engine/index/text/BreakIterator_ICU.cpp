/*
 * Walks the word boundaries of a text with at most one open ICU iterator. SetText replaces that
 * iterator and First and Next step it; before SetText, or after a failed open, both report
 * UBRK_DONE.
 */
#include "engine/index/text/BreakIterator_ICU.h"

#include <unicode/ubrk.h>
#include <unicode/uloc.h>

#include "base/text/I_Localizable.h"

namespace qmx
{

BreakIterator_ICU::BreakIterator_ICU(const I_Locale* locale)
    : mLocaleName(locale && locale->getName() ? locale->getName() : uloc_getDefault())
{
}

BreakIterator_ICU::~BreakIterator_ICU()
{
    Close();
}

const INTERFACE_ITEM* BreakIterator_ICU::GetInterfaceTable() const
{
    static const INTERFACE_ITEM table[] = {{IID_I_BreakIterator, OffsetOf<I_BreakIterator>(this)}, {0, 0}};
    return table;
}

void BreakIterator_ICU::Close()
{
    if (mIterator)
        ubrk_close(mIterator);
    mIterator = nullptr;
}

void BreakIterator_ICU::SetText(const UChar* begin, const UChar* end)
{
    Close();
    // A null begin or an end not after it gives 0, never a negative length, which ICU would take
    // as zero-terminated text.
    const int32_t length = begin && end > begin ? int32_t(end - begin) : 0;
    UErrorCode status = U_ZERO_ERROR;
    // ICU does not copy the units, so the caller keeps them alive and unchanged while stepping.
    mIterator = ubrk_open(UBRK_WORD, mLocaleName.c_str(), begin, length, &status);
    if (U_FAILURE(status))
        Close();
}

int32_t BreakIterator_ICU::First()
{
    return mIterator ? ubrk_first(mIterator) : UBRK_DONE;
}

int32_t BreakIterator_ICU::Next()
{
    return mIterator ? ubrk_next(mIterator) : UBRK_DONE;
}

I_BreakIterator* CreateBreakIterator(I_Locale* locale)
{
    return new BreakIterator_ICU(locale);
}

} // namespace qmx
