// qmx::Binary_Link_Imp: the base of the links that keep explicit (left RecID, right
// RecID) pairs in files of their own. It holds the two tables, the kind of each side
// (1 One, 0 Many), the owner table and the storage type; it names, places and makes
// the link's files, carries out the ON DELETE rule when a record of either table is
// deleted, and writes and reads the binary link's schema items:
//   91 "LeftTable", 92 "RightTable" (table IDs), 93 "LeftType", 94 "RightType",
//   95 "StorageType", 96 "LinkOwner" (the owner's table ID, 0 for none).
//
// A side keeps a RecID column when the other side is One and a RecID-pair index when
// the other side is Many:
// - RecID column: one unsigned 32-bit cell per record of the side's table, the cell
//   of record r at byte (r - 1) * 4 in the logical file's byte order, holding the
//   linked RecID of the other table or 0. A cell at or past the end of the file reads
//   as 0; RecID 0 has no cell.
// - RecID-pair index: values are RecIDs of the side's own table (Unsigned Long),
//   records are RecIDs of the other table; unique when the other side is One.
//
// Every file is an embedded file whose 64-bit name holds the link ID in bits 0-31,
// the embedded-file kind 4 (Link) in bits 32-47 and the role in bits 48-63 (0 left
// index, 1 right index, 2 left column, 3 right column). A RAM link (or a default one
// in a RAM database) keeps its files in memory instead.
//
// The tables and the owner are held by plain pointers: the database owns tables and
// links together and destroys the links first.
#pragma once

#include <cstdint>

#include "base/object/ForeignPlugin.h"
#include "base/object/smart_ptr.h"
#include "engine/schema/links/Link2Ex_Imp.h"

namespace qmx
{

class BitSet;
class I_File;
class I_Index;
class I_LogicalFile;
class I_TableEx;
class I_Volume;
class Range;

class Binary_Link_Imp : public Link2Ex_Imp, public ForeignPlugin_imp
{
public:
    // The side kinds.
    static constexpr uint16_t kSideMany = 0;
    static constexpr uint16_t kSideOne = 1;

    // The roles of the link's files (bits 48-63 of their names).
    enum EFileRole : uint16_t
    {
        kRole_LeftIndex = 0,
        kRole_RightIndex = 1,
        kRole_LeftColumn = 2,
        kRole_RightColumn = 3
    };

    // The link becomes temporary when either table is; the ON DELETE rule goes through
    // put_OnDelete (so Cascade on a Many/Many link throws already here); ON UPDATE is
    // SetNull; the owner starts as the left table; the link is static exactly when
    // both tables are.
    Binary_Link_Imp(const smart_ptr<I_DatabaseEx>& database, int32_t id, const String& name,
                    const smart_ptr<I_Table>& left, const smart_ptr<I_Table>& right, uint16_t leftType,
                    uint16_t rightType, EOnDeletion onDelete, EStorageType storageType, bool temporary);
    ~Binary_Link_Imp() override;

    // Counting and interfaces are the final classes'; declared here once, so that the
    // link can be held and asked through this class.
    int32_t AddRef() const override = 0;
    int32_t Release() const override = 0;
    void* QueryInterface(uint32_t id) const override = 0;

    // I_Link
    ELinkKind get_Kind() const override { return kLinkKind_Binary; }
    // Cascade on a Many/Many link throws xInternalError 0x99513
    // "Binary_Link::put_OnDelete" and keeps the old rule.
    void put_OnDelete(EOnDeletion rule) override;
    // 1 left, 2 right; null for any other branch.
    smart_ptr<I_Table> get_Table(uint32_t branch) const override;
    smart_ptr<I_Table> get_Owner() const override;
    // Null clears the owner; a table of neither side throws xLinkError
    // ERR_LINK_WRONG_OWNER (0x81506) (table name, link name) and keeps the owner. The
    // change is written as item 96.
    void put_Owner(smart_ptr<I_Table> table) override;
    // The left table's rule for a left record, else the right one's (a link of a table
    // to itself takes the left path and then unlinks the record's pairs as a right
    // record). A null table throws 0x99513 "inTable == NULL", a table of neither side
    // xLinkError ERR_LINK_WRONG_TABLE (0x81505) (table name, link name).
    void DeleteLinkedRecords(uint32_t recID, smart_ptr<const I_Table> table, bool flag,
                             ERecursionDirection direction) override;
    // A binary link keeps no key values: nothing happens. A null table throws 0x99513.
    void UpdateLinkedRecords(uint32_t recID, smart_ptr<I_Table> table, bool flag,
                             ERecursionDirection direction) override;
    bool IsUpdateAllowedFor(smart_ptr<const I_Table> table, uint32_t recID,
                            ERecursionDirection direction) const override;
    // The side's answer; for a link of a table to itself the left side for kToChild and
    // the right side for kToParent; true for a table of neither side.
    bool IsDeletionAllowedFor(smart_ptr<const I_Table> table, uint32_t recID,
                              ERecursionDirection direction) const override;
    // With the flag, first the storages of both tables; then the link's own files.
    void FlushLink(bool flushTables) override;
    // FindLinked, counted apart (kToChild whatever the direction): the kinds whose
    // records of one side have at most one partner. Null tables throw 0x99513
    // "Binary_Link::FindExclusivelyLinked".
    smart_ptr<ArraySet> FindExclusivelyLinked(uint32_t recID, smart_ptr<const I_Table> fromTable,
                                              smart_ptr<const I_Table> toTable,
                                              ERecursionDirection direction) const override;
    // Every linked record of the other table, under the ON DELETE rule as if each
    // record of `table` were deleted (checked for all before anything changes);
    // the link ends with new, empty files. A null table throws 0x99513
    // "inTableA != NULL", a table of neither side xLinkError ERR_LINK_WRONG_TABLE
    // (0x81505) (table name, link name).
    void DeleteAllLinkedRecords(smart_ptr<const I_Table> table, bool flag, ERecursionDirection direction) override;
    smart_ptr<I_ForeignPlugin> get_ForeignPlugin() override;

