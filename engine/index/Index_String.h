// qmx::Index_String: the index of String and Text fields (index kinds 4 and 5). It is
// the non-unique index with entries of variable length (Index_String_Page.h), kept
// in the collation order of the field's locale; kind 5 is the same index with its
// unique flag set, so that adding a value it holds already fails.
//
// Index-style properties, read once at construction from the style's property
// container (a style without one, or no style, gives the defaults):
//   "bywords"      Boolean  index every distinct word of a value instead of the value
//   "ignorelength" Long     word index: words of at most this many characters are
//                           left out (0 by default)
//   "ignorewords"  String   word index: stop words, split like a value and left out
// The stop-word text is copied into the index, so a style that changes or goes
// away afterwards changes nothing here.
//
// Word index: a value's text is split at the locale's word boundaries; every
// segment that starts with a letter or a digit is a word (at most 255 characters,
// see WordArray.h). Each distinct word that is not left out is one pair (word,
// RecID); a text without any word is indexed whole. NULL values store nothing and
// count in the record count, as in every kind.
//
// Text searches: FindStartsWith uses the index order, comparing at primary strength
// (base letters only) while it finds the ends of the range: the collator, which is
// the field's own, gets its strength back on every way out. FindEndsWith and
// FindContains walk the distinct values.
#pragma once

#include <cstdint>
#include <string>

#include "base/text/I_BreakIterator.h"
#include "engine/index/Index_NotUnique.h"
#include "engine/index/WordArray.h"

namespace qmx
{

class I_Collator;
class I_IndexStyle;
class Index_String_Page;
class Value_string;

class Index_String : public Index_NotUnique
{
public:
    // Neither created nor opened. A base value that is not a text value throws
    // xIndexError kErrIndex. A Text value becomes half a page wide, as does a String
    // value too wide for the non-unique kind's entry check (the stored entries are
    // at most 260 bytes whatever the width). The converter (not owned, may be null)
    // converts the stored texts. Property values of the wrong type throw the
    // property's xInternalError.
    Index_String(const smart_ptr<const I_Value>& value, const smart_ptr<I_File>& file, const String& name,
                 const smart_ptr<I_IndexStyle>& style, bool unique, I_Converter* converter);
    ~Index_String() override;

    bool get_IsUnique() const override { return mUnique; }
    bool get_IndexByWords() const override { return mByWords; }

    // The pairs of the value: on a word index one per distinct word kept (the whole
    // value when it has no word); true. A word that a unique index holds already
    // throws xIndexError kErrIndexUniqueViolation after the words added before it
    // are taken out again. The record count is the frame's (AddPair, DeletePair).
    bool AddPair_on_locked(const smart_ptr<const I_Value>& value, uint32_t recID) override;
    bool DeletePair_on_locked(const smart_ptr<const I_Value>& value, uint32_t recID) override;
    smart_ptr<I_IndexIterator> MakeNewIndexIterator() override;

    // The RecIDs of the values that start with the value's text; null without data
    // pages or when no entry falls in the prefix's range. As an array set, in index
    // order (a word index gives a record once for each of its words that match).
    smart_ptr<BitSet> FindStartsWith(const smart_ptr<const I_Value>& value, uint32_t maxRecID) override;
    smart_ptr<ArraySet> FindStartsWithAsArraySet(const smart_ptr<const I_Value>& value) override;
    // The RecIDs of the values that end with (contain) the value's text; null when
    // there is none. Counts "FIND VALUE".
    smart_ptr<BitSet> FindEndsWith(const smart_ptr<const I_Value>& value, uint32_t maxRecID) override;
    smart_ptr<BitSet> FindContains(const smart_ptr<const I_Value>& value, uint32_t maxRecID) override;
    // The words that this word index would index for the text, in collation order,
    // each once, separated by single blanks; empty when there is none and on an
    // index that is not a word index.
    String SplitToWords(const String& text) override;

    smart_ptr<Index_Page_imp> MakeNewDataPage() override;
    // The frame's, and the data page's entry offsets are given up: the pages
    // behind the new one moved.
    void MakeNewEmptyLogicalPage(TIndexContext& context, uint32_t logical) override;

    // Whether a word is left out: at most the ignore length long, or a stop word.
    bool SkipWord(const UChar* word, uint32_t length) const;
    // The words of [begin, end) (WordArray.h); null without a word or on an index
    // that is not a word index.
    smart_ptr<WordArray> BuildArrayOfWords(const UChar* begin, const UChar* end) const;

    uint32_t get_IgnoreLength() const { return mIgnoreLength; }
    Value_string& get_StringValue() const { return *mString; }
    I_Collator* get_Collator() const { return mCollator; }
    Index_String_Page* get_StringPage() const;

private:
    void ApplyStyle(const smart_ptr<I_IndexStyle>& style);
    // The ends of the range of the entries that may start with the value's text;
    // false when there is none.
    bool SetStartsWithBookmarks(const smart_ptr<const I_Value>& value, TIndexSearchContext& context);
    // Adds the records of the range's entries that start with the value's text.
    void LoadStartingWith(const I_Value& value, TIndexSearchContext& context, Set& set);
    // Calls `take`(first, length) for every kept word of the text in collation
    // order; false, with nothing called, when the text has no word.
    template <class Take> bool ForEachKeptWord(const String& text, Take take) const;
    // Calls `apply`(word value) for every kept word of the value's text; false when
    // the text has no word.
    template <class Apply> bool ForEachWord(const I_Value& value, Apply apply);

    Value_string* mString; // the base value, owned by the frame
    I_Collator* mCollator; // the base value's, shared with the field
    bool mUnique;
    bool mByWords = false;
    uint32_t mIgnoreLength = 0;
    std::u16string mStopWordsText; // the text mStopWords points into
    smart_ptr<WordArray> mStopWords;
    smart_ptr<I_BreakIterator> mBreaker; // word indexes only
};

// A new string index over `file`, neither created nor opened (see Index_String).
smart_ptr<I_Index> CreateIndex_NotUnique_String(const smart_ptr<const I_Value>& value, const smart_ptr<I_File>& file,
                                                const String& name, const smart_ptr<I_IndexStyle>& style, bool unique,
                                                I_Converter* converter);

} // namespace qmx
