/*
 * Serves a page of variable-length text entries through an in-memory table: ascending entry
 * offsets and, beside them, sort-key prefixes filled on demand. SetPointersTo keeps the table of
 * the page it leaves and takes or rebuilds that of the bytes it comes to, and the place, size and
 * comparison methods then work from it. PrepareSpaceForNewValue and DeleteCurrentValue change the
 * bytes and the table together, so offsets must not be edited apart from the page. The prefix
 * arrays count only while they are as long as the offset array. Comparisons try prefixes first and
 * fall back on the base's comparison.
 */
#include "engine/index/pages/Index_String_Page.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "base/sets/Set.h"
#include "base/text/I_Localizable.h"
#include "base/values/Value_string.h"
#include "engine/index/Index_String.h"
#include "engine/index/pages/BinSearch.h"
#include "engine/index/predicates/Predicate_Field.h"
#include "engine/index/text/ConvertValue.h"

namespace qmx
{

namespace
{

// Length byte and ValueCount around an entry's text.
constexpr uint32_t kEntryOverhead = 5;

uint32_t EntrySize(const char* entry)
{
    // Without the cast a length above 127 would be negative where char is signed: 200 must give
    // 205 bytes, not a wrapped huge number.
    return static_cast<uint8_t>(entry[0]) + kEntryOverhead;
}

// A full table grows by the room that Index_Page_Tables lets a kept table hold,
// rather than doubling, which it would give back.
template <class T> void InsertAt(std::vector<T>& items, uint32_t place, const T& item)
{
    // The insert position is formed after this step, since reserve may move the storage and
    // invalidate iterators.
    if (items.size() == items.capacity())
        items.reserve(items.size() + Index_Page_Tables::RoomFor(items.size()));
    items.insert(items.begin() + place, item);
}

} // namespace

Index_String_Page::Index_String_Page(Index_String* index) : Index_NotUnique_Page(index, 0), mStringIndex(index) {}

Index_String_Page::~Index_String_Page() = default;

char* Index_String_Page::FirstEntry() const
{
    return get_Data() + get_HeaderSize();
}

uint32_t Index_String_Page::OffsetOf(const char* entry) const
{
    return static_cast<uint32_t>(entry - FirstEntry());
}

void Index_String_Page::RebuildOffsets(const char* data)
{
    // Prefixes are found by place alone, so those of the former entries must go before the places
    // are given to others.
    ForgetKeys();
    mTable.offsets.clear();
    const uint32_t header = get_HeaderSize();
    const uint32_t recIDBytes = 4 * uint32_t(RawRecIDsCountOf(data));
    // The entries end where the RecIDs begin; a length byte that leads past that
    // point ends the walk.
    const uint32_t limit = recIDBytes >= kPageSize - header ? header : kPageSize - recIDBytes;
    // When the RecIDs leave no room, the limit equals the header size, which also keeps the
    // subtraction above from wrapping; the walk then finds no entries.
    const uint32_t count = RawValuesCountOf(data);
    // The count comes from the page bytes, so the reservation is capped by how many empty-text
    // entries of 5 bytes would fit: 4000 bytes of room allow 800 at most.
    mTable.offsets.reserve(std::min<uint32_t>(count, (limit - header) / kEntryOverhead));
    uint32_t at = header;
    // The smallest entry must fit before its length byte is read, and the whole entry before it is
    // recorded. Texts of 10 and 3 bytes give offsets 0 and 15, and the walk goes on at 23 past the
    // header.
    for (uint32_t i = 0; i < count && at + kEntryOverhead <= limit; ++i)
    {
        const uint32_t size = EntrySize(data + at);
        if (at + size > limit)
            break;
        mTable.offsets.push_back(at - header);
        at += size;
    }
}

// Files the table under the version noted when it was taken, so that a later visit can tell
// whether the page changed. Bytes that are not a cached page have physical number 0 and are not
// filed.
void Index_String_Page::KeepOffsets()
{
    if (mOffsetsData && mOffsetsPhysical != 0)
        mIndex->get_PageTables().Keep(mOffsetsPhysical, mOffsetsVersion, mTable);
}

// Reads through `data` and not FirstEntry, because SetPointersTo calls it before the base has been
// pointed at the new bytes.
void Index_String_Page::TakeOffsets(char* data, bool split)
{
    Index_Page_Tables& tables = mIndex->get_PageTables();
    const bool cached = data == get_CachePtr().begin() && get_PhysicalIndex() != 0;
    mOffsetsPhysical = cached ? get_PhysicalIndex() : 0;
    mOffsetsVersion = tables.VersionOf(mOffsetsPhysical);
    mOffsetsData = data;
    // A split never asks for a kept table, since the cut changes which entries the bytes hold.
    if (split || !cached || !tables.Take(mOffsetsPhysical, mTable))
        RebuildOffsets(data);
}

void Index_String_Page::SetPointersTo(char* data, bool split)
{
    // An equal address is not enough: the same buffer may hold changed bytes, which shows in the
    // version.
    const bool current = data && !split && data == mOffsetsData &&
                         mOffsetsVersion == mIndex->get_PageTables().VersionOf(mOffsetsPhysical);
    if (!current)
    {
        // Bytes rewritten in place or a copy about to be cut leave offsets that
        // describe them no longer.
        if (!split)
            KeepOffsets();
        // Cleared only after KeepOffsets has had the table. With null `data` the object stays
        // without a source, so the next call cannot mistake the empty table for a current one.
        mTable.offsets.clear();
        ForgetKeys();
        mOffsetsData = nullptr;
        mOffsetsPhysical = 0;
        if (data)
            TakeOffsets(data, split);
        // The cut page's own bytes, its lower half now, before the object may leave
        // them for the upper half (their table is kept then, prefixes with it).
        if (split && mSplitLogical != 0 && data == get_CachePtr().begin() && get_LogicalIndex() == mSplitLogical)
            TakeSplitKeys(0);
    }
    // The base comes last, so that any override it calls already finds the table of the new bytes.
    Index_NotUnique_Page::SetPointersTo(data, split);
}

void Index_String_Page::Split(TIndexContext& context)
{
    const uint32_t logical = get_LogicalIndex();
    mSplitKeys = Index_Page_Tables::Table();
    // Prefix arrays of another length do not match the entries, so the halves then start without
    // prefixes and make them on demand.
    if (mTable.keyStates.size() == mTable.offsets.size())
    {
        mSplitKeys.keys = mTable.keys;
        mSplitKeys.keyStates = mTable.keyStates;
        mSplitKeys.keyStamp = mTable.keyStamp;
    }
    // Nonzero only while the base splits; it tells SetPointersTo that the cut page's prefixes are
    // at hand for the lower half.
    mSplitLogical = logical;
    Index_NotUnique_Page::Split(context);
    mSplitLogical = 0;
    mSplitKeys = Index_Page_Tables::Table();
}

void Index_String_Page::MoveHalfOfContents(char* buffer)
{
    Index_NotUnique_Page::MoveHalfOfContents(buffer);
    // The moved entries are the last ones of the page cut.
    const uint32_t moved = static_cast<uint32_t>(mTable.offsets.size());
    // With 10 prefixes saved and 4 entries moved, the upper half takes those from place 6 on. The
    // test keeps the subtraction from wrapping when fewer prefixes were saved than entries moved.
    if (moved <= mSplitKeys.keyStates.size())
        TakeSplitKeys(static_cast<uint32_t>(mSplitKeys.keyStates.size()) - moved);
}

void Index_String_Page::TakeSplitKeys(uint32_t first)
{
    const size_t count = mTable.offsets.size();
    // A full set of prefixes already in place is left alone, and a range reaching past the saved
    // ones is refused rather than copied in part.
    if (mTable.keyStates.size() == count || first + count > mSplitKeys.keyStates.size())
        return;
    mTable.keys.assign(mSplitKeys.keys.begin() + first, mSplitKeys.keys.begin() + first + count);
    mTable.keyStates.assign(mSplitKeys.keyStates.begin() + first, mSplitKeys.keyStates.begin() + first + count);
    mTable.keyStamp = mSplitKeys.keyStamp;
}

void Index_String_Page::UpgradeLockToWrite()
{
    // The version is read again after the lock is upgraded; if it moved with the lock, the old one
    // would make the next SetPointersTo drop a table that still fits. When the object now stands
    // on another physical page, the noted version is left as it is.
    Index_NotUnique_Page::UpgradeLockToWrite();
    if (mOffsetsData && mOffsetsPhysical == get_PhysicalIndex())
        mOffsetsVersion = mIndex->get_PageTables().VersionOf(mOffsetsPhysical);
}

int32_t Index_String_Page::PrefixStamp() const
{
    // A stamp of 0 does not mean that a prefix is missing; the fence's flag, the context's state
    // and the entry's state tell that.
    I_Collator* collator = mStringIndex->get_StringValue().get_Collator();
    int32_t status = 0;
    return collator ? collator->getAttribute(kColAttr_Strength, status) : 0;
}

void Index_String_Page::MakeFencePrefixes(Index_Page_Fence& fence)
{
    const int32_t stamp = PrefixStamp();
    if (fence.prefixed && fence.prefixStamp == stamp)
        return;
    // Cleared before the early return, so that prefixes of an earlier state are not used for a
    // fence without values.
    fence.prefixed = false;
    if (fence.values == 0 || !fence.first || !fence.last)
        return;
    // One flag covers both ends, so a fence with only one usable prefix counts as having none and
    // is tried again on the next call.
    const Value_string& base = mStringIndex->get_StringValue();
    fence.prefixed =
        base.IndexKeyPrefix(fence.first, fence.firstPrefix) && base.IndexKeyPrefix(fence.last, fence.lastPrefix);
    fence.prefixStamp = stamp;
}

bool Index_String_Page::MakeValuePrefix(TIndexContext& context)
{
    const bool made = context.value && mStringIndex->get_StringValue().ValuePrefix(*context.value, context.kindPrefix);
    // State 2 records a failed attempt, so that ValuePrefixOf does not repeat it for each
    // comparison; 0 means not tried yet.
    context.kindPrefixState = made ? 1 : 2;
    context.kindPrefixStamp = made ? PrefixStamp() : 0;
    return made;
}

int32_t Index_String_Page::CompareToFenceValue(TIndexContext& context, const Index_Page_Fence& fence, bool first,
                                               uint32_t compareLength)
{
    // Prefixes stand for whole values under one collator strength, so a compare length or a
    // differing stamp sends the comparison to the base.
    if (compareLength == 0 && fence.prefixed && ValuePrefixOf(context) && context.kindPrefixStamp == fence.prefixStamp)
    {
        const SortKeyPrefix& stored = first ? fence.firstPrefix : fence.lastPrefix;
        // The sign is that of the context value against the stored one: -1 when the value sorts
        // below it. A tie is not reported as equal here, since the texts may differ beyond their
        // prefixes.
        if (context.kindPrefix.Orders(stored))
            return context.kindPrefix < stored ? -1 : 1;
    }
    return Index_NotUnique_Page::CompareToFenceValue(context, fence, first, compareLength);
}

bool Index_String_Page::CompareFencePrefixes(TIndexContext& context, uint32_t logical, const Index_Page_Fence& fence,
                                             int32_t& result)
{
    if (fence.values == 0 || !fence.prefixed)
        return false;
    const SortKeyPrefix* key = FencePrefixKey(context);
    // The null test must stay first, because the last condition dereferences the key.
    if (!key || Inventory().get_IsPageBig(logical) || !PlaceByPrefixes(*key, context.kindPrefixStamp, fence, result))
        return false;
    // Noted only when the prefixes decided the place; after a false return the caller still has to
    // compare by other means.
    context.comparedPage = logical;
    return true;
}

void Index_String_Page::ForgetKeys()
{
    // The stamp may stay: empty arrays no longer match the offsets of a page with entries, which
    // is enough for MakeEntryKey to set them up anew.
    mTable.keys.clear();
    mTable.keyStates.clear();
}

bool Index_String_Page::MakeEntryKey(uint32_t i, int32_t stamp, SortKeyPrefix& key)
{
    // A change of strength drops all prefixes at once, so the array never mixes two collator
    // states. The caller must pass a place below the number of offsets.
    if (mTable.keyStamp != stamp || mTable.keyStates.size() != mTable.offsets.size())
    {
        mTable.keys.assign(mTable.offsets.size(), Index_Page_Tables::KeyBits());
        mTable.keyStates.assign(mTable.offsets.size(), kKeyNotMade);
        mTable.keyStamp = stamp;
    }
    // The reference is taken after the assignments above, which may move the array.
    uint8_t& state = mTable.keyStates[i];
    // A text without a prefix is marked kKeyNone, so it is tried once and not on each comparison.
    if (state == kKeyNotMade)
    {
        const char* const entry = FirstEntry() + mTable.offsets[i];
        SortKeyPrefix made;
        if (mStringIndex->get_StringValue().IndexKeyPrefix(entry, made))
        {
            // Only the two key words are stored; the kind travels in the state. Kind 1 is kept as
            // state 3, and KeyAt gets 1 back by subtracting kKeyMade.
            mTable.keys[i] = {made.high, made.low};
            state = MadeState(made);
        }
        else
            state = kKeyNone;
    }
    if (state < kKeyMade)
        return false;
    KeyAt(i, key);
    return true;
}

int32_t Index_String_Page::CompareToEntryAt(TIndexContext& context, uint32_t i, uint32_t compareLength)
{
    // A place past the last entry has no prefix slot, so it must not reach EntryKey.
    if (compareLength == 0 && i < mTable.offsets.size() && ValuePrefixOf(context))
    {
        SortKeyPrefix key;
        if (EntryKey(i, context.kindPrefixStamp, key) && context.kindPrefix.Orders(key))
            return context.kindPrefix < key ? -1 : 1;
    }
    return Index_NotUnique_Page::CompareToEntryAt(context, i, compareLength);
}

bool Index_String_Page::Invariant_Header()
{
    // RebuildOffsets stops at an entry that would cross its limit, so a wrong length or count
    // shows here as a table shorter than the header's count.
    return Index_NotUnique_Page::Invariant_Header() && mTable.offsets.size() == get_ValuesCount();
}

uint32_t Index_String_Page::CalcStringSize(TIndexContext& context)
{
    I_Converter* converter = mIndex->get_Converter();
    if (!converter)
        return 1 + context.value->get_ByteLengthForIndex();
    // The converted value stays in the context for later calls. Its presence also tells
    // PrepareSpaceForNewValue that the stored text is not the context value's own, so the value's
    // prefix may not be reused.
    if (!context.kindValue)
    {
        const smart_ptr<Value_string> converted = MakeConvertValue(mStringIndex->get_StringValue(), converter);
        converted->DoAssignFromUTF16(*context.value, converter);
        context.kindValue = converted;
    }
    return 1 + context.kindValue->get_ByteLengthForIndex();
}

uint16_t Index_String_Page::CalcRequiredSpace(TIndexContext& context)
{
    if (mFound || get_IsBig())
        return 4;
    // CalcStringSize already counts the length byte; the 8 are ValueCount and one RecID. A 20-byte
    // text needs 21 + 8 = 29 bytes.
    return static_cast<uint16_t>(CalcStringSize(context) + 8);
}

bool Index_String_Page::SearchPlaceOfValueInArray(TIndexContext& context)
{
    if (CompareLengthOf(context) != 0 && IsRightSearch(context))
        return SearchPlaceOfValueInArrayReverse(context);
    return Index_NotUnique_Page::SearchPlaceOfValueInArray(context);
}

bool Index_String_Page::SearchPlaceOfValueInArrayReverse(TIndexContext& context)
{
    return SearchEntries(context, true);
}

uint32_t Index_String_Page::get_MaxPairsOnPage()
{
    // An upper bound from the RecIDs at four bytes apiece; the entries' text is left out, so it
    // promises no room for a given value.
    return (kPageSize - get_HeaderSize() - 4) / 4;
}

uint32_t Index_String_Page::get_ValueArraySize()
{
    if (!get_Data() || mTable.offsets.empty())
        return 0;
    // The last entry's end is the size of all, as entries leave no gaps: offset 15 and a 3-byte
    // text give 15 + 8 = 23.
    return mTable.offsets.back() + EntrySize(FirstEntry() + mTable.offsets.back());
}

char* Index_String_Page::get_LastValuePtr()
{
    // On an empty page this is where the first entry would go, not an entry to read.
    return mTable.offsets.empty() ? FirstEntry() : FirstEntry() + mTable.offsets.back();
}

char* Index_String_Page::get_Pair(uint32_t i)
{
    // A place past the last entry yields the end of the values, so callers must check the place
    // before reading an entry there.
    return i < mTable.offsets.size() ? FirstEntry() + mTable.offsets[i] : FirstEntry() + get_ValueArraySize();
}

uint32_t Index_String_Page::GetValueBytes(const char* entry)
{
    return 1u + static_cast<uint8_t>(entry[0]);
}

char* Index_String_Page::ValueCountOf(char* entry)
{
    return entry + GetValueBytes(entry);
}

bool Index_String_Page::GetNextValuePtr(char*& entry)
{
    if (entry >= mEndOfValues)
        return false;
    // Stepping from the last entry still returns true and leaves `entry` at the end of the values,
    // so the caller must test for the end before reading it.
    entry += EntrySize(entry);
    return true;
}

bool Index_String_Page::GetPrevValuePtr(char*& entry)
{
    const uint32_t i = Index_Of(entry);
    // Unlike GetNextValuePtr, which leaves the pointer alone when it fails, this one sets it to
    // null.
    if (i == 0)
    {
        entry = nullptr;
        return false;
    }
    entry = FirstEntry() + mTable.offsets[i - 1];
    return true;
}

uint32_t Index_String_Page::Index_Of(const char* entry)
{
    // Offsets ascend strictly, so an offset equal to the entry's names its place
    // whatever changed since the hint was kept: an add asks for the place of the
    // entry it stands on twice (list offset, then the room it makes).
    const uint32_t offset = OffsetOf(entry);
    const uint32_t count = static_cast<uint32_t>(mTable.offsets.size());
    if (mPlaceHint < count && mTable.offsets[mPlaceHint] == offset)
        return mPlaceHint;
    const uint32_t place = BinSearch(offset, mTable.offsets.data(), count);
    mPlaceHint = place;
    return place;
}

uint32_t Index_String_Page::ListOffsetOf(char* entry)
{
    const uint32_t end = std::min<uint32_t>(Index_Of(entry), static_cast<uint32_t>(mTable.offsets.size()));
    // With one RecID for a value, the place is already the list offset and no counts need adding.
    if (HoldsOneRecIDAValue())
        return end;
    // RecIDs lie in the order of their entries, so the counts before an entry add up to its start:
    // counts 3, 1 and 2 put the third entry's list at 4. The cost grows with the place.
    uint32_t offset = 0;
    for (uint32_t i = 0; i < end; ++i)
        offset += get_ValueCount(FirstEntry() + mTable.offsets[i]);
    return offset;
}

void Index_String_Page::PrepareSpaceForNewValue(TIndexContext& context)
{
    const uint32_t textBytes = CalcStringSize(context);
    const uint32_t size = textBytes + 4;
    // Place and offset are taken while the table still describes the page before the insertion.
    const uint32_t place = Index_Of(mCurrent);
    const uint32_t offset = OffsetOf(mCurrent);
    // The ranges overlap, hence memmove. Room is not checked here, so the caller must have made
    // sure that the page can take the entry.
    std::memmove(mCurrent + size, mCurrent, static_cast<size_t>(mEndOfValues - mCurrent));
    // Zeroing the gap also makes the new entry's ValueCount start at 0.
    std::memset(mCurrent, 0, size);
    // The length byte first, so that the entry's ValueCount is found before its text
    // is written.
    mCurrent[0] = static_cast<char>(textBytes - 1);
    // This test must come before the offsets grow, or matching prefix arrays would look one entry
    // short. Arrays that did not match are left alone and set up again on demand.
    if (mTable.keyStates.size() == mTable.offsets.size())
    {
        // The entry takes the value's own text unless a converter made the store value.
        const bool valueKey = !context.kindValue && context.kindPrefixState == 1 &&
                              context.kindPrefixStamp == mTable.keyStamp &&
                              mStringIndex->get_StringValue().get_KeyHoldsValueUnits();
        // When the value's prefix cannot be reused, the entry gets a blank slot marked not made,
        // which MakeEntryKey fills from the stored bytes on first use.
        const SortKeyPrefix& prefix = context.kindPrefix;
        InsertAt(mTable.keys, place,
                 valueKey ? Index_Page_Tables::KeyBits{prefix.high, prefix.low} : Index_Page_Tables::KeyBits());
        InsertAt(mTable.keyStates, place, valueKey ? MadeState(prefix) : kKeyNotMade);
    }
    // The new entry takes the offset of the one it displaces, and the later ones move up. With
    // offsets 0 and 15, a 12-byte entry at place 1 gives 0, 15, 15 and then 0, 15, 27.
    InsertAt(mTable.offsets, place, offset);
    for (uint32_t i = place + 1; i < mTable.offsets.size(); ++i)
        mTable.offsets[i] += size;
    mEndOfValues += size;
}

void Index_String_Page::DeleteCurrentValue()
{
    // Size and place are read before the base removes the entry, as its length byte may be
    // overwritten by what follows.
    const uint32_t size = EntrySize(mCurrent);
    const uint32_t place = Index_Of(mCurrent);
    Index_NotUnique_Page::DeleteCurrentValue();
    if (place >= mTable.offsets.size())
        return;
    // Compared before the offset is erased, for the same reason as in an insertion: both arrays
    // must lose the same place.
    if (mTable.keyStates.size() == mTable.offsets.size())
    {
        mTable.keys.erase(mTable.keys.begin() + place);
        mTable.keyStates.erase(mTable.keyStates.begin() + place);
    }
    mTable.offsets.erase(mTable.offsets.begin() + place);
    // Closes the gap in the offsets: removing the 12-byte entry at place 1 from 0, 15, 27 leaves
    // 0, 27 and then 0, 15.
    for (uint32_t i = place; i < mTable.offsets.size(); ++i)
        mTable.offsets[i] -= size;
}

void Index_String_Page::ReadEntry(const char* entry, I_Value& target, Value_string* converted, I_Converter* converter,
                                  bool swap)
{
    // A target that is not a Value_string takes the direct path even when a converter is present.
    Value_string* text = converted ? dynamic_cast<Value_string*>(&target) : nullptr;
    if (!text)
    {
        target.CopyFromIndex(entry, swap);
        return;
    }
    converted->CopyFromIndex(entry, swap);
    text->put_String(reinterpret_cast<const char*>(converted->begin()), reinterpret_cast<const char*>(converted->end()),
                     converter);
}

bool Index_String_Page::LoadPageIntoSet_Predicate(Set& set, uint32_t from, uint32_t to,
                                                  const Predicate_Field& predicate)
{
    I_Converter* converter = mIndex->get_Converter();
    if (!converter)
        return Index_NotUnique_Page::LoadPageIntoSet_Predicate(set, from, to, predicate);
    // get_Pair gives the end of the values for a place too high, so the range is cut to entries
    // that can be read.
    to = std::min(to, get_SoundValuesCount());
    // One scratch value and one conversion buffer serve the whole range; their contents last only
    // until the next entry is read.
    const smart_ptr<I_Value> scratch = mIndex->get_BaseValue()->Clone(false);
    const smart_ptr<Value_string> converted = MakeConvertValue(mStringIndex->get_StringValue(), converter);
    const bool swap = get_NeedByteSwap();
    bool loaded = false;
    for (uint32_t i = from; i < to; ++i)
    {
        char* const entry = get_Pair(i);
        ReadEntry(entry, *scratch, converted.get(), converter, swap);
        if (!predicate(*scratch))
            continue;
        uint32_t unlimited = 0xFFFFFFFF;
        // Worked out only for entries that pass the predicate, since it may add up all counts
        // before them. List offset 4 with ValueCount 2 loads the RecIDs at 4 and 5.
        const uint32_t offset = ListOffsetOf(entry);
        // LoadRecIDs must stand left of the ||; the other way round, loading would stop after the
        // first entry that gave a RecID.
        loaded = LoadRecIDs(set, offset, offset + get_ValueCount(entry), unlimited) != 0 || loaded;
    }
    return loaded;
}

} // namespace qmx
