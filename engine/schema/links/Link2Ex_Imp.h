// qmx::Link2Ex_Imp: the base of every link between exactly two tables, a left one
// (get_Table(1), the "1" table, whose records are parents) and a right one
// (get_Table(2), the "Many" table, children), whatever the side kinds. Each kind
// implements the side operations of I_Link2 (FindLinkedFrom1ToMany and the
// others); this class answers the table-oriented searches of I_Link through them,
// working out from the two tables given which side is which.
//
// The counting forms map the other way round from the finding forms:
// CountLinkedChildren counts from a right record towards the left table, while
// FindLinkedChildren finds from a left record towards the right table.
#pragma once

#include <cstdint>

#include "base/object/I_Link.h"
#include "base/object/smart_ptr.h"
#include "engine/schema/links/Link_Imp.h"

namespace qmx
{

class I_IndexIterator;
class I_TableEx;

class Link2Ex_Imp : public Link_Imp, public I_Link2
{
public:
    using Link_Imp::Link_Imp;

    using I_Link::LinkRecords;
    using I_Link::UnlinkRecords;

    // I_Link
    uint16_t get_BranchCount() const override { return 2; }
    // True for (left, right) and (right, left).
    bool get_IsBetween(smart_ptr<const I_Table> tableA, smart_ptr<const I_Table> tableB) const override;
    // Table-oriented searches from `fromTable` to `toTable`; `direction` chooses the
    // side only for a link of a table to itself. Tables that are not the link's give
    // 0 or null. A null table throws xInternalError ERR_INTERNAL_INVALID_PARAMETER
    // (0x99513) with "Link2Ex_Imp::CountLinked", "Link2Ex_Imp::FindLinked" or
    // "Link2Ex_Imp::FindAllLinked".
    uint32_t CountLinked(uint32_t recID, smart_ptr<const I_Table> fromTable, smart_ptr<const I_Table> toTable,
                         ERecursionDirection direction) const override;
    smart_ptr<ArraySet> FindLinked(uint32_t recID, smart_ptr<const I_Table> fromTable,
                                   smart_ptr<const I_Table> toTable, ERecursionDirection direction) const override;
    // FindLinked, counted apart; binary links answer only the exclusive partners.
    smart_ptr<ArraySet> FindExclusivelyLinked(uint32_t recID, smart_ptr<const I_Table> fromTable,
                                              smart_ptr<const I_Table> toTable,
                                              ERecursionDirection direction) const override;
    smart_ptr<BitSet> FindAllLinked(smart_ptr<const I_Table> fromTable, smart_ptr<const I_Table> toTable,
                                    ERecursionDirection direction) const override;
    // The partners, in `direction`, of every record of the set, as a bit set sized for
    // `toTable` (empty, not null, when none has partners); null for a null set.
    // A null table throws 0x99513 "Link2Ex_Imp::FindLinkedAsBitSet".
    smart_ptr<BitSet> FindLinkedAsBitSet(smart_ptr<Set> records, smart_ptr<const I_Table> fromTable,
                                         smart_ptr<const I_Table> toTable,
                                         ERecursionDirection direction) const override;

    // I_Link2
    void LinkRecords(uint32_t leftRecID, uint32_t rightRecID) override;
    void UnlinkRecords(uint32_t leftRecID, uint32_t rightRecID) override;
    uint32_t CountLinkedChildren(uint32_t recID) const override { return CountLinkedFromManyTo1(recID); }
    uint32_t CountLinkedParents(uint32_t recID) const override { return CountLinkedFrom1ToMany(recID); }
    smart_ptr<ArraySet> FindLinkedChildren(uint32_t recID) const override { return FindLinkedFrom1ToMany(recID); }
    smart_ptr<ArraySet> FindLinkedParents(uint32_t recID) const override { return FindLinkedFromManyTo1(recID); }
    smart_ptr<BitSet> FindAllLinkedChildren() const override { return FindAllLinkedInManyTable(); }
    smart_ptr<BitSet> FindAllLinkedParents() const override { return FindAllLinkedIn1Table(); }
    // 1 (left, right), 2 (right, left), 4 a link of a table to itself reached at that
    // table, 5 anything else.
    int32_t DetectLinkDirection(smart_ptr<const I_Table> first, smart_ptr<const I_Table> second) const override;
    // The other of the two tables (the table itself for a link of a table to
    // itself); null for a table of neither side.
    smart_ptr<I_Table> get_OppositeTable(smart_ptr<const I_Table> table) const override;
    // Throws xFeatureError ERR_FEATURE_NOT_SUPPORTED (0xA000); binary links override it.
    void CopyLinksFrom(smart_ptr<I_Link2> first, smart_ptr<I_Link2> second) override;
    using I_Link2::CopyLinksFrom;
    // Splits this link's pairs into the two links through the middle table that is
    // their second table. A null link, or one that is no I_Link, throws 0x99513
    // "Link2Ex_Imp::CopyLinksTo"; the split's own checks throw xLinkError.
    void CopyLinksTo(smart_ptr<I_Link2> first, smart_ptr<I_Link2> second) override;

    // The RecIDs that `table` offers to a merge join, in key order; none here.
    virtual smart_ptr<I_IndexIterator> get_IndexIterator(smart_ptr<const I_Table> table, uint16_t side) const;

    // Deletes every record of the set from the table in the set's order, each
    // through the table's DeleteRecord (which applies that table's links in turn);
    // a null set deletes nothing.
    void DeleteRecords(const smart_ptr<Set>& records, I_TableEx* table) const;
};

} // namespace qmx
