// qmx::Index_Byte_Page_Groups: the groups page of a byte index, logical page 1 of its
// file. Each byte value b owns a group of consecutive data pages holding the sorted
// RecIDs of the records with value b; this page tells where each group starts.
//
// Groups page (4096 bytes, no page header):
//   offset 8·b + 0   u32  StartPage: first logical page of the group of byte b;
//                         0: b has no group (b = 0 .. 255)
//   offset 8·b + 4   u32  RecCount: the RecIDs stored under b
//   offset 2048 ..        zero
// The numbers are in machine order in the cache; on a volume of the other byte order
// Index_Byte_Page_ByteSwapper converts the page as 512 u32 words.
//
// Invariants: the nonzero StartPages ascend with b; the group of b ends at the page
// before the next nonzero StartPage, or at the last logical page; the RecCounts add
// up to the index's record count at most.
//
// The object stays positioned on logical page 1 while the index is open. When the
// index lets the page go (a flush, a move of pages in the file) the next access
// positions it again, wherever the page then lies.
#pragma once

#include <cstdint>

#include "engine/index/pages/Index_Page_imp.h"

namespace qmx
{

class Index_Byte;

class Index_Byte_Page_Groups : public Index_Page_imp
{
public:
    static constexpr uint32_t kGroupCount = 256;
    static constexpr uint32_t kEntrySize = 8;
    static constexpr uint8_t kLastByte = 255;

    explicit Index_Byte_Page_Groups(Index_Byte* index);

    // The byte a value is indexed under: the first byte of its data.
    static uint8_t ByteOf(const I_Value& value);

    // The page has no pairs: the page interface is inert.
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

    // Positions the object on logical page 1 unless it is there; a page that cannot
    // be reached throws xIndexError.
    void EnsurePositioned();

    uint32_t get_StartPageOf(uint8_t b);
    uint32_t get_RecCountOf(uint8_t b);
    // Entry b written directly (the bulk build); the page is marked changed.
    void put_Group(uint8_t b, uint32_t startPage, uint32_t recCount);
    // The page is marked changed.
    void put_RecCountOf(uint8_t b, uint32_t recCount);

    // The StartPage of the first byte value >= b that has a group, with that value in
    // *found; without one, the last logical page + 1, with b in *found.
    uint32_t CalcFirstLogicalIndexFor(uint8_t b, uint8_t* found);
    // The last page of b's group: the page before the next group's StartPage, or the
    // last logical page for b = 255 and when no later group exists.
    uint32_t get_EndPageOf(uint8_t b);
    // The pages of b's group in *first .. *last; false when b has no group. A group
    // that does not lie within the data pages throws xIndexError kErrIndexCorrupted
    // with the index name, so that no page step works on a catalogue page.
    bool get_GroupSpan(uint8_t b, uint32_t* first, uint32_t* last);
    // The byte value whose group holds `page`: the one with the greatest StartPage
    // <= page (the first value with a group when none qualifies, 0 when no value has
    // one). Always true.
    bool FindGroupOf(uint32_t page, uint8_t* b);
    // Logical page `page` was inserted into b's group (made its first page when b
    // had none): the groups after b move up one page.
    void OnLogicalPageAdd(uint8_t b, uint32_t page);
    // Logical page `page` of b's group was deleted: b loses its group when the page
    // was its first and its RecCount is 0; the groups after b move down one page.
    void OnLogicalPageDelete(uint8_t b, uint32_t page);
    // The sum of the 256 RecCounts.
    uint64_t CalculateTotalRecordCount();

    // The RecCounts add up to at most the index's record count ("Count of recs on
    // Groups Page must be <= of ByteIndexHeader.RecordCount.\n"), and every nonzero
    // StartPage lies within the data pages and above the last one accepted before it
    // ("GROUPS PAGE is broken in the " b " group.\n"). Texts at level 3 or more.
    bool DiagnoseSelf(const smart_ptr<I_OStream>& stream, EVerboseLevel level) override;

private:
    uint32_t Word(uint32_t k);
    void PutWord(uint32_t k, uint32_t word);
    // Adds `delta` (+1 or -1) to every nonzero StartPage after b.
    void ShiftGroupsAfter(uint8_t b, int32_t delta);

    Index_Byte* mOwner;
};

} // namespace qmx
