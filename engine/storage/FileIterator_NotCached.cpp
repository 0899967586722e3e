/*
 * Reads and writes a file through one private buffer holding the bytes from mStart up to mEnd.
 * Requests that fit the window are served from memory; the others write the window out first and
 * then go to the file directly. mDirty marks a window that still has to be written, and mPrimed
 * tells Write whether it may rely on the loaded one. A write-out first trims the window to the
 * file's current length, so old bytes never make a shortened file grow again.
 */
#include "engine/storage/FileIterator_NotCached.h"

#include <algorithm>
#include <cstring>

namespace qmx
{

namespace
{

// Clears the low 12 bits and so rounds a position down to its page: 5000 becomes 4096.
constexpr uint64_t kPageMask = ~uint64_t(FileIterator_NotCached::kBufferSize - 1);

} // namespace

FileIterator_NotCached::FileIterator_NotCached(const smart_ptr<I_File>& file, EPosition start)
    : FileIterator_imp(file, start), mBuffer(new char[kBufferSize]())
{
}

FileIterator_NotCached::FileIterator_NotCached(const smart_ptr<I_File>& file, uint64_t position)
    : FileIterator_imp(file, position), mBuffer(new char[kBufferSize]())
{
}

FileIterator_NotCached::FileIterator_NotCached(FileIterator_NotCached& other)
    : FileIterator_imp(other), mBuffer(new char[kBufferSize]())
{
    if (other.mDirty)
        other.WriteOutWindow();
    // Taken after the write-out above, because that may have trimmed the source's window.
    mLength = other.mLength;
    mStart = other.mStart;
    mEnd = other.mEnd;
    std::memcpy(mBuffer.get(), other.mBuffer.get(), mLength);
}

FileIterator_NotCached::~FileIterator_NotCached() = default;

smart_ptr<I_FileIterator> FileIterator_NotCached::Clone()
{
    return smart_ptr<I_FileIterator>(new FileIterator_NotCached(*this));
}

void FileIterator_NotCached::Flush()
{
    WriteOutWindow();
    mFile->Flush();
}

uint32_t FileIterator_NotCached::Read(char* destination, uint32_t count)
{
    if (count == 0)
        return 0;
    mPrimed = true;
    // A hit needs the whole range inside the valid bytes. With a window from 4096 to 8192 and the
    // position at 8000, a read of 100 hits and a read of 200 misses.
    if (count <= mLength && mStart <= mPos && mPos + count <= mEnd)
    {
        std::memcpy(destination, mBuffer.get() + (mPos - mStart), count);
        mPos += count;
        return count;
    }

    // Pending bytes go out first, so that the direct read below sees them and LoadWindow can
    // replace the buffer without losing them.
    WriteOutWindow();
    const uint64_t fileLength = mFile->get_Length();
    // A position at or past the end gives 0 here; the unsigned difference would wrap otherwise.
    const uint32_t available =
        mPos < fileLength ? static_cast<uint32_t>(std::min<uint64_t>(count, fileLength - mPos)) : 0;
    const uint32_t got = available != 0 ? mFile->Read(destination, mPos, available) : 0;
    // The caller is given the count it asked for, so it never takes whatever the
    // destination held for data.
    std::memset(destination + got, 0, count - got);
    mPos += got;
    // Loads the page where the read ended, ready for a sequential reader: 200 bytes read from 4000
    // end at 4200, so the window starts at 4096.
    LoadWindow(mPos & kPageMask);
    return count;
}

uint32_t FileIterator_NotCached::Write(const char* source, uint32_t count)
{
    if (count == 0)
        return 0;
    if (!mPrimed)
    {
        mPrimed = true;
        LoadWindow(mPos & kPageMask);
    }

    // The limit is the whole buffer, not the valid length, so a write may lengthen the window.
    // With 100 valid bytes at start 0, writing 50 at position 300 first fills bytes 100 to 299 and
    // then makes the length 350.
    if (count <= kBufferSize && mPos >= mStart && mPos + count <= mStart + kBufferSize)
    {
        const uint32_t at = static_cast<uint32_t>(mPos - mStart);
        if (at > mLength)
            ExtendWindow(at);
        std::memcpy(mBuffer.get() + at, source, count);
        mDirty = true;
        if (at + count > mLength)
        {
            mLength = at + count;
            mEnd = mStart + mLength;
        }
        // The file is lengthened at once, because the next write-out trims the window to the
        // file's length and would cut the new bytes off.
        if (mEnd > mFile->get_Length())
            mFile->put_Length(mEnd, false);
        mPos += count;
        return count;
    }

    WriteOutWindow();
    // An empty window also makes the next Read miss, so bytes that the direct write replaces are
    // not served from the buffer.
    mLength = 0;
    mEnd = mStart;
    const uint32_t written = mFile->Write(source, mPos, count);
    mPos += written;
    // The buffer may now be older than the file: the next access reloads it.
    mPrimed = false;
    return written;
}

CachePtr<char> FileIterator_NotCached::Lock(uint32_t, bool)
{
    WriteOutWindow();
    mPrimed = true;
    LoadWindow(mPos & kPageMask);
    // The pointer has no cache behind it to report changes to, and lockers change
    // pages through read locks too: the window counts as changed until Unlock
    // writes it back, so what the locker wrote is neither lost nor hidden from
    // other iterators of the file.
    mDirty = mLength != 0;
    return CachePtr<char>(mBuffer.get(), mBufferSize, nullptr);
}

void FileIterator_NotCached::Unlock(CachePtr<char>&)
{
    WriteOutWindow();
}

void FileIterator_NotCached::OnChangeFileLength(uint64_t newLength)
{
    TrimWindow(newLength);
}

// Overwrites the buffer and clears mDirty, so changed bytes must be written out beforehand. A
// short read shortens the window to the bytes received.
void FileIterator_NotCached::LoadWindow(uint64_t start)
{
    const uint64_t fileLength = mFile->get_Length();
    mStart = start;
    mLength = start < fileLength ? static_cast<uint32_t>(std::min<uint64_t>(kBufferSize, fileLength - start)) : 0;
    if (mLength != 0)
        mLength = mFile->Read(mBuffer.get(), start, mLength);
    mEnd = mStart + mLength;
    mDirty = false;
}

// Needs a length above mLength and within the buffer. The file is asked again because it may have
// grown since the window was loaded.
void FileIterator_NotCached::ExtendWindow(uint32_t length)
{
    const uint64_t fileLength = mFile->get_Length();
    const uint64_t from = mEnd;
    uint32_t got = 0;
    if (from < fileLength)
        got = mFile->Read(mBuffer.get() + mLength, from,
                          static_cast<uint32_t>(std::min<uint64_t>(length - mLength, fileLength - from)));
    std::memset(mBuffer.get() + mLength + got, 0, length - mLength - got);
    mLength = length;
    mEnd = mStart + mLength;
}

void FileIterator_NotCached::TrimWindow(uint64_t fileLength)
{
    if (mLength == 0)
        return;
    if (fileLength <= mStart)
    {
        mLength = 0;
        mEnd = mStart;
        mDirty = false;
    }
    else if (mEnd > fileLength)
    {
        // A partial cut keeps mDirty, as the bytes that remain may still have to be written.
        mLength = static_cast<uint32_t>(fileLength - mStart);
        mEnd = fileLength;
    }
}

void FileIterator_NotCached::WriteOutWindow()
{
    TrimWindow(mFile->get_Length());
    if (mDirty && mLength != 0)
        mFile->Write(mBuffer.get(), mStart, mLength);
    mDirty = false;
}

} // namespace qmx
