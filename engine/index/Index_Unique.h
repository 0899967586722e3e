// qmx::Index_Unique: the index kind for fields whose values are unique and that are
// neither byte nor string fields: every stored value has exactly one RecID. Its data
// pages are sorted arrays of fixed-size entries (Index_Unique_Page.h); a full page
// splits in halves. The file has one catalogue page, logical page 1, which stays
// zero, so a new file is the header, one inventory page and that page.
#pragma once

#include <cstdint>

#include "engine/index/Index_Imp.h"

namespace qmx
{

class Index_Unique_Page;

class Index_Unique : public Index_Imp
{
public:
    // Neither created nor opened. A value too wide for one entry on a page throws
    // xIndexError kErrIndex. On a volume of the other byte order the pages get a
    // Index_Unique_Page_ByteSwapper.
    Index_Unique(const smart_ptr<const I_Value>& value, const smart_ptr<I_File>& file, const String& name);

    bool get_IsUnique() const override { return true; }
    // The inventory page and the catalogue page.
    uint32_t get_MinPhysicalPageCount() const override { return 2; }
    smart_ptr<I_IndexIterator> MakeNewIndexIterator() override;
    smart_ptr<Index_Page_imp> MakeNewDataPage() override;
    // No search when the page still stands where the last search left the value
    // absent (a table checks a new value before adding it).
    void FindPageToAdd(TIndexContext& context) override;
    void OnCreate_CreateCatalogPages() override;
    // Each page's own checks, then those between pages: no data page is empty, each
    // page's first value lies above the last value of the page before it, and the
    // pages hold as many values as the header counts.
    bool Diagnose_Pages(const smart_ptr<I_OStream>& stream, EVerboseLevel level) override;

    // The data page object; null while the index is closed.
    Index_Unique_Page* get_UniquePage() const;
};

// A new unique index over `file`, neither created nor opened.
smart_ptr<I_Index> CreateIndex_Unique(const smart_ptr<const I_Value>& value, const smart_ptr<I_File>& file,
                                      const String& name);

} // namespace qmx
