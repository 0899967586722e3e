// qmx::File_Aspect_Cached: the aspect (slot 0) through which a file takes part in a
// page cache. It keeps the file's ordered index of its cached pages, by offset, with
// a shortcut for the highest page (files are mostly appended to), and the file's
// page counters; it drops the file's pages when the file announces its closing.
// Beside the ordered index, a table by page number (offset / 4096) answers the
// look-up of one page in one step for the first kDirectPages pages of the file: a
// walk down the tree costs a cache miss a level, and its depth grows with the file.
// The table's first kFirstPages numbers are held in the aspect itself, and the rest
// in chunks of kTableChunk numbers, each made when a page in it is first registered:
// a file of a few pages (most of them) costs no block beside the aspect, and a file
// whose few pages lie far apart (a search through a large index) costs a chunk for
// each, not a table as long as the file.
//
// Invariants: the index holds exactly the registered pages, every one naming this
// aspect; the table holds exactly those of them below kDirectPages, at their
// numbers (those below kFirstPages in mFirstPages only); the last page is the page
// of the rightmost node.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "base/object/AddOnSlots.h"
#include "engine/storage/pages/ByteSwappedFileAddOn.h"
#include "engine/storage/pages/Cache.h"
#include "engine/storage/volumes/RBTree.h"

namespace qmx
{

class I_File;
class I_File_Embedded;

// A page index takes its nodes from its file's cache.
class CacheIndexNodes
{
public:
    explicit CacheIndexNodes(Cache* cache) : mCache(cache) {}
    PageIndexNode* Take() { return mCache->TakeIndexNode(); }
    void Give(PageIndexNode* node) { mCache->GiveIndexNode(node); }

private:
    Cache* mCache;
};

using PageIndex = RBTree<uint64_t, PageHeader*, CacheIndexNodes>;

class File_Aspect_Cached final : public I_Aspect
{
    QMX_IMPLEMENT_UNKNOWN

public:
    static constexpr uint16_t kAspectID = 0;
    // Pages numbered from 0 below this (8 GiB of file) are also in the table.
    static constexpr uint64_t kDirectPages = uint64_t(1) << 21;
    // Page numbers in one chunk of the table (256 KiB of file).
    static constexpr uint64_t kTableChunk = 64;
    // Page numbers held in the aspect (32 KiB of file).
    static constexpr uint64_t kFirstPages = 8;

    // Attaches itself to the file's aspect host, which then holds the aspect. Throws
    // xAspectError ERR_ASPECT_ALREADY_EXIST (0x98502) when the file already has a
    // cached aspect and ERR_ASPECT_BAD_ID (0x98501) when the host has no slot 0; a
    // file that is no aspect host throws xInternalError ERR_INTERNAL_INVALID_PARAMETER.
    File_Aspect_Cached(I_File* file, Cache* cache);
    // The same for a host that names its own file and embedded-file sides (the
    // latter null for a plain file), which are not looked up then.
    File_Aspect_Cached(I_AspectHost& host, I_File* file, I_File_Embedded* embedded, Cache* cache);
    // Pages still registered are freed unwritten: the file they came from is gone.
    ~File_Aspect_Cached() override;

    const INTERFACE_ITEM* GetInterfaceTable() const;

    uint16_t get_ID() const override { return kAspectID; }
    smart_ptr<I_AspectHost> get_Host() const override;
    // The file's closing message drops the file's pages, writing the dirty ones.
    int32_t OnMessage(int32_t message, void* parameter) override;

    I_File* get_HostFile() const { return mFile; }
    // The host's embedded-file side, or null for a plain file.
    I_File_Embedded* get_EmbeddedFile() const { return mEmbedded; }
    Cache* get_Cache() const { return mCache; }
    uint32_t get_RegisteredPageCount() const { return mRegisteredCount; }
    uint32_t get_NodeCount() const { return mNodeCount; }
    uint64_t get_PagesRead() const { return mPagesRead; }
    uint64_t get_PagesWritten() const { return mPagesWritten; }
    uint64_t get_DirtyPageCount() const { return mDirtyCount; }
    PageHeader* get_LastPage() const { return mLastPage; }
    const PageIndex& get_PageIndex() const { return mIndex; }

