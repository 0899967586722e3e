/*
 * Walks the RecIDs of a byte index page by page and fills an empty one in bulk. A move within a
 * page changes the slot and rereads the RecID; a move to another page goes through AttachLow and
 * then compares that page with the group's first or last page to see whether the value changed.
 * NextPair and PrevPair start with Attached, since the page object is shared through the index. In
 * a bulk load, AppendDistinctValue comes before the RecIDs of its value.
 */
#include "engine/index/iterators/Index_Byte_Iterator.h"

#include "base/values/I_Value.h"
#include "engine/index/Index_Byte.h"
#include "engine/index/pages/Index_Byte_Page.h"
#include "engine/index/pages/Index_Byte_Page_Groups.h"
#include "engine/index/xIndexError.h"

namespace qmx
{

Index_Byte_Iterator::Index_Byte_Iterator(Index_Byte* index) : mIndex(index)
{
    mIndex->EnsureHeaderRead();
}

Index_Byte_Iterator::~Index_Byte_Iterator() = default;

Index_Byte_Page* Index_Byte_Iterator::PageObject() const
{
    return mIndex->get_BytePage();
}

smart_ptr<I_IndexIterator> Index_Byte_Iterator::Clone() const
{
    smart_ptr<Index_Byte_Iterator> copy(new Index_Byte_Iterator(mIndex.get()));
    copy->TakePosition(*this);
    return smart_ptr<I_IndexIterator>(copy.get());
}

smart_ptr<I_Index> Index_Byte_Iterator::get_Index() const
{
    return smart_ptr<I_Index>(static_cast<I_Index*>(mIndex.get()));
}

// Leaves out mAppending and mLastAppended, so a clone cannot carry on a bulk load: its AppendRecID
// throws until it has appended a value itself.
void Index_Byte_Iterator::TakePosition(const Index_Byte_Iterator& other)
{
    mLogical = other.mLogical;
    mFirst = other.mFirst;
    mLast = other.mLast;
    mCurrent = other.mCurrent;
    mSeenMoves = other.mSeenMoves;
    mSeenRecID = other.mSeenRecID;
    mByte = other.mByte;
    mCount = other.mCount;
}

bool Index_Byte_Iterator::Assign(const I_IndexIterator& other)
{
    const Index_Byte_Iterator* same = dynamic_cast<const Index_Byte_Iterator*>(&other);
    if (!same || same->mIndex != mIndex)
        return false;
    TakePosition(*same);
    return true;
}

uint32_t Index_Byte_Iterator::NoteCurrent() const
{
    mSeenRecID = PageObject()->get_RecIDAt(mCurrent);
    return mSeenRecID;
}

// Clears the position first, so a failed check leaves none. With 2 catalog pages, logical pages 1
// and 2 are refused and 3 is the first data page. The byte value and its count are left for the
// caller to set.
bool Index_Byte_Iterator::AttachLow(uint32_t logical) const
{
    mLogical = 0;
    Index_Byte_Page* page = PageObject();
    if (!page || logical <= mIndex->get_CatalogPageCount() || !page->GoToLogicalPage(logical) || page->get_Count() == 0)
        return false;
    mLogical = logical;
    mFirst = 0;
    mLast = page->get_Count() - 1;
    mCurrent = 0;
    NoteCurrent();
    // Read after GoToLogicalPage, so that Attached compares with the object as this attach left
    // it.
    mSeenMoves = page->get_MoveCount();
    return true;
}

bool Index_Byte_Iterator::Attached() const
{
    if (mLogical == 0)
        return false;
    Index_Byte_Page* page = PageObject();
    if (!page)
    {
        mLogical = 0;
        return false;
    }
    if (page->get_MoveCount() == mSeenMoves && !page->get_IsUndefined() && page->get_LogicalIndex() == mLogical)
        return true;
    // The slot is held against the page's count before it is read: with slot 4 current and only 3
    // RecIDs left, the position is lost. A different RecID in the slot means the pair has shifted,
    // which loses it too.
    if (!page->GoToLogicalPage(mLogical) || mCurrent >= page->get_Count() || page->get_RecIDAt(mCurrent) != mSeenRecID)
    {
        mLogical = 0;
        return false;
    }
    // RecIDs may have come or gone behind the current slot, so the last slot is taken again.
    mLast = page->get_Count() - 1;
    mSeenMoves = page->get_MoveCount();
    return true;
}

void Index_Byte_Iterator::TakeGroupOf(uint32_t logical)
{
    Index_Byte_Page_Groups* groups = mIndex->get_Groups();
    uint8_t b = 0;
    groups->FindGroupOf(logical, &b);
    mByte = b;
    mCount = groups->get_RecCountOf(b);
}

void Index_Byte_Iterator::get_Value(I_Value& value)
{
    if (mLogical != 0)
        value.put_Byte(mByte);
}

uint32_t Index_Byte_Iterator::get_RecID() const
{
    return Attached() ? mSeenRecID : 0;
}

bool Index_Byte_Iterator::AttachToPage(uint32_t logical, bool)
{
    if (!AttachLow(logical))
        return false;
    TakeGroupOf(logical);
    return true;
}

uint32_t Index_Byte_Iterator::FirstPair()
{
    if (mIndex->get_DataPageCount() == 0 || !AttachToPage(mIndex->get_CatalogPageCount() + 1, true))
        return 0;
    return mSeenRecID;
}

uint32_t Index_Byte_Iterator::NextPair(bool* newValue)
{
    if (newValue)
        *newValue = false;
    if (!Attached())
        return 0;
    if (mCurrent < mLast)
    {
        ++mCurrent;
        return NoteCurrent();
    }
    const uint32_t next = mLogical + 1;
    // Returning before AttachLow keeps the position on the last pair, as AttachLow would clear it.
    if (next > mIndex->get_LogicalPageCount())
        return 0;
    const uint32_t groupEnd = mIndex->get_Groups()->get_EndPageOf(mByte);
    if (!AttachLow(next))
        return 0;
    // A group can span pages: if it ends on page 5, going from 4 to 5 keeps the value, and going
    // on to 6 takes the next group.
    if (next > groupEnd)
    {
        TakeGroupOf(next);
        if (newValue)
            *newValue = true;
    }
    return mSeenRecID;
}

uint32_t Index_Byte_Iterator::PrevPair(bool* newValue)
{
    if (newValue)
        *newValue = false;
    if (!Attached())
        return 0;
    if (mCurrent > mFirst)
    {
        --mCurrent;
        return NoteCurrent();
    }
    if (mLogical <= mIndex->get_CatalogPageCount() + 1)
        return 0;
    const uint32_t previous = mLogical - 1;
    const uint32_t groupStart = mIndex->get_Groups()->get_StartPageOf(mByte);
    if (!AttachLow(previous))
        return 0;
    // AttachLow stops at the first slot, but a backward walk enters a page at its last RecID, so
    // the pair is noted again.
    mCurrent = mLast;
    NoteCurrent();
    if (previous < groupStart)
    {
        TakeGroupOf(previous);
        if (newValue)
            *newValue = true;
    }
    return mSeenRecID;
}

uint32_t Index_Byte_Iterator::NextDistinctValue()
{
    Index_Byte_Page_Groups* groups = mIndex->get_Groups();
    // The current byte value is enough to search from, so the pair itself need not be at its place
    // any more.
    if (mLogical == 0 || !groups)
        return 0;
    // The counter is wider than a byte so that it can go from 255 to 256 and end the loop instead
    // of wrapping to 0.
    for (uint32_t v = uint32_t(mByte) + 1; v < Index_Byte_Page_Groups::kGroupCount; ++v)
    {
        const uint8_t b = static_cast<uint8_t>(v);
        const uint32_t start = groups->get_StartPageOf(b);
        if (start == 0)
            continue;
        if (!AttachLow(start))
            return 0;
        mByte = b;
        mCount = groups->get_RecCountOf(b);
        return mSeenRecID;
    }
    return 0;
}

void Index_Byte_Iterator::AppendDistinctValue(const I_Value& value, uint32_t count)
{
    Index_Byte_Page_Groups* groups = mIndex->get_Groups();
    Index_Byte_Page* page = PageObject();
    const uint8_t b = Index_Byte_Page_Groups::ByteOf(value);
    const uint32_t logical = mIndex->get_LogicalPageCount() + 1;
    // Each group must start after the last one, or the groups would leave byte order.
    if (!groups || !page || groups->CalcFirstLogicalIndexFor(b, nullptr) < logical)
        throw xIndexError(kErrIndex);
    // The page is made before the group entry names it and before the page object goes to it.
    mIndex->MakeNewLogicalPage(logical);
    groups->put_Group(b, logical, count);
    if (!page->GoToLogicalPage(logical))
        throw xIndexError(kErrIndexCorrupted, mIndex->get_Name().c_str());
    mLogical = logical;
    mFirst = mLast = mCurrent = 0;
    // There is no pair until the first AppendRecID, so get_RecID answers 0.
    mSeenRecID = 0;
    mSeenMoves = page->get_MoveCount();
    mByte = b;
    mCount = count;
    mAppending = true;
    // The ascending order starts again with each value: RecID 5 may follow 9 once a new value has
    // been appended.
    mLastAppended = 0;
}

void Index_Byte_Iterator::AppendRecID(uint32_t recID)
{
    Index_Byte_Page* page = PageObject();
    if (!mAppending || !page || recID == 0 || recID <= mLastAppended)
        throw xIndexError(kErrIndex);
    // The page object may have been moved between two appends, so it goes back to the page being
    // filled before its count is read.
    if ((page->get_IsUndefined() || page->get_LogicalIndex() != mLogical) && !page->GoToLogicalPage(mLogical))
        throw xIndexError(kErrIndexCorrupted, mIndex->get_Name().c_str());
    if (page->get_Count() >= Index_Byte_Page::kCapacity)
    {
        const uint32_t logical = mLogical + 1;
        mIndex->MakeNewLogicalPage(logical);
        mIndex->get_Groups()->OnLogicalPageAdd(mByte, logical);
        if (!page->GoToLogicalPage(logical))
            throw xIndexError(kErrIndexCorrupted, mIndex->get_Name().c_str());
        mLogical = logical;
    }
    page->UpgradeLockToWrite();
    page->List_Insert(recID);
    mLastAppended = recID;
    mFirst = 0;
    // RecIDs of a value arrive in ascending order, so the new one is in the page's last slot.
    mLast = mCurrent = page->get_Count() - 1;
    mSeenRecID = recID;
    mSeenMoves = page->get_MoveCount();
}

} // namespace qmx
