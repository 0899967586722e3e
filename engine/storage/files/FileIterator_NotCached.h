// qmx::FileIterator_NotCached: the iterator of a file without a cached aspect. It
// holds at most one window, a page of the file that it shares with every other
// uncached iterator of the same file (FileWindows.h): small reads and writes inside
// that page are served from it, larger or scattered ones go straight to the file
// through the windows they overlap. Written bytes reach the file when the last
// holder lets go of the window, by Flush, and by Unlock.
#pragma once

#include <cstdint>
#include <memory>

#include "engine/storage/files/FileIterator_imp.h"
#include "engine/storage/files/FileWindows.h"

namespace qmx
{

class FileIterator_NotCached : public FileIterator_imp
{
public:
    static constexpr uint32_t kBufferSize = FileWindows::kWindowSize;

    FileIterator_NotCached(const smart_ptr<I_File>& file, EPosition start);
    FileIterator_NotCached(const smart_ptr<I_File>& file, uint64_t position);
    // Shares the source's window, which a dirty source writes out first.
    FileIterator_NotCached(FileIterator_NotCached& other);
    // Lets go of the window; the last holder writes it out, and a failure to do so
    // is dropped: owners flush before they let go.
    ~FileIterator_NotCached() override;

    smart_ptr<I_FileIterator> Clone() override;
    void OnFileClose() override;
    // Writes out every window of the file, then the file's Flush.
    void Flush() override;
    // Returns the count asked for; bytes past the end of the file read as zeros, and
    // the position advances by the bytes the file holds.
    uint32_t Read(char* destination, uint32_t count) override;
    uint32_t Write(const char* source, uint32_t count) override;
    // The window of the page under the position, the same memory for every iterator
    // of the file that locks that page; no page header. Bytes changed through it
    // within the file's length reach the file on Unlock when the lock was for
    // writing or the change was marked; a read lock alone writes nothing back.
    CachePtr<char> Lock(uint32_t length, bool forRead) override;
    void Unlock(CachePtr<char>& pointer) override;
    void MarkLockChanged(const CachePtr<char>& pointer) override;
    // Cuts every window of the file at the new length.
    void OnChangeFileLength(uint64_t newLength) override;

    uint64_t get_WindowStart() const { return mWindow ? mWindow->start : 0; }
    uint32_t get_WindowLength() const { return mWindow ? mWindow->length : 0; }
    bool get_IsDirty() const { return mWindow && mWindow->dirty; }

private:
    // Holds the window of the page at `start` instead of the one held.
    void MoveWindow(uint64_t start);
    void ReleaseWindow();

    std::shared_ptr<FileWindows> mWindows;
    FileWindows::Window* mWindow = nullptr;
    bool mPrimed = false;
};

} // namespace qmx
