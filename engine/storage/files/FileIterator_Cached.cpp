/*
 * Moves bytes between a caller's buffer and the cache pages of one file. An access first makes
 * sure that the page under mPos is linked, by IsOnPage or LinkToPage, then copies through raw
 * pointers and calls LinkToNextPage where the data crosses a page end. The other cursor state
 * follows from mPos: AttachTo derives mCurrent from it, and UnlinkFromPage clears the page
 * pointers as a group. The template supplies the linking steps, which apply a kind's rights and
 * its page limit.
 */
#include "engine/storage/files/FileIterator_Cached.h"

#include <cstring>

#include "base/errors/xException.h"
#include "base/io/SmallCopy.h"

namespace qmx
{

namespace
{

constexpr uint32_t kErrInvalidParameter = 0x99513; // ERR_INTERNAL_INVALID_PARAMETER
// Widened to 64 bits before the complement: a 32-bit complement would also clear the upper half of
// a file position.
constexpr uint64_t kPageMask = ~uint64_t(Cache::kPageSize - 1);

smart_ptr<File_Aspect_Cached> RequireAspect(I_File* file)
{
    smart_ptr<File_Aspect_Cached> aspect = Get_Aspect_Cached(file);
    if (!aspect)
        throw xInternalError(kErrInvalidParameter);
    return aspect;
}

} // namespace

// mAspect is declared before mCache and so is set first; the cache pointer is read from it.
FileIterator_Cached_Base::FileIterator_Cached_Base(const smart_ptr<I_File>& file, uint64_t position,
                                                   smart_ptr<File_Aspect_Cached> aspect)
    : FileIterator_imp(file, position), mAspect(aspect ? std::move(aspect) : RequireAspect(file.get())),
      mCache(mAspect->get_Cache())
{
}

// The page pointers, the lock and mLink keep their initial values: mLink is this object's own node
// in a page's list and cannot stand for two iterators.
FileIterator_Cached_Base::FileIterator_Cached_Base(const FileIterator_Cached_Base& other)
    : FileIterator_imp(other), mAspect(RequireAspect(other.mFile.get())), mCache(mAspect->get_Cache())
{
}

FileIterator_Cached_Base::~FileIterator_Cached_Base()
{
    try
    {
        mFile->Flush();
    }
    catch (...)
    {
        // A destructor cannot report it; the owners flush before they let go.
    }
    if (mLockedPage)
        mCache->SetPageLocked(mLockedPage, false);
    // mLink is a member, so the page's list must let go of it before this object's memory does.
    UnlinkFromPage();
}

void FileIterator_Cached_Base::put_Pos(uint64_t position)
{
    mPos = position;
    if (!mPage)
        return;
    // The test subtracts unsigned: for a page at 8192, position 8000 wraps to a huge distance and
    // counts as off the page, like one beyond its end.
    if (IsOnPage())
        mCurrent = mPageBegin + (mPos - mPage->offset);
    else
        UnlinkFromPage();
}

uint32_t FileIterator_Cached_Base::Read(char* destination, uint32_t count)
{
    if (count == 0 || !CanDoRead())
        return 0;
    if (IsOnPage())
        mCache->BringToFront(mPage);
    else
        LinkToPage(true);

    uint32_t rest = count;
    // Strictly greater, so data ending exactly at the page end loads no further page. With 100
    // bytes left, a read of 100 skips the loop, while one of 150 copies 100 here and 50 after the
    // next page is linked.
    while (rest > static_cast<uint32_t>(mPageEnd - mCurrent))
    {
        const uint32_t piece = static_cast<uint32_t>(mPageEnd - mCurrent);
        std::memcpy(destination, mCurrent, piece);
        destination += piece;
        rest -= piece;
        mPos += piece;
        mCurrent += piece;
        // mPos has already moved to the new page's first byte, which both ways of linking rely on.
        LinkToNextPage(true);
    }
    CopySmall(destination, mCurrent, rest);
    mCurrent += rest;
    mPos += rest;
    return count;
}

void FileIterator_Cached_Base::Prefetch(const uint64_t* positions, uint32_t count)
{
    for (uint32_t i = 0; i < count; ++i)
        if (const PageHeader* page = mAspect->GetCachedPage(positions[i]))
        {
            __builtin_prefetch(page);
            __builtin_prefetch(mCache->get_PageData(page) + positions[i] % Cache::kPageSize);
        }
}

uint32_t FileIterator_Cached_Base::Write(const char* source, uint32_t count)
{
    if (count == 0 || !CanDoWrite())
        return 0;
    if (IsOnPage())
    {
        // The linked page may have been fetched for reading, so it is marked dirty here, before
        // its bytes change.
        mCache->BringToFront(mPage);
        mCache->SetPageDirty(mPageNumber);
    }
    else
    {
        LinkToPage(false);
    }

    uint32_t rest = count;
    while (rest > static_cast<uint32_t>(mPageEnd - mCurrent))
    {
        const uint32_t piece = static_cast<uint32_t>(mPageEnd - mCurrent);
        std::memcpy(mCurrent, source, piece);
        source += piece;
        rest -= piece;
        mPos += piece;
        mCurrent += piece;
        // Set before the link moves on, while mPage is still the page just filled to its end.
        mPage->validLength = Cache::kPageSize;
        LinkToNextPage(false);
    }
    CopySmall(mCurrent, source, rest);
    mCurrent += rest;
    mPos += rest;
    // The file holds at least the valid bytes of each of its cached pages (a page is
    // loaded with the bytes the file has, and a shrink cuts the page of the new end),
    // so only a write past them can lengthen the file. A write that crossed into a
    // later page ends past that page's valid bytes unless the page was loaded full.
    if (mPos > mPage->offset + mPage->validLength)
    {
        // For a page at 8192 with 100 valid bytes, a write ending at 8342 makes 150 bytes valid
        // and asks for a file length of at least 8342.
        mPage->validLength = static_cast<uint32_t>(mPos - mPage->offset);
        mFile->EnsureLength(mPos, false);
    }
    return count;
}

CachePtr<char> FileIterator_Cached_Base::Lock(uint32_t, bool forRead)
{
    if (!IsOnPage())
        LinkToPage(forRead);
    if (!mPage)
        return CachePtr<char>();
    mCache->SetPageLocked(mPage, true);
    mLockCount = 1;
    // Kept apart from mPage because the position may move to another page while the lock is held;
    // the destructor then still finds the page to unlock.
    mLockedPage = mPage;
    return CachePtr<char>(mPageBegin, Cache::kPageSize, mPage);
}

void FileIterator_Cached_Base::Unlock(CachePtr<char>& pointer)
{
    PageHeader* page = pointer.get_CurrentPageHeader() ? pointer.get_CurrentPageHeader() : mPage;
    if (mLockCount != 0)
        --mLockCount;
    // Unlocking some other page leaves the record alone, so the destructor still gives back the
    // lock it names.
    if (page == mLockedPage)
        mLockedPage = nullptr;
    if (page)
        mCache->SetPageLocked(page, false);
}

void FileIterator_Cached_Base::OnChangeFileLength(uint64_t newLength)
{
    // The file still has its old length here, so a smaller newLength means a shrink. When it grows
    // or stays equal no page is freed, but the iterator leaves its page all the same.
    if (mFile->get_Length() > newLength)
        mCache->FreePagesPastLengthOf(mAspect.get(), newLength);
    UnlinkFromPage();
}

void FileIterator_Cached_Base::UnlinkFromPage()
{
    if (!mPage)
        return;
    // Needs mPage, so it comes before the pointers are cleared. A second call returns above, which
    // lets the cache and this class both unlink.
    RemoveIterator(mPage, &mLink);
    mPage = nullptr;
    mPageBegin = nullptr;
    mPageEnd = nullptr;
    mCurrent = nullptr;
    mPageNumber = 0;
}

void FileIterator_Cached_Base::AttachTo(PageHeader* page)
{
    // The caller has left the former page, as mLink can sit in one list only, and mPos lies on the
    // new page; otherwise mCurrent would point outside its bytes.
    AddIterator(page, &mLink);
    mPage = page;
    mPageBegin = mCache->get_PageData(page);
    mPageEnd = mPageBegin + Cache::kPageSize;
    mPageNumber = mCache->get_PageNumber(page);
    mCurrent = mPageBegin + (mPos - page->offset);
}

template <class R, class W, class L> smart_ptr<I_FileIterator> FileIterator_Cached<R, W, L>::Clone()
{
    return smart_ptr<I_FileIterator>(new FileIterator_Cached(*this));
}

template <class R, class W, class L> void FileIterator_Cached<R, W, L>::Flush()
{
    // Decided at compile time: for kinds that cannot write, the body is empty.
    if constexpr (W::kCanWrite)
    {
        if (mAspect->get_DirtyPageCount() != 0)
            mCache->Flush(mAspect.get(), false);
    }
}

template <class R, class W, class L> bool FileIterator_Cached<R, W, L>::ApplyPageLimit()
{
    if (!L::IsPageLimitReached(*mAspect))
        return false;
    mCache->FreePagesOf(mAspect.get(), true);
    UnlinkFromPage();
    return true;
}

template <class R, class W, class L> void FileIterator_Cached<R, W, L>::LinkToPage(bool forRead)
{
    const uint64_t pageOffset = mPos & kPageMask;
    // Checked ahead of the limit, so an iterator that stays on its page does not cause the file's
    // pages to be dropped.
    if (mPage && mPage->offset == pageOffset)
    {
        mCurrent = mPageBegin + (mPos - pageOffset);
        return;
    }
    // Applied before the new page is fetched, which would otherwise be dropped along with the
    // rest.
    ApplyPageLimit();
    UnlinkFromPage();
    // The iterator is already unlinked here, so a refused direction leaves mPage null, and Lock
    // answers that with an empty pointer.
    if (!CanServe(forRead))
        return;
    AttachTo(mCache->GetPage(mAspect.get(), pageOffset, forRead));
}

template <class R, class W, class L> void FileIterator_Cached<R, W, L>::LinkToNextPage(bool forRead)
{
    // Once the limit has dropped the pages there is no current page to step on from, so the next
    // one is found by position instead.
    if (ApplyPageLimit() || !mPage)
    {
        LinkToPage(forRead);
        return;
    }
    if (!CanServe(forRead))
    {
        UnlinkFromPage();
        return;
    }
    // The step starts from mPage, so the old link is given up only after the neighbour is in hand.
    PageHeader* next = mCache->GetNextPage(mPage, forRead);
    UnlinkFromPage();
    AttachTo(next);
}

template class FileIterator_Cached<Policy_Read_OnePage, Policy_Write_OnePage, Policy_PageLimit_No>;
template class FileIterator_Cached<Policy_Read_OnePage, Policy_Write_OnePage, Policy_PageLimit_N>;
template class FileIterator_Cached<Policy_Read_OnePage, Policy_Write_Disabled, Policy_PageLimit_No>;
template class FileIterator_Cached<Policy_Read_OnePage, Policy_Write_Disabled, Policy_PageLimit_N>;
template class FileIterator_Cached<Policy_Read_Disabled, Policy_Write_OnePage, Policy_PageLimit_No>;
template class FileIterator_Cached<Policy_Read_Disabled, Policy_Write_OnePage, Policy_PageLimit_N>;

smart_ptr<I_FileIterator> CreateCachedIterator(const smart_ptr<I_File>& file, uint32_t kind,
                                               const smart_ptr<File_Aspect_Cached>& aspect)
{
    I_FileIterator* iterator = nullptr;
    // A kind's rights are template arguments, so this switch is where the run-time number becomes
    // a type; an unknown number leaves the pointer null.
    switch (kind)
    {
    case 1:
        iterator =
            new FileIterator_Cached<Policy_Read_OnePage, Policy_Write_OnePage, Policy_PageLimit_No>(file, 0, aspect);
        break;
    case 2:
        iterator =
            new FileIterator_Cached<Policy_Read_OnePage, Policy_Write_OnePage, Policy_PageLimit_N>(file, 0, aspect);
        break;
    case 3:
        iterator =
            new FileIterator_Cached<Policy_Read_OnePage, Policy_Write_Disabled, Policy_PageLimit_No>(file, 0, aspect);
        break;
    case 4:
        iterator =
            new FileIterator_Cached<Policy_Read_OnePage, Policy_Write_Disabled, Policy_PageLimit_N>(file, 0, aspect);
        break;
    case 5:
        iterator =
            new FileIterator_Cached<Policy_Read_Disabled, Policy_Write_OnePage, Policy_PageLimit_No>(file, 0, aspect);
        break;
    case 6:
        iterator =
            new FileIterator_Cached<Policy_Read_Disabled, Policy_Write_OnePage, Policy_PageLimit_N>(file, 0, aspect);
        break;
    default:
        break;
    }
    return smart_ptr<I_FileIterator>(iterator);
}

} // namespace qmx
