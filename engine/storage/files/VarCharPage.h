// The data pages of a VarChar file: the byte strings of a run of consecutive record
// ids, packed into one 4096-byte page.
//
// Page layout (n = item count; every 16-bit value in the byte order of the volume that
// holds the file, converted by SwapToNative / SwapFromNative when the page cache loads
// and writes the page):
//   bytes 0 .. D-1              the strings, back to back in record-id order; D = entry n
//   bytes D .. 4091-2n          free, zero where it was freed
//   bytes 4092-2k, k = 0 .. n   offset entry k, u16: the start of string k; entry n = D
//   bytes 4094-4095             item count n, u16
// String k (from 0) belongs to record first + k, where `first` comes from the reference
// file; its length is entry k+1 - entry k. Entry 0 is 0, entries never decrease (empty
// strings share an offset) and D never passes 4092 - 2n, so a page holds at most 2046
// strings and has 4092 - 2n - D free bytes; a new string needs its length plus 2.
//
// Page contents come from the file: a page is checked with IsSound before the VarChar
// file works on it, and every operation stays inside the 4096 bytes whatever the page
// holds.
#pragma once

#include <cstdint>
#include <vector>

#include "base/object/Enumerations.h"
#include "base/object/smart_ptr.h"
#include "engine/storage/pages/Page.h"

namespace qmx
{

class I_OStream;
class I_PageFile;
class I_Table;

class VarCharPage : public Page
{
public:
    static constexpr uint32_t kPageSize = 4096;
    // The longest value that always fits: alone on a page, an update needs its
    // growth to stay below the 4090 free bytes.
    static constexpr uint32_t kMaxValueLength = 4089;

    explicit VarCharPage(I_PageFile* file) : Page(file, 0) {}

    virtual uint32_t get_ItemCount() const = 0;
    virtual void put_ItemCount(uint32_t count) = 0;
    virtual uint32_t get_MaxOnPage() const = 0;
    uint32_t get_FirstRecID() const { return mFirstRecID; }
    void put_FirstRecID(uint32_t recID) { mFirstRecID = recID; }
    // first + count - 1.
    virtual uint32_t get_LastRecID() const = 0;
    // The page holds the record's string.
    virtual bool RecordExists(uint32_t recID) const = 0;
    // The record is on the page, or would be appended to it as the last logical page.
    virtual bool CanContain(uint32_t recID) const = 0;
    // The count, the offsets and the first record id obey the layout above.
    virtual bool IsSound() const = 0;
    // Appends empty strings while 2 bytes are free; the number not appended.
    virtual uint32_t AppendEmptyStringsToPage(uint32_t count) = 0;
    // Checks the count, each string's length and offsets, and that records the table
    // does not hold are empty. Lines for problems when `stream` is given and the report
    // allows them; true when the page is sound.
    virtual bool Diagnose(const smart_ptr<I_OStream>& stream, EVerboseLevel level, I_Table* table,
                          uint16_t maxLength) = 0;
    using Page::Diagnose;
    // Convert the count and the offsets of the 4096 bytes at `page`; strings never.
    virtual void SwapToNative(const CachePtr<char>& page) = 0;
    virtual void SwapFromNative(const CachePtr<char>& page) = 0;
    virtual bool HasEnoughFreeSpaceForNewString(uint32_t length) const = 0;
    // Appends the string as record last + 1; a page without room throws xInternalError
    // ERR_INTERNAL_ERROR before it changes.
    virtual void AppendString(const char* data, uint32_t length) = 0;
    // The record's string where the page holds it, its length in `length`; valid while
    // the page stays positioned and unchanged. A record not on the page throws
    // xInternalError ERR_INTERNAL_VARCHAR_CORRUPTED (0x99503).
    virtual const char* StringOf(uint32_t recID, uint32_t& length) const = 0;
    // The strings of the records from recID on, as many as the page holds up to
    // `most` (at least 1), back to back from the returned pointer: string i ends
    // ends[i] bytes past it and starts where string i - 1 ends (string 0 at 0). Valid
    // and thrown as StringOf.
    virtual const char* StringsFrom(uint32_t recID, uint32_t most, std::vector<uint32_t>& ends) const = 0;
    virtual bool HasEnoughFreeSpaceToStoreUpdatedString(uint32_t recID, uint32_t length) const = 0;
    // Replaces the record's string, moving the strings after it; freed bytes become
    // zero. A record not on the page throws ERR_INTERNAL_VARCHAR_CORRUPTED, a page
    // without room ERR_INTERNAL_ERROR, both before the page changes.
    virtual void UpdateString(uint32_t recID, const char* data, uint32_t length) = 0;
    // Moves the records from the one nearest the middle of the data (counting the
    // updated record at `length` bytes) to the last onto a new logical page after this
    // one, and leaves the page there; the new page's first record id. The first
    // record always stays; when no record would move, xInternalError
    // ERR_INTERNAL_FIELD_WRONG_LENGTH (0x9952C) is thrown before anything changes.
    virtual uint32_t Split(uint32_t recID, uint32_t length) = 0;
    // Lowers the count; the strings' bytes stay.
    virtual void Truncate(uint32_t count) = 0;

