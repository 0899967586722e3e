// qmx::Index_Page_Catalog: the catalogue page object of an index (logical pages
// 1..C). The frame keeps nothing in catalogue pages: every content operation is
// empty and the page never fails. Kinds that keep data there derive from it.
#pragma once

#include <cstdint>

#include "engine/index/pages/Index_Page_imp.h"

namespace qmx
{

class Index_Page_Catalog : public Index_Page_imp
{
public:
    Index_Page_Catalog(Index_Imp* index, uint16_t headerSize);

    uint16_t get_EmptySpace() override { return 0; }
    uint16_t get_ValuesCount() override { return 0; }
    void put_ValuesCount(uint16_t) override {}
    uint32_t get_RecIDsCount() override { return 0; }
    int32_t Compare(TIndexContext&) override { return 0; }
    uint16_t CalcRequiredSpace(TIndexContext&) override { return 0; }
    void AddToCurrentPage(TIndexContext&) override {}
    void DeleteFromCurrentPage(TIndexContext&) override {}
    void MoveHalfOfContents(char*) override {}
    void MoveContentsTo(char*, uint32_t) override {}
    // Only positions the page.
    bool GoToLogicalPage(uint32_t logical) override { return Page::GoToLogicalPage(logical); }
};

} // namespace qmx
