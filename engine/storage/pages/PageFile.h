// qmx::PageFile: a logical file cut into fixed-size pages behind a 4096-byte header.
//
// File layout (every number a u32 in the byte order of the volume that holds the file,
// written through the typed writes of the logical file):
//   bytes 0-3        page size P
//   bytes 4-7        inventory page count I
//   bytes 8-4095     free for subclasses (the index keeps its header fields there)
//   4096 + (N-1)·P   physical page N, N = 1, 2, ...
// Physical pages 1..I hold the inventory (see InventoryPage.h), pages I+1..T hold the
// data of the logical pages; the logical page count is T - I. T is not stored: on
// opening it is (file length - 4096) / P, a trailing partial page being ignored. A new
// file has T = I = 1 (4096 + P bytes); at least one physical page always remains.
// Every page lies below 4 GiB.
//
// A new logical page is appended at the end of the file; a deleted page's place is
// filled by the last physical page, so the file never has holes. The file owns one
// work page, which callers position, and the inventory object.
#pragma once

#include <cstdint>

#include "engine/storage/files/LogicalFile_Imp.h"
#include "engine/storage/pages/I_PageFile.h"
#include "engine/storage/pages/InventoryPage.h"
#include "engine/storage/pages/Page.h"

namespace qmx
{

class PageFile : public I_PageFile, public LogicalFile_Imp
{
    QMX_IMPLEMENT_UNKNOWN

public:
    // The end of the last page a paged file may have.
    static constexpr uint64_t kMaxFileLength = uint64_t(1) << 32;

    // Reads nothing; every user passes 4096 as the page size.
    PageFile(const smart_ptr<I_File>& file, uint32_t pageSize);
    ~PageFile() override;

    // Rows: I_PageFile (1652) at the first base, I_LogicalFile (1253) and I_Storage
    // (1902) at the second.
    const INTERFACE_ITEM* GetInterfaceTable() const;

    uint32_t get_HeaderSize() const override { return kHeaderSize; }
    uint32_t get_PageSize() const override { return mPageSize; }
    uint32_t get_MinPhysicalPageCount() const override { return 1; }
    uint32_t get_PhysicalPageCount() const override { return mPhysicalCount; }
    // T - I; 0 when the header claims more inventory pages than there are pages.
    uint32_t get_LogicalPageCount() const override;
    uint8_t get_Fragmentation() override;
    Page* get_Page(uint32_t) override { return mPage.get(); }
    // P and I from byte 0; clears the header-dirty flag.
    void ReadHeader() override;
    // P and I at byte 0; clears the header-dirty flag.
    void WriteHeader() override;
    uint64_t get_PageOffset(uint32_t physical) const override;
    // Writes P zero bytes as page T + 1. A page that would pass 4 GiB throws
    // xOSFileError EFBIG (27) and changes nothing.
    uint32_t AppendPage() override;
    // Above the minimum: zeroes and cuts off the last page. The work page is
    // released in any case.
    void DeleteLastPhysicalPage() override;
    void MakeNewPages() override;
    // Copies physical page `from` over `to` (extending the file when `to` lies past
    // its end), zeroing `from` when asked, and points the inventory entry of `from`
    // at `to`. Pages out of 1..T throw xInternalError ERR_INTERNAL_ERROR; a `to` past
    // 4 GiB throws xOSFileError EFBIG. The work page returns to its page unless it was
    // on `from`: it is then on `to`, where the same data lies.
    void MovePhysicalPage(uint32_t from, uint32_t to, bool zeroOld) override;
    // L from 1 to K + 1; any other throws xInternalError ERR_INTERNAL_ERROR before
    // anything changes.
    uint32_t MakeNewLogicalPage(uint32_t logical) override;
    // L from 1 to K, whose entry must name a data page; anything else throws
    // xInternalError ERR_INTERNAL_ERROR before anything changes.
    void DeleteLogicalPage(uint32_t logical) override;
    void OnMakeNewLogicalPage(uint32_t logical, uint32_t physical) override;
    void OnDeleteLogicalPage(uint32_t logical, uint32_t physical) override;
    uint32_t get_InventoryPageCount() const override { return mInventoryCount; }
    void put_InventoryPageCount(uint32_t count) override { mInventoryCount = count; }
    InventoryPage* get_InventoryPage() override { return mInventory.get(); }
    void ReleasePlaceForInvPage() override;
    // Stops with false at the first failed check: the stored page size ("Wrong page
    // size.\n"), inventory page count ("Wrong inventory page count.\n"), the
    // inventory, then the pages one by one.
    bool Diagnose(const smart_ptr<I_OStream>& stream, EVerboseLevel level) override;

    // A new file: one empty inventory page.
    void Create() override;
    // Opens the logical file; the header is read by InitOnOpen.
    void Open() override;
    // Flushes, drops the pages and closes the logical file; a file that is not open
    // throws xInternalError ERR_INTERNAL_EMBFILE_IS_NOT_OPENED (0x99517) with the path
    // of its location.
    void Close() override;
    // The header when it is dirty, then the work page's lock, then the logical file.
    void Flush() override;
    virtual void DestroyPages();
    // Reads the header and counts the pages. A page size other than 4096 is a damaged
    // file (LogicalFile_Imp::ThrowDamaged) and leaves the header unread; a page count that does not fit
    // 32 bits throws ERR_INTERNAL_ERROR.
    virtual void InitOnOpen();
    virtual bool Diagnose_CatalogPages(const smart_ptr<I_OStream>& stream, EVerboseLevel level);
    virtual bool Diagnose_Pages(const smart_ptr<I_OStream>& stream, EVerboseLevel level);

protected:
    // Subclasses set it when they change header fields; Flush writes the header then.
    void put_HeaderDirty(bool dirty) { mHeaderDirty = dirty; }
    bool get_HeaderDirty() const { return mHeaderDirty; }
    // xInternalError `code` with the path of the file's location, when it has one.
    [[noreturn]] void ThrowWithPath(uint32_t code) const;
    // Throws xOSFileError EFBIG when physical page N would end past 4 GiB.
    void CheckPageFits(uint64_t physical) const;

    smart_ptr<Page> mPage;
    smart_ptr<InventoryPage> mInventory;

private:
    uint32_t mPageSize;
    uint32_t mPhysicalCount = 0;
    uint32_t mInventoryCount = 0;
    bool mHeaderDirty = false;
};

} // namespace qmx
