// qmx::WordArray: the words of one UTF-16 text, as a word index splits a value (or
// its stop-word list) before indexing it.
//
// A word record is {first character in the source text, length in characters}; the
// array never copies the text, so it is valid only while the source text lives and
// stays unchanged. Lengths are kept in 8 bits and capped at 255: the index form of a
// text keeps at most 255 bytes, so a longer word could never be told apart from its
// first 255 characters anyway, and a wrapped length would index a meaningless piece.
//
// Usage: AddWord for every word, SortWords (collation order), RemoveRepeatitions
// (one record per distinct word); Contains asks for an exact match.
#pragma once

#include <cstdint>
#include <vector>

#include "base/object/I_Unknown.h"
#include "base/object/smart_ptr.h"
#include "base/text/UChar.h"

namespace qmx
{

class I_BreakIterator;
class I_Collator;

class WordArray : public I_Unknown
{
    QMX_IMPLEMENT_UNKNOWN

public:
    static constexpr uint32_t kMaxWordLength = 255;

    struct Word
    {
        const UChar* first; // null: removed as a repetition
        uint8_t length;     // characters
    };

    // Room for `capacity` words; the collator (not owned) orders and equates them,
    // null meaning the system localisation object's collator.
    WordArray(uint32_t capacity, I_Collator* collator);

    const INTERFACE_ITEM* GetInterfaceTable() const;

    // Drops every word and makes room for `capacity` words.
    void AllocateArrays(uint32_t capacity);
    // A word of `length` characters from `first`, the length cut to 255; the arrays
    // grow past the capacity when needed.
    void AddWord(const UChar* first, uint32_t length);
    // Orders the records by the collator (heap sort).
    void SortWords();
    // After SortWords: a record equal in length to the last kept one and equal to it
    // under the collator is removed (its pointer becomes null).
    void RemoveRepeatitions();
    // Whether a kept record has exactly these `length` characters (binary equality).
    bool Contains(const UChar* word, uint32_t length) const;

    // Words added, removed ones included.
    uint32_t get_Count() const { return static_cast<uint32_t>(mWords.size()); }
    uint32_t get_RemovedCount() const { return mRemoved; }
    // The i-th record in sorted order (0-based; insertion order before SortWords);
    // its pointer is null when it was removed.
    const Word& get_SortedWord(uint32_t i) const { return mWords[mSorted[i]]; }

private:
    // Collation order of two records, negative, 0 or positive.
    int32_t Collate(const Word& a, const Word& b) const;

    I_Collator* mCollator;
    uint32_t mRemoved = 0;
    std::vector<Word> mWords;
    std::vector<uint32_t> mSorted; // positions in mWords
};

// The number of segments of [begin, end) between two boundaries of `breaker` that
// start with a letter or a digit.
uint32_t CountWords(I_BreakIterator& breaker, const UChar* begin, const UChar* end);

// Every segment that starts with a letter or a digit, sorted with repetitions
// removed; null when the text has none.
smart_ptr<WordArray> BuildArrayOfWords(I_BreakIterator& breaker, const UChar* begin, const UChar* end,
                                       I_Collator* collator);

} // namespace qmx
