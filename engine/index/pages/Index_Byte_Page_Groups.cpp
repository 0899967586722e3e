/*
 * Keeps the table of groups as u32 words, reached through Word and PutWord, which first make sure
 * that the page is positioned. The end of a group is not stored but derived from the start of the
 * next group, so inserting or deleting a data page must also shift the starts of the later groups.
 * The page and record counts used as limits come from the owning index.
 */
#include "engine/index/pages/Index_Byte_Page_Groups.h"

#include <cstring>

#include "base/io/I_Stream.h"
#include "base/values/I_Value.h"
#include "engine/index/Index_Byte.h"
#include "engine/index/xIndexError.h"

namespace qmx
{

Index_Byte_Page_Groups::Index_Byte_Page_Groups(Index_Byte* index) : Index_Page_imp(index, 0), mOwner(index) {}

uint8_t Index_Byte_Page_Groups::ByteOf(const I_Value& value)
{
    // A value without data falls into group 0, together with the values whose first byte is 0.
    const uint8_t* data = value.begin();
    return data ? data[0] : 0;
}

void Index_Byte_Page_Groups::EnsurePositioned()
{
    if (!get_IsUndefined() && get_Data())
        return;
    // The lazy header read of an opened index positions the page itself.
    mOwner->EnsureHeaderRead();
    // Tested again because the header read may already have positioned the page.
    if (get_IsUndefined() || !get_Data())
        mOwner->PositionCatalogPages();
}

// k counts words, not entries: byte value 65 has its StartPage in word 130 and its RecCount in
// word 131.
uint32_t Index_Byte_Page_Groups::Word(uint32_t k)
{
    EnsurePositioned();
    uint32_t word;
    std::memcpy(&word, get_Data() + 4 * k, 4);
    return word;
}

void Index_Byte_Page_Groups::PutWord(uint32_t k, uint32_t word)
{
    EnsurePositioned();
    std::memcpy(get_Data() + 4 * k, &word, 4);
}

uint32_t Index_Byte_Page_Groups::get_StartPageOf(uint8_t b)
{
    return Word(2 * uint32_t(b));
}

uint32_t Index_Byte_Page_Groups::get_RecCountOf(uint8_t b)
{
    return Word(2 * uint32_t(b) + 1);
}

void Index_Byte_Page_Groups::put_Group(uint8_t b, uint32_t startPage, uint32_t recCount)
{
    PutWord(2 * uint32_t(b), startPage);
    PutWord(2 * uint32_t(b) + 1, recCount);
    UpgradeLockToWrite();
}

void Index_Byte_Page_Groups::put_RecCountOf(uint8_t b, uint32_t recCount)
{
    PutWord(2 * uint32_t(b) + 1, recCount);
    UpgradeLockToWrite();
}

// With groups only at 10 (page 3) and 20 (page 7), b = 11 gives page 7 and found = 20, while b =
// 21 gives the last page + 1 and found = 21.
uint32_t Index_Byte_Page_Groups::CalcFirstLogicalIndexFor(uint8_t b, uint8_t* found)
{
    for (uint32_t v = b; v < kGroupCount; ++v)
    {
        const uint32_t start = get_StartPageOf(static_cast<uint8_t>(v));
        if (start != 0)
        {
            if (found)
                *found = static_cast<uint8_t>(v);
            return start;
        }
    }
    if (found)
        *found = b;
    return mOwner->get_LogicalPageCount() + 1;
}

uint32_t Index_Byte_Page_Groups::get_EndPageOf(uint8_t b)
{
    if (b < kLastByte)
    {
        // Without a later group this is the last page + 1, so subtracting 1 is right in both
        // cases. A start of 1 or 2 would lie on a catalogue page and is not used as an end.
        const uint32_t next = CalcFirstLogicalIndexFor(static_cast<uint8_t>(b + 1), nullptr);
        if (next > 2)
            return next - 1;
    }
    return mOwner->get_LogicalPageCount();
}

bool Index_Byte_Page_Groups::get_GroupSpan(uint8_t b, uint32_t* first, uint32_t* last)
{
    const uint32_t start = get_StartPageOf(b);
    if (start == 0)
        return false;
    const uint32_t end = get_EndPageOf(b);
    if (start <= mOwner->get_CatalogPageCount() || end < start || end > mOwner->get_LogicalPageCount())
        throw xIndexError(kErrIndexCorrupted, mOwner->get_Name().c_str());
    *first = start;
    *last = end;
    return true;
}

bool Index_Byte_Page_Groups::FindGroupOf(uint32_t page, uint8_t* b)
{
    bool any = false;
    uint8_t first = 0;
    uint8_t best = 0;
    uint32_t bestStart = 0;
    for (uint32_t v = 0; v < kGroupCount; ++v)
    {
        const uint32_t start = get_StartPageOf(static_cast<uint8_t>(v));
        if (start == 0)
            continue;
        if (!any)
        {
            any = true;
            first = static_cast<uint8_t>(v);
        }
        // With starts 3 and 7, page 5 belongs to the group starting at 3. A bestStart still 0
        // after the loop means that no group starts at or before the page.
        if (start <= page && start >= bestStart)
        {
            best = static_cast<uint8_t>(v);
            bestStart = start;
        }
    }
    *b = bestStart != 0 ? best : first;
    return true;
}

void Index_Byte_Page_Groups::ShiftGroupsAfter(uint8_t b, int32_t delta)
{
    for (uint32_t v = uint32_t(b) + 1; v < kGroupCount; ++v)
    {
        const uint32_t start = Word(2 * v);
        // A delta of -1 becomes 0xFFFFFFFF and the unsigned sum wraps, so 7 turns into 6. Zero
        // entries are skipped because 0 means no group and must stay 0.
        if (start != 0)
            PutWord(2 * v, start + static_cast<uint32_t>(delta));
    }
}

void Index_Byte_Page_Groups::OnLogicalPageAdd(uint8_t b, uint32_t page)
{
    if (get_StartPageOf(b) == 0)
        PutWord(2 * uint32_t(b), page);
    ShiftGroupsAfter(b, 1);
    UpgradeLockToWrite();
}

void Index_Byte_Page_Groups::OnLogicalPageDelete(uint8_t b, uint32_t page)
{
    // The RecCount must already be lowered when this is called. While RecIDs remain, the StartPage
    // stays, because the group's next page moves down into the deleted number.
    if (get_StartPageOf(b) == page && get_RecCountOf(b) == 0)
        PutWord(2 * uint32_t(b), 0);
    ShiftGroupsAfter(b, -1);
    UpgradeLockToWrite();
}

uint64_t Index_Byte_Page_Groups::CalculateTotalRecordCount()
{
    uint64_t total = 0;
    for (uint32_t v = 0; v < kGroupCount; ++v)
        total += get_RecCountOf(static_cast<uint8_t>(v));
    return total;
}

bool Index_Byte_Page_Groups::DiagnoseSelf(const smart_ptr<I_OStream>& stream, EVerboseLevel level)
{
    const bool write = stream && level >= kVerbose_High;
    bool ok = true;
    if (CalculateTotalRecordCount() > mOwner->get_RecordCount())
    {
        ok = false;
        if (write)
            stream->put("Count of recs on Groups Page must be <= of ByteIndexHeader.RecordCount.\n");
    }
    const uint32_t firstData = mOwner->get_CatalogPageCount() + 1;
    const uint32_t lastPage = mOwner->get_LogicalPageCount();
    uint32_t previous = 0;
    for (uint32_t v = 0; v < kGroupCount; ++v)
    {
        const uint32_t start = get_StartPageOf(static_cast<uint8_t>(v));
        if (start == 0)
            continue;
        // Only accepted starts move `previous`, so one bad entry does not condemn those after it:
        // with last page 10, the starts 3, 900, 5 report only the 900.
        if (start <= previous || start < firstData || start > lastPage)
        {
            ok = false;
            if (write)
                stream->put("GROUPS PAGE is broken in the ").put(v).put(" group.\n");
            continue;
        }
        previous = start;
    }
    return ok;
}

} // namespace qmx