    void RegisterPage(PageHeader* page);
    void UnregisterPage(PageHeader* page);
    // The registered page at `offset` rounded down to a page.
    PageHeader* GetCachedPage(uint64_t offset) const
    {
        offset &= ~uint64_t(Cache::kPageSize - 1);
        if (mLastPage && mLastPage->offset == offset)
            return mLastPage;
        const uint64_t number = offset / Cache::kPageSize;
        if (number < kFirstPages)
            return mFirstPages[number];
        if (number < kDirectPages)
        {
            const size_t chunk = static_cast<size_t>(number / kTableChunk);
            return chunk < mByNumber.size() && mByNumber[chunk] ? mByNumber[chunk][number % kTableChunk] : nullptr;
        }
        const PageIndex::Node* node = mIndex.Find(offset);
        return node ? node->value : nullptr;
    }
    // The registered neighbours of `page` (which need not be registered); null when
    // there is none or `page` is null.
    PageHeader* GetPrevCachedPage(const PageHeader* page) const;
    PageHeader* GetNextCachedPage(const PageHeader* page) const;

    // Locks or unlocks up to `count` registered pages from `page` on, in offset
    // order; the number handled.
    uint32_t LockPages_(PageHeader* page, uint32_t count, bool lock);

    // Called by the cache only.
    void OnSetPageDirty(PageHeader* page, bool dirty);
    void OnPageRead() { ++mPagesRead; }
    void OnPageWritten() { ++mPagesWritten; }
    void OnFinalize_UnregisterAllCachedPages();
    // After the cache freed the file's pages at or past `length`: forgets them and
    // cuts the page that holds the new end to it (the bytes after the end become 0).
    void OnFinalize_UnregisterPagesAfterLength(uint64_t length, uint32_t freed);

private:
    // Removes the node of `key`, with the page counters.
    void ForgetPage(uint64_t key);

    I_File* mFile;
    Cache* mCache;
    I_File_Embedded* mEmbedded;
    uint32_t mRegisteredCount = 0;
    uint64_t mPagesRead = 0;
    uint64_t mPagesWritten = 0;
    uint64_t mDirtyCount = 0;
    PageIndex mIndex;
    PageHeader* mFirstPages[kFirstPages] = {};
    // Chunk k holds the pages numbered k·kTableChunk on, from kFirstPages on; null
    // while none was registered there.
    std::vector<std::unique_ptr<PageHeader*[]>> mByNumber;
    uint32_t mNodeCount = 0;
    PageHeader* mLastPage = nullptr;
};

// The file's cached aspect (slot 0) and byte-swap aspect (slot 1); null when the
// file is null, is no aspect host, has no such slot or nothing in it.
smart_ptr<File_Aspect_Cached> Get_Aspect_Cached(I_File* file);
smart_ptr<File_Aspect_ByteSwapped> Get_Aspect_ByteSwapped(I_File* file);

// Puts the link, which is on no page, at the head of the page's iterators, and
// takes it off them again. Removing a link that is not on the page changes nothing.
// Inline: an iterator that moves to another page calls both.
inline void AddIterator(PageHeader* page, PageIteratorLink* link)
{
    link->prev = nullptr;
    link->next = page->iterators;
    if (link->next)
        link->next->prev = link;
    page->iterators = link;
}

inline void RemoveIterator(PageHeader* page, PageIteratorLink* link)
{
    if (link->prev)
        link->prev->next = link->next;
    else if (page->iterators == link)
        page->iterators = link->next;
    else
        return;
    if (link->next)
        link->next->prev = link->prev;
    link->prev = nullptr;
    link->next = nullptr;
}

} // namespace qmx
