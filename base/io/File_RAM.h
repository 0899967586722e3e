// A file kept in memory as a list of 4096-byte pages; page k holds the bytes at
// positions 4096·k to 4096·k + 4095. Pages never move, so a page address stays
// valid until the page is freed by a shorter length or ThrowOut.
#pragma once

#include <cstdint>
#include <cstring>
#include <memory>
#include <vector>

#include "base/io/File.h"
#include "base/io/SmallCopy.h"

namespace qmx
{

// Reads and writes work whether the file is open or not. Reading from a page that
// does not exist throws qmx::xOSFileError 0xFFFFFFD9 (-39) without parameters;
// growing the file to 2^44 bytes or more throws qmx::xOSFileError EFBIG (27)
// without parameters, since page numbers are kept in 32 bits.
class File_RAM : public File
{
    QMX_IMPLEMENT_UNKNOWN

public:
    static constexpr uint32_t kPageSize = 4096;
    // The first position that no page can hold.
    static constexpr uint64_t kMaxLength = uint64_t(kPageSize) << 32;

    struct Page
    {
        char data[kPageSize];
    };

    File_RAM() = default;
    ~File_RAM() override;

    // True once the file has a page.
    bool get_Exists() const override { return !mPages.empty(); }
    bool get_IsOpen() const override { return mOpen; }
    bool get_IsReadOnly() const override { return false; }
    void Flush() override {}

    // File's positioned read with the read that stays inside an existing page done
    // inline; any other read (none, across pages, or of a missing page, which
    // throws) is File's. Only for a file that is a File_RAM itself: it bypasses
    // DoRead, which a derived class may change.
    uint32_t ReadOwnPages(char* buffer, uint64_t position, uint32_t count)
    {
        if (!ReadInPage(buffer, position, count))
            return File::Read(buffer, position, count);
        mPos = position + count;
        return count;
    }

    // The data of the page that holds `position`, or null when there is none.
    virtual char* GetPageDataFromPos(uint64_t position);

    const INTERFACE_ITEM* GetInterfaceTable() const;

protected:
    // One zero page.
    void DoCreate() override;
    void DoOpen() override { mOpen = true; }
    // The pages stay: a reopened file keeps its bytes.
    void DoClose() override { mOpen = false; }
    // Whole pages up or down to the length; bytes of the last kept page beyond the
    // new length are not cleared.
    void DoPutLength(uint64_t length) override;
    uint64_t DoGetLengthOfClosed() const override { return 0; }
    // Whole pages: a reopened file's length is rounded up to a page.
    uint64_t DoGetLengthOfOpened() const override { return uint64_t(mPages.size()) * kPageSize; }
    void DoThrowOut() override;
    uint32_t DoRead(char* buffer, uint64_t position, uint32_t count) override;
    // Adds zero pages up to the end of the write, also for a count of 0.
    uint32_t DoWrite(const char* buffer, uint64_t position, uint32_t count) override;

private:
    // Copies `count` bytes at `position` when all of them lie in one existing page
    // (none in a page that exists); false, with nothing done, otherwise.
    bool ReadInPage(char* buffer, uint64_t position, uint32_t count)
    {
        const uint64_t index = position / kPageSize;
        const uint32_t offset = uint32_t(position % kPageSize);
        if (count > kPageSize - offset || index >= mPages.size())
            return false;
        CopySmall(buffer, mPages[index]->data + offset, count);
        return true;
    }

    // Appends or frees pages from the end until the file has the pages that
    // `length` bytes need.
    void ResizeTo(uint64_t length);
    // The page holding `position`; throws -39 when there is none.
    Page& PageAt(uint64_t position);

    std::vector<std::unique_ptr<Page>> mPages;
    bool mOpen = false;
};

} // namespace qmx
