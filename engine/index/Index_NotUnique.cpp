#include "engine/index/Index_NotUnique.h"

#include <algorithm>
#include <utility>

#include "engine/index/iterators/Index_NotUnique_Iterator.h"
#include "engine/index/pages/Index_NotUnique_Page.h"
#include "engine/index/pages/Index_NotUnique_Page_ByteSwapper.h"
#include "engine/index/pages/Index_Page_Inventory.h"
#include "engine/index/xIndexError.h"

namespace qmx
{

Index_NotUnique::Index_NotUnique(const smart_ptr<const I_Value>& value, const smart_ptr<I_File>& file,
                                 const String& name, I_Converter* converter)
    : Index_NotUnique(CopyOf(value), file, name, converter)
{
}

Index_NotUnique::Index_NotUnique(smart_ptr<I_Value> ownBaseValue, const smart_ptr<I_File>& file,
                                 const String& name, I_Converter* converter)
    : Index_Imp(std::move(ownBaseValue), file, name, converter)
{
    // An entry and one RecID must fit an empty page.
    if (uint64_t(get_BaseValue()->get_Allocated()) + 8 + Index_NotUnique_Page::kHeaderSize > kPageSize)
        throw xIndexError(kErrIndex);
    if (AttachByteSwappedAspect(file))
        put_PageByteSwapper(smart_ptr<I_Page_ByteSwapper>(new Index_NotUnique_Page_ByteSwapper));
}

smart_ptr<I_IndexIterator> Index_NotUnique::MakeNewIndexIterator()
{
    return smart_ptr<I_IndexIterator>(new Index_NotUnique_Iterator(this));
}

bool Index_NotUnique::Diagnose_Pages(const smart_ptr<I_OStream>& stream, EVerboseLevel level)
{
    return Index_Imp::Diagnose_Pages(stream, level);
}

smart_ptr<Index_Page_imp> Index_NotUnique::MakeNewDataPage()
{
    return smart_ptr<Index_Page_imp>(new Index_NotUnique_Page(this, Index_NotUnique_Page::kHeaderSize));
}

void Index_NotUnique::OnCreate_CreateCatalogPages()
{
    MakeNewLogicalPage(1);
    put_CatalogPageCount(get_CatalogPageCount() + 1);
    put_HeaderDirty(true);
}

Index_NotUnique_Page* Index_NotUnique::get_NotUniquePage() const
{
    return static_cast<Index_NotUnique_Page*>(get_DataPage());
}

void Index_NotUnique::OptimizeRange(TIndexContext& context)
{
    const uint32_t current = get_DataPage()->get_LogicalIndex();
    if (context.lowPage >= context.highPage || current < context.lowPage || current > context.highPage)
        return;
    switch (context.compareResult)
    {
    case Index_NotUnique_Page::kBeforePage:
    case Index_NotUnique_Page::kBeforeBigPage:
        context.highPage = std::max(context.lowPage, current - 1);
        break;
    case Index_NotUnique_Page::kAfterPage:
    case Index_NotUnique_Page::kAfterBigPage:
        context.lowPage = std::min(context.highPage, current + 1);
        break;
    default:
        break;
    }
}

// The search keeps low on a page that the value does not lie before (or on the first
// candidate) and high on one that it does not lie after; the middle is taken above
// the midpoint so that low can be kept. A value alone skips a whole run at once.
// Where the kind places values by fence prefixes, a known ordinary page is placed
// from the prefixes of its directory entry here (the directory's array of them), as
// ComparePage would place it; ComparePage takes every other.
void Index_NotUnique::SearchPages(TIndexContext& context)
{
    Index_NotUnique_Page* page = get_NotUniquePage();
    Index_Page_Inventory& inventory = *get_IndexInventory();
    uint32_t low = context.lowPage;
    uint32_t high = context.highPage;
    bool settled = false;
    if (low == high && context.compareResult == TIndexContext::kNotCompared)
    {
        PositionDataPage(low);
        context.compareResult = page->Compare(context);
    }
    const SortKeyPrefix* key = low < high ? page->FencePrefixKey(context) : nullptr;
    while (low < high)
    {
        const uint32_t middle = static_cast<uint32_t>((uint64_t(low) + high) / 2 + 1);
        const Index_Page_Directory::FencePrefixes* known = key ? KnownPrefixes(middle) : nullptr;
        int32_t result = 0;
        if (known && !inventory.get_IsPageBig(middle) &&
            Index_NotUnique_Page::PlaceByPrefixes(*key, context.kindPrefixStamp, *known, result))
            context.comparedPage = middle;
        else
            result = ComparePage(middle, context);
        context.compareResult = result;
        if (result == Index_NotUnique_Page::kWithinPage)
        {
            low = high = middle;
            settled = true;
            break;
        }
        if (context.recID == 0 && inventory.get_IsPageBig(middle))
        {
            if (result < 0)
            {
                const uint32_t first = inventory.FindFirstBigPage(middle);
                high = first > low ? first - 1 : low;
            }
            else
            {
                const uint32_t last = inventory.FindLastBigPage(middle);
                low = last < high ? last + 1 : high;
            }
        }
        else if (result < 0)
        {
            high = middle - 1;
        }
        else
        {
            low = middle;
        }
    }
    context.lowPage = context.highPage = low;
    if (!settled && context.create)
        PossibleMakeNewPageOnAdd(context);
    // A page made at low moved the page the object may be on: it is positioned anew.
    if (!page->GoToLogicalPage(context.lowPage))
        throw xIndexError(kErrIndexCorrupted, get_Name().c_str());
}

void Index_NotUnique::PossibleMakeNewPageOnAdd(TIndexContext& context)
{
    Index_NotUnique_Page* page = get_NotUniquePage();
    Index_Page_Inventory& inventory = *get_IndexInventory();
    const uint32_t low = context.lowPage;
    PositionDataPage(low);
    if (context.comparedPage != low || context.compareResult == TIndexContext::kNotCompared)
        context.compareResult = page->Compare(context);
    int32_t result = context.compareResult;
    const bool big = page->get_IsBig();
    // A full page of one value cannot take another value: splitting it would spread
    // its value over a run that the new value would then join.
    if ((result == Index_NotUnique_Page::kAfterPage || result == Index_NotUnique_Page::kBeforePage) && !big &&
        page->get_ValuesCount() == 1)
    {
        page->SearchPlaceOfValueInArray(context);
        if (page->get_EmptySpace() < page->CalcRequiredSpace(context))
            result = result > 0 ? Index_NotUnique_Page::kAfterBigPage : Index_NotUnique_Page::kBeforeBigPage;
    }
    if (result == Index_NotUnique_Page::kBeforeBigPage)
    {
        const uint32_t first = big ? inventory.FindFirstBigPage(low) : 0;
        const uint32_t at = first != 0 ? first : low;
        context.lowPage = context.highPage = at;
        MakeNewEmptyLogicalPage(context, at);
    }
    else if (result == Index_NotUnique_Page::kAfterBigPage)
    {
        const uint32_t at = (big ? inventory.FindLastBigPage(low) : low) + 1;
        context.lowPage = context.highPage = at;
        MakeNewEmptyLogicalPage(context, at);
    }
    context.compareResult = result;
}

smart_ptr<I_Index> CreateIndex_NotUnique(const smart_ptr<const I_Value>& value, const smart_ptr<I_File>& file,
                                         const String& name, I_Converter* converter)
{
    return smart_ptr<I_Index>(new Index_NotUnique(value, file, name, converter));
}

} // namespace qmx
