/*
 * Supplies the common index frame with what is particular to unique indexes: the data page, the
 * iterator, the byte swapper and the catalogue page. The page object is shared by the whole index,
 * so moving it for one operation changes what the next one finds. Diagnose_Pages moves it through
 * the data pages in logical order and carries only the previous page's last entry and a running
 * total.
 */
#include "engine/index/Index_Unique.h"

#include <vector>

#include "base/io/I_Stream.h"

#include "engine/index/iterators/Index_Unique_Iterator.h"
#include "engine/index/pages/Index_Unique_Page.h"
#include "engine/index/pages/Index_Unique_Page_ByteSwapper.h"
#include "engine/index/xIndexError.h"

namespace qmx
{

// The width is added in 64 bits because a width of 4294967295 plus 4 would wrap to 3 in 32 bits
// and pass the check.
Index_Unique::Index_Unique(const smart_ptr<const I_Value>& value, const smart_ptr<I_File>& file, const String& name)
    : Index_Imp(value, file, name, nullptr)
{
    // An entry is the value form and a u32 RecID; at least one must fit a page.
    if (uint64_t(get_BaseValue()->get_Allocated()) + 4 > Index_Unique_Page::kPageSize - Index_Unique_Page::kHeaderSize)
        throw xIndexError(kErrIndex);
    if (AttachByteSwappedAspect(file))
        put_PageByteSwapper(smart_ptr<I_Page_ByteSwapper>(new Index_Unique_Page_ByteSwapper));
}

smart_ptr<I_IndexIterator> Index_Unique::MakeNewIndexIterator()
{
    return smart_ptr<I_IndexIterator>(new Index_Unique_Iterator(this));
}

bool Index_Unique::Diagnose_Pages(const smart_ptr<I_OStream>& stream, EVerboseLevel level)
{
    if (!Index_Imp::Diagnose_Pages(stream, level))
        return false;
    Index_Unique_Page& page = *get_UniquePage();
    const smart_ptr<I_Value> base = get_BaseValue();
    const bool swap = get_NeedByteSwap();
    // A page that lost its bytes reads as empty or out of place; every page on its
    // own looks sound then.
    std::vector<char> previousLast;
    // Summed in 64 bits so that the counts of damaged pages cannot wrap round to the header's
    // number; only the message narrows it.
    uint64_t total = 0;
    bool ok = true;
    const uint32_t count = get_LogicalPageCount();
    for (uint32_t logical = get_CatalogPageCount() + 1; logical <= count && ok; ++logical)
    {
        if (!page.GoToLogicalPage(logical))
            return false;
        const uint32_t entries = page.get_Count();
        const char* reason = nullptr;
        // The empty test comes first because EntryAt needs an existing entry. Equal neighbours
        // fail too: a page ending in 20 followed by one starting with 20 is an error.
        if (entries == 0)
            reason = "Empty data page ";
        else if (!previousLast.empty() && base->CompareIndexValues(previousLast.data(), page.EntryAt(0), swap) >= 0)
            reason = "Values of pages have wrong order! Page ";
        if (reason)
        {
            ok = false;
            if (stream && level >= kVerbose_High)
                stream->put(reason).put(logical).put(".\n");
            break;
        }
        total += entries;
        // The bytes are copied because the next GoToLogicalPage moves the page object, and a
        // pointer into it would no longer show this entry.
        const char* last = page.EntryAt(entries - 1);
        previousLast.assign(last, last + page.get_EntrySize());
    }
    // Every stored value is distinct, so the pages hold as many entries as the
    // header counts distinct values.
    if (ok && total != get_DistinctValuesCount())
    {
        ok = false;
        if (stream && level >= kVerbose_High)
            stream->put("Pages hold ").put(static_cast<uint32_t>(total)).put(" values, the header counts ")
                .put(get_DistinctValuesCount()).put(".\n");
    }
    return ok;
}

void Index_Unique::FindPageToAdd(TIndexContext& context)
{
    if (!get_UniquePage()->TakeAbsentPlace(context))
        FindPage(context);
}

smart_ptr<Index_Page_imp> Index_Unique::MakeNewDataPage()
{
    return smart_ptr<Index_Page_imp>(new Index_Unique_Page(this));
}

void Index_Unique::OnCreate_CreateCatalogPages()
{
    MakeNewLogicalPage(1);
    // Diagnose_Pages starts just behind this count, so with one catalogue page the data pages
    // begin at logical page 2.
    put_CatalogPageCount(get_CatalogPageCount() + 1);
    put_HeaderDirty(true);
}

Index_Unique_Page* Index_Unique::get_UniquePage() const
{
    // The cast is unchecked and relies on MakeNewDataPage: an override there must still return an
    // Index_Unique_Page.
    return static_cast<Index_Unique_Page*>(get_DataPage());
}

smart_ptr<I_Index> CreateIndex_Unique(const smart_ptr<const I_Value>& value, const smart_ptr<I_File>& file,
                                      const String& name)
{
    return smart_ptr<I_Index>(new Index_Unique(value, file, name));
}

} // namespace qmx
