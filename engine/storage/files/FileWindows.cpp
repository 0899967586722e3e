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
    static std::unordered_map<const I_File*, std::weak_ptr<FileWindows>> registry;
    return registry;
}

} // namespace

std::shared_ptr<FileWindows> FileWindows::Of(const smart_ptr<I_File>& file)
{
    std::weak_ptr<FileWindows>& slot = Registry()[file.get()];
    std::shared_ptr<FileWindows> windows = slot.lock();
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
    if (slot != Registry().end() && slot->second.expired())
        Registry().erase(slot);
}

FileWindows::Window* FileWindows::Acquire(uint64_t start)
{
    std::unique_ptr<Window>& slot = mWindows[start];
    if (!slot)
    {
        std::unique_ptr<Window> window(new Window);
        window->start = start;
        const uint64_t fileLength = mFile->get_Length();
        if (start < fileLength)
            Extend(*window, static_cast<uint32_t>(std::min<uint64_t>(kWindowSize, fileLength - start)));
        slot = std::move(window);
    }
    ++slot->users;
    return slot.get();
}

void FileWindows::Release(Window* window)
{
    if (!window || --window->users != 0)
        return;
    const uint64_t start = window->start;
    try
    {
        WriteOut(*window);
    }
    catch (...)
    {
        mWindows.erase(start);
        throw;
    }
    mWindows.erase(start);
}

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
    TrimWindow(window, mFile->get_Length());
    if (window.dirty && window.length != 0)
        mFile->Write(window.bytes, window.start, window.length);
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
    for (auto it = mWindows.lower_bound(position & ~uint64_t(kWindowSize - 1));
         it != mWindows.end() && it->first < end; ++it)
    {
        Window& window = *it->second;
        const uint64_t from = std::max(position, window.start);
        const uint64_t to = std::min(end, window.start + kWindowSize);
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
                       Extend(window, at);
                       std::memcpy(window.bytes + at, source + offset, n);
                       window.length = std::max(window.length, at + n);
                   });
    return written;
}

} // namespace qmx
