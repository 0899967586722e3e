/*
 * Keeps the record of which pages of one file are cached, and attaches itself to the file's aspect
 * host on construction. The ordered index holds each registered page; direct tables by page number
 * shadow it for low offsets, and both must change together along with the counts and the last-page
 * pointer. The cache does the loading and freeing, while this aspect asks it to drop pages when
 * the file closes or the aspect dies.
 */
#include "engine/storage/pages/CachedFileAddOn.h"

#include <algorithm>
#include <cstring>
#include <typeinfo>

#include "base/errors/xException.h"
#include "base/io/I_File.h"
#include "engine/storage/files/I_File_Embedded.h"
#include "engine/storage/pages/ByteSwappedFileAddOn.h"

namespace qmx
{

namespace
{

constexpr uint32_t kErrInvalidParameter = 0x99513; // ERR_INTERNAL_INVALID_PARAMETER
// Widened before the inversion, since a 32-bit mask would clear the upper half of an offset. For
// example, 10000 masks to 8192.
constexpr uint64_t kPageMask = ~uint64_t(Cache::kPageSize - 1);

I_AspectHost* HostOf(I_File* file)
{
    return file ? static_cast<I_AspectHost*>(file->QueryInterface(IID_I_AspectHost)) : nullptr;
}

smart_ptr<I_Aspect> AspectInSlot(I_File* file, uint16_t id)
{
    I_AspectHost* host = HostOf(file);
    if (!host || id >= host->get_KnownAspectCount())
        return nullptr;
    return host->get_Aspect(id);
}

I_AspectHost& RequireHost(I_File* file)
{
    I_AspectHost* host = HostOf(file);
    if (!host)
        throw xInternalError(kErrInvalidParameter);
    return *host;
}

I_File_Embedded* EmbeddedOf(I_File* file)
{
    return file ? static_cast<I_File_Embedded*>(file->QueryInterface(IID_I_File_Embedded)) : nullptr;
}

} // namespace

// The host is resolved before any member is built, so a file without one throws with nothing to
// undo.
File_Aspect_Cached::File_Aspect_Cached(I_File* file, Cache* cache)
    : File_Aspect_Cached(RequireHost(file), file, EmbeddedOf(file), cache)
{
}

File_Aspect_Cached::File_Aspect_Cached(I_AspectHost& host, I_File* file, I_File_Embedded* embedded, Cache* cache)
    : mFile(file), mCache(cache), mEmbedded(embedded), mIndex(CacheIndexNodes(cache))
{
    // Held across AddAspect: a host that refuses the aspect releases its holder
    // before the error leaves this constructor, which must not delete the object.
    AddRef();
    try
    {
        host.AddAspect(smart_ptr<I_Aspect>(this));
    }
    catch (...)
    {
        // A plain decrement, which cannot delete the object while its constructor is still
        // running.
        --mRefCount;
        throw;
    }
    --mRefCount;
}

File_Aspect_Cached::~File_Aspect_Cached()
{
    // Pages still registered are dropped unwritten, so that no header keeps a pointer to a
    // destroyed aspect. Dirty bytes are saved earlier, by the closing message.
    if (mRegisteredCount != 0 && mCache)
        mCache->FreePagesOf(this, false);
}

const INTERFACE_ITEM* File_Aspect_Cached::GetInterfaceTable() const
{
    static const INTERFACE_ITEM table[] = {{IID_I_Aspect, OffsetOf<I_Aspect>(this)}, {0, 0}};
    return table;
}

smart_ptr<I_AspectHost> File_Aspect_Cached::get_Host() const
{
    return smart_ptr<I_AspectHost>(HostOf(mFile));
}

int32_t File_Aspect_Cached::OnMessage(int32_t message, void*)
{
    if (message == kAspectMessage_FileClosing && mRegisteredCount != 0)
        mCache->FreePagesOf(this, true);
    return 0;
}

// The page's offset must be set already, as it supplies both the index key and the table slot.
// Offset 20480 gives page number 5. Numbers from kDirectPages up are held by the index alone.
void File_Aspect_Cached::RegisterPage(PageHeader* page)
{
    mIndex.Insert(page->offset, page);
    const uint64_t number = page->offset / Cache::kPageSize;
    if (number < kFirstPages)
    {
        mFirstPages[number] = page;
    }
    else if (number < kDirectPages)
    {
        const size_t chunk = static_cast<size_t>(number / kTableChunk);
        if (chunk >= mByNumber.size())
            mByNumber.resize(chunk + 1);
        // The trailing parentheses null every slot, so a page that is not cached reads as null.
        if (!mByNumber[chunk])
            mByNumber[chunk].reset(new PageHeader*[kTableChunk]());
        mByNumber[chunk][number % kTableChunk] = page;
    }
    ++mNodeCount;
    ++mRegisteredCount;
    if (!mLastPage || page->offset > mLastPage->offset)
        mLastPage = page;
}

void File_Aspect_Cached::UnregisterPage(PageHeader* page)
{
    // The predecessor is looked up while the header still holds its offset, and becomes the new
    // last page.
    if (page == mLastPage)
        mLastPage = GetPrevCachedPage(page);
    ForgetPage(page->offset);
}

// Clears the table slot and the index node together, but leaves mLastPage for the caller to
// correct.
void File_Aspect_Cached::ForgetPage(uint64_t key)
{
    const uint64_t number = key / Cache::kPageSize;
    const uint64_t chunk = number / kTableChunk;
    if (number < kFirstPages)
        mFirstPages[number] = nullptr;
    else if (chunk < mByNumber.size() && mByNumber[static_cast<size_t>(chunk)])
        mByNumber[static_cast<size_t>(chunk)][number % kTableChunk] = nullptr;
    if (mIndex.Remove(key))
        --mNodeCount;
    if (mRegisteredCount != 0)
        --mRegisteredCount;
}

PageHeader* File_Aspect_Cached::GetPrevCachedPage(const PageHeader* page) const
{
    const PageIndex::Node* node = page ? mIndex.PrevSmallerThan(page->offset) : nullptr;
    return node ? node->value : nullptr;
}

PageHeader* File_Aspect_Cached::GetNextCachedPage(const PageHeader* page) const
{
    const PageIndex::Node* node = page ? mIndex.NextGreaterThan(page->offset) : nullptr;
    return node ? node->value : nullptr;
}

// Counts cached pages, not consecutive offsets: with pages at 0, 4096 and 12288, a count of 3
// covers all three. The result is smaller than the count when the file runs out of cached pages.
uint32_t File_Aspect_Cached::LockPages_(PageHeader* page, uint32_t count, bool lock)
{
    uint32_t handled = 0;
    while (page && handled < count)
    {
        // Taken first: unlocking a page that its file dropped frees it.
        PageHeader* next = handled + 1 < count ? GetNextCachedPage(page) : nullptr;
        mCache->SetPageLocked(page, lock);
        ++handled;
        page = next;
    }
    return handled;
}

void File_Aspect_Cached::OnSetPageDirty(PageHeader*, bool dirty)
{
    if (dirty)
        ++mDirtyCount;
    else if (mDirtyCount != 0)
        --mDirtyCount;
}

void File_Aspect_Cached::OnFinalize_UnregisterAllCachedPages()
{
    mIndex.RemoveAll();
    std::fill(std::begin(mFirstPages), std::end(mFirstPages), nullptr);
    // Swapping with an empty vector also releases the chunks' array, which clear() would keep.
    std::vector<std::unique_ptr<PageHeader*[]>>().swap(mByNumber);
    mNodeCount = 0;
    mRegisteredCount = 0;
    mLastPage = nullptr;
}

// With length 10000 the page at 8192 stays, cut to 1808 valid bytes, and pages from 12288 on are
// forgotten. With length 8192 the page at 8192 goes too; it needs its own case because the loop
// below takes only keys strictly greater than the length.
void File_Aspect_Cached::OnFinalize_UnregisterPagesAfterLength(uint64_t length, uint32_t)
{
    // Keys, not the headers' offsets: the cache has cleared the headers it freed.
    if (const PageIndex::Node* node = mIndex.Find(length & kPageMask))
    {
        if (node->key == length)
        {
            ForgetPage(node->key);
        }
        else
        {
            PageHeader* page = node->value;
            const uint32_t end = static_cast<uint32_t>(length - node->key);
            if (end < page->validLength)
            {
                // A later growth of the file must read zeros here, as from the file.
                std::memset(mCache->get_PageData(page) + end, 0, page->validLength - end);
                page->validLength = end;
            }
            mLastPage = page;
        }
    }
    if (mRegisteredCount == 0)
    {
        mLastPage = nullptr;
        return;
    }
    // Searched afresh each round, because forgetting a page removes the node just found.
    while (const PageIndex::Node* next = mIndex.NextGreaterThan(length))
        ForgetPage(next->key);
    const PageIndex::Node* last = mIndex.Last();
    mLastPage = last ? last->value : nullptr;
}

smart_ptr<File_Aspect_Cached> Get_Aspect_Cached(I_File* file)
{
    const smart_ptr<I_Aspect> aspect = AspectInSlot(file, File_Aspect_Cached::kAspectID);
    // File_Aspect_Cached is final: its exact type answers what a dynamic_cast would,
    // for a fraction of the cost on every iterator made.
    I_Aspect* const found = aspect.get();
    return smart_ptr<File_Aspect_Cached>(
        found && typeid(*found) == typeid(File_Aspect_Cached) ? static_cast<File_Aspect_Cached*>(found) : nullptr);
}

// Null when the file has no host, the slot is empty or it holds another type.
smart_ptr<File_Aspect_ByteSwapped> Get_Aspect_ByteSwapped(I_File* file)
{
    const smart_ptr<I_Aspect> aspect = AspectInSlot(file, File_Aspect_ByteSwapped::kAspectID);
    return smart_ptr<File_Aspect_ByteSwapped>(dynamic_cast<File_Aspect_ByteSwapped*>(aspect.get()));
}

} // namespace qmx
