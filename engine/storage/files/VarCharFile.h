// qmx::VarCharFile: the values of one VarChar or VarBinary column, one byte string per
// record id from 1 to the record count, in the 4096-byte data pages of a paged file
// (see VarCharPage.h for a page's bytes). Logical page p holds the p-th run of
// consecutive record ids; deleted records keep an empty string, so ids never shift.
//
// Reference file (a companion logical file): entry p, a u32 at byte 4(p-1) in the
// volume's byte order, is the first record id of logical page p; its length is 4 × the
// logical page count and its entries increase strictly. A record's page is the next
// one on sequential access, else found by binary search over these entries.
//
// A page that lacks room for a longer value is split near the middle of its data; an
// append that does not fit starts a new page. A value longer than
// VarCharPage::kMaxValueLength bytes is refused.
//
// The header is read on the first ReadRecord, WriteRecord, SetRecordCount or Diagnose.
// Reference entries and page contents are checked before they are used: entries that
// lead nowhere, a page whose layout is broken and a record the file does not hold
// throw xInternalError ERR_INTERNAL_VARCHAR_CORRUPTED (0x99503).
#pragma once

#include <cstdint>
#include <vector>

#include "base/object/Enumerations.h"
#include "engine/storage/files/I_LogicalFile.h"
#include "engine/storage/files/VarCharPage.h"
#include "engine/storage/pages/CachePtr.h"
#include "engine/storage/pages/PageFile.h"

namespace qmx
{

class I_OStream;
class I_Table;

class VarCharFile : public PageFile
{
public:
    static constexpr uint32_t kPageSize = 4096;

    // The page size is 4096 whatever the maximum length of the column's values.
    VarCharFile(const smart_ptr<I_File>& file, uint32_t maxLength);
    ~VarCharFile() override;

    // The companion file of the reference entries; every record operation needs it
    // (xInternalError ERR_INTERNAL_ERROR without).
    void put_RefFile(const smart_ptr<I_LogicalFile>& refFile) { mRefFile = refFile; }
    const smart_ptr<I_LogicalFile>& get_RefFile() const { return mRefFile; }
    VarCharPage* get_VarCharPage() const { return mVarCharPage.get(); }

    // The inventory and the VarChar page, which is also the work page.
    void MakeNewPages() override;
    void DestroyPages() override;

    // Copies min(length, value length) bytes of the record's value; the count. Record
    // id 0 reads nothing.
    uint32_t ReadRecord(uint32_t recID, char* buffer, uint32_t length);
    // The values of the records from recID on where their page holds them, as many as
    // that page has up to `most` (at least 1), for a reader of many records in a row:
    // laid out as VarCharPage::StringsFrom gives them, valid until the next call on the
    // file. Record id 0 gives one empty value.
    const char* RecordsFrom(uint32_t recID, uint32_t most, std::vector<uint32_t>& ends);
    // Replaces the value of a record the file holds, or appends the value of the
    // record after the last one; `length`. Record id 0 writes nothing. A value longer
    // than VarCharPage::kMaxValueLength throws xInternalError
    // ERR_INTERNAL_FIELD_WRONG_LENGTH (0x9952C) before anything changes; any other
    // record id throws ERR_INTERNAL_VARCHAR_CORRUPTED.
    uint32_t WriteRecord(uint32_t recID, const char* data, uint32_t length);
    // Appends empty values, or drops values from the end, until the file holds `count`.
    void SetRecordCount(uint32_t count);
    // Checks each page's first record id and layout and the total against the table's
    // physical record count (not when `table` is null). True when the file is sound.
    bool Diagnose(const smart_ptr<I_OStream>& stream, EVerboseLevel level, I_Table* table, uint16_t maxLength);
    using PageFile::Diagnose;
    // The reference entries of pages 1..K increase strictly.
    bool Diagnose_RefFile();
    // The reference entry of the logical page that physical page N holds; 0 for none.
    uint32_t get_FirstRecID(uint32_t physical);

    // Positions the VarChar page on logical page p with its first record id from the
    // reference file (0 when the file has no entry p); false as Page::GoToLogicalPage.
    bool GoToLogicalPage(uint32_t logical);

    // For the byte swapper: data pages are converted by the VarChar page; the header and
    // the inventory pages are left alone, their numbers being converted by the typed
    // reads and writes of the logical file.
    void SwapPageBytesToNative(const CachePtr<char>& page);
    void SwapPageBytesFromNative(const CachePtr<char>& page);

private:
    I_LogicalFile& RefFile() const;
    // The header when it has not been read yet.
    void EnsureHeader();
    // Positions the page on logical page p and checks its layout.
    void LoadPage(uint32_t logical);
    void FindAndLoadPage(uint32_t recID);
    // FindAndLoadPage, or the first page for record 1 in a file without pages.
    void LocatePage(uint32_t recID);
    uint32_t BinarySearch(uint32_t low, uint32_t high, uint32_t recID);
    // Entry p, and entry p + 1 (0xFFFFFFFF for the last page) as `next`.
    uint32_t ExtractFirstRecID(uint32_t logical, uint32_t& next);
    uint32_t ReadReference(uint32_t logical);
    bool IsDataPage(const CachePtr<char>& page) const;
    void AppendPageWithLogicalIndex(uint32_t logical, uint32_t firstRecID);
    void AppendEmptyStrings(uint32_t count);
    void RemoveLastRecords(uint32_t count);
    void InsertReferenceAt(uint32_t logical, uint32_t recID);
    void DeleteReferenceAt(uint32_t logical);
    void UpdateReferenceAt(uint32_t logical, uint32_t recID);
    void SplitPage(uint32_t recID, uint32_t length);
    void DoUpdateRecord(uint32_t recID, const char* data, uint32_t length);

    smart_ptr<VarCharPage> mVarCharPage;
    smart_ptr<I_LogicalFile> mRefFile;
};

} // namespace qmx
