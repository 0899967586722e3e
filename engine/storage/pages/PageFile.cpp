/*
 * Keeps a file of equal pages without holes: a new page goes at the end, and the last physical
 * page takes the place of a deleted one. The physical count is worked out from the file length on
 * opening, the inventory count comes from the header, and the logical count is their difference.
 * The inventory maps logical to physical indexes and is updated after the bytes have moved. One
 * work page serves moves, deletions, flushes and checks, so any of these can leave it on another
 * page or on none.
 */
#include "engine/storage/pages/PageFile.h"

#include <algorithm>
#include <cerrno>
#include <vector>

#include "base/errors/xException.h"
#include "base/io/I_Location.h"
#include "base/io/I_Stream.h"
#include "base/text/String.h"

namespace qmx
{

namespace
{

constexpr uint32_t kErrInternal = 0x99000;  // ERR_INTERNAL_ERROR
constexpr uint32_t kErrNotOpened = 0x99517; // ERR_INTERNAL_EMBFILE_IS_NOT_OPENED

} // namespace

PageFile::PageFile(const smart_ptr<I_File>& file, uint32_t pageSize) : LogicalFile_Imp(file, 1), mPageSize(pageSize) {}

PageFile::~PageFile() = default;

const INTERFACE_ITEM* PageFile::GetInterfaceTable() const
{
    static const INTERFACE_ITEM table[] = {{IID_I_PageFile, OffsetOf<I_PageFile>(this)},
                                           {IID_I_LogicalFile, OffsetOf<I_LogicalFile>(this)},
                                           {IID_I_Storage, OffsetOf<I_Storage>(this)},
                                           {0, 0}};
    return table;
}

uint32_t PageFile::get_LogicalPageCount() const
{
    // Unsigned subtraction would wrap: 1 physical page against 3 claimed inventory pages would
    // give 4294967294 instead of 0.
    return mPhysicalCount > mInventoryCount ? mPhysicalCount - mInventoryCount : 0;
}

uint8_t PageFile::get_Fragmentation()
{
    return mInventory ? mInventory->get_Fragmentation() : 0;
}

void PageFile::ReadHeader()
{
    // The file may have changed since the inventory's entries were read.
    if (mInventory)
        mInventory->Forget();
    put_Pos(0);
    mPageSize = Read_ulong();
    mInventoryCount = Read_ulong();
    mHeaderDirty = false;
}

void PageFile::WriteHeader()
{
    put_Pos(0);
    Write_ulong(mPageSize);
    Write_ulong(mInventoryCount);
    mHeaderDirty = false;
}

uint64_t PageFile::get_PageOffset(uint32_t physical) const
{
    // Offset 0 belongs to the file header, so it can stand for "no such page"; Page::Lock refuses
    // it.
    if (physical == 0 || physical > mPhysicalCount)
        return 0;
    // The cast makes the product 64 bits wide. With 4096-byte pages, page 3 starts at 4096 + 2 *
    // 4096 = 12288.
    return kHeaderSize + (uint64_t(physical) - 1) * mPageSize;
}

void PageFile::CheckPageFits(uint64_t physical) const
{
    // The sum is the end of the page, and ending exactly at the limit is allowed: with 4096-byte
    // pages, page 1048575 ends at 4294967296 and passes, while page 1048576 throws.
    if (kHeaderSize + physical * mPageSize > kMaxFileLength)
        throw xOSFileError(static_cast<uint32_t>(EFBIG));
}

uint32_t PageFile::AppendPage()
{
    CheckPageFits(uint64_t(mPhysicalCount) + 1);
    // Raised before the offset is asked for: get_PageOffset gives 0 for a page past the count, and
    // the zeros would then overwrite the header.
    ++mPhysicalCount;
    // At the page's own offset, not at the file's end: a trailing partial page left
    // by an earlier writer must not shift the new page.
    FillBy(get_PageOffset(mPhysicalCount), mPageSize, 0);
    return mPhysicalCount;
}

void PageFile::DeleteLastPhysicalPage()
{
    if (mPage)
        mPage->UnlockAll();
    if (mPhysicalCount <= get_MinPhysicalPageCount())
        return;
    FillBy(get_PageOffset(mPhysicalCount), mPageSize, 0);
    Flush();
    put_Length(get_Length() - mPageSize, true);
    // Lowered only now, because get_PageOffset above still had to accept the last page.
    --mPhysicalCount;
    if (mPage)
        mPage->MakeUndefined();
}

void PageFile::MakeNewPages()
{
    // Objects already made are kept, which is why Create and Open call Forget on the inventory
    // afterwards.
    if (!mInventory)
        mInventory = new InventoryPage(this);
    if (!mPage)
        mPage = new Page(this, 0);
}

void PageFile::DestroyPages()
{
    mPage = nullptr;
    mInventory = nullptr;
}

void PageFile::MovePhysicalPage(uint32_t from, uint32_t to, bool zeroOld)
{
    if (from == 0 || to == 0 || from > mPhysicalCount || to > mPhysicalCount || !mPage || !mInventory)
        throw xInternalError(kErrInternal);
    CheckPageFits(to);

    // Looked up while the inventory still names `from`; Update below needs this index to redirect
    // the entry.
    const uint32_t logical = mInventory->get_PhysicalToLogical(from);
    const uint32_t previous = mPage->get_PhysicalIndex();
    mPage->GoToPhysicalPage(from);
    std::vector<char> buffer(mPageSize);
    const uint64_t fromOffset = get_PageOffset(from);
    Read(buffer.data(), fromOffset, mPageSize);
    // The work page lets go of each page before the page's bytes change underneath
    // it, and takes the new page only once it is written.
    mPage->UnlockAll();
    // The bytes are in the buffer by now, so `from` can be cleared before they are written to
    // `to`.
    if (zeroOld)
        FillBy(fromOffset, mPageSize, 0);

    const uint64_t toOffset = get_PageOffset(to);
    // True when the count was raised without the file growing, as ReleasePlaceForInvPage does.
    if (toOffset + mPageSize > get_Length())
    {
        put_Length(toOffset + mPageSize, true);
        FillBy(toOffset, mPageSize, 0);
    }
    Write(buffer.data(), toOffset, mPageSize);
    mPage->GoToPhysicalPage(to);
    mInventory->Update(logical, to);

    if (previous != 0 && previous != from)
        mPage->GoToPhysicalPage(previous);
}

uint32_t PageFile::MakeNewLogicalPage(uint32_t logical)
{
    if (logical == 0 || uint64_t(logical) > uint64_t(get_LogicalPageCount()) + 1 || !mInventory)
        throw xInternalError(kErrInternal);
    // The new page is physically last whatever `logical` is; only the inventory entry gives it its
    // place in the order. The logical count already includes the page before that entry is
    // inserted.
    const uint32_t physical = AppendPage();
    OnMakeNewLogicalPage(logical, physical);
    return physical;
}

void PageFile::DeleteLogicalPage(uint32_t logical)
{
    if (logical == 0 || logical > get_LogicalPageCount() || !mInventory)
        throw xInternalError(kErrInternal);
    const uint32_t physical = mInventory->get_LogicalToPhysical(logical);
    // With 2 inventory pages and 10 physical pages, only 3 to 10 pass; an entry of 0 is refused as
    // well.
    if (physical <= mInventoryCount || physical > mPhysicalCount)
        throw xInternalError(kErrInternal);
    // With 6 physical pages and the deleted data in page 3, page 6 is copied over page 3 and its
    // entry redirected there, then page 6 is cut off. When the deleted page is itself the last,
    // cutting it off is enough.
    if (physical != mPhysicalCount)
        MovePhysicalPage(mPhysicalCount, physical, false);
    DeleteLastPhysicalPage();
    OnDeleteLogicalPage(logical, physical);
}

void PageFile::OnMakeNewLogicalPage(uint32_t logical, uint32_t physical)
{
    mInventory->Insert(logical, physical);
}

void PageFile::OnDeleteLogicalPage(uint32_t logical, uint32_t)
{
    mInventory->Delete(logical);
}

void PageFile::ReleasePlaceForInvPage()
{
    CheckPageFits(uint64_t(mPhysicalCount) + 1);
    // Raised first so that MovePhysicalPage accepts the new last page as its target. With 1
    // inventory page and 5 physical pages, page 2 moves to page 6 and is left zeroed. The
    // inventory count stays 1 here, so the logical count is one too high until the caller raises
    // it.
    ++mPhysicalCount;
    MovePhysicalPage(mInventoryCount + 1, mPhysicalCount, true);
}

void PageFile::Create()
{
    MakeNewPages();
    mInventory->Forget();
    LogicalFile_Imp::Create();
    // Both counts are set before WriteHeader, which stores the inventory count.
    mPhysicalCount = 1;
    mInventoryCount = 1;
    WriteHeader();
    put_Length(kHeaderSize + uint64_t(mPageSize), true);
    Flush();
}

void PageFile::Open()
{
    MakeNewPages();
    mInventory->Forget();
    LogicalFile_Imp::Open();
}

void PageFile::InitOnOpen()
{
    ReadHeader();
    if (mPageSize != Page::kLockablePageSize)
    {
        // Pages are locked a cache page at a time, so no other size can be used; a
        // size from a damaged header must not decide how far the file grows. The
        // file stays unread, and a later use reads the header again.
        const uint32_t read = mPageSize;
        mPageSize = Page::kLockablePageSize;
        // With both counts 0, the work page cannot be moved to any page.
        mInventoryCount = 0;
        mPhysicalCount = 0;
        String what("its header gives pages of ");
        what.addUInt(read);
        what += " bytes, not 4096";
        ThrowDamaged(what);
    }
    const uint64_t length = get_Length();
    // A length of 20000 gives (20000 - 4096) / 4096 = 3 pages; the remaining 3616 bytes are
    // ignored.
    const uint64_t pages = length > kHeaderSize ? (length - kHeaderSize) / mPageSize : 0;
    if (pages > UINT32_MAX)
        throw xInternalError(kErrInternal);
    mPhysicalCount = static_cast<uint32_t>(pages);
}

void PageFile::Close()
{
    if (!get_IsOpen())
        ThrowWithPath(kErrNotOpened);
    // Comes before DestroyPages, since it releases the work page's locks, and before the logical
    // file closes, since it may still write the header.
    Flush();
    DestroyPages();
    LogicalFile_Imp::Close();
}

void PageFile::Flush()
{
    // The header is written through the logical file, so this precedes that file's own flush. A
    // work page that was locked is undefined afterwards, and callers must position it again.
    if (mHeaderDirty)
        WriteHeader();
    if (mPage)
        mPage->UnlockAll();
    LogicalFile_Imp::Flush();
}

bool PageFile::Diagnose(const smart_ptr<I_OStream>& stream, EVerboseLevel level)
{
    const auto report = [&](const char* line)
    {
        if (stream && level >= kVerbose_Low)
            stream->put(line);
    };
    put_Pos(0);
    // The size is read from the file again rather than taken from mPageSize; the length test keeps
    // the read from running past a shorter file.
    if (get_Length() < 4 || Read_ulong() != Page::kLockablePageSize)
    {
        report("Wrong page size.\n");
        return false;
    }
    const uint64_t length = get_Length();
    const uint64_t pages = length > kHeaderSize ? (length - kHeaderSize) / mPageSize : 0;
    if (pages < mInventoryCount)
    {
        report("Wrong inventory page count.\n");
        return false;
    }
    return Diagnose_CatalogPages(stream, level) && Diagnose_Pages(stream, level);
}

void PageFile::ThrowWithPath(uint32_t code) const
{
    const smart_ptr<I_Location> location = get_FileStorage()->get_Location();
    const String* path = location ? location->get_Path() : nullptr;
    if (path)
        throw xInternalError(code, path->c_str());
    throw xInternalError(code);
}

bool PageFile::Diagnose_CatalogPages(const smart_ptr<I_OStream>& stream, EVerboseLevel level)
{
    // Fails when there is no inventory object, as after Close.
    return mInventory && mInventory->Diagnose(stream, level);
}

bool PageFile::Diagnose_Pages(const smart_ptr<I_OStream>& stream, EVerboseLevel level)
{
    const uint32_t count = get_LogicalPageCount();
    for (uint32_t logical = 1; logical <= count; ++logical)
    {
        // This moves the shared work page, which does not return to its earlier position. An index
        // the inventory cannot place ends the check with false.
        if (!mPage || !mPage->GoToLogicalPage(logical) || !mPage->Diagnose(stream, level))
            return false;
    }
    return true;
}

} // namespace qmx
