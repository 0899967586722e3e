/*
 * Keeps pages of many files in one buffer and serves them by file aspect and offset. A request
 * finds the page in the aspect's index, or takes a free buffer page, evicting the least recently
 * used when none is free, then loads, decrypts and byte-swaps it. Dirty pages are written on
 * eviction or flush, with the conversions reversed. FreePage and AllocFreePage change the free
 * set, free count and use list together, while callers of FreePage look after the aspect's index.
 * A page must be written and marked clean while it still names its aspect.
 */
#include "engine/storage/pages/Cache.h"

#include <sys/mman.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <type_traits>

#include "base/errors/xException.h"
#include "base/io/I_File.h"
#include "base/sets/BitSet.h"
#include "engine/diagnostics/Statistics.h"
#include "engine/storage/crypto/I_Encryptor.h"
#include "engine/storage/files/FileIterator_Cached.h"
#include "engine/storage/files/I_File_Embedded.h"
#include "engine/storage/pages/ByteSwappedFileAddOn.h"
#include "engine/storage/pages/CachedFileAddOn.h"
#include "engine/storage/volumes/I_Volume.h"
#include "engine/storage/volumes/I_VolumeHeader.h"

namespace qmx
{

namespace
{

constexpr uint32_t kErrInsufficientMemory = 0x53502; // ERR_INSUFFICIENT_MEMORY
constexpr uint32_t kErrInsufficientCache = 0x53503;  // ERR_INSUFFICIENT_CACHE
constexpr uint32_t kErrInvalidParameter = 0x99513;   // ERR_INTERNAL_INVALID_PARAMETER
// Clears the position within a page: with 4096-byte pages, offset 5000 becomes 4096.
constexpr uint64_t kPageMask = ~uint64_t(Cache::kPageSize - 1);
constexpr uint32_t kCipherBlock = 8;
constexpr uintptr_t kLargePage = uintptr_t(2) << 20;

// Zeroed memory holds free headers without their being made.
static_assert(std::is_trivially_default_constructible_v<PageHeader> && std::is_trivially_destructible_v<PageHeader>,
              "page headers are zeroed memory");
static_assert(std::is_trivially_default_constructible_v<PageIndexNode> &&
                  std::is_trivially_destructible_v<PageIndexNode>,
              "index nodes are zeroed memory");

// `bytes` of zeroed memory, page aligned, none of it resident until written;
// xInsufficientError ERR_INSUFFICIENT_MEMORY when the system has no room for them.
void* MapZeroed(size_t bytes)
{
    void* block = mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (block == MAP_FAILED)
        throw xInsufficientError(kErrInsufficientMemory);
    return block;
}

// MapZeroed for the page buffer, also aligned to the processor's large pages and
// asked to be backed by them: a look-up hops between pages far apart in a large
// cache, and with small pages nearly every hop misses the address translation's
// cache. The memory still becomes resident as it is written, a large page at a time.
void* MapZeroedInLargePages(size_t bytes)
{
#ifdef MADV_HUGEPAGE
    // Mapped a large page longer, then cut to the aligned part.
    char* block = static_cast<char*>(MapZeroed(bytes + kLargePage));
    // Rounds up to a large-page boundary: a block at 3 MiB gives 4 MiB, and a block already on a
    // boundary stays where it is.
    char* aligned = reinterpret_cast<char*>((reinterpret_cast<uintptr_t>(block) + kLargePage - 1) & ~(kLargePage - 1));
    if (aligned != block)
        munmap(block, size_t(aligned - block));
    // What is left of the extra large page: for a block at 3 MiB, 1 MiB was cut in front and 1 MiB
    // goes here. It is never empty, since the start moved by less than a large page.
    munmap(aligned + bytes, size_t(block + kLargePage - aligned));
    // Only a hint: without large pages the cache works the same.
    madvise(aligned, bytes, MADV_HUGEPAGE);
    return aligned;
#else
    return MapZeroed(bytes);
#endif
}

} // namespace

Cache* gCache = nullptr;
Cache* gCache2 = nullptr;
Cache* gCache3 = nullptr;

Cache::Cache(uint32_t size, uint32_t pageSize, uint32_t id) : mID(id), mPageSize(pageSize)
{
    if (pageSize != kPageSize)
        throw xInternalError(kErrInvalidParameter);
    // One page is added to the whole pages in the size, so that even size 0 gives a usable cache:
    // 10000 bytes at 4096 a page give 2 + 1 = 3 pages. The sum is made in 64 bits so that a size
    // near the 32-bit limit is refused below instead of wrapping to a tiny buffer.
    const uint64_t pages = uint64_t(size) / pageSize + 1;
    if (pages * pageSize > UINT32_MAX)
        throw xInsufficientError(kErrInsufficientMemory);
    mPageCount = static_cast<uint32_t>(pages);
    mBufferSize = mPageCount * pageSize;
    mFreeCount = mPageCount;
    mBuffer =
        std::unique_ptr<char[], Unmap>(static_cast<char*>(MapZeroedInLargePages(mBufferSize)), Unmap{mBufferSize});
    // Page numbers run from 1, here and in the headers; 0 stands for no page.
    mFreeSet = new BitSet(mPageCount);
    mFreeSet->SetAll();
    const size_t headerBytes = size_t(mPageCount) * sizeof(PageHeader);
    mHeaders =
        std::unique_ptr<PageHeader[], Unmap>(static_cast<PageHeader*>(MapZeroed(headerBytes)), Unmap{headerBytes});
    const size_t nodeBytes = size_t(mPageCount) * sizeof(PageIndexNode);
    mIndexNodes =
        std::unique_ptr<PageIndexNode[], Unmap>(static_cast<PageIndexNode*>(MapZeroed(nodeBytes)), Unmap{nodeBytes});
    // One page of working space shared by encryption and out-of-place byte swapping, so one write
    // must be done with it before the next begins.
    mScratch.reset(new char[kPageSize]);
}

// The system call needs the length of the mapping, so each deleter carries its own.
void Cache::Unmap::operator()(void* block) const
{
    munmap(block, bytes);
}

Cache::~Cache() = default;

PageHeader* Cache::GetPage(File_Aspect_Cached* aspect, uint64_t offset, bool forRead)
{
    offset &= kPageMask;
    return CheckPageExists(aspect, offset, forRead, aspect->GetCachedPage(offset));
}

// Takes the page that the index gave for the offset, or null to have it loaded. A request that
// succeeds counts as exactly one hit, one page read or one new page, which is the sum that
// Invariant checks.
PageHeader* Cache::CheckPageExists(File_Aspect_Cached* aspect, uint64_t offset, bool forRead, PageHeader* found)
{
    PageHeader* page = found;
    if (page)
    {
        BringToFront(page);
        ++mHits;
    }
    else
    {
        // Eviction passes over locked pages and may therefore free nothing; AllocFreePage then
        // throws ERR_INSUFFICIENT_CACHE.
        if (mFreeCount == 0)
            FreePages(1);
        page = AllocFreePage(aspect, offset & kPageMask);
        // False means that the page starts at or past the end of the file: nothing was read, so it
        // counts as new.
        if (!LoadPage(page))
        {
            ++mNewPages;
            gKernelStatistics.Increment(Kernel_Statistics::kCacheNewPages);
        }
    }

    ++mRequests;
    if (forRead)
    {
        ++mReadRequests;
        gKernelStatistics.Increment(Kernel_Statistics::kCacheRequestRead);
    }
    else
    {
        ++mWriteRequests;
        gKernelStatistics.Increment(Kernel_Statistics::kCacheRequestWrite);
        // The page is made dirty at the request, before the caller has changed a byte through the
        // returned header.
        SetPageDirty(get_PageNumber(page));
    }

    // Conversion waits until here, so it covers both a page just loaded and a cached one that an
    // in-place flush left in the file's byte order.
    if (page->needSwap && !page->native && page->validLength != 0)
        SwapBytesToNative(page);
    return page;
}

PageHeader* Cache::GetNextPage(PageHeader* page, bool forRead)
{
    return GetPage(page->aspect, page->offset + kPageSize, forRead);
}

PageHeader* Cache::GetPrevPage(PageHeader* page, bool forRead)
{
    // Below offset 0 the unsigned subtraction would wrap to a huge offset.
    return page->offset == 0 ? nullptr : GetPage(page->aspect, page->offset - kPageSize, forRead);
}

// Raises the dirty counts without testing the flag, so the page must be clean when this is called;
// a second call would count it twice.
void Cache::MarkDirty(uint32_t n)
{
    PageHeader* page = get_PageHeader(n);
    page->dirty = 1;
    // From zeroFrom on the page's bytes are known to be zero. A writer may touch any byte, so
    // nothing can be taken for zero any more.
    page->zeroFrom = kPageSize;
    ++mDirtyCount;
    gKernelStatistics.Set(Kernel_Statistics::kCacheDirtyPages, static_cast<int64_t>(mDirtyCount));
    if (page->aspect)
        page->aspect->OnSetPageDirty(page, true);
}

void Cache::SetPageNotDirty(uint32_t n)
{
    PageHeader* page = get_PageHeader(n);
    // FreePage and AllocFreePage call this whatever the state of the page, and the counts must
    // fall just once for each dirty page.
    if (!page->dirty)
        return;
    page->dirty = 0;
    --mDirtyCount;
    gKernelStatistics.Set(Kernel_Statistics::kCacheDirtyPages, static_cast<int64_t>(mDirtyCount));
    if (page->aspect)
        page->aspect->OnSetPageDirty(page, false);
}

void Cache::SetPageLocked(PageHeader* page, bool lock)
{
    if (page->locked != uint8_t(lock))
    {
        page->locked = uint8_t(lock);
        if (lock)
            ++mLockedCount;
        else
            --mLockedCount;
    }
    gKernelStatistics.Set(Kernel_Statistics::kCacheLockedPages, static_cast<int64_t>(mLockedCount));
    // A page that was locked when DropPage let go of it has lost its aspect but is not yet in the
    // free set. Unlocking is what finally frees it.
    if (!lock && !page->aspect && !mFreeSet->Include(get_PageNumber(page)))
        FreePage(page, false);
}

void Cache::Flush(PageHeader* page, bool inPlace)
{
    // A page without valid bytes has nothing to write and is only marked clean.
    if (page->validLength != 0)
    {
        SwapBytesFromNativeAndWriteDownData(page, inPlace);
        ++mPagesWritten;
        if (page->aspect)
            page->aspect->OnPageWritten();
        gKernelStatistics.Increment(Kernel_Statistics::kCacheWritePages);
        gKernelStatistics.Increment(Kernel_Statistics::kCacheFlush);
    }
    // Comes after the write, so that an exception from the write leaves the page dirty for another
    // attempt.
    SetPageNotDirty(get_PageNumber(page));
}

void Cache::Flush(bool inPlace)
{
    for (uint32_t n = 1; n <= mPageCount; ++n)
    {
        if (!IsPageDirty(n))
            continue;
        Flush(get_PageHeader(n), inPlace);
        gKernelStatistics.Increment(Kernel_Statistics::kCacheFlush);
    }
}

void Cache::Flush(File_Aspect_Cached* aspect, bool inPlace)
{
    FlushPagesOf(aspect, inPlace);
    gKernelStatistics.Increment(Kernel_Statistics::kCacheFlush);
}

void Cache::FlushPagesOf(File_Aspect_Cached* aspect, bool inPlace)
{
    uint64_t remaining = aspect->get_DirtyPageCount();
    if (remaining == 0)
        return;
    // The walk follows the index in key order and stops once as many dirty pages are written as
    // the aspect counted at the start, so a large file with few changes need not be walked to its
    // end.
    aspect->get_PageIndex().InOrder(
        [&](const PageIndex::Node& node)
        {
            PageHeader* page = node.value;
            if (page->dirty)
            {
                Flush(page, inPlace);
                --remaining;
            }
            return remaining != 0;
        });
}

// False only for a locked page, which is left untouched; a page that is already free gives true.
// The aspect's index is not changed here, so the caller must see that it lets go of the page.
bool Cache::FreePage(PageHeader* page, bool flush)
{
    if (page->locked)
        return false;
    const uint32_t n = get_PageNumber(page);
    if (mFreeSet->Include(n))
        return true;
    if (flush && page->dirty)
        Flush(page, true);
    // Marked clean while the page still names its file, so that the file's and the
    // cache's dirty counts stay true for pages dropped unwritten.
    SetPageNotDirty(n);
    UnlinkIterators(page);
    mFreeSet->Append(n);
    ++mFreeCount;
    // Keeps the mark at or below every free page: freeing page 3 while it stands at 8 pulls it
    // back to 3, and the next search starts there.
    mLowestFree = std::min(mLowestFree, n);
    UnlinkFromHistory(page);

    // zeroFrom is left out of this reset on purpose of its meaning: it describes the bytes still
    // in the buffer, and the next LoadPage needs it to know how much to clear.
    page->aspect = nullptr;
    page->offset = 0;
    page->validLength = 0;
    page->useCount = 0;
    page->native = 0;
    page->needSwap = 0;
    page->encryptor = nullptr;
    page->decryptor = nullptr;
    return true;
}

void Cache::UnlinkIterators(PageHeader* page)
{
    // Each unlink takes its iterator off the head of the list.
    while (page->iterators)
        page->iterators->iterator->UnlinkFromPage();
}

// Discards the page with any unwritten changes. The aspect's index still lists it afterwards, so
// FreePagesOf and FreePagesPastLengthOf end with a call that unregisters what they dropped.
void Cache::DropPage(PageHeader* page)
{
    if (FreePage(page, false))
        return;
    // Locked: the holder of the lock keeps reading the bytes until it unlocks, but
    // nothing may ever be written for a file that no longer knows the page.
    SetPageNotDirty(get_PageNumber(page));
    UnlinkIterators(page);
    page->aspect = nullptr;
    page->encryptor = nullptr;
    page->decryptor = nullptr;
}

// Evicts up to n pages, starting at the least recently used. Locked pages are passed over, so
// fewer may be freed.
void Cache::FreePages(uint32_t n)
{
    n = std::min(n, mPageCount);
    PageHeader* page = mTail;
    while (n != 0 && page)
    {
        // Read before the page is freed, because FreePage clears the links.
        PageHeader* newer = page->newer;
        if (!page->locked)
        {
            // Written before the file forgets it: a failed write leaves the page
            // cached, registered and dirty.
            if (page->dirty)
                Flush(page, true);
            if (page->aspect)
                page->aspect->UnregisterPage(page);
            FreePage(page, false);
            --n;
        }
        page = newer;
    }
}

void Cache::FreePagesOf(File_Aspect_Cached* aspect, bool flush)
{
    if (flush)
        FlushPagesOf(aspect, true);
    // The walk changes pages, not nodes. Unregistering waits until it is over, since removing
    // nodes would alter the tree being walked.
    aspect->get_PageIndex().PostOrder(
        [this](const PageIndex::Node& node)
        {
            DropPage(node.value);
            return true;
        });
    aspect->OnFinalize_UnregisterAllCachedPages();
}

void Cache::FreePagesPastLengthOf(File_Aspect_Cached* aspect, uint64_t length)
{
    uint32_t freed = 0;
    aspect->get_PageIndex().PostOrder(
        [&](const PageIndex::Node& node)
        {
            // Judged by where the page starts: with length 5000 the page at 4096 stays, as it
            // still holds bytes of the file, and the one at 8192 goes.
            if (node.key >= length)
            {
                DropPage(node.value);
                ++freed;
            }
            return true;
        });
    aspect->OnFinalize_UnregisterPagesAfterLength(length, freed);
}

// Reuses a returned node first, then takes the next untouched node of the mapped array, and goes
// to the heap only when the array's one node per page is used up. Returned nodes are chained
// through their left links.
PageIndexNode* Cache::TakeIndexNode()
{
    if (PageIndexNode* node = mFreeIndexNodes)
    {
        mFreeIndexNodes = node->link[PageIndex::kLeft];
        return node;
    }
    if (mIndexNodesTaken < mPageCount)
        return &mIndexNodes[mIndexNodesTaken++];
    return new PageIndexNode();
}

void Cache::GiveIndexNode(PageIndexNode* node)
{
    // The address tells where the node came from: outside the array it was made on the heap and is
    // deleted, inside it joins the free chain. The comparison is made on integers because C++ does
    // not define an order between unrelated pointers.
    const auto address = reinterpret_cast<uintptr_t>(node);
    const auto first = reinterpret_cast<uintptr_t>(mIndexNodes.get());
    if (address < first || address >= first + size_t(mPageCount) * sizeof(PageIndexNode))
    {
        delete node;
        return;
    }
    node->link[PageIndex::kLeft] = mFreeIndexNodes;
    mFreeIndexNodes = node;
}

PageHeader* Cache::AllocFreePage(File_Aspect_Cached* aspect, uint64_t offset)
{
    const uint32_t n = mFreeCount == 0 ? 0 : mFreeSet->FindMemberFrom(mLowestFree);
    if (n == 0)
        throw xInsufficientError(kErrInsufficientCache);
    PageHeader* page = AllocFreePage(n);
    // Page n was the lowest free one, so the next is above it. After the last page this points
    // past the end, and the mFreeCount test keeps a search from starting there.
    mLowestFree = n + 1;
    page->aspect = aspect;
    page->offset = offset;
    if (I_File_Embedded* embedded = aspect->get_EmbeddedFile())
    {
        // The header is trivially destructible and so owns nothing: the encryptors must outlive
        // the page's use of them.
        page->encryptor = embedded->GetEncryptor(I_Encryptor::kEncrypt).get();
        page->decryptor = embedded->GetEncryptor(I_Encryptor::kDecrypt).get();
    }
    return page;
}

PageHeader* Cache::AllocFreePage(uint32_t n)
{
    if (n == 0 || n > mPageCount || !mFreeSet->Include(n))
        throw xInternalError(kErrInvalidParameter);
    --mFreeCount;
    mFreeSet->Remove(n);
    SetPageNotDirty(n);
    PageHeader* page = get_PageHeader(n);
    if (page->locked)
    {
        page->locked = 0;
        --mLockedCount;
    }
    gKernelStatistics.Set(Kernel_Statistics::kCacheLockedPages, static_cast<int64_t>(mLockedCount));
    page->useCount = 1;
    LinkToHistory(page);
    return page;
}

bool Cache::LoadPage(PageHeader* page)
{
    File_Aspect_Cached* aspect = page->aspect;
    // Entered in the index before the bytes arrive; the catch block takes the entry out again if
    // loading fails.
    aspect->RegisterPage(page);
    char* data = get_PageData(page);
    try
    {
        page->needSwap = 0;
        if (I_File_Embedded* embedded = aspect->get_EmbeddedFile())
        {
            const smart_ptr<I_Volume> volume = embedded->get_Volume();
            const smart_ptr<I_VolumeHeader> header = volume ? volume->get_Header() : nullptr;
            if (header && header->DetectIfSwap())
                page->needSwap = 1;
        }

        I_File* file = aspect->get_HostFile();
        const uint64_t length = file->get_Length();
        // Only bytes below zeroFrom can be left over from earlier use, so clearing stops there. A
        // page not written since it was mapped has zeroFrom 0 and is not touched at all.
        if (length <= page->offset)
        {
            // Zeros read alike in both orders, and whatever is written into the page
            // from here on is in the machine's: it must be converted on its way out.
            std::memset(data, 0, page->zeroFrom);
            page->zeroFrom = 0;
            page->validLength = 0;
            page->native = page->needSwap;
            return false;
        }
        page->validLength = static_cast<uint32_t>(std::min<uint64_t>(kPageSize, length - page->offset));
        // Raised first: a read that fails part way may have written anywhere before it.
        const uint32_t zeroFrom = page->zeroFrom;
        page->zeroFrom = kPageSize;
        // A short read lowers validLength to what really arrived.
        page->validLength = std::min(file->Read(data, page->offset, page->validLength), page->validLength);
        // Clears just the gap between the new bytes and the old zeros: a page known to be zero
        // from 3000 that receives 1000 bytes has 1000 to 2999 cleared.
        if (page->validLength < zeroFrom)
            std::memset(data + page->validLength, 0, zeroFrom - page->validLength);
        page->zeroFrom = page->validLength;
    }
    catch (...)
    {
        // Never served later as if it held the file's bytes.
        aspect->UnregisterPage(page);
        FreePage(page, false);
        throw;
    }
    // Decryption precedes the byte swap, which CheckPageExists does later. On the way out the
    // order is reversed: swap first, then encrypt.
    Decrypt(page);
    ++mPagesRead;
    aspect->OnPageRead();
    gKernelStatistics.Increment(Kernel_Statistics::kCacheReadPages);
    return true;
}

void Cache::WritePage(PageHeader* page)
{
    const uint32_t n = std::min(page->validLength, kPageSize);
    if (n != 0)
        WriteDownBytes(page, get_PageData(page), n);
}

void Cache::WriteDownBytes(PageHeader* page, const char* data, uint32_t n)
{
    I_File* file = page->aspect->get_HostFile();
    if (!page->encryptor)
    {
        file->Write(data, page->offset, n);
        return;
    }
    // The cipher works on whole blocks: a tail is padded with zeros, and the padding
    // becomes part of the file.
    char* buffer = mScratch.get();
    // Encryption runs on a copy, so the cached page stays readable. After an out-of-place byte
    // swap the data is already in the scratch page and needs no copy.
    if (data != buffer)
        std::memcpy(buffer, data, n);
    if (n % kCipherBlock != 0)
    {
        // 13 bytes become 8 · 1 + 8 = 16. The cap keeps the padding inside the scratch page.
        const uint32_t padded = std::min(kCipherBlock * (n / kCipherBlock) + kCipherBlock, kPageSize);
        std::memset(buffer + n, 0, padded - n);
        n = padded;
    }
    page->encryptor->ProcessBlock(reinterpret_cast<uint8_t*>(buffer), n);
    file->Write(buffer, page->offset, n);
}

void Cache::SwapBytesToNative(PageHeader* page)
{
    // The native flag guards against a second conversion, which would undo the first.
    if (!page->needSwap || page->native || page->validLength == 0)
        return;
    const smart_ptr<File_Aspect_ByteSwapped> swapper = Get_Aspect_ByteSwapped(page->aspect->get_HostFile());
    if (!swapper)
        return;
    // The conversion is the swapper's: what it leaves past the valid bytes is not known.
    page->zeroFrom = kPageSize;
    swapper->SwapToNative(CachePtr<char>(get_PageData(page), kPageSize, page));
    page->native = 1;
}

void Cache::SwapBytesFromNativeAndWriteDownData(PageHeader* page, bool inPlace)
{
    if (!page->aspect || !page->aspect->get_HostFile())
        return;
    if (page->needSwap && page->native)
    {
        const smart_ptr<File_Aspect_ByteSwapped> swapper = Get_Aspect_ByteSwapped(page->aspect->get_HostFile());
        if (swapper)
        {
            // Out of place, only a copy is converted and the cached page stays in the machine's
            // order. In place, the cached bytes themselves end up in the file's order, and
            // clearing native makes the next request convert them back.
            if (!inPlace)
            {
                SwapBytesFromNativeInTemporaryBufferAndWriteDownData(page, swapper.get());
                return;
            }
            page->zeroFrom = kPageSize;
            swapper->SwapFromNative(CachePtr<char>(get_PageData(page), kPageSize, page));
            page->native = 0;
        }
    }
    WritePage(page);
}

void Cache::SwapBytesFromNativeInTemporaryBufferAndWriteDownData(PageHeader* page, File_Aspect_ByteSwapped* swapper)
{
    const uint32_t n = std::min(page->validLength, kPageSize);
    char* buffer = mScratch.get();
    // The swapper is given a whole page, so what an earlier use left past the valid bytes must not
    // reach it.
    std::memset(buffer, 0, kPageSize);
    std::memcpy(buffer, get_PageData(page), n);
    swapper->SwapFromNative(CachePtr<char>(buffer, kPageSize, page));
    WriteDownBytes(page, buffer, n);
}

void Cache::Decrypt(PageHeader* page)
{
    if (!page->decryptor)
        return;
    // What a cipher leaves past the valid bytes is the cipher's.
    page->zeroFrom = kPageSize;
    page->decryptor->ProcessBlock(reinterpret_cast<uint8_t*>(get_PageData(page)), page->validLength);
}

// The list runs from mHead, the most recently used page, to mTail, where eviction starts; newer
// leads towards the head.
void Cache::LinkToHistory(PageHeader* page)
{
    page->newer = nullptr;
    page->older = mHead;
    if (mHead)
        mHead->newer = page;
    mHead = page;
    if (!mTail)
        mTail = page;
}

// An end pointer moves only when it names this page, so unlinking a page that is in no list
// changes nothing.
void Cache::UnlinkFromHistory(PageHeader* page)
{
    if (page->older)
        page->older->newer = page->newer;
    else if (mTail == page)
        mTail = page->newer;
    if (page->newer)
        page->newer->older = page->older;
    else if (mHead == page)
        mHead = page->older;
    page->older = nullptr;
    page->newer = nullptr;
}

void Cache::MoveToFront(PageHeader* page)
{
    UnlinkFromHistory(page);
    LinkToHistory(page);
}

bool Cache::IsPageUsed(const PageHeader* page) const
{
    // The aspect pointer alone is not enough: the aspect's index must lead back to this same
    // header.
    return page->aspect && page->aspect->GetCachedPage(page->offset) == page;
}

// The counters that Invariant compares are cleared together, so it holds again straight
// afterwards.
void Cache::ClearStatistic()
{
    mRequests = 0;
    mReadRequests = 0;
    mWriteRequests = 0;
    mHits = 0;
    mNewPages = 0;
    mPagesRead = 0;
    mPagesWritten = 0;
}

bool Cache::Invariant() const
{
    // For example, 6 read and 4 write requests make 10, and so do 7 hits, 1 new page and 2 pages
    // read.
    return mRequests == mReadRequests + mWriteRequests && mRequests == mHits + mNewPages + mPagesRead;
}

} // namespace qmx