    // Gives the page back to the cache; it is then unpositioned.
    void Flush();

protected:
    uint32_t mFirstRecID = 0;
};

// The layout above with a count of type TCount and offsets of type TOffset.
template <class TCount, class TOffset> class VarCharPage_T : public VarCharPage
{
public:
    explicit VarCharPage_T(I_PageFile* file) : VarCharPage(file) {}

    uint32_t get_ItemCount() const override;
    void put_ItemCount(uint32_t count) override;
    uint32_t get_MaxOnPage() const override;
    uint32_t get_LastRecID() const override;
    bool RecordExists(uint32_t recID) const override;
    bool CanContain(uint32_t recID) const override;
    bool IsSound() const override;
    uint32_t AppendEmptyStringsToPage(uint32_t count) override;
    bool Diagnose(const smart_ptr<I_OStream>& stream, EVerboseLevel level, I_Table* table, uint16_t maxLength) override;
    bool HasEnoughFreeSpaceForNewString(uint32_t length) const override;
    void AppendString(const char* data, uint32_t length) override;
    const char* StringOf(uint32_t recID, uint32_t& length) const override;
    const char* StringsFrom(uint32_t recID, uint32_t most, std::vector<uint32_t>& ends) const override;
    bool HasEnoughFreeSpaceToStoreUpdatedString(uint32_t recID, uint32_t length) const override;
    void UpdateString(uint32_t recID, const char* data, uint32_t length) override;
    uint32_t Split(uint32_t recID, uint32_t length) override;
    void Truncate(uint32_t count) override;

    void SetMorePointers() override;
    void ResetMorePointers() override;

protected:
    static constexpr uint32_t kCountAt = kPageSize - sizeof(TCount);
    static constexpr uint32_t kEntry0At = kCountAt - sizeof(TOffset);

    // The entries of any page-sized buffer.
    static uint32_t EntryIn(const char* page, uint32_t k);
    static void SetEntryIn(char* page, uint32_t k, uint32_t value);
    static uint32_t CountIn(const char* page);
    static void SetCountIn(char* page, uint32_t count);
    // The first byte that the offsets of n strings occupy.
    static uint32_t DataLimit(uint32_t count) { return kEntry0At - count * uint32_t(sizeof(TOffset)); }

    uint32_t Entry(uint32_t k) const { return EntryIn(mData, k); }
    void SetEntry(uint32_t k, uint32_t value) { SetEntryIn(mData, k, value); }
    int64_t FreeSpace() const;
    // The index of the record's string; a record not on the page throws.
    uint32_t IndexOf(uint32_t recID) const;

    char* mCount = nullptr;
    char* mOffsets = nullptr;
};

// The page of the VarChar file: 16-bit count and offsets, converted word by word for
// the other byte order.
class VarCharPage_2 : public VarCharPage_T<unsigned short, unsigned short>
{
public:
    explicit VarCharPage_2(I_PageFile* file) : VarCharPage_T(file) {}

    // File to machine order: the count first, then the n + 1 offsets.
    void SwapToNative(const CachePtr<char>& page) override;
    // Machine to file order: the n + 1 offsets, then the count; nothing for count 0.
    void SwapFromNative(const CachePtr<char>& page) override;
};

// Kind 2: a new VarCharPage_2 on `file`; any other kind: null.
smart_ptr<VarCharPage> CreateVarCharPage(I_PageFile* file, uint32_t kind);

} // namespace qmx
