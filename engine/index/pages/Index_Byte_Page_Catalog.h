// qmx::Index_Byte_Page_Catalog: the page object of logical page 2 of a byte index, a
// catalogue page whose content is never used (it stays zero). Every page operation
// is inert; TuneRange is where a catalogue could narrow a page search, and the byte
// index's leaves the range as the groups page gave it.
#pragma once

#include "engine/index/pages/Index_Page_Catalog.h"

namespace qmx
{

class Index_Byte_Page_Catalog : public Index_Page_Catalog
{
public:
    explicit Index_Byte_Page_Catalog(Index_Imp* index);

    void TuneRange(TIndexContext&) {}
};

} // namespace qmx
