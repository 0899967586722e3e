// The binary links with a many side: a side whose other side is Many keeps its pairs
// in a RecID-pair index (kind 3, not unique), a side whose other side is One in a
// RecID column (Binary_Link_Imp tells the layouts):
//
//   class             left kind  right kind  left file               right file
//   Binary_Link_1M    One        Many        index, role 0           column, role 3
//   Binary_Link_M1    Many       One         column, role 2          index, role 1
//   Binary_Link_MM    Many       Many        index, role 0           index, role 1
//
// The left index holds (left RecID as value, right RecID as record) for each linked
// pair, the right index (right RecID, left RecID); the right column's cell of R holds
// the left record linked with R, the left column's cell of L the right record linked
// with L. Indexes are named "binary_link_left_0" and "binary_link_right_0".
//
// Binary_Link_Sides holds the two files and answers what reads them alike whatever
// they are; the three final classes link, unlink, iterate and convert by their kind.
// Every check of linking and unlinking runs before the first write.
#pragma once

#include <cstdint>

#include "base/object/smart_ptr.h"
#include "engine/index/I_Index.h"
#include "engine/schema/links/Binary_Link_Imp.h"
#include "engine/storage/files/I_LogicalFile.h"

namespace qmx
{

template <class LeftFile, class RightFile> class Binary_Link_Sides : public Binary_Link_Imp
{
public:
    // The arguments of Binary_Link_Imp, unchanged; both files null until PrepareLink.
    using Binary_Link_Imp::Binary_Link_Imp;
    // Releases the right file and then the left one, neither closed nor thrown out.
    ~Binary_Link_Sides() override;

    int32_t AddRef() const override { return ++mRefCount; }
    int32_t Release() const override;
    // 1001 I_Link, 1002 I_Link2, 1952 I_SchemaStorable, 608 I_ForeignPlugin.
    void* QueryInterface(uint32_t id) const override;

    // I_Storage: Create makes and creates both files; Open makes them when they are
    // not made yet and opens each, creating one that storage lacks; ThrowOut removes
    // them from storage and drops them. A null file is skipped, and Close and Flush
    // skip a file that is not open.
    void Create() override;
    void Open() override;
    void Close() override;
    void Flush() override;
    void ThrowOut() override;
    uint64_t get_SizeOfLink() const override;

    // I_Link
    using Link2Ex_Imp::LinkRecords;
    using Link2Ex_Imp::UnlinkRecords;
    // Unlinks every pair of the record (the left table is tried first, so a link of
    // a table to itself takes the left side). A record without pairs is no error. A
    // null table throws xInternalError 0x99513 "Binary_Link::UnlinkRecords", a table
    // of neither side xLinkError ERR_LINK_WRONG_TABLE (0x81505) (table name, link name).
    void UnlinkRecords(uint32_t recID, smart_ptr<const I_Table> table, ERecursionDirection direction) override;

    // I_Link2: the left table is the 1 table and the right one the Many table,
    // whatever the side kinds.
    uint32_t CountLinkedFrom1ToMany(uint32_t recID) const override;
    uint32_t CountLinkedFromManyTo1(uint32_t recID) const override;
    // Null, not empty, when the record has no partner.
    smart_ptr<ArraySet> FindLinkedFrom1ToMany(uint32_t recID) const override;
    smart_ptr<ArraySet> FindLinkedFromManyTo1(uint32_t recID) const override;
    // Every linked right (left) record, sized for its table.
    smart_ptr<BitSet> FindAllLinkedInManyTable() const override;
    smart_ptr<BitSet> FindAllLinkedIn1Table() const override;

    // Binary_Link_Imp: the ON DELETE rule over the side's own file (a deleted
    // record's pairs are removed whatever the rule).
    void DeleteLinked_LeftTable(uint32_t recID) override;
    void DeleteLinked_RightTable(uint32_t recID) override;
    // False when Restrict refuses a linked record: with no owner, or with the
    // record's own table as the owner.
    bool IsDeletionAllowedFromLeftTable(uint32_t recID) const override;
    bool IsDeletionAllowedFromRightTable(uint32_t recID) const override;

    // Makes both files (each replacing one held before) and registers the link with
    // the left table and then with the right table.
    void PrepareLink();

protected:
    // Makes the left file and then the right file, nothing in storage.
    virtual void MakeNewFiles() = 0;
    // Whether unlinking counts in the statistics (the kinds with a column side).
    virtual bool CountsUnlinks() const = 0;

    LeftFile mLeft;
    RightFile mRight;

private:
    template <class Step> void ForEachFile(Step step) const;

    mutable int32_t mRefCount = 0;
};

using IndexFile = smart_ptr<I_Index>;
using ColumnFile = smart_ptr<I_LogicalFile>;

class Binary_Link_1M final : public Binary_Link_Sides<IndexFile, ColumnFile>
{
public:
    using Binary_Link_Sides::Binary_Link_Sides;

