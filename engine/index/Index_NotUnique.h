// qmx::Index_NotUnique: the index kind of non-unique fields other than Byte, String
// and Text fields (index kind 3): every distinct value maps to the ascending list of
// the RecIDs of the records that hold it. Its data pages (Index_NotUnique_Page.h)
// hold value entries upward from the page header and the RecIDs downward from the
// page end; a value with more RecIDs than a page holds spreads over a run of big
// pages. The file has one catalogue page, logical page 1, which stays zero.
//
// Pages are found by a binary search that skips a whole run in one step when only a
// value is sought. An addition after the last value of a page that holds a single
// entry and has no room, or before it, takes a new page beside it instead of
// splitting it (which would make a run of the wrong value).
//
// The string index derives from this class (and from the page, iterator and byte
// swapper classes of this kind).
#pragma once

#include <cstdint>

#include "engine/index/Index_Imp.h"

namespace qmx
{

class I_Converter;
class Index_NotUnique_Page;

class Index_NotUnique : public Index_Imp
{
public:
    // Neither created nor opened. A value too wide for one entry and one RecID on a
    // page throws xIndexError kErrIndex. On a volume of the other byte order the pages
    // get an Index_NotUnique_Page_ByteSwapper.
    Index_NotUnique(const smart_ptr<const I_Value>& value, const smart_ptr<I_File>& file, const String& name,
                    I_Converter* converter);

    smart_ptr<I_IndexIterator> MakeNewIndexIterator() override;
    bool Diagnose_Pages(const smart_ptr<I_OStream>& stream, EVerboseLevel level) override;
    // The page search of this kind: codes of Index_NotUnique_Page::Compare, runs of
    // big pages skipped whole for a value without a RecID, and for an addition the
    // new page that PossibleMakeNewPageOnAdd asks for.
    void SearchPages(TIndexContext& context) override;
    smart_ptr<Index_Page_imp> MakeNewDataPage() override;
    void OnCreate_CreateCatalogPages() override;
    // Narrows the span around the current page for the codes -1 / -4 and 1 / 4 only.
    void OptimizeRange(TIndexContext& context) override;
    // The inventory page and the catalogue page.
    uint32_t get_MinPhysicalPageCount() const override { return 2; }

    // The data page object; null while the index is closed.
    Index_NotUnique_Page* get_NotUniquePage() const;

protected:
    // The same over a base value the index owns already (see Index_Imp).
    Index_NotUnique(smart_ptr<I_Value> ownBaseValue, const smart_ptr<I_File>& file, const String& name,
                    I_Converter* converter);
    // On the low page of an addition: a value before (-1 / -4) or after (1 / 4) the
    // page that cannot share it gets a new empty page before or after it.
    virtual void PossibleMakeNewPageOnAdd(TIndexContext& context);
};

// A new non-unique index over `file`, neither created nor opened; the converter
// (not owned, may be null) is kept for the text kinds.
smart_ptr<I_Index> CreateIndex_NotUnique(const smart_ptr<const I_Value>& value, const smart_ptr<I_File>& file,
                                         const String& name, I_Converter* converter);

} // namespace qmx
