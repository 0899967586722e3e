/*
 * Walks the pairs of an index in which a value can have many RecIDs, and fills one in bulk. Value
 * entries run up from the front of a page and their RecID lists run down from its end, so the
 * entry and slot pointers move in opposite directions. Attached comes before the moves and reads
 * that use these pointers, and rebuilds them when the shared page object has moved. A value too
 * large for one page takes a run of big pages, and the inventory's marks tell a continued value
 * from a new one.
 */
#include "engine/index/iterators/Index_NotUnique_Iterator.h"

#include <cstring>

#include "base/values/I_Value.h"
#include "engine/index/Index_NotUnique.h"
#include "engine/index/pages/Index_NotUnique_Page.h"
#include "engine/index/pages/Index_Page_Inventory.h"
#include "engine/index/xIndexError.h"

namespace qmx
{

namespace
{

constexpr uint32_t kPageSize = Index_Page_imp::kPageSize;

// Goes through memcpy because a char pointer may not simply be read as a uint32_t under the
// alignment and aliasing rules.
uint32_t ReadU32(const char* at)
{
    uint32_t number;
    std::memcpy(&number, at, 4);
    return number;
}

} // namespace

Index_NotUnique_Iterator::Index_NotUnique_Iterator(Index_NotUnique* index) : mIndex(index)
{
    mIndex->EnsureHeaderRead();
}

Index_NotUnique_Iterator::~Index_NotUnique_Iterator() = default;

Index_NotUnique_Page* Index_NotUnique_Iterator::PageObject() const
{
    return mIndex->get_NotUniquePage();
}

smart_ptr<I_IndexIterator> Index_NotUnique_Iterator::Clone() const
{
    smart_ptr<Index_NotUnique_Iterator> copy(new Index_NotUnique_Iterator(mIndex.get()));
    copy->TakePosition(*this);
    return smart_ptr<I_IndexIterator>(copy.get());
}

smart_ptr<I_Index> Index_NotUnique_Iterator::get_Index() const
{
    return smart_ptr<I_Index>(static_cast<I_Index*>(mIndex.get()));
}

// mEntry and mSlot point into the index's shared page, so they are copied together with
// mSeenMoves, by which Attached judges them. The append state is not taken over.
void Index_NotUnique_Iterator::TakePosition(const Index_NotUnique_Iterator& other)
{
    mLogical = other.mLogical;
    mValuesCount = other.mValuesCount;
    mPageIsBig = other.mPageIsBig;
    mValueNumber = other.mValueNumber;
    mValueCount = other.mValueCount;
    mListPosition = other.mListPosition;
    mEntry = other.mEntry;
    mSlot = other.mSlot;
    mSeenMoves = other.mSeenMoves;
    mSeenRecID = other.mSeenRecID;
}

bool Index_NotUnique_Iterator::Assign(const I_IndexIterator& other)
{
    const Index_NotUnique_Iterator* same = dynamic_cast<const Index_NotUnique_Iterator*>(&other);
    if (!same || same->mIndex != mIndex)
        return false;
    TakePosition(*same);
    return true;
}

uint32_t Index_NotUnique_Iterator::NoteCurrent() const
{
    Index_NotUnique_Page* page = PageObject();
    const char* data = page->get_Data();
    // With 3 RecIDs the used slots start at kPageSize - 12, - 8 and - 4. A null slot, or one
    // outside that range, is noted as RecID 0 without being read.
    const char* lowest = data + kPageSize - 4 * page->get_RecIDsCount();
    mSeenRecID = mSlot && mSlot >= lowest && mSlot <= data + kPageSize - 4 ? ReadU32(mSlot) : 0;
    mSeenMoves = page->get_MoveCount();
    return mSeenRecID;
}

// Rebuilds the pointers from mValueNumber and mListPosition, walking the entries from the first.
// The page object must already be on the right page, with at least mValueNumber entries.
void Index_NotUnique_Iterator::PlaceOnEntry() const
{
    Index_NotUnique_Page* page = PageObject();
    char* entry = page->get_Pair(0);
    for (uint32_t i = 1; i < mValueNumber; ++i)
        page->GetNextValuePtr(entry);
    mEntry = entry;
    mValueCount = page->get_ValueCount(entry);
    // Slots count from the end of the page: list offset 5 and list position 2 give slot 7, at byte
    // kPageSize - 28.
    const uint32_t slot = page->ListOffsetOf(entry) + mListPosition;
    mSlot = mListPosition == 0 ? nullptr : page->get_Data() + kPageSize - 4 * slot;
}

bool Index_NotUnique_Iterator::AttachToPage(uint32_t logical, bool fromStart)
{
    Detach();
    mIndex->EnsureHeaderRead();
    Index_NotUnique_Page* page = PageObject();
    if (!page || !mIndex->IsGoodDataPageNumber(logical) || !page->GoToLogicalPage(logical))
        return false;
    const uint32_t values = page->get_SoundValuesCount();
    if (values == 0)
        return false;
    mLogical = logical;
    mValuesCount = static_cast<uint16_t>(values);
    mPageIsBig = page->get_IsBig();
    mValueNumber = fromStart ? 1 : values;
    mListPosition = fromStart ? 1 : 0;
    PlaceOnEntry();
    // From the end, the list length is known only once the first PlaceOnEntry has read it; the
    // second call then puts the slot on the last RecID.
    if (!fromStart)
    {
        mListPosition = mValueCount;
        PlaceOnEntry();
    }
    NoteCurrent();
    return true;
}

bool Index_NotUnique_Iterator::Attached() const
{
    if (mLogical == 0)
        return false;
    Index_NotUnique_Page* page = PageObject();
    if (!page)
    {
        Detach();
        return false;
    }
    if (page->get_MoveCount() == mSeenMoves && !page->get_IsUndefined() && page->get_LogicalIndex() == mLogical)
        return true;
    // The object has moved: back to the page, on if the pair is still at its place.
    const uint32_t seen = mSeenRecID;
    // The entry number is checked first, because PlaceOnEntry would otherwise walk past the last
    // entry.
    if (!page->GoToLogicalPage(mLogical) || mValueNumber > page->get_SoundValuesCount())
    {
        Detach();
        return false;
    }
    mValuesCount = static_cast<uint16_t>(page->get_SoundValuesCount());
    mPageIsBig = page->get_IsBig();
    PlaceOnEntry();
    // NoteCurrent overwrites mSeenRecID, which is why the earlier RecID was put aside for this
    // comparison.
    if (NoteCurrent() != seen)
    {
        Detach();
        return false;
    }
    return true;
}

// The entry lies in the shared page, so the pointer must be used before another operation moves
// the page object.
char* Index_NotUnique_Iterator::get_CurrentEntry() const
{
    return Attached() ? mEntry : nullptr;
}

void Index_NotUnique_Iterator::get_Value(I_Value& value)
{
    const char* entry = get_CurrentEntry();
    if (!entry)
    {
        value.put_IsNull(false);
        return;
    }
    value.CopyFromIndex(entry, mIndex->get_NeedByteSwap());
}

uint32_t Index_NotUnique_Iterator::get_ValueCount()
{
    return Attached() ? mValueCount : 0;
}

uint32_t Index_NotUnique_Iterator::get_RecID() const
{
    return Attached() ? mSeenRecID : 0;
}

uint32_t Index_NotUnique_Iterator::FirstPair()
{
    mIndex->EnsureHeaderRead();
    const uint32_t first = mIndex->get_CatalogPageCount() + 1;
    if (first > mIndex->get_LogicalPageCount() || !AttachToPage(first, true))
        return 0;
    return mSeenRecID;
}

// Needs an attached position; both callers see to that. The current RecID need not be the last of
// its list, since the rest of the list is skipped.
uint32_t Index_NotUnique_Iterator::NextEntryOrPage(bool* newValue, bool sameRunContinues)
{
    if (newValue)
        *newValue = true;
    Index_NotUnique_Page* page = PageObject();
    if (mValueNumber < mValuesCount)
    {
        // The next entry's list begins in the slot below the current list's last one.
        mSlot -= 4 * (mValueCount - mListPosition + 1);
        // The slot has to move before this, while the counts still describe the old entry: from
        // RecID 2 of 5 it goes down 5 - 2 + 1 = 4 slots, 16 bytes.
        char* entry = mEntry;
        page->GetNextValuePtr(entry);
        mEntry = entry;
        ++mValueNumber;
        mValueCount = page->get_ValueCount(entry);
        mListPosition = 1;
        return NoteCurrent();
    }
    // On the last page nothing has been detached yet, so the position stays on the last pair.
    if (mLogical >= mIndex->get_LogicalPageCount())
        return 0;
    const uint32_t next = mLogical + 1;
    Index_Page_Inventory& inventory = *mIndex->get_IndexInventory();
    // Decided before AttachToPage replaces mPageIsBig. In a run of pages 4 to 6, pages 5 and 6
    // continue the value; a page 7 marked as first big starts another.
    const bool continues =
        sameRunContinues && mPageIsBig && inventory.get_IsPageBig(next) && !inventory.get_IsPageFirstBig(next);
    if (!AttachToPage(next, true))
        return 0;
    if (newValue)
        *newValue = !continues;
    return mSeenRecID;
}

uint32_t Index_NotUnique_Iterator::NextPair(bool* newValue)
{
    if (newValue)
        *newValue = true;
    if (!Attached())
        return 0;
    if (mListPosition < mValueCount)
    {
        ++mListPosition;
        mSlot -= 4;
        if (newValue)
            *newValue = false;
        return NoteCurrent();
    }
    return NextEntryOrPage(newValue, true);
}

uint32_t Index_NotUnique_Iterator::PrevPair(bool* newValue)
{
    if (newValue)
        *newValue = true;
    if (!Attached())
        return 0;
    if (mListPosition > 1)
    {
        --mListPosition;
        mSlot += 4;
        if (newValue)
            *newValue = false;
        return NoteCurrent();
    }
    Index_NotUnique_Page* page = PageObject();
    if (mValueNumber > 1)
    {
        char* entry = mEntry;
        page->GetPrevValuePtr(entry);
        mEntry = entry;
        --mValueNumber;
        mValueCount = page->get_ValueCount(entry);
        mListPosition = mValueCount;
        // The previous entry's list lies just above this one, so its last RecID is one slot up
        // from this list's first.
        mSlot += 4;
        return NoteCurrent();
    }
    if (mLogical <= mIndex->get_CatalogPageCount() + 1)
        return 0;
    // A page of a run that does not start it follows a page of the same value.
    const bool continues = mPageIsBig && !mIndex->get_IndexInventory()->get_IsPageFirstBig(mLogical);
    // Attaching from the end lands on the last RecID of the last entry, the pair just before this
    // page's first.
    if (!AttachToPage(mLogical - 1, false))
        return 0;
    if (newValue)
        *newValue = !continues;
    return mSeenRecID;
}

uint32_t Index_NotUnique_Iterator::NextDistinctValue()
{
    if (!Attached())
        return 0;
    if (!mPageIsBig)
        return NextEntryOrPage(nullptr, false);
    // A big page holds a single value, so the search skips the rest of its run: if the last page
    // is 6, the next value starts on 7.
    const uint32_t last = mIndex->get_IndexInventory()->FindLastBigPage(mLogical);
    if (last >= mIndex->get_LogicalPageCount())
        return 0;
    return AttachToPage(last + 1, true) ? mSeenRecID : 0;
}

Index_NotUnique_Page& Index_NotUnique_Iterator::AppendPage()
{
    const uint32_t logical = mIndex->get_LogicalPageCount() + 1;
    mIndex->MakeNewLogicalPage(logical);
    Index_NotUnique_Page* page = PageObject();
    if (!page || !page->GoToLogicalPage(logical))
        throw xIndexError(kErrIndexCorrupted, mIndex->get_Name().c_str());
    mLogical = logical;
    mValuesCount = 0;
    // The new page counts as not big until AppendRecID marks it as part of a run.
    mPageIsBig = false;
    return *page;
}

// Brings the page object back to the page being filled. Before the first value mLogical is 0 and
// the object stays where it is, so callers test mLogical before they use the page's contents.
Index_NotUnique_Page& Index_NotUnique_Iterator::ResumeAppend()
{
    Index_NotUnique_Page* page = PageObject();
    if (!page)
        throw xIndexError(kErrIndex);
    if (mLogical != 0 && (page->get_IsUndefined() || page->get_LogicalIndex() != mLogical) &&
        !page->GoToLogicalPage(mLogical))
        throw xIndexError(kErrIndexCorrupted, mIndex->get_Name().c_str());
    return *page;
}

void Index_NotUnique_Iterator::AppendDistinctValue(const I_Value& value, uint32_t count)
{
    Index_NotUnique_Page* page = &ResumeAppend();
    const bool swap = mIndex->get_NeedByteSwap();
    const uint32_t entrySize = page->get_ValueWidth() + 4u;
    // The value part and a ValueCount of 0.
    std::vector<char> entry(entrySize, '\0');
    value.CopyToIndex(entry.data(), swap);
    // Values must rise strictly: an equal or lower one throws before anything is written. An empty
    // mAppendEntry means that no value has been appended yet.
    if (!mAppendEntry.empty() && mIndex->get_BaseValue()->CompareIndexValues(mAppendEntry.data(), entry.data(), swap) >= 0)
        throw xIndexError(kErrIndex);
    // A 4-byte value with 10 RecIDs needs 8 + 40 = 48 bytes. The product is 64-bit because four
    // times a large count would overflow 32 bits.
    const uint64_t needed = entrySize + 4 * uint64_t(count);
    // A value that does not fit whole starts a new page, and so does the value after a big one,
    // even if the run's last page has room, since a run holds one value.
    if (mLogical == 0 || mAppendBig || page->get_EmptySpace() < needed)
    {
        page = &AppendPage();
        // Big means too large even for an empty page, not just for the space left on the page
        // before.
        mAppendBig = Index_NotUnique_Page::kHeaderSize + needed > kPageSize;
    }
    page->UpgradeLockToWrite();
    char* const at = page->get_EndOfValues();
    std::memcpy(at, entry.data(), entrySize);
    page->put_ValuesCount(static_cast<uint16_t>(page->get_ValuesCount() + 1));
    page->SetPointersTo(page->get_Data(), true);
    // The entry is kept for two uses: the next value is compared with it, and AppendRecID copies
    // it to the further pages of a run.
    mAppendEntry.swap(entry);
    mAppendLast = 0;
    mValuesCount = page->get_ValuesCount();
    mValueNumber = mValuesCount;
    mEntry = at;
    mValueCount = 0;
    // List position 0 and a null slot stand for a value without RecIDs, so NoteCurrent notes 0.
    mListPosition = 0;
    mSlot = nullptr;
    NoteCurrent();
}

void Index_NotUnique_Iterator::AppendRecID(uint32_t recID)
{
    if (mAppendEntry.empty() || recID == 0 || recID <= mAppendLast)
        throw xIndexError(kErrIndex);
    Index_NotUnique_Page* page = &ResumeAppend();
    if (mLogical == 0)
        throw xIndexError(kErrIndex);
    // The value being appended is the page's last entry.
    mEntry = page->get_LastValuePtr();
    if (page->get_EmptySpace() < 4)
    {
        // Only a value announced as too large for a page may spread over a run: a page
        // holding other values cannot become part of one.
        if (!mAppendBig || page->get_ValuesCount() != 1)
            throw xIndexError(kErrIndex);
        // Kept because AppendPage moves mLogical to the new page, while the page before may still
        // need its mark.
        const uint32_t previous = mLogical;
        page = &AppendPage();
        Index_Page_Inventory& inventory = *mIndex->get_IndexInventory();
        // The first page gets its mark only when a second one is needed. For a run of pages 4 to
        // 6, adding 5 marks 4 as first big and 5 as big; adding 6 finds 5 already big and marks
        // only 6.
        if (!inventory.get_IsPageBig(previous))
            inventory.put_PageIsFirstBig(previous);
        inventory.put_PageIsBig(mLogical);
        page->UpgradeLockToWrite();
        // The kept entry has a ValueCount of 0, so each page of the run counts just its own
        // RecIDs.
        std::memcpy(page->get_Pair(0), mAppendEntry.data(), mAppendEntry.size());
        page->put_ValuesCount(1);
        page->SetPointersTo(page->get_Data(), true);
        mValuesCount = 1;
        mValueNumber = 1;
        mPageIsBig = true;
        mEntry = page->get_Pair(0);
    }
    page->UpgradeLockToWrite();
    const uint32_t recIDs = page->get_RecIDsCount();
    // With 3 RecIDs on the page the new one goes to kPageSize - 16. That slot belongs to the
    // current value only because its entry is the last on the page.
    char* const slot = page->get_Data() + kPageSize - 4 * (recIDs + 1);
    std::memcpy(slot, &recID, 4);
    page->put_RecIDsCount(recIDs + 1);
    mValueCount = page->get_ValueCount(mEntry) + 1;
    page->put_ValueCount(mEntry, mValueCount);
    mListPosition = mValueCount;
    mSlot = slot;
    mAppendLast = recID;
    // Comes after put_RecIDsCount, because NoteCurrent accepts only slots within the page's count
    // and would note 0 for the new one before that.
    NoteCurrent();
}

} // namespace qmx
