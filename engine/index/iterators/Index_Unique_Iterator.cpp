/*
 * Walks the unique index entry by entry and loads it in bulk, both through the page object the
 * index shares among its operations. NextPair and PrevPair begin with Attached(), which finds the
 * noted pair again or gives the position up, and a successful step ends in NoteSeen(), which
 * records what the next check compares. In a bulk load AppendDistinctValue checks a key and holds
 * it, and AppendRecID then writes key and RecID together. Both call ResumeAppend() to return to
 * the last page.
 */
#include "engine/index/iterators/Index_Unique_Iterator.h"

#include <cstring>

#include "base/values/I_Value.h"
#include "engine/index/Index_Unique.h"
#include "engine/index/pages/Index_Unique_Page.h"
#include "engine/index/xIndexError.h"

namespace qmx
{

Index_Unique_Iterator::Index_Unique_Iterator(Index_Unique* index) : mIndex(index)
{
    mIndex->EnsureHeaderRead();
}

Index_Unique_Iterator::~Index_Unique_Iterator() = default;

Index_Unique_Page* Index_Unique_Iterator::PageObject() const
{
    return mIndex->get_UniquePage();
}

// Reads the RecID at mCurrent, so mCurrent must already name the new entry when this is called.
void Index_Unique_Iterator::NoteSeen(const Index_Unique_Page& page)
{
    mSeenPage = &page;
    mSeenMoves = page.get_MoveCount();
    mSeenRecID = page.RecIDAt(mCurrent);
}

bool Index_Unique_Iterator::Attached()
{
    if (mLogical == 0)
        return false;
    const Index_Unique_Page* page = PageObject();
    if (page && page == mSeenPage && page->get_MoveCount() == mSeenMoves && !page->get_IsUndefined() &&
        page->get_LogicalIndex() == mLogical)
        return true;
    // AttachToPage() resets mCurrent to 0 and overwrites mSeenRecID, so both are saved before the
    // page is visited again.
    const uint32_t current = mCurrent;
    const uint32_t recID = mSeenRecID;
    // The entry number is tested against the page's new last entry before its RecID is read, since
    // the page may have shrunk. With entry 5 noted and 4 entries left, mLast is 3 and the position
    // is lost.
    if (!AttachToPage(mLogical, false) || current > mLast || PageObject()->RecIDAt(current) != recID)
    {
        Detach();
        return false;
    }
    mCurrent = current;
    NoteSeen(*PageObject());
    return true;
}

bool Index_Unique_Iterator::AttachToPage(uint32_t logical, bool)
{
    // The old position goes first, so a failure below leaves the iterator without a current pair.
    Detach();
    mIndex->EnsureHeaderRead();
    Index_Unique_Page* page = PageObject();
    if (!page || !mIndex->IsGoodDataPageNumber(logical) || !page->GoToLogicalPage(logical))
        return false;
    const uint32_t count = page->get_Count();
    if (count == 0)
        return false;
    mLogical = logical;
    mLast = count - 1;
    mCurrent = 0;
    NoteSeen(*page);
    return true;
}

uint32_t Index_Unique_Iterator::get_RecID() const
{
    // Attached() may move the page object and rewrite the noted state, so this const read has to
    // drop the const.
    Index_Unique_Iterator* self = const_cast<Index_Unique_Iterator*>(this);
    return self->Attached() ? PageObject()->RecIDAt(mCurrent) : 0;
}

void Index_Unique_Iterator::get_Value(I_Value& value)
{
    if (Attached())
        value.CopyFromIndex(PageObject()->EntryAt(mCurrent), mIndex->get_NeedByteSwap());
}

uint32_t Index_Unique_Iterator::FirstPair()
{
    mIndex->EnsureHeaderRead();
    // Data pages follow the catalog pages: with 2 catalog pages the first data page is logical
    // page 3.
    const uint32_t first = mIndex->get_CatalogPageCount() + 1;
    if (first > mIndex->get_LogicalPageCount() || !AttachToPage(first, false))
        return 0;
    return PageObject()->RecIDAt(0);
}

uint32_t Index_Unique_Iterator::NextPair(bool* newValue)
{
    if (newValue)
        *newValue = true;
    if (!Attached())
        return 0;
    if (mCurrent < mLast)
    {
        ++mCurrent;
        NoteSeen(*PageObject());
        return mSeenRecID;
    }
    // At the end of the last page the position is kept, so PrevPair can still step back from the
    // last pair.
    if (mLogical >= mIndex->get_LogicalPageCount())
        return 0;
    return AttachToPage(mLogical + 1, false) ? mSeenRecID : 0;
}

uint32_t Index_Unique_Iterator::PrevPair(bool* newValue)
{
    if (newValue)
        *newValue = true;
    if (!Attached())
        return 0;
    if (mCurrent > 0)
    {
        --mCurrent;
        NoteSeen(*PageObject());
        return mSeenRecID;
    }
    if (mLogical <= mIndex->get_CatalogPageCount() + 1 || !AttachToPage(mLogical - 1, false))
        return 0;
    // AttachToPage() lands on entry 0, but a backward walk enters a page at its end.
    mCurrent = mLast;
    NoteSeen(*PageObject());
    return mSeenRecID;
}

void Index_Unique_Iterator::TakePosition(const Index_Unique_Iterator& other)
{
    // The bulk-load keys are not taken over. The copied move count lets the receiver go on without
    // a page move if the object has not moved meanwhile.
    mLogical = other.mLogical;
    mLast = other.mLast;
    mCurrent = other.mCurrent;
    mSeenPage = other.mSeenPage;
    mSeenMoves = other.mSeenMoves;
    mSeenRecID = other.mSeenRecID;
}

bool Index_Unique_Iterator::Assign(const I_IndexIterator& other)
{
    // Page and entry numbers mean nothing in another index, so a foreign iterator is refused
    // before anything changes.
    const Index_Unique_Iterator* same = dynamic_cast<const Index_Unique_Iterator*>(&other);
    if (!same || same->mIndex.get() != mIndex.get())
        return false;
    TakePosition(*same);
    return true;
}

smart_ptr<I_IndexIterator> Index_Unique_Iterator::Clone() const
{
    smart_ptr<Index_Unique_Iterator> copy(new Index_Unique_Iterator(mIndex.get()));
    copy->TakePosition(*this);
    return smart_ptr<I_IndexIterator>(copy.get());
}

smart_ptr<I_Index> Index_Unique_Iterator::get_Index() const
{
    return smart_ptr<I_Index>(static_cast<I_Index*>(mIndex.get()));
}

Index_Unique_Page& Index_Unique_Iterator::ResumeAppend()
{
    Index_Unique_Page* page = PageObject();
    if (!page)
        throw xIndexError(kErrIndex);
    const uint32_t last = mIndex->get_LogicalPageCount();
    // While the object has stayed on the last page since the previous append, mLastKey and mLast
    // still hold and the page need not be found again.
    if (mLogical != 0 && mLogical == last && page == mSeenPage && page->get_MoveCount() == mSeenMoves &&
        !page->get_IsUndefined() && page->get_LogicalIndex() == mLogical)
        return *page;
    Detach();
    // With no data page yet, mLogical stays 0, which makes AppendRecID create the first one.
    if (last <= mIndex->get_CatalogPageCount())
        return *page;
    if (!page->GoToLogicalPage(last))
        throw xIndexError(kErrIndexCorrupted, mIndex->get_Name().c_str());
    mLogical = last;
    const uint32_t count = page->get_Count();
    mLast = count == 0 ? 0 : count - 1;
    mCurrent = mLast;
    // The key on the page becomes the one the next value must exceed, so a load can go on after
    // existing entries.
    if (count != 0)
        mLastKey.assign(page->EntryAt(mLast), page->EntryAt(mLast) + page->get_ValueWidth());
    NoteSeen(*page);
    return *page;
}

void Index_Unique_Iterator::AppendDistinctValue(const I_Value& value, uint32_t count)
{
    if (count != 1)
        throw xIndexError(kErrIndexUniqueViolation);
    if (mPending)
        throw xIndexError(kErrIndex);
    const Index_Unique_Page& page = ResumeAppend();
    const bool swap = mIndex->get_NeedByteSwap();
    std::vector<char> key(page.get_ValueWidth());
    value.CopyToIndex(key.data(), swap);
    // Equal keys are refused as well as lower ones: after 7, another 7 compares as 0 and throws.
    if (!mLastKey.empty() && mIndex->get_BaseValue()->CompareIndexValues(mLastKey.data(), key.data(), swap) >= 0)
        throw xIndexError(kErrIndexUniqueViolation);
    mPendingKey.swap(key);
    mPending = true;
}

void Index_Unique_Iterator::AppendRecID(uint32_t recID)
{
    if (!mPending)
        throw xIndexError(kErrIndexUniqueViolation);
    if (recID == 0)
        throw xIndexError(kErrIndex);
    // Other operations may have moved the page object since AppendDistinctValue, so the append
    // page is found again.
    Index_Unique_Page* page = &ResumeAppend();
    if (mLogical == 0 || page->get_Count() >= page->get_Capacity())
    {
        const uint32_t logical = mIndex->get_LogicalPageCount() + 1;
        mIndex->MakeNewLogicalPage(logical);
        page = PageObject();
        if (!page || !page->GoToLogicalPage(logical))
            throw xIndexError(kErrIndexCorrupted, mIndex->get_Name().c_str());
        mLogical = logical;
    }
    page->UpgradeLockToWrite();
    // The count is also the number of the first free entry: with 3 entries stored, the pair goes
    // to entry 3 and the count becomes 4.
    const uint32_t k = page->get_Count();
    std::memcpy(page->EntryAt(k), mPendingKey.data(), mPendingKey.size());
    page->PutRecIDAt(k, recID);
    Index_Unique_Page::PutCount(page->get_Data(), k + 1);
    mLast = k;
    mCurrent = k;
    // The swap leaves the former last key in mPendingKey, which does not matter while mPending is
    // false.
    mLastKey.swap(mPendingKey);
    mPending = false;
    NoteSeen(*page);
}

} // namespace qmx
