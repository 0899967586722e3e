/*
 * Keeps page-sized buffers of a file in step with the file itself, for iterators that share them.
 * Of finds the one FileWindows object of a file; Acquire and Release count the users of a page and
 * load or write it at the first and the last. Read takes the file's bytes and lays the windows
 * over them, while Write stores in the file and then copies into the windows. A write-out is cut
 * at the file's current length, so whoever adds bytes at the end through a window must lengthen
 * the file first.
 */
#include "engine/storage/files/FileWindows.h"

#include <algorithm>
#include <cstring>
#include <unordered_map>

namespace qmx
{

namespace
{

// The windows of every file that has uncached iterators, by the file.
std::unordered_map<const I_File*, std::weak_ptr<FileWindows>>& Registry()
{
    // Weak pointers, so that the registry itself keeps no windows alive.
    static std::unordered_map<const I_File*, std::weak_ptr<FileWindows>> registry;
    return registry;
}

} // namespace

std::shared_ptr<FileWindows> FileWindows::Of(const smart_ptr<I_File>& file)
{
    std::weak_ptr<FileWindows>& slot = Registry()[file.get()];
    std::shared_ptr<FileWindows> windows = slot.lock();
    // Empty both for a file seen for the first time and for one whose last holder has let go.
    if (!windows)
    {
        windows = std::make_shared<FileWindows>(file);
        slot = windows;
    }
    return windows;
}

FileWindows::FileWindows(const smart_ptr<I_File>& file) : mFile(file) {}

FileWindows::~FileWindows()
{
    // The slot may already name the windows of a new object at the same address.
    const auto slot = Registry().find(mFile.get());
    // An object's own weak pointer has expired by the time its destructor runs, so a slot that
    // still locks belongs to a successor and stays. No window is written here: that is the work of
    // Release and WriteOutAll.
    if (slot != Registry().end() && slot->second.expired())
        Registry().erase(slot);
}

FileWindows::Window* FileWindows::Acquire(uint64_t start)
{
    // The look-up itself adds an empty entry for a new page. It has to be filled or erased again,
    // because the loops over mWindows follow each pointer without a test. `start` must be a
    // multiple of kWindowSize, as ForEachOverlap relies on it.
    std::unique_ptr<Window>& slot = mWindows[start];
    if (!slot)
    {
        try
        {
            slot = NewWindow(start);
        }
        catch (...)
        {
            mWindows.erase(start);
            throw;
        }
    }
    ++slot->users;
    return slot.get();
}

std::unique_ptr<FileWindows::Window> FileWindows::NewWindow(uint64_t start)
{
    std::unique_ptr<Window> window = mSpare ? std::move(mSpare) : std::unique_ptr<Window>(new Window);
    window->start = start;
    window->length = 0;
    window->dirty = false;
    window->users = 0;
    const uint64_t fileLength = mFile->get_Length();
    // For a file of 10000 bytes the window at 8192 gets 1808 bytes from the file and 2288 zeros.
    const uint32_t length =
        start < fileLength ? static_cast<uint32_t>(std::min<uint64_t>(kWindowSize, fileLength - start)) : 0;
    // Extend zeroes what the file does not give up to `length`; the rest is zeroed here.
    std::memset(window->bytes + length, 0, kWindowSize - length);
    try
    {
        Extend(*window, length);
    }
    catch (...)
    {
        KeepSpare(std::move(window));
        throw;
    }
    return window;
}

void FileWindows::KeepSpare(std::unique_ptr<Window> window)
{
    if (!mSpare)
        mSpare = std::move(window);
}

void FileWindows::Release(Window* window)
{
    if (!window || --window->users != 0)
        return;
    const auto slot = mWindows.find(window->start);
    // Taken out of the map before the write, so that a write that throws leaves no window without
    // users in it.
    std::unique_ptr<Window> released = std::move(slot->second);
    mWindows.erase(slot);
    WriteOut(*released);
    KeepSpare(std::move(released));
}

// Only ever lengthens. Bytes already in the window are kept, since they may be newer than the
// file's; just the part from window.length on is read. It does not mark the window dirty.
void FileWindows::Extend(Window& window, uint32_t length)
{
    if (length <= window.length)
        return;
    const uint64_t fileLength = mFile->get_Length();
    const uint64_t from = window.start + window.length;
    uint32_t got = 0;
    if (from < fileLength)
        got = mFile->Read(window.bytes + window.length, from,
                          static_cast<uint32_t>(std::min<uint64_t>(length - window.length, fileLength - from)));
    std::memset(window.bytes + window.length + got, 0, length - window.length - got);
    window.length = length;
}

void FileWindows::WriteOut(Window& window)
{
    // Cutting first keeps an old window from making a shortened file long again.
    TrimWindow(window, mFile->get_Length());
    if (window.dirty && window.length != 0)
        mFile->Write(window.bytes, window.start, window.length);
    // Reached only when the write did not throw; otherwise the window stays dirty.
    window.dirty = false;
}

void FileWindows::WriteOutAll()
{
    for (auto& entry : mWindows)
        WriteOut(*entry.second);
}

void FileWindows::Trim(uint64_t fileLength)
{
    for (auto& entry : mWindows)
        TrimWindow(*entry.second, fileLength);
}

void FileWindows::TrimWindow(Window& window, uint64_t fileLength)
{
    // A window at 4096 with 4096 bytes keeps 904 when the file ends at 5000. One that is already
    // shorter than the file's part of the page is not lengthened here.
    const uint32_t kept =
        fileLength <= window.start ? 0 : static_cast<uint32_t>(std::min<uint64_t>(window.length, fileLength - window.start));
    if (kept == window.length)
        return;
    // A locker sees the whole page: what the file no longer holds reads as zeros.
    std::memset(window.bytes + kept, 0, window.length - kept);
    window.length = kept;
    if (kept == 0)
        window.dirty = false;
}

template <class Visit> void FileWindows::ForEachOverlap(uint64_t position, uint32_t count, Visit visit)
{
    const uint64_t end = position + count;
    // The search starts at the page that holds `position`. For 4000 bytes at 5000, the window at
    // 4096 gets (904, 0, 3192) and the one at 8192 gets (0, 3192, 808); pages without a window are
    // passed over.
    for (auto it = mWindows.lower_bound(position & ~uint64_t(kWindowSize - 1));
         it != mWindows.end() && it->first < end; ++it)
    {
        Window& window = *it->second;
        const uint64_t from = std::max(position, window.start);
        const uint64_t to = std::min(end, window.start + kWindowSize);
        // An empty range inside a page still finds that page's window, with nothing to visit.
        if (from < to)
            visit(window, static_cast<uint32_t>(from - window.start), static_cast<uint32_t>(from - position),
                  static_cast<uint32_t>(to - from));
    }
}

uint32_t FileWindows::Read(char* destination, uint64_t position, uint32_t count)
{
    const uint64_t fileLength = mFile->get_Length();
    const uint32_t held =
        position < fileLength ? static_cast<uint32_t>(std::min<uint64_t>(count, fileLength - position)) : 0;
    const uint32_t got = held != 0 ? mFile->Read(destination, position, held) : 0;
    // The caller never takes whatever the destination held for data.
    std::memset(destination + got, 0, count - got);
    // The windows come second because a dirty one holds bytes the file does not have yet. Extend
    // covers a file that has grown since the window was loaded.
    ForEachOverlap(position, got,
                   [&](Window& window, uint32_t at, uint32_t offset, uint32_t n)
                   {
                       Extend(window, at + n);
                       std::memcpy(destination + offset, window.bytes + at, n);
                   });
    return got;
}

uint32_t FileWindows::Write(const char* source, uint64_t position, uint32_t count)
{
    const uint32_t written = mFile->Write(source, position, count);
    ForEachOverlap(position, written,
                   [&](Window& window, uint32_t at, uint32_t offset, uint32_t n)
                   {
                       // Fills the gap between the window's old end and the first byte written:
                       // with 100 bytes held and 50 written at 200, it loads 100 to 199 and the
                       // length becomes 250. The window is not marked dirty, as the file already
                       // has the new bytes.
                       Extend(window, at);
                       std::memcpy(window.bytes + at, source + offset, n);
                       window.length = std::max(window.length, at + n);
                   });
    return written;
}

} // namespace qmx