    // Link_Imp: the common items, then 91 to 96.
    void WriteLinkProperties() override;
    // The common items, the owner (item 96), the static check of a static link, then
    // Open. An owner other than one of the link's two tables refuses the database
    // (CatalogueItem).
    void ReadLinkProperties() override;

    // I_Link2
    uint16_t get_LeftType() const override { return mLeftType; }
    uint16_t get_RightType() const override { return mRightType; }
    // Links in this (empty) link every pair of the source, after the conversion checks.
    void CopyLinksFrom(smart_ptr<I_Link2> source) override;
    // Fills this Many/Many link from two links that meet in one table.
    void CopyLinksFrom(smart_ptr<I_Link2> first, smart_ptr<I_Link2> second) override;

    // The ON DELETE rule for a left (right) record that is being deleted.
    virtual void DeleteLinked_LeftTable(uint32_t recID) = 0;
    virtual void DeleteLinked_RightTable(uint32_t recID) = 0;
    virtual bool IsDeletionAllowedFromLeftTable(uint32_t recID) const = 0;
    virtual bool IsDeletionAllowedFromRightTable(uint32_t recID) const = 0;
    // Moves the pairs of a format-25 database into the files of format 26; the kinds
    // without columns have nothing to move.
    virtual void Convert_25_26() {}

    // 0 both sides One, 1 exactly one side One, 2 both Many; other kinds throw
    // xInternalError ERR_INTERNAL_ERROR (0x99000).
    uint32_t DetectRelationType() const;
    // The 64-bit name of the link's file of that role.
    uint64_t FileName(EFileRole role) const;

protected:
    I_TableEx* get_LeftTable() const { return mLeftTable; }
    I_TableEx* get_RightTable() const { return mRightTable; }

    // The file for the link's side of `table`, made but neither created nor opened: a
    // RAM file for a RAM link, else the embedded file of ChooseLinkVolume's volume;
    // null without a volume.
    smart_ptr<I_File> MakeNewStorage(const I_TableEx& table, uint64_t numericName) const;
    // The temporary volume (4) for a temporary link, else the data volume (1), of the
    // table's database storage; null when there is none.
    smart_ptr<I_Volume> ChooseLinkVolume(const I_TableEx& table) const;
    // A RecID column or a RecID-pair index (kind 2 unique, 3 not unique) over a new
    // file; xInsufficientError ERR_INSUFFICIENT_RESOURCES (0x53000) when no file can be
    // made.
    void MakeNewColumn(const I_TableEx& table, uint64_t numericName, smart_ptr<I_LogicalFile>& column) const;
    void MakeNewIndex(const I_TableEx& table, const String& name, uint32_t indexKind, uint64_t numericName,
                      smart_ptr<I_Index>& index) const;

    // xTableError ERR_TABLE_RECORD_NOT_FOUND (0x70504) (RecID, table name) when the
    // table has no such record.
    static void CheckRecordExists(I_TableEx& table, uint32_t recID);

    // Moves the pairs of a format-25 index of that name, kind and role into the column,
    // when the index exists, and throws the index out; answers whether it existed.
    bool ConvertOldIndex(const I_TableEx& table, const char* name, uint32_t indexKind, EFileRole role,
                         const smart_ptr<I_LogicalFile>& column) const;

