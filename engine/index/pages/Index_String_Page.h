// qmx::Index_String_Page: the data page object of the string index. The page is the
// non-unique page (Index_NotUnique_Page.h: header, RecID array, big pages) with
// value entries of variable length:
//
//   offset in entry  width  field
//   0                u8     L, the bytes of the stored text (at most 255)
//   1                L      the text: the index form of the value after its length
//                           byte (two bytes a character, one for single-byte text),
//                           or of the value converted by the index's converter
//   1 + L            u32    ValueCount, the RecIDs of this value on the page
//
// An entry takes L + 5 bytes; entries follow each other without gaps in ascending
// collation order from the page header on.
//
// Entries are reached through an array of their offsets from the first entry, kept
// up to date by opening and closing entries. When the object is pointed at other
// bytes the array of the page it leaves is kept in the index's page tables, and the
// array of the page it comes to is taken from them when that page is unchanged since;
// otherwise (a copy, bytes rewritten in place, a page written by another writer) it
// is rebuilt from the bytes. The walk that rebuilds it never passes the RecID array:
// a length byte that would lead past it ends the entries there.
//
// Page searches compare the value with the first and last values of pages through
// sort-key prefixes (Value_string::IndexKeyPrefix) that the index's directory keeps
// beside its copies of those values; only where the prefixes do not order the texts
// (equal, or of two kinds: SortKeyPrefix::Orders), or the comparison is on a compare
// length, does the collator compare the texts.
#pragma once

#include <cstdint>
#include <vector>

#include "engine/index/pages/Index_NotUnique_Page.h"
#include "engine/index/pages/Index_Page_Tables.h"

namespace qmx
{

class I_Converter;
class Index_String;
class Value_string;

class Index_String_Page : public Index_NotUnique_Page
{
public:
    explicit Index_String_Page(Index_String* index);
    ~Index_String_Page() override;

    // 4 on a big page or when the last search found the value, else the entry of
    // the value (CalcStringSize + 4) and one RecID.
    uint16_t CalcRequiredSpace(TIndexContext& context) override;
    // Keeps the offsets of the page left and takes or rebuilds those of `data` when
    // the bytes may differ from those they were built for, then the base's pointers.
    void SetPointersTo(char* data, bool split) override;
    // The base's split, after which each half takes the sort-key prefixes its entries
    // had on the page before: the lower half keeps the first entries, the upper half
    // the last ones, in their order.
    void Split(TIndexContext& context) override;
    void MoveHalfOfContents(char* buffer) override;
    // The page's offsets follow the writes made through this object.
    void UpgradeLockToWrite() override;
    // A prefix search for the last match (compare length and right-search flag set)
    // takes the reverse search; otherwise the base search.
    bool SearchPlaceOfValueInArray(TIndexContext& context) override;
    // Upper-bound search on the first compare-length characters: the current entry
    // is the first entry above the value (or the end of the values); found when that
    // entry compares equal. Big pages take the big-page search.
    bool SearchPlaceOfValueInArrayReverse(TIndexContext& context);

    uint32_t get_MaxPairsOnPage() override;
    uint32_t get_ValueArraySize() override;
    // The base's counters check, and every entry the header counts lies within the
    // entries the walk found.
    bool Invariant_Header() override;
    char* get_LastValuePtr() override;
    char* get_Pair(uint32_t i) override;
    void DeleteCurrentValue() override;
    uint32_t GetValueBytes(const char* entry) override;
    bool GetNextValuePtr(char*& entry) override;
    bool GetPrevValuePtr(char*& entry) override;
    uint32_t Index_Of(const char* entry) override;
    void PrepareSpaceForNewValue(TIndexContext& context) override;
    char* ValueCountOf(char* entry) override;
    uint32_t ListOffsetOf(char* entry) override;
    // The prefixes of the fence's first and last value, when the base value's
    // collator makes sort keys; those it carries are kept when made under the
    // collator's present state.
    void MakeFencePrefixes(Index_Page_Fence& fence) override;
    bool get_PlacesByFencePrefixes() const override { return true; }
    // By the prefixes when the comparison is on whole values and the fence's were
    // made under the collator state of the value's; by the texts otherwise.
    int32_t CompareToFenceValue(TIndexContext& context, const Index_Page_Fence& fence, bool first,
                                uint32_t compareLength) override;
    // The value's prefix for a search on whole values or for a pair.
    const SortKeyPrefix* FencePrefixKey(TIndexContext& context) override
    {
        return (context.recID != 0 || CompareLengthOf(context) == 0) && ValuePrefixOf(context) ? &context.kindPrefix
                                                                                               : nullptr;
    }
    // On whole values of a page that is not big, when the value's prefix ties with
    // neither of the fence's: CompareFence would compare both by their prefixes.
    bool CompareFencePrefixes(TIndexContext& context, uint32_t logical, const Index_Page_Fence& fence,
                              int32_t& result) override;
    // On whole values, by the sort-key prefixes of the value and of entry i where both
    // have one and they differ (the entry's made on first use and kept with the
    // page's offsets); by the texts otherwise.
    int32_t CompareToEntryAt(TIndexContext& context, uint32_t i, uint32_t compareLength) override;
    // Each entry is read back as the field's text (through the converter when the
    // index has one) before the predicate sees it.
    bool LoadPageIntoSet_Predicate(Set& set, uint32_t from, uint32_t to, const Predicate_Field& predicate) override;
    // Invalidates the offsets, so that the next pointing at bytes rebuilds them.
    void ForgetOffsets() { mOffsetsData = nullptr; mOffsetsPhysical = 0; }
    // The text of `entry` into `target`: with a converter, its bytes are read into
    // `converted` and converted back into `target` (a text value); otherwise the
    // entry's index form is read directly.
    static void ReadEntry(const char* entry, I_Value& target, Value_string* converted, I_Converter* converter,
                          bool swap);

