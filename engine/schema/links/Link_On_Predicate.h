// qmx::Link_On_Predicate: a named link of kind 4 that relates two tables by a search
// condition instead of stored pairs or key values. It keeps no files and no data: it
// holds its tables, its rules and the condition (which none of its operations reads),
// answers every question about linked records with nothing, changes no record and
// allows no deletion or update of the records of a table that asks it. It does not
// register with its tables.
//
// The tables are held by plain pointers (the database owns them together with the
// link); the condition with one reference.
#pragma once

#include <cstdint>

#include "base/object/ForeignPlugin.h"
#include "base/object/smart_ptr.h"
#include "engine/schema/links/Link2Ex_Imp.h"

namespace qmx
{

class I_ENode;

class Link_On_Predicate final : public Link2Ex_Imp, public ForeignPlugin_imp
{
public:
    // `registerLink` is not consulted.
    Link_On_Predicate(const smart_ptr<I_DatabaseEx>& database, int32_t id, const String& name,
                      const smart_ptr<I_Table>& left, const smart_ptr<I_Table>& right,
                      const smart_ptr<I_ENode>& predicate, EOnDeletion onDelete, EOnUpdate onUpdate,
                      bool registerLink, bool temporary);
    ~Link_On_Predicate() override;

    int32_t AddRef() const override { return ++mRefCount; }
    int32_t Release() const override;
    // 1001 I_Link, 1002 I_Link2, 1952 I_SchemaStorable, 608 I_ForeignPlugin.
    void* QueryInterface(uint32_t id) const override;

    // ---- I_Link ----
    using Link2Ex_Imp::LinkRecords;
    using Link2Ex_Imp::UnlinkRecords;
    ELinkKind get_Kind() const override { return kLinkKind_Predicate; }
    // 1 the left table, 2 the right table; null for any other branch.
    smart_ptr<I_Table> get_Table(uint32_t branch) const override;
    // Always null; put_Owner changes nothing.
    smart_ptr<I_Table> get_Owner() const override { return nullptr; }
    void put_Owner(smart_ptr<I_Table>) override {}
    bool get_IsLinked(uint32_t*) const override { return false; }
    void LinkRecords(uint32_t*) override {}
    void UnlinkRecords(uint32_t*) override {}
    void UnlinkRecords(uint32_t, smart_ptr<const I_Table>, ERecursionDirection) override {}
    void DeleteLinkedRecords(uint32_t, smart_ptr<const I_Table>, bool, ERecursionDirection) override {}
    void DeleteAllLinkedRecords(smart_ptr<const I_Table>, bool, ERecursionDirection) override {}
    void UpdateLinkedRecords(uint32_t, smart_ptr<I_Table>, bool, ERecursionDirection) override {}
    bool IsUpdateAllowedFor(smart_ptr<const I_Table>, uint32_t, ERecursionDirection) const override { return false; }
    bool IsDeletionAllowedFor(smart_ptr<const I_Table>, uint32_t, ERecursionDirection) const override
    {
        return false;
    }
    smart_ptr<I_ForeignPlugin> get_ForeignPlugin() override;

    // ---- I_Link2 ----
    uint16_t get_LeftType() const override { return 0; }
    uint16_t get_RightType() const override { return 0; }
    uint32_t CountLinkedFrom1ToMany(uint32_t) const override { return 0; }
    uint32_t CountLinkedFromManyTo1(uint32_t) const override { return 0; }
    smart_ptr<ArraySet> FindLinkedFrom1ToMany(uint32_t) const override { return nullptr; }
    smart_ptr<ArraySet> FindLinkedFromManyTo1(uint32_t) const override { return nullptr; }
    smart_ptr<BitSet> FindAllLinkedInManyTable() const override { return nullptr; }
    smart_ptr<BitSet> FindAllLinkedIn1Table() const override { return nullptr; }
    smart_ptr<BitSet> FindAllLinkedChildren() const override { return nullptr; }
    smart_ptr<BitSet> FindAllLinkedParents() const override { return nullptr; }
    void CopyLinksFrom(smart_ptr<I_Link2>) override {}
    using Link2Ex_Imp::CopyLinksFrom;

    // The condition the link was made with.
    const smart_ptr<I_ENode>& get_Predicate() const { return mPredicate; }

private:
    mutable int32_t mRefCount = 0;
    I_Table* mLeftTable;
    I_Table* mRightTable;
    smart_ptr<I_ENode> mPredicate;
};

} // namespace qmx