    // Cells of a RecID column.
    static uint32_t ReadColumnValue(uint32_t recID, const smart_ptr<I_LogicalFile>& column);
    static void WriteColumnValue(uint32_t value, uint32_t recID, const smart_ptr<I_LogicalFile>& column);
    // xLinkError ERR_LINK_POWER_VIOLATION (0x81519) (link name, RecID) when the record
    // is linked already.
    void Check_Position_Empty(uint32_t recID, const smart_ptr<I_LogicalFile>& column) const;

    // The partners of one record from the side's file, the column and index forms.
    static uint32_t get_MatchedCount(uint32_t recID, const smart_ptr<I_LogicalFile>& column);
    static uint32_t get_MatchedCount(uint32_t recID, const smart_ptr<I_Index>& index);
    static smart_ptr<ArraySet> FindMatchedAsArraySet(uint32_t recID, const smart_ptr<I_LogicalFile>& column);
    static smart_ptr<ArraySet> FindMatchedAsArraySet(uint32_t recID, const smart_ptr<I_Index>& index);
    static smart_ptr<BitSet> FindMatchedAsBitSet(uint32_t recID, const smart_ptr<I_LogicalFile>& column,
                                                 const I_TableEx& otherTable);
    static smart_ptr<BitSet> FindMatchedAsBitSet(uint32_t recID, const smart_ptr<I_Index>& index,
                                                 const I_TableEx& otherTable);
    // The RecIDs in the non-zero cells of the records of `range` (every record for a
    // null range or one without ends). The range is clamped to the cells there are.
    static smart_ptr<BitSet> FindMatchedAsBitSet(const smart_ptr<const Range>& range,
                                                 const smart_ptr<I_LogicalFile>& column, const I_TableEx& otherTable);
    // The records of every pair of the index whose value lies in the range (every
    // pair for a null range), sized for the other table.
    static smart_ptr<BitSet> FindMatchedAsBitSet(const smart_ptr<const Range>& range, const smart_ptr<I_Index>& index,
                                                 const I_TableEx& otherTable);

    // The ON DELETE rule of one side, over that side's column or index: after
    // CheckDeletionRule the record's pairs are unlinked, and when the rule cascades the
    // partners are then deleted from the other table. The pairs of a deleted record are
    // removed whatever the rule, so that no cell names a RecID that may be reused.
    void DeleteLinked_LeftTable_1To1(uint32_t recID, const smart_ptr<I_LogicalFile>& column);
    void DeleteLinked_LeftTable_1To1(uint32_t recID, const smart_ptr<I_Index>& index);
    void DeleteLinked_RightTable_1To1(uint32_t recID, const smart_ptr<I_LogicalFile>& column);
    void DeleteLinked_RightTable_1To1(uint32_t recID, const smart_ptr<I_Index>& index);

    // What the ON DELETE rule does when a record of `table` (a side of the link) with
    // `linkedCount` partners is deleted, checked before anything changes:
    // - Cascade without an owner throws xLinkError ERR_LINK_WRONG_OWNER (0x81506);
    // - Restrict refuses with ERR_LINK_RESTRICT_VIOLATION (0x81521) (link name) when
    //   RestrictRefuses;
    // - true: the partners are to be deleted (Cascade, `table` is the owner); false:
    //   the pairs are only unlinked.
    bool CheckDeletionRule(const I_TableEx* table, uint32_t linkedCount) const;
    // Restrict forbids deleting a linked record of `table` unless the owner is the
    // other table.
    bool RestrictRefuses(const I_TableEx* table, uint32_t linkedCount) const;

    // UnlinkRecords (left, s) for every s of the set, in the set's order; (s, right)
    // for the right form. Nothing for a null set.
    void UnlinkRecords_LeftRecID_Set(const smart_ptr<Set>& records, uint32_t leftRecID);
    void UnlinkRecords_RightRecID_Set(const smart_ptr<Set>& records, uint32_t rightRecID);

    // Writes the record of every pair of the index into the cell of the pair's value.
    static void Convert_25_26_Index_To_Column(const smart_ptr<I_Index>& index, const smart_ptr<I_LogicalFile>& column);

    // Whether `table` is the left (right) table, by identity.
    bool IsLeft(const I_Table* table) const;
    bool IsRight(const I_Table* table) const;

private:
    template <class SideFile> void DeleteLinkedOneSide(uint32_t recID, const SideFile& file, bool leftSide);
    // Writes one binary item when the link has a schema and is not temporary.
    void WriteItem(SysItemKind kind, int32_t value) const;

    I_TableEx* mLeftTable;
    I_TableEx* mRightTable;
    // Adjacent, so that together they form one 32-bit word, left kind in the low half.
    uint16_t mLeftType;
    uint16_t mRightType;
    I_TableEx* mOwner;
    EStorageType mStorageType;
};

} // namespace qmx
