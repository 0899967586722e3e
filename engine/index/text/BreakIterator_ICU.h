// qmx::BreakIterator_ICU: word boundaries by ICU's word-break iterator.
//
// The iterator keeps its own copy of the locale name taken when it is made, so the
// locale object it was made for may go away at any time.
#pragma once

#include <cstdint>
#include <string>

#include "base/text/I_BreakIterator.h"

struct UBreakIterator;

namespace qmx
{

class I_Locale;

class BreakIterator_ICU final : public I_BreakIterator
{
    QMX_IMPLEMENT_UNKNOWN

public:
    // Null means ICU's default locale.
    explicit BreakIterator_ICU(const I_Locale* locale);
    BreakIterator_ICU(const BreakIterator_ICU&) = delete;
    BreakIterator_ICU& operator=(const BreakIterator_ICU&) = delete;
    ~BreakIterator_ICU() override;

    const INTERFACE_ITEM* GetInterfaceTable() const;

    // A new word iterator over the units; when ICU cannot open one, First and Next give -1.
    void SetText(const UChar* begin, const UChar* end) override;
    int32_t First() override;
    int32_t Next() override;

private:
    void Close();

    std::string mLocaleName;
    UBreakIterator* mIterator = nullptr;
};

// A new iterator for the locale, with no reference taken yet.
I_BreakIterator* CreateBreakIterator(I_Locale* locale);

} // namespace qmx
