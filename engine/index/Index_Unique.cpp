#include "engine/index/Index_Unique.h"

#include "engine/index/Index_Unique_Iterator.h"
#include "engine/index/Index_Unique_Page.h"
#include "engine/index/Index_Unique_Page_ByteSwapper.h"
#include "engine/index/xIndexError.h"

namespace qmx
{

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

smart_ptr<Index_Page_imp> Index_Unique::MakeNewDataPage()
{
    return smart_ptr<Index_Page_imp>(new Index_Unique_Page(this));
}

void Index_Unique::OnCreate_CreateCatalogPages()
{
    MakeNewLogicalPage(1);
    put_CatalogPageCount(get_CatalogPageCount() + 1);
    put_HeaderDirty(true);
}

Index_Unique_Page* Index_Unique::get_UniquePage() const
{
    return static_cast<Index_Unique_Page*>(get_DataPage());
}

smart_ptr<I_Index> CreateIndex_Unique(const smart_ptr<const I_Value>& value, const smart_ptr<I_File>& file,
                                      const String& name)
{
    return smart_ptr<I_Index>(new Index_Unique(value, file, name));
}

} // namespace qmx
