// The least two-table link: its side operations answer from a list of (left,
// right) record pairs that LinkRecords appends to and UnlinkRecords removes from.
// Its tables, owner and kind are given; both side kinds are Many. The rules and
// deletions of linked records are unexpected calls.
#pragma once

#include <cstdint>
#include <utility>
#include <vector>

#include "base/sets/ArraySet.h"
#include "base/sets/BitSet.h"
#include "engine/schema/links/Link2Ex_Imp.h"
#include "tests/support/UnexpectedCall.h"

namespace qmx
{
namespace test
{

class PairsLink : public Link2Ex_Imp
{
    QMX_IMPLEMENT_UNKNOWN

public:
    // ID 7, rules Restrict, kind binary.
    PairsLink(const smart_ptr<I_DatabaseEx>& database, const UChar* name, const smart_ptr<I_Table>& left,
              const smart_ptr<I_Table>& right, bool temporary = false);

    // I_Link, I_Link2 and I_SchemaStorable.
    const INTERFACE_ITEM* GetInterfaceTable() const;

    void put_Kind(ELinkKind kind) { mKind = kind; }
    const std::vector<std::pair<uint32_t, uint32_t>>& get_Pairs() const { return mPairs; }

    ELinkKind get_Kind() const override { return mKind; }
    // 1 left, 2 right, null otherwise.
    smart_ptr<I_Table> get_Table(uint32_t branch) const override;
    smart_ptr<I_Table> get_Owner() const override { return mOwner; }
    void put_Owner(smart_ptr<I_Table> table) override { mOwner = table; }
    bool get_IsLinked(uint32_t* recIDs) const override;
    void LinkRecords(uint32_t* recIDs) override;
    void UnlinkRecords(uint32_t* recIDs) override;
    using Link2Ex_Imp::LinkRecords;
    using Link2Ex_Imp::UnlinkRecords;

    uint16_t get_LeftType() const override { return 0; }
    uint16_t get_RightType() const override { return 0; }
    uint32_t CountLinkedFrom1ToMany(uint32_t recID) const override;
    uint32_t CountLinkedFromManyTo1(uint32_t recID) const override;
    // Partners in the order linked; null when there are none.
    smart_ptr<ArraySet> FindLinkedFrom1ToMany(uint32_t recID) const override;
    smart_ptr<ArraySet> FindLinkedFromManyTo1(uint32_t recID) const override;
    // Sized for the side's table; null when nothing is linked.
    smart_ptr<BitSet> FindAllLinkedInManyTable() const override;
    smart_ptr<BitSet> FindAllLinkedIn1Table() const override;

    void UnlinkRecords(uint32_t, smart_ptr<const I_Table>, ERecursionDirection) override
    {
        UnexpectedCall("PairsLink::UnlinkRecords");
    }
    void DeleteLinkedRecords(uint32_t, smart_ptr<const I_Table>, bool, ERecursionDirection) override
    {
        UnexpectedCall("PairsLink::DeleteLinkedRecords");
    }
    void DeleteAllLinkedRecords(smart_ptr<const I_Table>, bool, ERecursionDirection) override
    {
        UnexpectedCall("PairsLink::DeleteAllLinkedRecords");
    }
    void UpdateLinkedRecords(uint32_t, smart_ptr<I_Table>, bool, ERecursionDirection) override
    {
        UnexpectedCall("PairsLink::UpdateLinkedRecords");
    }
    bool IsUpdateAllowedFor(smart_ptr<const I_Table>, uint32_t, ERecursionDirection) const override
    {
        UnexpectedCall("PairsLink::IsUpdateAllowedFor");
    }
    bool IsDeletionAllowedFor(smart_ptr<const I_Table>, uint32_t, ERecursionDirection) const override
    {
        UnexpectedCall("PairsLink::IsDeletionAllowedFor");
    }
    void CopyLinksFrom(smart_ptr<I_Link2>) override { UnexpectedCall("PairsLink::CopyLinksFrom"); }
    using Link2Ex_Imp::CopyLinksFrom;
    smart_ptr<I_ForeignPlugin> get_ForeignPlugin() override { UnexpectedCall("PairsLink::get_ForeignPlugin"); }

private:
    smart_ptr<ArraySet> Partners(uint32_t recID, bool fromLeft) const;
    smart_ptr<BitSet> AllOnSide(bool left) const;

    smart_ptr<I_Table> mLeft;
    smart_ptr<I_Table> mRight;
    smart_ptr<I_Table> mOwner;
    ELinkKind mKind = kLinkKind_Binary;
    std::vector<std::pair<uint32_t, uint32_t>> mPairs;
};

} // namespace test
} // namespace qmx
