// qmx::Binary_Link_11: the one-to-one binary link. Each side keeps a RecID column:
// the left cell of left record L holds the right record linked with L, the right
// cell of right record R the left record linked with R (0: not linked). Linking and
// unlinking keep the invariant that the left cell of L is R exactly when the right
// cell of R is L, and write nothing before every check has passed.
//
// The left column (role 2) lies with the left table's database, the right column
// (role 3) with the right table's. Both are null until PrepareLink makes them.
#pragma once

#include <cstdint>

#include "base/object/smart_ptr.h"
#include "engine/schema/links/Binary_Link_Imp.h"

namespace qmx
{

class I_LogicalFile;

class Binary_Link_11 final : public Binary_Link_Imp
{
public:
    // The arguments of Binary_Link_Imp, unchanged.
    using Binary_Link_Imp::Binary_Link_Imp;
    // Releases both columns without closing them or throwing them out.
    ~Binary_Link_11() override;

    int32_t AddRef() const override { return ++mRefCount; }
    int32_t Release() const override;
    // 1001 I_Link, 1002 I_Link2, 1952 I_SchemaStorable, 608 I_ForeignPlugin.
    void* QueryInterface(uint32_t id) const override;

    // I_Storage: Create makes and creates both columns; Open makes them when they are
    // not made yet and opens each, creating one that storage lacks; ThrowOut closes
    // them, removes them from storage and drops them.
    void Create() override;
    void Open() override;
    void Close() override;
    void Flush() override;
    void ThrowOut() override;
    uint64_t get_SizeOfLink() const override;

    // I_Link
    using Link2Ex_Imp::LinkRecords;
    using Link2Ex_Imp::UnlinkRecords;
    // False for a pair holding 0.
    bool get_IsLinked(uint32_t* recIDs) const override;
    // xTableError ERR_TABLE_RECORD_NOT_FOUND (0x70504) (RecID, table name) for a
    // missing record; xLinkError ERR_LINKED_RECORDS_ALREADY_LINKED (0x81518) (link name,
    // left, right); ERR_LINK_POWER_VIOLATION (0x81519) (link name, RecID) for a record
    // linked with another one. Counted.
    void LinkRecords(uint32_t* recIDs) override;
    // xLinkError ERR_LINKED_RECORDS_NOT_LINKED (0x81517) (link name, left, right) when
    // the pair is not linked. Counted.
    void UnlinkRecords(uint32_t* recIDs) override;
    // Unlinks the record of `table` from its partner (the left table is tried first).
    // A record without a partner fails as a pair with 0; a null table throws 0x99513,
    // a table of neither side xLinkError ERR_LINK_WRONG_TABLE (0x81505).
    void UnlinkRecords(uint32_t recID, smart_ptr<const I_Table> table, ERecursionDirection direction) override;
    bool Diagnose(smart_ptr<I_OStream> report, EVerboseLevel level) override;
    using Link_Imp::Diagnose;

    // I_Link2
    uint32_t CountLinkedFrom1ToMany(uint32_t recID) const override;
    uint32_t CountLinkedFromManyTo1(uint32_t recID) const override;
    smart_ptr<ArraySet> FindLinkedFrom1ToMany(uint32_t recID) const override;
    smart_ptr<ArraySet> FindLinkedFromManyTo1(uint32_t recID) const override;
    smart_ptr<BitSet> FindAllLinkedInManyTable() const override;
    smart_ptr<BitSet> FindAllLinkedIn1Table() const override;

    // Link2Ex_Imp: the left table offers its RecIDs in order, each its own key; the
    // right table its linked records keyed by their left partners, in ascending key
    // order. For a link of a table to itself `side` chooses: 1 the left side, 0 the
    // right side.
    smart_ptr<I_IndexIterator> get_IndexIterator(smart_ptr<const I_Table> table, uint16_t side) const override;

    // Binary_Link_Imp
    void DeleteLinked_LeftTable(uint32_t recID) override;
    void DeleteLinked_RightTable(uint32_t recID) override;
    bool IsDeletionAllowedFromLeftTable(uint32_t recID) const override;
    bool IsDeletionAllowedFromRightTable(uint32_t recID) const override;
    // Copies the old left index ("binary_link_left_0", role 0) into the left column and
    // the old right index ("binary_link_right_0", role 1) into the right column, and
    // throws each out; nothing without an old left index. A link not opened yet is
    // opened first.
    void Convert_25_26() override;

    // Makes both columns (each replacing one held before) and registers the link with
    // the left table and then with the right table.
    void PrepareLink();
    void MakeNewLeftColumn();
    void MakeNewRightColumn();

private:
    mutable int32_t mRefCount = 0;
    smart_ptr<I_LogicalFile> mLeftColumn;
    smart_ptr<I_LogicalFile> mRightColumn;
};

} // namespace qmx
