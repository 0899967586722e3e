/*
 * Cuts a text into words and leaves them sorted with repetitions marked. BuildArrayOfWords walks
 * the text twice, first to count and then to collect. Sorting must precede the removal, which
 * compares each word only with the last kept one. Removed records stay in both arrays, so readers
 * of the sorted order must test for a null pointer.
 */
#include "engine/index/WordArray.h"

#include <algorithm>
#include <cstring>

#include <unicode/uchar.h>
#include <unicode/utf16.h>

#include "base/text/I_BreakIterator.h"
#include "base/text/TextRoutines.h"

namespace qmx
{

WordArray::WordArray(uint32_t capacity, I_Collator* collator) : mCollator(collator)
{
    AllocateArrays(capacity);
}

const INTERFACE_ITEM* WordArray::GetInterfaceTable() const
{
    static const INTERFACE_ITEM table[] = {{IID_I_Unknown, OffsetOf<I_Unknown>(this)}, {0, 0}};
    return table;
}

void WordArray::AllocateArrays(uint32_t capacity)
{
    mWords.clear();
    mSorted.clear();
    mRemoved = 0;
    mWords.reserve(capacity);
    mSorted.reserve(capacity);
}

void WordArray::AddWord(const UChar* first, uint32_t length)
{
    mSorted.push_back(static_cast<uint32_t>(mWords.size()));
    // The cut happens before the narrowing to 8 bits, where 256 would become 0 and 300 would
    // become 44.
    mWords.push_back(Word{first, static_cast<uint8_t>(std::min(length, kMaxWordLength))});
}

int32_t WordArray::Collate(const Word& a, const Word& b) const
{
    return pzu_strcoll_uu(a.first, a.length, b.first, b.length, mCollator);
}

void WordArray::SortWords()
{
    // Only the positions are sorted; the records stay where AddWord put them. Heap sort is not
    // stable, so words that collate equal may come out in either order.
    const auto less = [this](uint32_t a, uint32_t b) { return Collate(mWords[a], mWords[b]) < 0; };
    std::make_heap(mSorted.begin(), mSorted.end(), less);
    std::sort_heap(mSorted.begin(), mSorted.end(), less);
}

void WordArray::RemoveRepeatitions()
{
    const Word* kept = nullptr;
    for (const uint32_t position : mSorted)
    {
        Word& word = mWords[position];
        // Skipping removed records keeps a second call from counting them again.
        if (!word.first)
            continue;
        // In the sorted run cat, cat, dog the second cat loses its pointer and dog becomes the new
        // word to compare with.
        if (kept && kept->length == word.length && Collate(*kept, word) == 0)
        {
            word.first = nullptr;
            ++mRemoved;
        }
        else
        {
            kept = &word;
        }
    }
}

bool WordArray::Contains(const UChar* word, uint32_t length) const
{
    for (const Word& record : mWords)
    {
        if (record.first && record.length == length && std::memcmp(record.first, word, sizeof(UChar) * length) == 0)
            return true;
    }
    return false;
}

namespace
{

bool StartsWithLetterOrDigit(const UChar* first, const UChar* end)
{
    if (first >= end)
        return false;
    UChar32 c = 0;
    int32_t i = 0;
    const int32_t length = static_cast<int32_t>(end - first);
    // Reads a surrogate pair as one character, so that letters beyond U+FFFF are recognised.
    U16_NEXT(first, i, length, c);
    return u_isalnum(c) != 0;
}

// Calls `take`(first, length) for every word segment of the text.
template <class Take> void WalkWords(I_BreakIterator& breaker, const UChar* begin, const UChar* end, Take take)
{
    breaker.SetText(begin, end);
    int32_t from = breaker.First();
    if (from < 0)
        return;
    const int32_t size = static_cast<int32_t>(end - begin);
    // Each pair of neighbouring boundaries is one segment: "to be" with boundaries 0, 2, 3 and 5
    // gives "to" and "be", while the blank between them is passed over.
    for (int32_t to = breaker.Next(); to >= 0 && to <= size; from = to, to = breaker.Next())
    {
        if (to > from && StartsWithLetterOrDigit(begin + from, begin + to))
            take(begin + from, static_cast<uint32_t>(to - from));
    }
}

} // namespace

uint32_t CountWords(I_BreakIterator& breaker, const UChar* begin, const UChar* end)
{
    uint32_t count = 0;
    if (begin && end > begin)
        WalkWords(breaker, begin, end, [&count](const UChar*, uint32_t) { ++count; });
    return count;
}

smart_ptr<WordArray> BuildArrayOfWords(I_BreakIterator& breaker, const UChar* begin, const UChar* end,
                                       I_Collator* collator)
{
    // A null or empty text also counts 0, so the second walk always has text, and the arrays get
    // their full size at once.
    const uint32_t count = CountWords(breaker, begin, end);
    if (count == 0)
        return nullptr;
    smart_ptr<WordArray> words(new WordArray(count, collator));
    WalkWords(breaker, begin, end, [&words](const UChar* first, uint32_t length) { words->AddWord(first, length); });
    words->SortWords();
    words->RemoveRepeatitions();
    return words;
}

} // namespace qmx
