// qmx::Cache: a page cache of fixed 4096-byte pages shared by every file attached
// to it through its cached aspect (qmx::File_Aspect_Cached).
//
// Page N (from 1) occupies bytes (N - 1) * 4096 to N * 4096 - 1 of one buffer and is
// described by header N - 1. A page is free, or in use: then it is in the history
// list (most recently used at the head) and in its file's page index, and may also
// be dirty (its bytes differ from the file) and locked (pinned by a cache pointer;
// a locked page is never evicted or freed). Eviction takes the least recently used
// unlocked page. Pages of encrypted embedded files are decrypted when read and
// encrypted when written; pages of files whose volume has the other byte order are
// converted by the file's byte-swap aspect.
//
// Single-threaded, like the whole engine. Errors of the files' reads and writes pass
// through unchanged.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>

#include "base/object/noncopyable.h"
#include "base/object/smart_ptr.h"
#include "engine/storage/volumes/RBTree.h"

namespace qmx
{

class BitSet;
class File_Aspect_ByteSwapped;
class File_Aspect_Cached;
class FileIterator_Cached_Base;
class I_Encryptor;

// A cached iterator's place in the list of the iterators positioned on one page:
// the list is threaded through the iterators themselves, so that joining and
// leaving a page are a few stores, whatever the number of iterators on it, and
// nothing is allocated.
struct PageIteratorLink
{
    FileIterator_Cached_Base* iterator; // the owner of the link
    PageIteratorLink* prev = nullptr;
    PageIteratorLink* next = nullptr;
};

// One per page. Everything but zeroFrom is cleared when the page is freed (its
// iterators leave it). All zeros is a free page that no iterator ever stood on, all
// of its bytes zero: the headers and the pages come zeroed from the system, so the
// memory of a header becomes resident only when its page is first used.
struct PageHeader
{
    // Raw: the aspect outlives its registered pages. Null while the page is free,
    // and for a locked page whose file dropped it (it is freed when unlocked).
    File_Aspect_Cached* aspect;
    uint64_t offset;      // file offset of the first byte, a multiple of 4096
    uint32_t validLength; // bytes from the start that hold file data; zeros follow when loaded
    // The page's bytes from here to its end are zero, whoever had the page before:
    // a load clears only the bytes between its valid length and this mark. Raised to
    // the page size when the page turns dirty (it may then be written anywhere), is
    // converted or deciphered; lowered only by a load.
    uint32_t zeroFrom;
    PageHeader* older;    // towards the history tail
    PageHeader* newer;    // towards the history head
    uint32_t useCount;    // 1 when taken, plus one per hit
    // The first of the cached iterators positioned on the page, not owned; null
    // when none is.
    PageIteratorLink* iterators;
    uint8_t dirty;          // changed since last written; changed by SetPageDirty, SetPageNotDirty
    uint8_t native;         // the bytes were converted to machine order
    uint8_t needSwap;       // the file's volume has the other byte order
    // Pinned by a cache pointer: never evicted or freed. A flag of the header, not a
    // set of the cache, since every page lock and unlock tests and changes it.
    uint8_t locked;
    I_Encryptor* encryptor; // raw: the embedded file holds them while its pages live
    I_Encryptor* decryptor;
};

// A node of a file's page index (File_Aspect_Cached), handed out by the cache.
using PageIndexNode = RBTreeNode<uint64_t, PageHeader*>;

class Cache : public noncopyable
{
public:
    static constexpr uint32_t kPageSize = 4096;

    // pageSize × (size / pageSize + 1) bytes of zeroed pages, all free, reserved
    // without being touched, and their headers likewise: the memory of a page and of
    // its header becomes resident as the page is first used, lowest page first. The
    // page size
    // must be 4096 (xInternalError ERR_INTERNAL_INVALID_PARAMETER otherwise); a size
    // whose buffer would not fit in 32 bits, or that the system cannot reserve, throws
    // xInsufficientError ERR_INSUFFICIENT_MEMORY.
    Cache(uint32_t size, uint32_t pageSize, uint32_t id);
    // Writes nothing and tells no attached file or iterator.
    ~Cache() override;

