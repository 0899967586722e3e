/*
 * Indexes text either as whole values or, when the style asks for it, word by word under the same
 * RecID. In word mode, adding and deleting cut the text by the same break iterator and skip rules
 * and hand each kept word to the non-unique index as a value of its own. A prefix search narrows
 * the index to a range of bookmarks and lets a predicate pick the matches, while suffix and
 * substring searches go by a predicate alone. The constructor applies the style, so the word rules
 * stand before the first pair is added.
 */
#include "engine/index/Index_String.h"

#include <algorithm>
#include <vector>

#include "base/io/I_Property.h"
#include "base/object/I_IndexStyle.h"
#include "base/sets/ArraySet.h"
#include "base/sets/BitSet.h"
#include "base/sets/Range.h"
#include "base/text/I_Localizable.h"
#include "base/values/Value_string.h"
#include "engine/index/iterators/Index_String_Iterator.h"
#include "engine/index/pages/Index_String_Page.h"
#include "engine/index/pages/Index_String_Page_ByteSwapper.h"
#include "engine/index/predicates/Predicate_Field_Text.h"
#include "engine/index/text/BreakIterator_ICU.h"
#include "engine/index/xIndexError.h"

namespace qmx
{

namespace
{

constexpr uint32_t kHalfPage = Index_Imp::kPageSize / 2;
constexpr uint32_t kUnlimited = 0xFFFFFFFF;

// The base value the frame keeps: a copy of the field's text value, half a page
// wide for a Text value and at most that for a String value. The entries never
// hold more than 255 bytes of text, so the width only feeds the frame's range
// estimate.
smart_ptr<I_Value> FitBaseValue(const smart_ptr<const I_Value>& value)
{
    // The constructor casts the base value to Value_string unchecked, so null and every other kind
    // of value must be refused here.
    if (!value || !dynamic_cast<const Value_string*>(value.get()))
        throw xIndexError(kErrIndex);
    smart_ptr<I_Value> fitted = value->Clone(false);
    if (Value_text_null* text = dynamic_cast<Value_text_null*>(fitted.get()))
        text->Resize(kHalfPage);
    else if (fitted->get_Allocated() > kHalfPage)
        fitted->put_Allocated(kHalfPage);
    return fitted;
}

// Primary strength (base letters only) for as long as it lives, and the strength
// the collator had before on every way out.
class PrimaryStrength
{
public:
    explicit PrimaryStrength(I_Collator* collator) : mCollator(collator)
    {
        if (!mCollator)
            return;
        int32_t status = 0;
        mSaved = mCollator->getAttribute(kColAttr_Strength, status);
        // Only a stronger setting is lowered. A collator already at primary leaves mSwitched
        // false, and the destructor then touches nothing.
        if (mSaved > kColVal_Primary)
        {
            mCollator->setAttribute(kColAttr_Strength, kColVal_Primary, status);
            mSwitched = true;
        }
    }
    ~PrimaryStrength()
    {
        if (!mSwitched)
            return;
        int32_t status = 0;
        mCollator->setAttribute(kColAttr_Strength, mSaved, status);
    }
    // A copy would set the strength back a second time, possibly while the first guard still needs
    // it lowered.
    PrimaryStrength(const PrimaryStrength&) = delete;
    PrimaryStrength& operator=(const PrimaryStrength&) = delete;

private:
    // Not owned: the collator must outlive the guard.
    I_Collator* mCollator;
    UColAttributeValue mSaved = kColVal_Default;
    bool mSwitched = false;
};

} // namespace

// FitBaseValue returns a value the index may own, which selects the base constructor that takes it
// over without another copy. mCollator is read through mString, so mString has to be initialised
// before it.
Index_String::Index_String(const smart_ptr<const I_Value>& value, const smart_ptr<I_File>& file, const String& name,
                           const smart_ptr<I_IndexStyle>& style, bool unique, I_Converter* converter)
    : Index_NotUnique(FitBaseValue(value), file, name, converter),
      mString(static_cast<Value_string*>(get_BaseValue().get())), mCollator(mString->get_Collator()), mUnique(unique)
{
    ApplyStyle(style);
    // The base constructor sets a swapper only when it attached the byte-swapping aspect. That one
    // is replaced by the kind for string entries; otherwise none is needed and none is added.
    if (get_PageByteSwapper())
        put_PageByteSwapper(smart_ptr<I_Page_ByteSwapper>(new Index_String_Page_ByteSwapper));
}

Index_String::~Index_String() = default;

void Index_String::ApplyStyle(const smart_ptr<I_IndexStyle>& style)
{
    const I_PropertyContainer* properties =
        style ? static_cast<const I_PropertyContainer*>(style->QueryInterface(IID_I_PropertyContainer)) : nullptr;
    if (!properties)
        return;
    if (const smart_ptr<I_Property> byWords = properties->get_Property(u"bywords"))
        mByWords = byWords->get_Boolean();
    // Without word mode the breaker stays null and the ignore settings are not read, so values are
    // indexed whole.
    if (!mByWords)
        return;
    I_Localizable* localizable = mString->get_Localizable();
    mBreaker = CreateBreakIterator(localizable ? localizable->get_Locale() : nullptr);
    // Zero or a negative length becomes 0, which skips only empty words.
    if (const smart_ptr<I_Property> length = properties->get_Property(u"ignorelength"))
        mIgnoreLength = length->get_Long() > 0 ? static_cast<uint32_t>(length->get_Long()) : 0;
    if (const smart_ptr<I_Property> words = properties->get_Property(u"ignorewords"))
    {
        const String& text = words->get_String();
        if (text.length() > 0)
            mStopWordsText.assign(text.begin(), static_cast<size_t>(text.length()));
        // Needs mBreaker, made above. The array is built over the characters of the member, not
        // over the property's own string, so the member must be filled first.
        mStopWords = BuildArrayOfWords(mStopWordsText.data(), mStopWordsText.data() + mStopWordsText.size());
    }
}

// The cast holds because MakeNewDataPage makes no other page type. The result is null while the
// index is closed.
Index_String_Page* Index_String::get_StringPage() const
{
    return static_cast<Index_String_Page*>(get_DataPage());
}

smart_ptr<Index_Page_imp> Index_String::MakeNewDataPage()
{
    return smart_ptr<Index_Page_imp>(new Index_String_Page(this));
}

// The base class sets the new page up first; then the offsets held by the page object are dropped,
// so that none from earlier content is applied to it.
void Index_String::MakeNewEmptyLogicalPage(TIndexContext& context, uint32_t logical)
{
    Index_NotUnique::MakeNewEmptyLogicalPage(context, logical);
    if (Index_String_Page* page = get_StringPage())
        page->ForgetOffsets();
}

smart_ptr<I_IndexIterator> Index_String::MakeNewIndexIterator()
{
    return smart_ptr<I_IndexIterator>(new Index_String_Iterator(this));
}

// With mIgnoreLength at 2, a word of two characters is skipped, and one of three is kept unless it
// is a stop word.
bool Index_String::SkipWord(const UChar* word, uint32_t length) const
{
    return length <= mIgnoreLength || (mStopWords && mStopWords->Contains(word, length));
}

// Null when there is no breaker, which the callers take as the sign to treat a value whole.
smart_ptr<WordArray> Index_String::BuildArrayOfWords(const UChar* begin, const UChar* end) const
{
    if (!mBreaker)
        return nullptr;
    return ::qmx::BuildArrayOfWords(*mBreaker, begin, end, mCollator);
}

// False means that there was no word array, not that no word was kept: a text made only of skipped
// words returns true without one call of take. Adding and deleting rely on this difference.
template <class Take> bool Index_String::ForEachKeptWord(const String& text, Take take) const
{
    const smart_ptr<WordArray> words = BuildArrayOfWords(text.begin(), text.begin() + text.length());
    if (!words)
        return false;
    for (uint32_t i = 0; i < words->get_Count(); ++i)
    {
        const WordArray::Word& word = words->get_SortedWord(i);
        if (word.first && !SkipWord(word.first, word.length))
            take(word.first, word.length);
    }
    return true;
}

template <class Apply> bool Index_String::ForEachWord(const I_Value& value, Apply apply)
{
    // Held for the whole walk, since the word array is built from pointers to its characters.
    const String text = value.get_String(-1);
    const smart_ptr<I_Localizable> localizable(mString->get_Localizable());
    return ForEachKeptWord(text,
                           [&](const UChar* first, uint32_t length)
                           {
                               // Each word gets a new value rather than a reused one, because
                               // AddPair_on_locked keeps the pointers after the callback has
                               // returned.
                               const smart_ptr<I_Value> word(
                                   new Value_string(static_cast<int32_t>(length), localizable));
                               word->put_String(first, first + length);
                               apply(smart_ptr<const I_Value>(word));
                           });
}

// In word mode a record gets one addition for each kept word; if all are skipped, nothing is added
// and the result is still true. Null values take the whole-value path in both modes.
bool Index_String::AddPair_on_locked(const smart_ptr<const I_Value>& value, uint32_t recID)
{
    if (!mByWords || !value || value->get_IsNull())
        return Index_NotUnique::AddPair_on_locked(value, recID);
    std::vector<smart_ptr<const I_Value>> added;
    try
    {
        const bool hasWords = ForEachWord(*value,
                                          [&](const smart_ptr<const I_Value>& word)
                                          {
                                              Index_NotUnique::AddPair_on_locked(word, recID);
                                              // Noted only after the addition succeeded, so a
                                              // refused word is not among those taken back: if the
                                              // third word violates uniqueness, the first two are
                                              // deleted.
                                              added.push_back(word);
                                          });
        if (!hasWords)
            return Index_NotUnique::AddPair_on_locked(value, recID);
    }
    catch (const xIndexError& error)
    {
        // The record is not indexed at all, or deleting it later would miss words.
        if (error.get_ErrorCode() == kErrIndexUniqueViolation)
        {
            for (const smart_ptr<const I_Value>& word : added)
                Index_NotUnique::DeletePair_on_locked(word, recID);
        }
        throw;
    }
    return true;
}

// Mirrors the addition. The word rules must be the same as when the pair went in, or entries for
// words that are no longer produced would stay behind.
bool Index_String::DeletePair_on_locked(const smart_ptr<const I_Value>& value, uint32_t recID)
{
    if (!mByWords || !value || value->get_IsNull())
        return Index_NotUnique::DeletePair_on_locked(value, recID);
    const bool hasWords = ForEachWord(*value, [&](const smart_ptr<const I_Value>& word)
                                      { Index_NotUnique::DeletePair_on_locked(word, recID); });
    if (!hasWords)
        return Index_NotUnique::DeletePair_on_locked(value, recID);
    return true;
}

// Joins the kept words with single spaces, in the order get_SortedWord gives them. The result is
// empty without word mode as well as when every word is skipped.
String Index_String::SplitToWords(const String& text)
{
    std::u16string words;
    ForEachKeptWord(text,
                    [&words](const UChar* first, uint32_t length)
                    {
                        if (!words.empty())
                            words += u' ';
                        words.append(first, length);
                    });
    return words.empty() ? String() : String(words.data(), static_cast<int32_t>(words.size()));
}

// Both bounds are the prefix itself, and compareLength limits the comparison to its length: for
// the prefix car it is 3, so that cargo counts as equal and falls into the range. False tells the
// caller to load nothing: the value is null, there are no data pages, or the estimate is 0.
bool Index_String::SetStartsWithBookmarks(const smart_ptr<const I_Value>& value, TIndexSearchContext& context)
{
    if (!value || value->get_IsNull() || get_DataPageCount() == 0)
        return false;
    // An empty prefix starts every value: the whole index is the range.
    const bool empty = value->get_Length() == 0;
    const Range range(true, empty ? nullptr : value, empty ? nullptr : value, true);
    context.compareLength = value->get_Length();
    {
        // The range is sought by base letters alone and may therefore hold more than the matches.
        // The block ends before the caller loads, so the collator has its former strength back
        // when the predicate is applied.
        const PrimaryStrength primary(mCollator);
        SetBookmarks(range, context);
    }
    return context.estimate != 0;
}

// Expects the bookmarks that SetStartsWithBookmarks left in the context, so it may run only after
// that returned true. The predicate decides on the candidates within them.
void Index_String::LoadStartingWith(const I_Value& value, TIndexSearchContext& context, Set& set)
{
    const Predicate_Field_StartsWith_Value predicate(value);
    get_DataPage()->LoadIntoSet(set, context, kUnlimited, &predicate);
}

// Null stands for no result, so a caller must test it before use.
smart_ptr<BitSet> Index_String::FindStartsWith(const smart_ptr<const I_Value>& value, uint32_t maxRecID)
{
    TIndexSearchContext context;
    if (!SetStartsWithBookmarks(value, context))
        return nullptr;
    smart_ptr<BitSet> set(new BitSet(maxRecID));
    LoadStartingWith(*value, context, *set);
    return set;
}

smart_ptr<ArraySet> Index_String::FindStartsWithAsArraySet(const smart_ptr<const I_Value>& value)
{
    TIndexSearchContext context;
    if (!SetStartsWithBookmarks(value, context))
        return nullptr;
    // The estimate may exceed the record count: 500 estimated over 200 records asks for a size of
    // 200.
    smart_ptr<ArraySet> set(new ArraySet(std::min(context.estimate, get_RecordCount())));
    LoadStartingWith(*value, context, *set);
    return set;
}

// Entries are ordered from their beginning, so a suffix gives no range to narrow and FindLike gets
// only the predicate. The statistics count a search after it ran; the early return leaves them
// unchanged.
smart_ptr<BitSet> Index_String::FindEndsWith(const smart_ptr<const I_Value>& value, uint32_t maxRecID)
{
    if (!value || value->get_IsNull() || get_DataPageCount() == 0)
        return nullptr;
    const smart_ptr<BitSet> set = FindLike(Predicate_Field_EndsWith_Value(*value), maxRecID);
    get_Statistics()->Increment(Index_Statistics::kFindValue);
    return set;
}

// A substring may start anywhere in an entry, so here too no bookmarks are set. A null value or an
// index without data pages gives null, not an empty set.
smart_ptr<BitSet> Index_String::FindContains(const smart_ptr<const I_Value>& value, uint32_t maxRecID)
{
    if (!value || value->get_IsNull() || get_DataPageCount() == 0)
        return nullptr;
    const smart_ptr<BitSet> set = FindLike(Predicate_Field_Contains_Value(*value), maxRecID);
    get_Statistics()->Increment(Index_Statistics::kFindValue);
    return set;
}

// Throws xIndexError when the value is null or not text, since FitBaseValue runs before the rest
// of the construction.
smart_ptr<I_Index> CreateIndex_NotUnique_String(const smart_ptr<const I_Value>& value, const smart_ptr<I_File>& file,
                                                const String& name, const smart_ptr<I_IndexStyle>& style, bool unique,
                                                I_Converter* converter)
{
    return smart_ptr<I_Index>(new Index_String(value, file, name, style, unique, converter));
}

} // namespace qmx
