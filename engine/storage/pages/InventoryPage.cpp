/*
 * Keeps the stored table of page numbers and its in-memory copy in step while logical pages are
 * added, removed and moved. Whole-table scans (fragmentation, reverse look-up, diagnosis) go
 * through ForEachEntry straight to the logical file, while single look-ups fill the copy through
 * ReadStoredEntry. Insert and Delete expect the paged file to have changed its logical count
 * already; they shift the stored entries, then make the same change in the copy. Either may also
 * resize the inventory, which calls back into the paged file to relocate a page.
 */
#include "engine/storage/pages/InventoryPage.h"

#include <algorithm>
#include <cstring>
#include <utility>

#include "base/errors/xException.h"
#include "base/io/I_Stream.h"
#include "engine/storage/files/I_LogicalFile.h"

namespace qmx
{

namespace
{

constexpr uint32_t kErrInternal = 0x99000; // ERR_INTERNAL_ERROR

// The 64-bit parameter keeps the product from overflowing for any 32-bit page count, and one of
// the two factors is even, so the halving is exact.
uint64_t SumUpTo(uint64_t n)
{
    return n * (n + 1) / 2;
}

} // namespace

InventoryPage::InventoryPage(I_PageFile* file) : Page(file, 0) {}

uint32_t InventoryPage::get_EntriesPerPage() const
{
    return mFile->get_PageSize() / 4;
}

void InventoryPage::ReadEntries(uint32_t first, uint32_t count, uint32_t* entries)
{
    // Entries past what the file holds read as 0. Only those are cleared: a block is
    // 4 KiB, and clearing it all before the read costs as much as the read.
    const uint32_t bytes = count * 4;
    char* const into = reinterpret_cast<char*>(entries);
    // Capping the result at the requested size keeps the subtraction in the next line from
    // wrapping around.
    const uint32_t got = std::min(mLogicalFile->Read(into, EntryOffset(first), bytes), bytes);
    std::memset(into + got, 0, bytes - got);
    if (!mLogicalFile->get_NeedByteSwap())
        return;
    for (uint32_t i = 0; i < count; ++i)
        entries[i] = __builtin_bswap32(entries[i]);
}

template <class Visit> void InventoryPage::ForEachEntry(uint32_t count, Visit visit)
{
    uint32_t block[kBlock];
    // The counter is 64 bits wide so that it can step past a count near the 32-bit limit and end
    // the loop. For 2500 entries the blocks start at 1, 1025 and 2049, the last holding 452; a
    // count of 0 reads nothing.
    for (uint64_t first = 1; first <= count;)
    {
        const uint32_t n = static_cast<uint32_t>(std::min<uint64_t>(kBlock, count - first + 1));
        ReadEntries(static_cast<uint32_t>(first), n, block);
        for (uint32_t i = 0; i < n; ++i)
        {
            if (!visit(static_cast<uint32_t>(first + i), DecodePhysicalNumber(block[i])))
                return;
        }
        first += n;
    }
}

uint8_t InventoryPage::get_Fragmentation()
{
    const uint32_t count = mFile->get_LogicalPageCount();
    if (count < 2)
        return 0;
    uint32_t previous = 0;
    uint32_t backwards = 0;
    ForEachEntry(count,
                 [&](uint32_t logical, uint32_t physical)
                 {
                     if (logical > 1 && physical < previous)
                         ++backwards;
                     previous = physical;
                     return true;
                 });
    // Integer division yields 1 only when every step went backwards: physical pages 9, 8, 7 give 2
    // / 2 = 1, but 9, 7, 8 give 1 / 2 = 0.
    return static_cast<uint8_t>(backwards / (count - 1));
}

void InventoryPage::Forget()
{
    mCopied = false;
    mEntries.clear();
}

bool InventoryPage::MakeCopy()
{
    if (mCopied)
        return true;
    const uint32_t count = mFile->get_LogicalPageCount();
    if (count == 0)
        return false;
    mEntries.assign(count);
    mCopied = true;
    return true;
}

uint32_t InventoryPage::ReadStoredEntry(uint32_t logical)
{
    if (logical == 0)
        return 0;
    // An entry past the copy's size, or any entry while the file has no logical pages, falls
    // through to the direct read below.
    if (MakeCopy() && logical <= mEntries.size())
    {
        // The chunk's entries read already are as stored: reading them again changes
        // none of them.
        const uint32_t first = (logical - 1) / kCopyChunk * kCopyChunk + 1;
        // Starting on a chunk boundary matters because elements are contiguous only within one
        // chunk. Entry 300 gives first = 257, at index 256, the start of chunk 2; the count stops
        // at the copy's end when fewer than 128 entries remain.
        const uint32_t count = static_cast<uint32_t>(std::min<size_t>(kCopyChunk, mEntries.size() - (first - 1)));
        ReadEntries(first, count, &mEntries.At(first - 1));
        return *mEntries.Find(logical - 1);
    }
    mLogicalFile->put_Pos(EntryOffset(logical));
    return mLogicalFile->Read_ulong();
}

uint32_t InventoryPage::get_PhysicalToLogical(uint32_t physical)
{
    uint32_t found = 0;
    ForEachEntry(mFile->get_LogicalPageCount(),
                 [&](uint32_t logical, uint32_t entry)
                 {
                     if (entry != physical)
                         return true;
                     found = logical;
                     return false;
                 });
    return found;
}

void InventoryPage::Update(uint32_t logical, uint32_t physical)
{
    if (logical == 0)
        return;
    const bool copied = mCopied;
    // Cleared across the write: if it throws, the flag stays false and the next look-up starts a
    // fresh copy instead of using entries that may differ from the file.
    mCopied = false;
    mLogicalFile->put_Pos(EntryOffset(logical));
    mLogicalFile->Write_ulong(physical);
    // An entry whose chunk was never read is read from the file when asked for.
    if (copied && logical <= mEntries.size())
        if (uint32_t* entry = mEntries.Find(logical - 1))
            *entry = physical;
    mCopied = copied;
}

void InventoryPage::ShiftEntries(uint32_t first, uint32_t count, bool up)
{
    char buffer[kBlock * 4];
    for (uint32_t done = 0; done < count;)
    {
        const uint32_t n = std::min(kBlock, count - done);
        // Upwards the top block goes first, downwards the bottom one, so that no
        // entry is overwritten before it is read.
        const uint32_t start = up ? first + (count - done - n) : first + done;
        // A short read then leaves zeros to be written on, not bytes from the previous block.
        std::memset(buffer, 0, size_t(n) * 4);
        mLogicalFile->Read(buffer, EntryOffset(start), n * 4);
        mLogicalFile->Write(buffer, EntryOffset(up ? start + 1 : start - 1), n * 4);
        done += n;
    }
}

void InventoryPage::Insert(uint32_t logical, uint32_t physical)
{
    const uint32_t count = mFile->get_LogicalPageCount();
    if (logical == 0 || logical > count)
        throw xInternalError(kErrInternal);
    const uint32_t inventoryPages = mFile->get_InventoryPageCount();
    // The count includes the new page, so count - 1 entries are stored so far. With 2048 entries a
    // page and one inventory page, the insertion that brings the count to 2049 adds the second.
    if (uint64_t(count) - 1 >= uint64_t(inventoryPages) * get_EntriesPerPage())
    {
        // Runs before the inventory count is raised, since the page to free is the one after the
        // current last inventory page, and before the copy is set aside, so that an Update made
        // during the move still reaches it.
        mFile->ReleasePlaceForInvPage();
        mFile->put_InventoryPageCount(inventoryPages + 1);
        mFile->WriteHeader();
    }
    // The copy of entries 1..K-1, taken aside while the entries move.
    ChunkedArray<uint32_t, kCopyChunk> entries;
    // Only a copy of exactly the K-1 older entries can take the same insertion; one of another
    // length is dropped.
    const bool copied = mCopied && mEntries.size() + 1 == count;
    std::swap(entries, mEntries);
    Forget();
    ShiftEntries(logical, count - logical, true);
    // Written as it is: the entry moved up keeps any flags, the new one has none.
    mLogicalFile->put_Pos(EntryOffset(logical));
    mLogicalFile->Write_ulong(physical);
    if (!copied)
        return;
    entries.Insert(logical - 1);
    entries.At(logical - 1) = physical;
    std::swap(mEntries, entries);
    mCopied = true;
}

void InventoryPage::Delete(uint32_t logical)
{
    const uint32_t count = mFile->get_LogicalPageCount();
    if (logical == 0 || uint64_t(logical) > uint64_t(count) + 1)
        return;
    // Called before anything moves, while the entry is still at its old place.
    OnDelete(logical);
    // The copy of entries 1..K+1 (with the flags OnDelete changed), taken aside while
    // the entries move.
    ChunkedArray<uint32_t, kCopyChunk> entries;
    const bool copied = mCopied && mEntries.size() == uint64_t(count) + 1;
    std::swap(entries, mEntries);
    Forget();
    // With 4 pages left and entry 2 removed, 4 + 1 - 2 = 3 entries (3, 4 and 5) move to 2, 3 and
    // 4, and entry 5 is cleared next.
    ShiftEntries(logical + 1, count + 1 - logical, false);
    mLogicalFile->put_Pos(EntryOffset(count + 1));
    mLogicalFile->Write_ulong(0);
    if (copied)
    {
        entries.Erase(logical - 1);
        std::swap(mEntries, entries);
        mCopied = true;
    }
    const uint32_t inventoryPages = mFile->get_InventoryPageCount();
    // The copy is back in place by now, so an Update made while the page moves reaches it. With
    // 2048 entries a page and two inventory pages, the second goes once the count is down to 2048.
    if (inventoryPages > 1 && uint64_t(count) <= uint64_t(inventoryPages - 1) * get_EntriesPerPage())
        DeleteEmptyPage();
}

void InventoryPage::DeleteEmptyPage()
{
    const uint32_t inventoryPages = mFile->get_InventoryPageCount();
    if (inventoryPages <= 1)
        return;
    // The last page's data must be in its new place before that page is cut off, and the lowered
    // count turns the vacated inventory page into a data page.
    mFile->MovePhysicalPage(mFile->get_PhysicalPageCount(), inventoryPages, false);
    mFile->put_InventoryPageCount(inventoryPages - 1);
    mFile->WriteHeader();
    mFile->DeleteLastPhysicalPage();
}

bool InventoryPage::DiagnoseSelf(const smart_ptr<I_OStream>& stream, EVerboseLevel level)
{
    const uint32_t physicalCount = mFile->get_PhysicalPageCount();
    const uint32_t inventoryPages = mFile->get_InventoryPageCount();
    bool numbersOK = true;
    uint64_t sum = 0;
    ForEachEntry(mFile->get_LogicalPageCount(),
                 [&](uint32_t, uint32_t physical)
                 {
                     if (physical == 0 || physical > physicalCount)
                     {
                         numbersOK = false;
                         // Ending the scan here leaves the sum partial, so the sum check may fail
                         // too.
                         return false;
                     }
                     sum += physical;
                     return true;
                 });
    // The data pages are those after the inventory: with 6 physical pages, 2 of them inventory, 21
    // - 3 = 18 = 3 + 4 + 5 + 6. Without data pages the sum must be 0.
    const uint64_t expected = inventoryPages < physicalCount ? SumUpTo(physicalCount) - SumUpTo(inventoryPages) : 0;
    const bool sumOK = sum == expected;
    if (stream && level >= kVerbose_High)
    {
        if (numbersOK && sumOK)
            stream->put("Inventory pages OK.\n");
        if (!numbersOK)
            stream->put("Inventory pages have wrong physical page number.");
        if (!sumOK)
            stream->put("Inventory pages have wrong sum of physical page numbers.");
    }
    return numbersOK && sumOK;
}

} // namespace qmx