    // The page of the aspect's file that holds `offset`, loaded from the file or
    // zero-filled past its end. A request for writing marks the page dirty. Throws
    // xInsufficientError ERR_INSUFFICIENT_CACHE (0x53503), changing nothing, when the
    // page is not cached and every page is locked.
    PageHeader* GetPage(File_Aspect_Cached* aspect, uint64_t offset, bool forRead);
    // The body of GetPage once the file's index gave `found` (null on a miss).
    PageHeader* CheckPageExists(File_Aspect_Cached* aspect, uint64_t offset, bool forRead, PageHeader* found);
    // The pages after and before `page` in its file; GetPrevPage of the page at
    // offset 0 is null.
    PageHeader* GetNextPage(PageHeader* page, bool forRead);
    PageHeader* GetPrevPage(PageHeader* page, bool forRead);

    // A page already dirty costs one test of its header: cached writes mark the page
    // they write on every call.
    void SetPageDirty(uint32_t n)
    {
        if (!get_PageHeader(n)->dirty)
            MarkDirty(n);
    }
    void SetPageNotDirty(uint32_t n);
    bool IsPageDirty(uint32_t n) const { return get_PageHeader(n)->dirty != 0; }
    bool IsPageLocked(uint32_t n) const { return get_PageHeader(n)->locked != 0; }
    // Sets or clears the locked mark. A page that its file dropped while it was
    // locked returns to the free pages when it is unlocked.
    void SetPageLocked(PageHeader* page, bool lock);

    // Writes the page when it holds data, then marks it clean (a failed write leaves
    // it dirty). `inPlace`: the page is about to be dropped, so it may be converted
    // to the file's byte order in place.
    void Flush(PageHeader* page, bool inPlace);
    // Every dirty page, in page order.
    void Flush(bool inPlace);
    // The dirty pages of one file, in offset order; they stay cached.
    void Flush(File_Aspect_Cached* aspect, bool inPlace);

    // Returns the page to the free pages, writing it first when `flush` is set and
    // it is dirty, and unlinks its iterators; false, changing nothing, for a locked
    // page. A page dropped unwritten is marked clean at once, so that the dirty
    // counts of the cache and of the file stay true. The caller removes the page
    // from its file's index.
    bool FreePage(PageHeader* page, bool flush);
    // Evicts up to `n` unlocked pages, least recently used first.
    void FreePages(uint32_t n);
    // Drops every page of the file, writing the dirty ones first when `flush` is set.
    // A locked page is detached from the file instead: it is never written and
    // returns to the free pages when it is unlocked.
    void FreePagesOf(File_Aspect_Cached* aspect, bool flush);
    // Drops, unwritten, the pages of the file at or past `length` (locked ones are
    // detached as above) and cuts the page that holds the new end.
    void FreePagesPastLengthOf(File_Aspect_Cached* aspect, uint64_t length);

    // Takes the lowest free page for the file; ERR_INSUFFICIENT_CACHE when none is free.
    PageHeader* AllocFreePage(File_Aspect_Cached* aspect, uint64_t offset);
    PageHeader* AllocFreePage(uint32_t n);

    // Registers the page with its file and fills it; false when the page lies at or
    // past the end of the file (it is then all zeros). A failed read frees the page
    // before the error goes on.
    bool LoadPage(PageHeader* page);
    // Writes the valid bytes at the page's offset; with an encryptor they are padded
    // with zeros to whole cipher blocks first, and the padding extends the file.
    void WritePage(PageHeader* page);
    void SwapBytesToNative(PageHeader* page);
    void SwapBytesFromNativeAndWriteDownData(PageHeader* page, bool inPlace);
    // Leaves the page in machine order: a copy of its valid bytes is converted and
    // written, so the file's length does not change.
    void SwapBytesFromNativeInTemporaryBufferAndWriteDownData(PageHeader* page, File_Aspect_ByteSwapped* swapper);
    void Decrypt(PageHeader* page);

    void LinkToHistory(PageHeader* page);
    void UnlinkFromHistory(PageHeader* page);
    // Counts a use; inline, as every cached read and write on a page calls it and
    // the page is mostly at the head already.
    void BringToFront(PageHeader* page)
    {
        ++page->useCount;
        if (page != mHead)
            MoveToFront(page);
    }

    // The page has a file whose index names it.
    bool IsPageUsed(const PageHeader* page) const;
    // The nodes of the page indexes of this cache's files. A registered page has one
    // node in its file's index, so the indexes never need more nodes than the cache
    // has pages: they lie in a block mapped as the headers, handed out lowest first
    // and then from those given back, and a page load allocates nothing. A node asked
    // for past them (an index of pages that another cache holds) comes from the heap.
    PageIndexNode* TakeIndexNode();
    void GiveIndexNode(PageIndexNode* node);

