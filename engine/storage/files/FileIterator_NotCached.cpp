/*
 * Serves a file's small reads and writes from one shared window and passes the rest to
 * FileWindows. Read moves the window to the page where it ended, so a sequential reader finds its
 * next bytes there; Write fetches a window only on first use and otherwise leaves it in place.
 * MoveWindow and ReleaseWindow are where the held window changes, so that each Acquire is paired
 * with a Release.
 */
#include "engine/storage/files/FileIterator_NotCached.h"

#include <algorithm>
#include <cstring>

namespace qmx
{

namespace
{

constexpr uint64_t kPageMask = ~uint64_t(FileIterator_NotCached::kBufferSize - 1);

} // namespace

FileIterator_NotCached::FileIterator_NotCached(const smart_ptr<I_File>& file, EPosition start)
    : FileIterator_imp(file, start), mWindows(FileWindows::Of(file))
{
}

FileIterator_NotCached::FileIterator_NotCached(const smart_ptr<I_File>& file, uint64_t position)
    : FileIterator_imp(file, position), mWindows(FileWindows::Of(file))
{
}

FileIterator_NotCached::FileIterator_NotCached(FileIterator_NotCached& other)
    : FileIterator_imp(other), mWindows(other.mWindows)
{
    if (other.mWindow)
    {
        mWindows->WriteOut(*other.mWindow);
        // Acquires the window anew instead of copying the pointer, because each iterator releases
        // its own hold.
        MoveWindow(other.mWindow->start);
    }
}

FileIterator_NotCached::~FileIterator_NotCached()
{
    try
    {
        ReleaseWindow();
    }
    catch (...)
    {
        // A destructor cannot report it; every owner flushes before it lets go.
    }
}

smart_ptr<I_FileIterator> FileIterator_NotCached::Clone()
{
    return smart_ptr<I_FileIterator>(new FileIterator_NotCached(*this));
}

void FileIterator_NotCached::OnFileClose()
{
    ReleaseWindow();
    // Cleared together with the window, so that the next Write fetches one before it looks at
    // mWindow->start.
    mPrimed = false;
}

void FileIterator_NotCached::Flush()
{
    // The windows go first, so that their bytes are in the file when it is flushed itself.
    mWindows->WriteOutAll();
    mFile->Flush();
}

uint32_t FileIterator_NotCached::Read(char* destination, uint32_t count)
{
    if (count == 0)
        return 0;
    mPrimed = true;
    // Only a range wholly within the window's valid bytes is served here; one that runs past them
    // takes the path below.
    if (mWindow && mWindow->start <= mPos && mPos + count <= mWindow->start + mWindow->length)
    {
        std::memcpy(destination, mWindow->bytes + (mPos - mWindow->start), count);
        mPos += count;
        return count;
    }
    if (mWindow)
        mWindows->WriteOut(*mWindow);
    mPos += mWindows->Read(destination, mPos, count);
    MoveWindow(mPos & kPageMask);
    return count;
}

uint32_t FileIterator_NotCached::Write(const char* source, uint32_t count)
{
    if (count == 0)
        return 0;
    if (!mPrimed)
    {
        mPrimed = true;
        MoveWindow(mPos & kPageMask);
    }

    // Tested against the window's capacity, not its valid length, so a write can lengthen it: with
    // 10 valid bytes, 5 bytes written at 12 make the length 17.
    if (count <= kBufferSize && mPos >= mWindow->start && mPos + count <= mWindow->start + kBufferSize)
    {
        FileWindows::Window& window = *mWindow;
        const uint32_t at = static_cast<uint32_t>(mPos - window.start);
        mWindows->Extend(window, at);
        std::memcpy(window.bytes + at, source, count);
        window.dirty = true;
        window.length = std::max(window.length, at + count);
        const uint64_t end = window.start + window.length;
        // The file's length grows at once, although the bytes may stay in the window until it is
        // written out.
        if (end > mFile->get_Length())
            mFile->put_Length(end, false);
        mPos += count;
        return count;
    }

    const uint32_t written = mWindows->Write(source, mPos, count);
    mPos += written;
    return written;
}

CachePtr<char> FileIterator_NotCached::Lock(uint32_t, bool forRead)
{
    mPrimed = true;
    MoveWindow(mPos & kPageMask);
    CachePtr<char> locked(mWindow->bytes, kBufferSize, nullptr);
    // Changes through the raw pointer go unseen, so a write lock marks the window in advance and
    // Unlock writes it.
    if (!forRead)
        MarkLockChanged(locked);
    return locked;
}

void FileIterator_NotCached::MarkLockChanged(const CachePtr<char>& pointer)
{
    // The pointer has no cache behind it: the window itself remembers the change
    // until Unlock writes it back. Bytes past the file's end are not the file's.
    if (pointer && mWindow && pointer.begin() == mWindow->bytes && mWindow->length != 0)
        mWindow->dirty = true;
}

void FileIterator_NotCached::Unlock(CachePtr<char>&)
{
    if (mWindow)
        mWindows->WriteOut(*mWindow);
}

void FileIterator_NotCached::OnChangeFileLength(uint64_t newLength)
{
    mWindows->Trim(newLength);
}

void FileIterator_NotCached::MoveWindow(uint64_t start)
{
    if (mWindow && mWindow->start == start)
        return;
    // Acquired before the old window is released: if this throws, the iterator still holds the old
    // one.
    FileWindows::Window* next = mWindows->Acquire(start);
    FileWindows::Window* previous = mWindow;
    mWindow = next;
    mWindows->Release(previous);
}

void FileIterator_NotCached::ReleaseWindow()
{
    FileWindows::Window* previous = mWindow;
    // Cleared first, so that an error from Release cannot lead to a second release by the
    // destructor.
    mWindow = nullptr;
    mWindows->Release(previous);
}

} // namespace qmx
