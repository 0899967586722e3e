// qmx::FileIterator_NotCached: the iterator of a file without a cached aspect, with
// a private window of at most one page. Small reads and writes inside the window's
// page are served from it; larger or scattered ones go straight to the file. Written
// bytes reach the file when the window is written out: by Flush, by a read that
// misses the window and by a write that does not fit in it.
#pragma once

#include <cstdint>
#include <memory>

#include "engine/storage/FileIterator_imp.h"

namespace qmx
{

class FileIterator_NotCached : public FileIterator_imp
{
public:
    static constexpr uint32_t kBufferSize = 4096;

    FileIterator_NotCached(const smart_ptr<I_File>& file, EPosition start);
    FileIterator_NotCached(const smart_ptr<I_File>& file, uint64_t position);
    // Its own copy of the source's window, clean and unprimed; a dirty source
    // writes its window out first.
    FileIterator_NotCached(FileIterator_NotCached& other);
    // Does not write the window: owners flush before they let go.
    ~FileIterator_NotCached() override;

    smart_ptr<I_FileIterator> Clone() override;
    // Writes the window out, then the file's Flush.
    void Flush() override;
    // Returns the count asked for; bytes past the end of the file read as zeros, and
    // the position advances by the bytes the file holds.
    uint32_t Read(char* destination, uint32_t count) override;
    uint32_t Write(const char* source, uint32_t count) override;
    // The window, loaded with the page under the position; no page header. Bytes
    // changed through it within the file's length reach the file on Unlock.
    CachePtr<char> Lock(uint32_t length, bool forRead) override;
    void Unlock(CachePtr<char>& pointer) override;
    void OnChangeFileLength(uint64_t newLength) override;

    uint64_t get_WindowStart() const { return mStart; }
    uint32_t get_WindowLength() const { return mLength; }
    bool get_IsDirty() const { return mDirty; }

private:
    // Loads the window with the file's bytes of the page at `start` (none past the end).
    void LoadWindow(uint64_t start);
    // Makes the window reach `length` bytes: the file's bytes where it has them,
    // zeros after them, so no stale byte of the buffer is ever written.
    void ExtendWindow(uint32_t length);
    // Cuts the window at `fileLength`, then writes it when dirty.
    void TrimWindow(uint64_t fileLength);
    void WriteOutWindow();

    std::unique_ptr<char[]> mBuffer;
    uint32_t mBufferSize = kBufferSize;
    uint32_t mLength = 0; // valid bytes in the buffer
    uint64_t mStart = 0;  // file offset of the buffer's first byte
    uint64_t mEnd = 0;    // mStart + mLength
    bool mDirty = false;
    bool mPrimed = false;
};

} // namespace qmx
