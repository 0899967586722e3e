/*
 * Finds the page that holds a record id and lets one shared work page read or change the bytes
 * there. A record operation makes sure the header is read, positions mVarCharPage from its last
 * position or through the reference entries, and takes the write lock before it changes a page. A
 * page's first record id comes from the reference file, not from the page's bytes, so adding or
 * removing a page has to change the entries as well. The position outlives the call, which makes
 * sequential access cheap; Flush gives it up.
 */
#include "engine/storage/files/VarCharFile.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "base/errors/xException.h"
#include "base/io/I_Stream.h"
#include "base/object/I_Table.h"
#include "base/text/String.h"
#include "engine/diagnostics/DiagnoseReporter.h"
#include "engine/storage/pages/Cache.h"

namespace qmx
{

namespace
{

constexpr uint32_t kErrInternal = 0x99000;         // ERR_INTERNAL_ERROR
constexpr uint32_t kErrVarCharCorrupted = 0x99503; // ERR_INTERNAL_VARCHAR_CORRUPTED
constexpr uint32_t kErrFieldWrongLength = 0x9952C; // ERR_INTERNAL_FIELD_WRONG_LENGTH
constexpr uint32_t kEntrySize = 4;                 // one reference entry

[[noreturn]] void ThrowCorrupted()
{
    throw xInternalError(kErrVarCharCorrupted, "");
}

} // namespace

VarCharFile::VarCharFile(const smart_ptr<I_File>& file, uint32_t) : PageFile(file, kPageSize) {}

VarCharFile::~VarCharFile() = default;

void VarCharFile::MakeNewPages()
{
    // Pages that exist are kept, so a repeated call is harmless. mPage and mVarCharPage are the
    // same object: positioning one positions the other.
    if (!mInventory)
        mInventory = new InventoryPage(this);
    if (!mVarCharPage)
        mVarCharPage = CreateVarCharPage(this, 2);
    mPage = mVarCharPage;
}

void VarCharFile::DestroyPages()
{
    mInventory = nullptr;
    mVarCharPage = nullptr;
    mPage = nullptr;
}

I_LogicalFile& VarCharFile::RefFile() const
{
    if (!mRefFile)
        throw xInternalError(kErrInternal);
    return *mRefFile;
}

void VarCharFile::EnsureHeader()
{
    if (get_InventoryPageCount() == 0)
        InitOnOpen();
    // MakeNewPages creates the page object and DestroyPages drops it; past this check the record
    // operations use it without another test.
    if (!mVarCharPage)
        throw xInternalError(kErrInternal);
}

uint32_t VarCharFile::ReadReference(uint32_t logical)
{
    I_LogicalFile& ref = RefFile();
    // Entry 3 sits at byte 8 and needs a length of at least 12. A missing entry reads as 0, which
    // is no record id, so IsSound refuses a page loaded with it.
    if (logical == 0 || ref.get_Length() < uint64_t(logical) * kEntrySize)
        return 0;
    ref.put_Pos(uint64_t(logical - 1) * kEntrySize);
    return ref.Read_ulong();
}

void VarCharFile::UpdateReferenceAt(uint32_t logical, uint32_t recID)
{
    I_LogicalFile& ref = RefFile();
    ref.put_Pos(uint64_t(logical - 1) * kEntrySize);
    ref.Write_ulong(recID);
}

void VarCharFile::InsertReferenceAt(uint32_t logical, uint32_t recID)
{
    // The new page must exist before this runs, since the count is taken to include it. With 5
    // pages now and the new one at 3, old entries 3 and 4 move from byte 8 to byte 12, then entry
    // 3 is written.
    const uint32_t count = get_LogicalPageCount();
    if (logical < count)
    {
        I_LogicalFile& ref = RefFile();
        std::vector<char> entries(size_t(count - logical) * kEntrySize);
        const uint32_t bytes = static_cast<uint32_t>(entries.size());
        ref.Read(entries.data(), uint64_t(logical - 1) * kEntrySize, bytes);
        ref.Write(entries.data(), uint64_t(logical) * kEntrySize, bytes);
    }
    UpdateReferenceAt(logical, recID);
}

void VarCharFile::DeleteReferenceAt(uint32_t logical)
{
    I_LogicalFile& ref = RefFile();
    // The page must be gone before this runs, since the count is taken without it. With 4 pages
    // left after removing page 2, the three entries from byte 8 move down to byte 4. Removing the
    // last page moves nothing and just shortens the file.
    const uint32_t count = get_LogicalPageCount();
    if (logical <= count)
    {
        std::vector<char> entries(size_t(count + 1 - logical) * kEntrySize);
        const uint32_t bytes = static_cast<uint32_t>(entries.size());
        ref.Read(entries.data(), uint64_t(logical) * kEntrySize, bytes);
        ref.Write(entries.data(), uint64_t(logical - 1) * kEntrySize, bytes);
    }
    ref.put_Length(uint64_t(count) * kEntrySize, true);
}

uint32_t VarCharFile::get_FirstRecID(uint32_t physical)
{
    return mInventory ? ReadReference(mInventory->get_PhysicalToLogical(physical)) : 0;
}

bool VarCharFile::Diagnose_RefFile()
{
    const uint32_t count = get_LogicalPageCount();
    // Starting from 0 makes a zero or missing first entry fail in the same way as a repeated one.
    uint32_t previous = 0;
    for (uint32_t logical = 1; logical <= count; ++logical)
    {
        const uint32_t first = ReadReference(logical);
        if (first <= previous)
            return false;
        previous = first;
    }
    return true;
}

bool VarCharFile::GoToLogicalPage(uint32_t logical)
{
    if (!mVarCharPage || !mVarCharPage->GoToLogicalPage(logical))
        return false;
    // Turning a record id into an index on the page depends on this number, so it has to be set
    // again with each change of page.
    mVarCharPage->put_FirstRecID(ReadReference(logical));
    return true;
}

void VarCharFile::LoadPage(uint32_t logical)
{
    if (!GoToLogicalPage(logical))
        ThrowCorrupted();
    if (!mVarCharPage->IsSound())
    {
        // Never left positioned: a later call would trust what it holds.
        mVarCharPage->Flush();
        ThrowCorrupted();
    }
}

uint32_t VarCharFile::ExtractFirstRecID(uint32_t logical, uint32_t& next)
{
    // The last page is open-ended, so an id past the last record still leads to it. That is how a
    // write reaches the page it appends to.
    next = logical < get_LogicalPageCount() ? ReadReference(logical + 1) : 0xFFFFFFFF;
    return ReadReference(logical);
}

uint32_t VarCharFile::BinarySearch(uint32_t low, uint32_t high, uint32_t recID)
{
    // With entries 1, 40, 95 and id 60, the middle is page 2, and 40 < 60 < 95 settles it. The
    // search starts at page 1, so `high` can fall to 0 without wrapping. Running out of pages
    // means that the entries do not cover the id, or that there are no pages at all (1 to 0).
    while (low <= high)
    {
        const uint32_t middle = low + (high - low) / 2;
        uint32_t next = 0;
        const uint32_t first = ExtractFirstRecID(middle, next);
        if (recID == first || (first < recID && recID < next))
            return middle;
        if (recID < first)
            high = middle - 1;
        else
            low = middle + 1;
    }
    ThrowCorrupted();
}

void VarCharFile::FindAndLoadPage(uint32_t recID)
{
    VarCharPage& page = *mVarCharPage;
    if (!page.get_IsUndefined() && page.get_LogicalIndex() != 0)
    {
        if (page.CanContain(recID))
            return;
        // Worked out before Flush, which resets the logical index that CanContain and the next
        // line read. If this page holds 1 to 39 and 40 is wanted, the next page is tried without a
        // search. The last page accepts ids past its end, so this case arises on earlier pages and
        // logical + 1 is within the count.
        const bool sequential = recID > 1 && page.CanContain(recID - 1);
        const uint32_t logical = page.get_LogicalIndex();
        page.Flush();
        if (sequential)
        {
            LoadPage(logical + 1);
            return;
        }
    }
    page.Flush();
    const uint32_t count = get_LogicalPageCount();
    LoadPage(count == 1 ? 1 : BinarySearch(1, count, recID));
}

void VarCharFile::LocatePage(uint32_t recID)
{
    if (get_LogicalPageCount() != 0)
    {
        FindAndLoadPage(recID);
        return;
    }
    if (recID != 1)
        ThrowCorrupted();
    AppendPageWithLogicalIndex(1, 1);
}

void VarCharFile::AppendPageWithLogicalIndex(uint32_t logical, uint32_t firstRecID)
{
    // The old page is let go before the file grows. Callers pass the number after the last page,
    // so the entry goes at the end and no others shift; they take the write lock themselves
    // afterwards.
    mVarCharPage->Flush();
    MakeNewLogicalPage(logical);
    if (!mVarCharPage->GoToLogicalPage(logical))
        throw xInternalError(kErrInternal);
    mVarCharPage->put_FirstRecID(firstRecID);
    UpdateReferenceAt(logical, firstRecID);
    RefFile().Flush();
}

uint32_t VarCharFile::ReadRecord(uint32_t recID, char* buffer, uint32_t length)
{
    if (recID == 0)
        return 0;
    EnsureHeader();
    FindAndLoadPage(recID);
    uint32_t stored = 0;
    // The search also accepts ids past the last record; StringOf is what refuses them, by
    // throwing.
    const char* bytes = mVarCharPage->StringOf(recID, stored);
    const uint32_t copied = std::min(length, stored);
    if (copied != 0)
        std::memcpy(buffer, bytes, copied);
    return copied;
}

const char* VarCharFile::RecordsFrom(uint32_t recID, uint32_t most, std::vector<uint32_t>& ends)
{
    if (recID == 0)
    {
        // One end offset of 0 describes a single value without bytes, so the null pointer goes
        // with nothing to read.
        ends.assign(1, 0);
        return nullptr;
    }
    EnsureHeader();
    FindAndLoadPage(recID);
    return mVarCharPage->StringsFrom(recID, most, ends);
}

uint32_t VarCharFile::WriteRecord(uint32_t recID, const char* data, uint32_t length)
{
    if (recID == 0)
        return 0;
    if (length > VarCharPage::kMaxValueLength)
        throw xInternalError(kErrFieldWrongLength, std::to_string(length).c_str());
    EnsureHeader();
    LocatePage(recID);
    VarCharPage& page = *mVarCharPage;
    page.UpgradeLockToWrite();
    if (page.RecordExists(recID))
    {
        DoUpdateRecord(recID, data, length);
        return length;
    }
    // An append is allowed just for the id right after the last one, on the last page: with first
    // id 95 and 10 items that is 105, and 106 throws. The 64-bit sum cannot wrap. The page is
    // released before the throw, so no lock or position is left behind.
    const uint32_t count = get_LogicalPageCount();
    if (page.get_LogicalIndex() != count || uint64_t(recID) != uint64_t(page.get_FirstRecID()) + page.get_ItemCount())
    {
        page.Flush();
        ThrowCorrupted();
    }
    if (!page.HasEnoughFreeSpaceForNewString(length))
    {
        AppendPageWithLogicalIndex(count + 1, recID);
        page.UpgradeLockToWrite();
    }
    page.AppendString(data, length);
    return length;
}

void VarCharFile::DoUpdateRecord(uint32_t recID, const char* data, uint32_t length)
{
    // SplitPage returns with the work page on the half that holds the record and locked for
    // writing, so the update needs no second search.
    if (!mVarCharPage->HasEnoughFreeSpaceToStoreUpdatedString(recID, length))
        SplitPage(recID, length);
    mVarCharPage->UpdateString(recID, data, length);
}

void VarCharFile::SplitPage(uint32_t recID, uint32_t length)
{
    VarCharPage& page = *mVarCharPage;
    // Each split leaves the record on a page with fewer records, and a record alone on
    // its page has room for any value of the bounded length.
    while (!page.HasEnoughFreeSpaceToStoreUpdatedString(recID, length))
    {
        const uint32_t first = page.Split(recID, length);
        // Split ends on the new page, so the logical index is already the place for its entry.
        InsertReferenceAt(page.get_LogicalIndex(), first);
        if (!page.RecordExists(recID))
        {
            // Taken before Flush sets the logical index to 0. The record stayed on the lower half,
            // which is the page just before the new one.
            const uint32_t previous = page.get_LogicalIndex() - 1;
            page.Flush();
            LoadPage(previous);
        }
        page.UpgradeLockToWrite();
    }
    RefFile().Flush();
}

void VarCharFile::SetRecordCount(uint32_t count)
{
    EnsureHeader();
    const uint32_t pages = get_LogicalPageCount();
    if (count == 0 && pages == 0)
        return;
    uint32_t current = 0;
    if (pages != 0)
    {
        mVarCharPage->Flush();
        LoadPage(pages);
        // Ids run from 1 without gaps, so the last id is also the number of records.
        current = mVarCharPage->get_LastRecID();
    }
    if (current < count)
        AppendEmptyStrings(count - current);
    else if (current > count)
        RemoveLastRecords(current - count);
    RefFile().Flush();
}

void VarCharFile::AppendEmptyStrings(uint32_t count)
{
    VarCharPage& page = *mVarCharPage;
    uint32_t next = 1;
    if (get_LogicalPageCount() != 0)
    {
        // Relies on SetRecordCount having left the work page on the last page. Each call to the
        // page returns how many empties did not fit, and the loop below puts those on new pages.
        page.UpgradeLockToWrite();
        count = page.AppendEmptyStringsToPage(count);
        next = page.get_LastRecID() + 1;
    }
    while (count > 0)
    {
        AppendPageWithLogicalIndex(get_LogicalPageCount() + 1, next);
        page.UpgradeLockToWrite();
        count = page.AppendEmptyStringsToPage(count);
        next = page.get_LastRecID() + 1;
    }
}

void VarCharFile::RemoveLastRecords(uint32_t count)
{
    VarCharPage& page = *mVarCharPage;
    while (count > 0)
    {
        const uint32_t pages = get_LogicalPageCount();
        if (pages == 0)
            ThrowCorrupted();
        page.Flush();
        LoadPage(pages);
        const uint32_t items = page.get_ItemCount();
        // A page that would end up empty is deleted instead of truncated. To drop 12 records when
        // the last page holds 10, that page goes and the one before it loses 2.
        if (count < items)
        {
            page.UpgradeLockToWrite();
            page.Truncate(items - count);
            return;
        }
        page.Flush();
        // The page goes first, because DeleteReferenceAt reads the page count as it stands after
        // the deletion.
        DeleteLogicalPage(pages);
        DeleteReferenceAt(pages);
        count -= items;
    }
}

bool VarCharFile::Diagnose(const smart_ptr<I_OStream>& stream, EVerboseLevel level, I_Table* table, uint16_t maxLength)
{
    EnsureHeader();
    DiagnoseReporter reporter(stream, level, kObjectLevel_Storage, String("VarCharFile"));
    const bool write = reporter.IsWriteAllowed();
    VarCharPage& page = *mVarCharPage;
    page.Flush();
    const uint32_t pages = get_LogicalPageCount();
    uint64_t expected = 1;
    uint64_t total = 0;
    bool refBad = false;
    bool ok = true;
    for (uint32_t logical = 1; logical <= pages; ++logical)
    {
        // Positions without the layout check of LoadPage, so that a broken page is reported rather
        // than thrown on.
        if (!GoToLogicalPage(logical))
            continue;
        // The first id must be 1 plus the items counted so far: pages of 39 and 55 items make the
        // third page start at 95.
        if (page.get_FirstRecID() != expected)
        {
            if (write)
                stream->put("(!) FirstRecID is not correct Must be ")
                    .put(expected)
                    .put(" but it is ")
                    .put(page.get_FirstRecID())
                    .put("\n");
            refBad = true;
            ok = false;
        }
        if (!page.Diagnose(stream, level, table, maxLength))
        {
            if (write)
                stream->put("...........Page ").put(logical).put("\n");
            ok = false;
        }
        expected += page.get_ItemCount();
        total += page.get_ItemCount();
    }
    page.Flush();
    if (refBad && write)
        stream->put("(!) RefFile is not correct. Must be rebuilt.\n");
    if (table && total != table->get_PhysicalRecordCount())
    {
        if (write)
            stream->put("(!) Total number of records on VarChar pages does not match table's record count.\n");
        ok = false;
    }
    reporter.put_Result(ok);
    return ok;
}

bool VarCharFile::IsDataPage(const CachePtr<char>& page) const
{
    const PageHeader* header = page.get_CurrentPageHeader();
    if (!header)
        return false;
    // Data pages lie behind one leading page and the inventory pages: with 2 inventory pages they
    // start at 4096 × 3 = 12288.
    return header->offset > kHeaderSize &&
           header->offset >= uint64_t(kPageSize) * (uint64_t(get_InventoryPageCount()) + 1);
}

void VarCharFile::SwapPageBytesToNative(const CachePtr<char>& page)
{
    if (mVarCharPage && IsDataPage(page))
        mVarCharPage->SwapToNative(page);
}

void VarCharFile::SwapPageBytesFromNative(const CachePtr<char>& page)
{
    if (mVarCharPage && IsDataPage(page))
        mVarCharPage->SwapFromNative(page);
}

} // namespace qmx
