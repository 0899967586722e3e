/*
 * Holds a file's content in memory as a list of separately allocated pages of kPageSize bytes, so
 * lengthening the list does not move the content. Byte p lies in page p / kPageSize at offset p %
 * kPageSize, and transfers are split at the page borders. The list counts whole pages only; the
 * exact length is the one File caches.
 */
#include "base/io/File_RAM.h"

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "base/errors/xException.h"

namespace qmx
{

namespace
{

constexpr uint32_t kErrNoSuchPage = 0xFFFFFFD9; // -39

} // namespace

File_RAM::~File_RAM()
{
    DoThrowOut();
}

const INTERFACE_ITEM* File_RAM::GetInterfaceTable() const
{
    static const INTERFACE_ITEM table[] = {
        {IID_I_File, OffsetOf<I_File>(this)}, {IID_I_AspectHost, OffsetOf<I_AspectHost>(this)}, {0, 0}};
    return table;
}

// Null beyond the last page. The pointer holds until the page is dropped by a shorter length or by
// DoThrowOut.
char* File_RAM::GetPageDataFromPos(uint64_t position)
{
    const uint64_t index = position / kPageSize;
    return index < mPages.size() ? mPages[index]->data : nullptr;
}

void File_RAM::DoCreate()
{
    mPages.push_back(std::make_unique<Page>());
    mOpen = true;
}

void File_RAM::DoPutLength(uint64_t length)
{
    // File::put_Length stores the new length after this call, so get_Length still gives the old
    // one here.
    if (length != get_Length())
        ResizeTo(length);
}

void File_RAM::DoThrowOut()
{
    while (!mPages.empty())
        mPages.pop_back();
}

uint32_t File_RAM::DoRead(char* buffer, uint64_t position, uint32_t count)
{
    if (ReadInPage(buffer, position, count))
        return count;
    // The first piece ends at the page border, later ones are whole pages or the rest. If pages
    // had 4096 bytes, 5000 bytes from position 4000 would go as 96, 4096 and 808.
    uint32_t piece = std::min<uint32_t>(count, kPageSize - position % kPageSize);
    if (piece == 0)
        return 0;
    uint32_t done = 0;
    while (done < count)
    {
        const uint64_t at = position + done;
        std::memcpy(buffer + done, PageAt(at).data + at % kPageSize, piece);
        done += piece;
        piece = std::min<uint32_t>(count - done, kPageSize);
    }
    return done;
}

uint32_t File_RAM::DoWrite(const char* buffer, uint64_t position, uint32_t count)
{
    // Written as a subtraction so that the check itself cannot overflow; the sums below then stay
    // within kMaxLength.
    if (position > kMaxLength || count > kMaxLength - position)
        throw xOSFileError(static_cast<uint32_t>(EFBIG));
    if (position + count > uint64_t(mPages.size()) * kPageSize)
        ResizeTo(position + count);
    // Must come before the page lookup: an empty write right behind the last page adds none, and
    // the index would lie outside the list.
    if (count == 0)
        return 0;

    // A write within one page, the most common, takes the copy of a read.
    const uint32_t offset = uint32_t(position % kPageSize);
    if (count <= kPageSize - offset)
    {
        CopySmall(mPages[position / kPageSize]->data + offset, buffer, count);
        return count;
    }
    uint32_t piece = kPageSize - offset;
    uint32_t done = 0;
    while (done < count)
    {
        const uint64_t at = position + done;
        std::memcpy(mPages[at / kPageSize]->data + at % kPageSize, buffer + done, piece);
        done += piece;
        piece = std::min<uint32_t>(count - done, kPageSize);
    }
    return count;
}

void File_RAM::ResizeTo(uint64_t length)
{
    if (length > kMaxLength)
        throw xOSFileError(static_cast<uint32_t>(EFBIG));
    // Rounds up: with 4096-byte pages, 4096 bytes need one page, 4097 need two and 0 need none.
    const size_t needed = static_cast<size_t>((length + kPageSize - 1) / kPageSize);
    if (needed > mPages.size())
    {
        // Geometric growth: a file that grows a page at a time must not move its
        // page list on every page.
        if (needed > mPages.capacity())
            mPages.reserve(std::max(needed, 2 * mPages.capacity()));
        while (mPages.size() < needed)
            mPages.push_back(std::make_unique<Page>());
    }
    else
    {
        while (mPages.size() > needed)
            mPages.pop_back();
    }
}

// Unlike GetPageDataFromPos, throws for a position without a page, which ends a read that runs
// past the last one.
File_RAM::Page& File_RAM::PageAt(uint64_t position)
{
    const uint64_t index = position / kPageSize;
    if (index >= mPages.size())
        throw xOSFileError(kErrNoSuchPage);
    return *mPages[index];
}

} // namespace qmx
