// qmx::TerminatedText: text given as a first, last pair, made zero-terminated for
// the readers that scan up to a zero (strtol, sscanf, the date and time checks), so
// that none of them reads past last.
#pragma once

#include <algorithm>
#include <cstddef>
#include <memory>

namespace qmx
{

// CharT is char or UChar. A null last means that the text already ends at its zero:
// it is used where it lies. Otherwise the characters from first to last are copied
// and a zero follows them (a zero among them ends the text there); texts shorter
// than kInlineChars stay in the object, longer ones get a heap copy. A null first
// gives a null text.
template <class CharT> class TerminatedText
{
public:
    static constexpr size_t kInlineChars = 64;

    TerminatedText(const CharT* first, const CharT* last)
    {
        if (!first || !last)
        {
            mText = first;
            return;
        }
        const size_t count = last > first ? static_cast<size_t>(last - first) : 0;
        CharT* copy = mInline;
        if (count >= kInlineChars)
        {
            mHeap.reset(new CharT[count + 1]);
            copy = mHeap.get();
        }
        std::copy(first, first + count, copy);
        copy[count] = 0;
        mText = copy;
    }
    TerminatedText(const TerminatedText&) = delete;
    TerminatedText& operator=(const TerminatedText&) = delete;

    const CharT* c_str() const { return mText; }

private:
    const CharT* mText = nullptr;
    std::unique_ptr<CharT[]> mHeap;
    CharT mInline[kInlineChars];
};

} // namespace qmx