    // True when the left index holds (L, R); false for a pair holding 0.
    bool get_IsLinked(uint32_t* recIDs) const override;
    // xTableError ERR_TABLE_RECORD_NOT_FOUND (0x70504) (RecID, table name), left record
    // first; xLinkError ERR_LINKED_RECORDS_ALREADY_LINKED (0x81518) (link name, left,
    // right); ERR_LINK_POWER_VIOLATION (0x81519) (link name, right RecID) when the
    // right record has a left partner already. Counted.
    void LinkRecords(uint32_t* recIDs) override;
    // xLinkError ERR_LINKED_RECORDS_NOT_LINKED (0x81517) (link name, left, right).
    // Counted.
    void UnlinkRecords(uint32_t* recIDs) override;
    using Binary_Link_Sides::LinkRecords;
    using Binary_Link_Sides::UnlinkRecords;
    // "BinaryLink: " and the name; the left index's own diagnosis.
    bool Diagnose(smart_ptr<I_OStream> report, EVerboseLevel level) override;
    using Link_Imp::Diagnose;
    // The left table: its RecIDs in order, each its own key; any other table: the
    // left index (left RecIDs as keys, right RecIDs as records).
    smart_ptr<I_IndexIterator> get_IndexIterator(smart_ptr<const I_Table> table, uint16_t side) const override;
    // Copies the format-25 right index ("binary_link_right_0", role 1, unique) into
    // the right column and throws it out; nothing when there is none.
    void Convert_25_26() override;

protected:
    void MakeNewFiles() override;
    bool CountsUnlinks() const override { return true; }
};

class Binary_Link_M1 final : public Binary_Link_Sides<ColumnFile, IndexFile>
{
public:
    using Binary_Link_Sides::Binary_Link_Sides;

    // True when the right index holds (R, L).
    bool get_IsLinked(uint32_t* recIDs) const override;
    // As Binary_Link_1M, the power violation naming the left record that has a right
    // partner already.
    void LinkRecords(uint32_t* recIDs) override;
    void UnlinkRecords(uint32_t* recIDs) override;
    using Binary_Link_Sides::LinkRecords;
    using Binary_Link_Sides::UnlinkRecords;
    // The right index's own diagnosis.
    bool Diagnose(smart_ptr<I_OStream> report, EVerboseLevel level) override;
    using Link_Imp::Diagnose;
    // The left table: the right index (right RecIDs as keys, left RecIDs as records);
    // any other table: the right table's RecIDs in order.
    smart_ptr<I_IndexIterator> get_IndexIterator(smart_ptr<const I_Table> table, uint16_t side) const override;
    // Copies the format-25 left index ("binary_link_left_0", role 0, unique) into the
    // left column and throws it out.
    void Convert_25_26() override;

protected:
    void MakeNewFiles() override;
    bool CountsUnlinks() const override { return true; }
};

class Binary_Link_MM final : public Binary_Link_Sides<IndexFile, IndexFile>
{
public:
    using Binary_Link_Sides::Binary_Link_Sides;

    // True when the right index holds (R, L).
    bool get_IsLinked(uint32_t* recIDs) const override;
    // 0x70504 for a missing record, 0x81518 for a linked pair; never a power
    // violation. Not counted.
    void LinkRecords(uint32_t* recIDs) override;
    // 0x81517 for a pair that is not linked. Not counted.
    void UnlinkRecords(uint32_t* recIDs) override;
    using Binary_Link_Sides::LinkRecords;
    using Binary_Link_Sides::UnlinkRecords;
    // The records of `toTable` linked with the record of `fromTable` and with no other
    // record of it; null when there are none. Null tables throw 0x99513
    // "Binary_Link::FindExclusivelyLinked"; tables that are not the link's two in
    // either order, or a link of a table to itself, xLinkError ERR_LINK_WRONG_TABLE
    // (0x81505) (the name of `toTable`, link name).
    smart_ptr<ArraySet> FindExclusivelyLinked(uint32_t recID, smart_ptr<const I_Table> fromTable,
                                              smart_ptr<const I_Table> toTable,
                                              ERecursionDirection direction) const override;
    // The left index's diagnosis and, when it is sound, the right index's.
    bool Diagnose(smart_ptr<I_OStream> report, EVerboseLevel level) override;
    using Link_Imp::Diagnose;
    // The left table: the right index; any other table: the left index.
    smart_ptr<I_IndexIterator> get_IndexIterator(smart_ptr<const I_Table> table, uint16_t side) const override;

protected:
    void MakeNewFiles() override;
    bool CountsUnlinks() const override { return false; }
};

} // namespace qmx
