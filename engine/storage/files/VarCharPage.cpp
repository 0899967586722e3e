/*
 * Packs a run of byte strings into one page: the bytes grow upwards from the start while a table
 * of offsets grows down towards them. Entry k is where string k begins and entry k + 1 where it
 * ends, so a page of n strings uses n + 1 entries, the first being 0. Record ids become indexes by
 * subtracting mFirstRecID, which is kept in the object and not in the page. The methods that
 * change a page expect it to be positioned and locked for writing, and adding or growing a string
 * expects the matching HasEnough test to have passed.
 */
#include "engine/storage/files/VarCharPage.h"

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <string>
#include <vector>

#include "base/errors/xException.h"
#include "base/io/I_Stream.h"
#include "base/object/I_Table.h"
#include "base/text/String.h"
#include "engine/diagnostics/DiagnoseReporter.h"
#include "engine/storage/pages/I_PageFile.h"

namespace qmx
{

namespace
{

constexpr uint32_t kErrInternal = 0x99000;         // ERR_INTERNAL_ERROR
constexpr uint32_t kErrVarCharCorrupted = 0x99503; // ERR_INTERNAL_VARCHAR_CORRUPTED
constexpr uint32_t kErrFieldWrongLength = 0x9952C; // ERR_INTERNAL_FIELD_WRONG_LENGTH

template <class T> T Load(const char* at)
{
    // Copying the bytes keeps the access well defined at a position that is not aligned for T.
    T value;
    std::memcpy(&value, at, sizeof(T));
    return value;
}

template <class T> void Store(char* at, T value)
{
    std::memcpy(at, &value, sizeof(T));
}

void SwapUShortAt(char* at)
{
    std::swap(at[0], at[1]);
}

} // namespace

void VarCharPage::Flush()
{
    UnlockAll();
    // Logical index 0 marks the page as not positioned; FindAndLoadPage and CanContain both test
    // for it.
    put_LogicalIndex(0);
}

template <class TCount, class TOffset> uint32_t VarCharPage_T<TCount, TOffset>::EntryIn(const char* page, uint32_t k)
{
    // Entries run downwards: with 2-byte offsets, entry 3 lies 6 bytes below entry 0.
    return Load<TOffset>(page + kEntry0At - k * sizeof(TOffset));
}

template <class TCount, class TOffset>
void VarCharPage_T<TCount, TOffset>::SetEntryIn(char* page, uint32_t k, uint32_t value)
{
    Store(page + kEntry0At - k * sizeof(TOffset), static_cast<TOffset>(value));
}

template <class TCount, class TOffset> uint32_t VarCharPage_T<TCount, TOffset>::CountIn(const char* page)
{
    return Load<TCount>(page + kCountAt);
}

template <class TCount, class TOffset> void VarCharPage_T<TCount, TOffset>::SetCountIn(char* page, uint32_t count)
{
    Store(page + kCountAt, static_cast<TCount>(count));
}

template <class TCount, class TOffset> void VarCharPage_T<TCount, TOffset>::SetMorePointers()
{
    VarCharPage::SetMorePointers();
    mCount = mData + kCountAt;
    mOffsets = mData + kEntry0At;
}

template <class TCount, class TOffset> void VarCharPage_T<TCount, TOffset>::ResetMorePointers()
{
    VarCharPage::ResetMorePointers();
    mCount = nullptr;
    mOffsets = nullptr;
}

template <class TCount, class TOffset> uint32_t VarCharPage_T<TCount, TOffset>::get_ItemCount() const
{
    return Load<TCount>(mCount);
}

template <class TCount, class TOffset> void VarCharPage_T<TCount, TOffset>::put_ItemCount(uint32_t count)
{
    Store(mCount, static_cast<TCount>(count));
}

template <class TCount, class TOffset> uint32_t VarCharPage_T<TCount, TOffset>::get_MaxOnPage() const
{
    // The largest k whose entry still lies at or above the start of the page, which is what bounds
    // a count read from disk.
    return kEntry0At / sizeof(TOffset);
}

template <class TCount, class TOffset> uint32_t VarCharPage_T<TCount, TOffset>::get_LastRecID() const
{
    // An empty page gives the id before its first one, so adding 1 still yields the next id to
    // append.
    return mFirstRecID + get_ItemCount() - 1;
}

template <class TCount, class TOffset> bool VarCharPage_T<TCount, TOffset>::RecordExists(uint32_t recID) const
{
    // Comparing the difference avoids the sum of first id and count, which could wrap.
    return recID >= mFirstRecID && recID - mFirstRecID < get_ItemCount();
}

template <class TCount, class TOffset> bool VarCharPage_T<TCount, TOffset>::CanContain(uint32_t recID) const
{
    // The last page also answers for ids past its end, since appends go there. A true result
    // therefore does not mean that the record exists; IndexOf checks that.
    return RecordExists(recID) ||
           (recID >= mFirstRecID && get_LogicalIndex() != 0 && get_LogicalIndex() == mFile->get_LogicalPageCount());
}

template <class TCount, class TOffset> bool VarCharPage_T<TCount, TOffset>::IsSound() const
{
    const uint32_t count = get_ItemCount();
    // The count is tested first, because entries beyond the maximum would be read from outside the
    // page. The 64-bit sum makes sure that the last record id still fits in 32 bits.
    if (count > get_MaxOnPage() || mFirstRecID == 0 || uint64_t(mFirstRecID) + count - 1 > UINT32_MAX)
        return false;
    if (Entry(0) != 0 || Entry(count) > DataLimit(count))
        return false;
    // With entry 0 at 0 and the last entry within the limit, rising offsets put each string inside
    // the data area. StringOf and UpdateString rely on this and do not test it again.
    for (uint32_t k = 1; k <= count; ++k)
        if (Entry(k) < Entry(k - 1))
            return false;
    return true;
}

template <class TCount, class TOffset> int64_t VarCharPage_T<TCount, TOffset>::FreeSpace() const
{
    const uint32_t count = get_ItemCount();
    // Signed, so that an overfull page gives a negative number and not a huge one, and callers can
    // subtract the size of an entry from 0.
    return int64_t(DataLimit(count)) - Entry(count);
}

template <class TCount, class TOffset> uint32_t VarCharPage_T<TCount, TOffset>::IndexOf(uint32_t recID) const
{
    if (!RecordExists(recID))
        throw xInternalError(kErrVarCharCorrupted, "");
    return recID - mFirstRecID;
}

template <class TCount, class TOffset> uint32_t VarCharPage_T<TCount, TOffset>::AppendEmptyStringsToPage(uint32_t count)
{
    uint32_t items = get_ItemCount();
    const uint32_t end = Entry(items);
    while (count > 0 && FreeSpace() >= int64_t(sizeof(TOffset)))
    {
        // An empty string ends where the last one did and costs just its entry. The count is
        // stored in each round because FreeSpace reads it back.
        SetEntry(++items, end);
        put_ItemCount(items);
        --count;
    }
    return count;
}

template <class TCount, class TOffset>
bool VarCharPage_T<TCount, TOffset>::HasEnoughFreeSpaceForNewString(uint32_t length) const
{
    // A new string needs its bytes and one more entry: with 10 bytes free and 2-byte offsets, 8
    // bytes fit and 9 do not.
    return FreeSpace() - int64_t(sizeof(TOffset)) >= int64_t(length);
}

template <class TCount, class TOffset>
void VarCharPage_T<TCount, TOffset>::AppendString(const char* data, uint32_t length)
{
    if (!HasEnoughFreeSpaceForNewString(length))
        throw xInternalError(kErrInternal);
    const uint32_t items = get_ItemCount();
    const uint32_t end = Entry(items);
    if (length != 0)
        std::memcpy(mData + end, data, length);
    // The old last entry is already the start of the new string, so just its end is added.
    SetEntry(items + 1, end + length);
    put_ItemCount(items + 1);
}

template <class TCount, class TOffset>
const char* VarCharPage_T<TCount, TOffset>::StringOf(uint32_t recID, uint32_t& length) const
{
    const uint32_t k = IndexOf(recID);
    // With entries 0, 5, 5, 12, string 1 is empty and string 2 is the 7 bytes from offset 5.
    const uint32_t start = Entry(k);
    length = Entry(k + 1) - start;
    return mData + start;
}

template <class TCount, class TOffset>
const char* VarCharPage_T<TCount, TOffset>::StringsFrom(uint32_t recID, uint32_t most,
                                                        std::vector<uint32_t>& ends) const
{
    const uint32_t k = IndexOf(recID);
    const uint32_t start = Entry(k);
    // The ends count from the first string returned: entries 0, 5, 5, 12 read from index 1 give 0
    // and 7. Nothing is copied; the pointer leads into the page, and the number of values stops at
    // the page's last record.
    ends.resize(std::min(most, get_ItemCount() - k));
    for (uint32_t i = 0; i < ends.size(); ++i)
        ends[i] = Entry(k + i + 1) - start;
    return mData + start;
}

template <class TCount, class TOffset>
bool VarCharPage_T<TCount, TOffset>::HasEnoughFreeSpaceToStoreUpdatedString(uint32_t recID, uint32_t length) const
{
    const uint32_t k = IndexOf(recID);
    const uint32_t old = Entry(k + 1) - Entry(k);
    // An update adds no entry, so just the growth counts, and it has to stay below the free space:
    // with 10 bytes free, growing by 9 passes and by 10 makes the caller split. Shrinking passes
    // in any case.
    return length <= old || int64_t(length - old) < FreeSpace();
}

template <class TCount, class TOffset>
void VarCharPage_T<TCount, TOffset>::UpdateString(uint32_t recID, const char* data, uint32_t length)
{
    if (!HasEnoughFreeSpaceToStoreUpdatedString(recID, length))
        throw xInternalError(kErrInternal);
    const uint32_t k = IndexOf(recID);
    const uint32_t items = get_ItemCount();
    const uint32_t start = Entry(k);
    const uint32_t oldEnd = Entry(k + 1);
    const uint32_t end = Entry(items);
    const int32_t delta = int32_t(length) - int32_t(oldEnd - start);
    if (delta != 0)
    {
        // Strings behind the changed one shift by delta. With entries 0, 5, 9, 12 and string 1
        // growing from 4 to 6 bytes, bytes 9 to 11 move to 11 to 13 and the last two entries
        // become 11 and 14. The ranges can overlap, hence memmove. On shrinking, the bytes freed
        // at the end are zeroed.
        if (k + 1 < items)
        {
            std::memmove(mData + oldEnd + delta, mData + oldEnd, end - oldEnd);
            if (delta < 0)
                std::memset(mData + end + delta, 0, size_t(-delta));
        }
        else if (delta < 0)
        {
            std::memset(mData + start + length, 0, size_t(-delta));
        }
        for (uint32_t j = k + 1; j <= items; ++j)
            SetEntry(j, uint32_t(int32_t(Entry(j)) + delta));
    }
    // Copied last: a longer value written earlier would overwrite the strings behind it before
    // they had moved. `data` must not point into this page, whose bytes have shifted by now.
    if (length != 0)
        std::memcpy(mData + start, data, length);
}

template <class TCount, class TOffset> uint32_t VarCharPage_T<TCount, TOffset>::Split(uint32_t recID, uint32_t length)
{
    const uint32_t first = mFirstRecID;
    const uint32_t items = get_ItemCount();
    const uint32_t last = first + items - 1;
    const uint32_t end = Entry(items);

    // The split point is the first record whose end passes half of the data, the pending value
    // included. With entries 0, 1000, 2000, 3000, first id 1 and 1500 bytes for record 2, half is
    // 2250; record 2 counts as 2000 + 1500 = 3500, so records 2 and 3 move.
    const uint32_t half = uint16_t((end + length) / 2);
    uint32_t split = last + 1;
    // Starting at the second record leaves at least one on this page. A page with a single record
    // finds no split point and throws below.
    for (uint32_t id = first + 1; id <= last && items != 0; ++id)
    {
        const uint32_t recordEnd = Entry(id - first + 1) + (id >= recID ? length : 0);
        if (recordEnd > half)
        {
            split = id;
            break;
        }
    }
    if (split > last)
        throw xInternalError(kErrFieldWrongLength, std::to_string(length).c_str());

    // The moved strings with their offsets, as the new page will hold them.
    const uint32_t moved = last - split + 1;
    const uint32_t from = split - first;
    const uint32_t shift = Entry(from);
    std::vector<char> fresh(kPageSize, '\0');
    std::memcpy(fresh.data(), mData + shift, end - shift);
    // Offsets are rebased to start at 0: 1000, 2000, 3000 become 0, 1000, 2000. One more entry
    // than strings is copied, for the end of the last one.
    for (uint32_t j = 0; j <= moved; ++j)
        SetEntryIn(fresh.data(), j, Entry(from + j) - shift);
    SetCountIn(fresh.data(), moved);

    // The new page comes first: when it cannot be made, this page is untouched. Making
    // it may move physical pages, so the work page lets go of this one meanwhile.
    const uint32_t logical = get_LogicalIndex();
    UnlockAll();
    mFile->MakeNewLogicalPage(logical + 1);

    if (!GoToLogicalPage(logical))
        throw xInternalError(kErrInternal);
    // Restored by hand after positioning, because the first id is not part of the page.
    mFirstRecID = first;
    UpgradeLockToWrite();
    put_ItemCount(items - moved);
    std::memset(mData + shift, 0, end - shift);
    // Entry `from` stays, being the end of the last string kept; the entries after it belonged to
    // the moved strings.
    for (uint32_t j = from + 1; j <= items; ++j)
        SetEntry(j, 0);

    if (!GoToLogicalPage(logical + 1))
        throw xInternalError(kErrInternal);
    UpgradeLockToWrite();
    // Brings strings, count and offsets over in one copy. The work page stays on this new page
    // with its first id set, and SplitPage depends on that.
    std::memcpy(mData, fresh.data(), kPageSize);
    mFirstRecID = split;
    return split;
}

template <class TCount, class TOffset> void VarCharPage_T<TCount, TOffset>::Truncate(uint32_t count)
{
    // Lowering the count is enough: free space and appends are measured from the entry at the
    // count, so later strings overwrite the dropped ones.
    if (count < get_ItemCount())
        put_ItemCount(count);
}

template <class TCount, class TOffset>
bool VarCharPage_T<TCount, TOffset>::Diagnose(const smart_ptr<I_OStream>& stream, EVerboseLevel level, I_Table* table,
                                              uint16_t maxLength)
{
    DiagnoseReporter reporter(stream, level, kObjectLevel_Storage, String::sEmpty());
    const bool write = reporter.IsWriteAllowed();
    const uint32_t items = get_ItemCount();
    bool ok = true;
    if (items > get_MaxOnPage())
    {
        // The offsets of such a count would lie outside the page: nothing more to read.
        if (write)
            stream->put("(!) ItemCount =")
                .put(items)
                .put(" is bigger than max possible value =")
                .put(get_MaxOnPage())
                .put("\n");
        reporter.put_Result(false);
        return false;
    }
    const uint32_t limit = DataLimit(items);
    for (uint32_t k = 0; k < items; ++k)
    {
        const uint32_t recID = mFirstRecID + k;
        const uint32_t offset = Entry(k);
        const uint32_t next = Entry(k + 1);
        // Cut to 16 bits, so a falling offset shows up as a large length: 5 - 7 gives 65534. The
        // test of `next` against `offset` below reports that case by its own message.
        const uint16_t length = uint16_t(next - offset);
        bool sound = true;
        if (length > maxLength)
        {
            if (write)
                stream->put("Length of varchar value at record ")
                    .put(recID)
                    .put(" is = ")
                    .put(length)
                    .put(" but maximal length of this VarChar is = ")
                    .put(maxLength)
                    .put("\n");
            sound = false;
        }
        if (offset > limit || next > limit)
        {
            if (write)
                stream->put("(!) Offset of record ")
                    .put(recID)
                    .put(" is wrong. It is = ")
                    .put(offset > limit ? offset : next)
                    .put(" but can be maximum = ")
                    .put(limit)
                    .put("\n");
            sound = false;
        }
        if (next < offset)
        {
            if (write)
                stream->put("Next offset must be >=, but it is less. For RecID = ").put(recID).put("\n");
            sound = false;
        }
        // A deleted record keeps its place with an empty value, so bytes under a deleted id are an
        // error. Asked just when the offsets made sense, as the length means nothing otherwise.
        if (sound && length != 0 && table && !table->get_RecordExists(recID))
        {
            if (write)
                stream->put("(!) Length of deleted ").put(recID).put(" record is NOT zero\n");
            sound = false;
        }
        ok = ok && sound;
    }
    reporter.put_Result(ok);
    return ok;
}

// The template's bodies are in this file, so other files can link just to what is instantiated
// here; another pair of count and offset types needs its own line.
template class VarCharPage_T<unsigned short, unsigned short>;

void VarCharPage_2::SwapToNative(const CachePtr<char>& page)
{
    char* bytes = page.begin();
    if (!bytes || page.end() - bytes < ptrdiff_t(kPageSize))
        return;
    // The count is swapped first because it must be native before it can tell how many entries
    // follow. Capping it at the maximum keeps a bad count from leading outside the page.
    SwapUShortAt(bytes + kCountAt);
    const uint32_t items = std::min(CountIn(bytes), get_MaxOnPage());
    for (uint32_t k = 0; k <= items; ++k)
        SwapUShortAt(bytes + kEntry0At - k * sizeof(unsigned short));
}

void VarCharPage_2::SwapFromNative(const CachePtr<char>& page)
{
    char* bytes = page.begin();
    if (!bytes || page.end() - bytes < ptrdiff_t(kPageSize))
        return;
    // The reverse order of SwapToNative: the count is read while still native and swapped last.
    const uint32_t count = CountIn(bytes);
    if (count == 0)
        return;
    const uint32_t items = std::min(count, get_MaxOnPage());
    for (uint32_t k = 0; k <= items; ++k)
        SwapUShortAt(bytes + kEntry0At - k * sizeof(unsigned short));
    SwapUShortAt(bytes + kCountAt);
}

smart_ptr<VarCharPage> CreateVarCharPage(I_PageFile* file, uint32_t kind)
{
    // Other kinds give a null page, which VarCharFile reports as an internal error once a record
    // operation needs it.
    if (kind != 2)
        return nullptr;
    return smart_ptr<VarCharPage>(new VarCharPage_2(file));
}

} // namespace qmx