    // The bytes of the context value's entry without its ValueCount: 1 + the bytes
    // of its index form. With a converter the context's store value is made (once
    // per operation) holding the converted text, and its form is measured.
    uint32_t CalcStringSize(TIndexContext& context);
    // The entry offsets of the bytes the object points at.
    const std::vector<uint32_t>& get_Offsets() const { return mTable.offsets; }

private:
    // The collator state that prefixes are made under: its strength, which page
    // searches of text prefixes lower for their duration.
    int32_t PrefixStamp() const;
    // The context value's prefix, made once per context; false when there is none.
    bool ValuePrefixOf(TIndexContext& context)
    {
        return context.kindPrefixState != 0 ? context.kindPrefixState == 1 : MakeValuePrefix(context);
    }
    bool MakeValuePrefix(TIndexContext& context);
    void RebuildOffsets(const char* data);
    // The entries' prefixes are made again on their next use.
    void ForgetKeys();
    // The prefix of entry i under the collator state `stamp` into `key`, made when it
    // is not yet (every prefix made under another state is dropped first); false when
    // the collator makes none.
    bool EntryKey(uint32_t i, int32_t stamp, SortKeyPrefix& key)
    {
        if (mTable.keyStamp == stamp && mTable.keyStates.size() == mTable.offsets.size() &&
            mTable.keyStates[i] >= kKeyMade)
        {
            KeyAt(i, key);
            return true;
        }
        return MakeEntryKey(i, stamp, key);
    }
    bool MakeEntryKey(uint32_t i, int32_t stamp, SortKeyPrefix& key);
    void KeyAt(uint32_t i, SortKeyPrefix& key) const
    {
        key.high = mTable.keys[i].high;
        key.low = mTable.keys[i].low;
        key.kind = static_cast<uint8_t>(mTable.keyStates[i] - kKeyMade);
    }
    // An entry's prefix in the tables: not made yet, none (the collator makes none for
    // its text), or made, the state kKeyMade plus the prefix's kind.
    static constexpr uint8_t kKeyNotMade = 0;
    static constexpr uint8_t kKeyNone = 1;
    static constexpr uint8_t kKeyMade = 2;
    static uint8_t MadeState(const SortKeyPrefix& key) { return static_cast<uint8_t>(kKeyMade + key.kind); }
    // The offsets into the page tables when they describe a cached page unchanged
    // since they were built.
    void KeepOffsets();
    // The offsets of `data`: the kept ones of its page when it is the positioned
    // cached page, else rebuilt.
    void TakeOffsets(char* data, bool split);
    // The offset of `entry` from the first entry.
    uint32_t OffsetOf(const char* entry) const;
    char* FirstEntry() const;
    // The prefixes of the split page's entries from `first` on for the entries the
    // object now points at, when it has none of its own and they lie within that page.
    void TakeSplitKeys(uint32_t first);

    Index_String* mStringIndex;
    // The entry offsets and the entries' sort-key prefixes of the bytes the object
    // points at.
    Index_Page_Tables::Table mTable;
    // During a split, the prefixes of the page being cut (no keys when it had none).
    Index_Page_Tables::Table mSplitKeys;
    uint32_t mSplitLogical = 0; // the page being cut; 0 outside a split
    uint32_t mPlaceHint = 0; // the place Index_Of found last; checked before use
    // What the offsets were built for; a null source means they are not valid. The
    // physical page is 0 when the source is not a cached page.
    const char* mOffsetsData = nullptr;
    uint32_t mOffsetsPhysical = 0;
    Index_Page_Tables::Version mOffsetsVersion;
};

} // namespace qmx