    uint32_t get_PageNumber(const PageHeader* page) const { return static_cast<uint32_t>(page - mHeaders.get()) + 1; }
    PageHeader* get_PageHeader(uint32_t n) const { return &mHeaders[n - 1]; }
    char* get_PageData(const PageHeader* page) const
    {
        return mBuffer.get() + static_cast<size_t>(page - mHeaders.get()) * kPageSize;
    }

    uint32_t get_ID() const { return mID; }
    uint32_t get_BufferSize() const { return mBufferSize; }
    uint32_t get_PageSize() const { return mPageSize; }
    uint32_t get_PageCount() const { return mPageCount; }
    uint32_t get_FreeCount() const { return mFreeCount; }
    PageHeader* get_HistoryHead() const { return mHead; }
    PageHeader* get_HistoryTail() const { return mTail; }

    uint64_t get_Requests() const { return mRequests; }
    uint64_t get_ReadRequests() const { return mReadRequests; }
    uint64_t get_WriteRequests() const { return mWriteRequests; }
    uint64_t get_Hits() const { return mHits; }
    uint64_t get_NewPages() const { return mNewPages; }
    uint64_t get_PagesRead() const { return mPagesRead; }
    uint64_t get_PagesWritten() const { return mPagesWritten; }
    uint64_t get_LockedPageCount() const { return mLockedCount; }
    uint64_t get_DirtyPageCount() const { return mDirtyCount; }

    // Zeroes the request, hit, new-page, read and write counters.
    void ClearStatistic();
    // requests = read requests + write requests = hits + new pages + pages read.
    bool Invariant() const;

private:
    void MoveToFront(PageHeader* page);
    // Marks the clean page `n` dirty, counts it and tells its file.
    void MarkDirty(uint32_t n);
    // Flushes the file's dirty pages in offset order, until none is left.
    void FlushPagesOf(File_Aspect_Cached* aspect, bool inPlace);
    // Every cached iterator on the page fetches its page again on its next access.
    void UnlinkIterators(PageHeader* page);
    // Frees a page that its file no longer knows, or detaches it when it is locked.
    void DropPage(PageHeader* page);
    // Writes `n` bytes of `data` at the page's offset, padded and enciphered in the
    // scratch buffer when the page has an encryptor.
    void WriteDownBytes(PageHeader* page, const char* data, uint32_t n);

    uint32_t mID;
    uint32_t mBufferSize;
    uint32_t mPageSize;
    // Mapped from the system, not allocated: its pages stay the system's zero pages
    // until written, whatever the allocator would reuse or clear.
    struct Unmap
    {
        size_t bytes;
        void operator()(void* block) const;
    };
    std::unique_ptr<char[], Unmap> mBuffer; // page aligned
    uint32_t mPageCount;
    uint32_t mFreeCount;
    smart_ptr<BitSet> mFreeSet;
    // No page below it is free: the search for the lowest free page starts there
    // instead of walking the pages in use, whose count grows with the cache.
    uint32_t mLowestFree = 1;
    std::unique_ptr<PageHeader[], Unmap> mHeaders; // mapped as the buffer
    std::unique_ptr<PageIndexNode[], Unmap> mIndexNodes; // mapped as the buffer, mPageCount of them
    // The nodes of mIndexNodes from this one on were never handed out.
    uint32_t mIndexNodesTaken = 0;
    // The nodes given back, linked through their left links.
    PageIndexNode* mFreeIndexNodes = nullptr;
    PageHeader* mHead = nullptr;
    PageHeader* mTail = nullptr;
    // One page for conversions and encryption on the way to the file.
    std::unique_ptr<char[]> mScratch;

    uint64_t mRequests = 0;
    uint64_t mReadRequests = 0;
    uint64_t mWriteRequests = 0;
    uint64_t mHits = 0;
    uint64_t mNewPages = 0;
    uint64_t mPagesRead = 0;
    uint64_t mPagesWritten = 0;
    uint64_t mLockedCount = 0;
    uint64_t mDirtyCount = 0;
};

// The three process-wide caches, made by the engine start-up and deleted by its
// shut-down: embedded files of disk volumes, files tables, segment maps.
extern Cache* gCache;
extern Cache* gCache2;
extern Cache* gCache3;

} // namespace qmx
