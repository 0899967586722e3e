// qmx::FileWindows: the one-page windows that the uncached iterators of one file
// share. A page of the file has at most one window, whichever iterator holds it,
// so what one iterator writes or changes through a lock is what every other
// iterator of the file reads, and no window is ever written back over bytes that
// another iterator stored: the work page of a paged file and the paged file's own
// iterator see each other's bytes at once, as cached iterators do.
//
// A window lives while some iterator holds it; the last one to let go writes it
// out when it is dirty. Reads and writes that go straight to the file pass through
// the windows they overlap, so the file and the windows never disagree on a byte
// that a window holds. Single-threaded, like the whole engine.
#pragma once

#include <cstdint>
#include <map>
#include <memory>

#include "base/io/I_File.h"
#include "base/object/smart_ptr.h"

namespace qmx
{

class FileWindows
{
public:
    static constexpr uint32_t kWindowSize = 4096;

    struct Window
    {
        uint64_t start = 0;  // the file offset of the page, a multiple of kWindowSize
        uint32_t length = 0; // the page's bytes the file holds; every byte after them is 0
        bool dirty = false;  // bytes not yet in the file
        uint32_t users = 0;  // iterators holding it
        char bytes[kWindowSize] = {};
    };

    // The windows of `file`, made on the first call for it and shared until the
    // last holder lets go.
    static std::shared_ptr<FileWindows> Of(const smart_ptr<I_File>& file);

    explicit FileWindows(const smart_ptr<I_File>& file);
    FileWindows(const FileWindows&) = delete;
    FileWindows& operator=(const FileWindows&) = delete;
    ~FileWindows();

    // The window of the page at `start`, loaded with the file's bytes when no
    // iterator holds one; the caller becomes one of its users.
    Window* Acquire(uint64_t start);
    // At the last user the window is written out and forgotten (its memory serves
    // the next window). Null is nothing.
    void Release(Window* window);
    // Makes the window reach `length` bytes: the file's bytes where it has them,
    // zeros after them.
    void Extend(Window& window, uint32_t length);
    // Cuts the window at the file's length, then writes it when dirty.
    void WriteOut(Window& window);
    void WriteOutAll();
    // Every window is cut at `fileLength`; the bytes cut off are dropped.
    void Trim(uint64_t fileLength);

    // `count` bytes at `position`: the file's, or a window's where one holds the
    // page; zeros past the end of the file. Returns the count the file holds.
    uint32_t Read(char* destination, uint64_t position, uint32_t count);
    // Straight to the file, and into every window that holds a page written.
    // Returns the count the file took.
    uint32_t Write(const char* source, uint64_t position, uint32_t count);

private:
    static void TrimWindow(Window& window, uint64_t fileLength);
    // Calls `visit`(window, first byte in the window, first byte in the range, count)
    // for each window that overlaps [position, position + count).
    template <class Visit> void ForEachOverlap(uint64_t position, uint32_t count, Visit visit);

    // A window no page holds now; every byte of it is zero past `length`.
    std::unique_ptr<Window> NewWindow(uint64_t start);
    // Keeps the window let go for the next page (a look-up moves from page to page
    // with one window at a time).
    void KeepSpare(std::unique_ptr<Window> window);

    smart_ptr<I_File> mFile;
    std::map<uint64_t, std::unique_ptr<Window>> mWindows;
    std::unique_ptr<Window> mSpare; // its bytes are stale: NewWindow clears them
};

} // namespace qmx
