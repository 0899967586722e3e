// Cached file iterators: cursors over a file that carries a cached aspect. They
// read and write through the page cache and stay linked to the cache page under
// their position, so that access inside one page touches neither the page index
// nor the allocator; bytes written are seen at once by every cached iterator of the
// same file.
//
// Six kinds, made by qmx::CreateCachedIterator:
//   kind  read  write  page limit
//   1     yes   yes    none
//   2     yes   yes    N
//   3     yes   no     none
//   4     yes   no     N
//   5     no    yes    none
//   6     no    yes    N
// A limited kind flushes and drops every page of its file whenever it moves to a
// page while the file has N or more pages cached (N is 0: at every move), so a
// single sequential pass never crowds the cache. Read on a kind that cannot read
// and Write on one that cannot write do nothing and return 0.
#pragma once

#include <cstdint>
#include <utility>

#include "engine/storage/files/FileIterator_imp.h"
#include "engine/storage/pages/CachedFileAddOn.h"

namespace qmx
{

class FileIterator_Cached_Base : public FileIterator_imp
{
public:
    // The file must carry a cached aspect (xInternalError ERR_INTERNAL_INVALID_PARAMETER
    // otherwise): `aspect` when the caller has looked it up, else the file's.
    // Unlinked until the first read, write or lock.
    FileIterator_Cached_Base(const smart_ptr<I_File>& file, uint64_t position,
                             smart_ptr<File_Aspect_Cached> aspect = smart_ptr<File_Aspect_Cached>());
    // Same file and position, the aspect looked up again, not linked, nothing locked.
    FileIterator_Cached_Base(const FileIterator_Cached_Base& other);
    // Calls the file's Flush (an error there is dropped: a destructor cannot report
    // it), gives back a lock still held and leaves the page.
    ~FileIterator_Cached_Base() override;

    void OnFileClose() override { UnlinkFromPage(); }
    // Keeps the link when the new position lies on the current page.
    void put_Pos(uint64_t position) override;
    // Copies through the cache; bytes past the end of the file read as zeros.
    uint32_t Read(char* destination, uint32_t count) override;
    // The bytes and their pages' headers, where the pages are cached; a page that is
    // not is neither loaded nor made (the cache's order stays as it is).
    void Prefetch(const uint64_t* positions, uint32_t count) override;
    // Marks the pages dirty, raises their valid lengths and the file's length.
    uint32_t Write(const char* source, uint32_t count) override;
    // Locks the page under the position and spans all of it; empty when the kind
    // cannot serve the direction. The page is never evicted while locked.
    CachePtr<char> Lock(uint32_t length, bool forRead) override;
    // Unlocks the page that `pointer` names (the current page when it names none).
    void Unlock(CachePtr<char>& pointer) override;
    // Drops the file's cached pages at or past `newLength` before the file shrinks.
    void OnChangeFileLength(uint64_t newLength) override;

    // Leaves the current page; the cache calls it when it frees the page.
    void UnlinkFromPage();
    PageHeader* get_CurrentPage() const { return mPage; }
    uint32_t get_LockCount() const { return mLockCount; }
    const smart_ptr<File_Aspect_Cached>& get_FileAspect() const { return mAspect; }

    virtual void LinkToPage(bool forRead) = 0;
    virtual void LinkToNextPage(bool forRead) = 0;

protected:
    bool IsOnPage() const { return mPage && mPos - mPage->offset < Cache::kPageSize; }
    // Joins the page's iterator list; the current pointer follows the position.
    void AttachTo(PageHeader* page);

    smart_ptr<File_Aspect_Cached> mAspect;
    Cache* mCache;
    PageHeader* mPage = nullptr;
    char* mPageBegin = nullptr;
    char* mPageEnd = nullptr;
    char* mCurrent = nullptr;
    uint32_t mPageNumber = 0;
    uint32_t mLockCount = 0;
    // The page this iterator holds locked, so that its lock is never lost.
    PageHeader* mLockedPage = nullptr;
    // Its place among the iterators of mPage; on no page while mPage is null.
    PageIteratorLink mLink{this};
};

struct Policy_Read_OnePage
{
    static constexpr bool kCanRead = true;
};

struct Policy_Read_Disabled
{
    static constexpr bool kCanRead = false;
};

struct Policy_Write_OnePage
{
    static constexpr bool kCanWrite = true;
};

struct Policy_Write_Disabled
{
    static constexpr bool kCanWrite = false;
};

struct Policy_PageLimit_No
{
    bool IsPageLimitReached(const File_Aspect_Cached&) const { return false; }
};

struct Policy_PageLimit_N
{
    bool IsPageLimitReached(const File_Aspect_Cached& aspect) const
    {
        return aspect.get_RegisteredPageCount() >= mPageLimit;
    }
    uint32_t mPageLimit = 0;
};

template <class ReadPolicy, class WritePolicy, class LimitPolicy>
class FileIterator_Cached : public FileIterator_Cached_Base, public ReadPolicy, public WritePolicy, public LimitPolicy
{
public:
    FileIterator_Cached(const smart_ptr<I_File>& file, uint64_t position,
                        smart_ptr<File_Aspect_Cached> aspect = smart_ptr<File_Aspect_Cached>())
        : FileIterator_Cached_Base(file, position, std::move(aspect))
    {
    }
    FileIterator_Cached(const FileIterator_Cached& other) = default;

    smart_ptr<I_FileIterator> Clone() override;
    // Write-enabled kinds write the file's dirty pages, which stay cached.
    void Flush() override;
    bool CanDoRead() const override { return ReadPolicy::kCanRead; }
    bool CanDoWrite() const override { return WritePolicy::kCanWrite; }
    void LinkToPage(bool forRead) override;
    void LinkToNextPage(bool forRead) override;

private:
    static bool CanServe(bool forRead) { return forRead ? ReadPolicy::kCanRead : WritePolicy::kCanWrite; }
    // Flushes and drops the file's pages when the limit is reached; true then.
    bool ApplyPageLimit();
};

// Kind 1 to 6 of the table above, at position 0; null for any other kind. `aspect`
// is the file's cached aspect when the caller has it, so that it is not looked up
// again.
smart_ptr<I_FileIterator>
CreateCachedIterator(const smart_ptr<I_File>& file, uint32_t kind,
                     const smart_ptr<File_Aspect_Cached>& aspect = smart_ptr<File_Aspect_Cached>());

} // namespace qmx
