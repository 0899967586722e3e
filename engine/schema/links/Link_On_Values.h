// qmx::Link_On_Values: the foreign key of the engine. A key field of one table (the
// 1 table, left side, table 1) and a pointer field of another table or of the same
// table (the Many table, right side, table 2): a record of the Many table is linked
// with every record of the 1 table whose key value equals its pointer value. No pair
// is stored anywhere; every question is answered by reading stored field values and
// searching the fields (through their indexes when they have them). Linking writes
// the key value into the pointer field, unlinking writes NULL there.
//
// A NULL value links nothing: a NULL key has no children and a NULL pointer no
// parent, so records with NULL keys or pointers never meet through the link.
//
// The link applies its ON DELETE rule when a 1-table record is deleted and its ON
// UPDATE rule when its key value changes, and answers the restrict checks that the
// tables ask before a deletion or an update. Writes into the pointer field go
// straight to the field's storage and index: no trigger, constraint or other link
// of the Many table is involved.
//
// Schema items, after the common ones: 91 "LeftTable" (KeyTable's ID), 92
// "RightTable" (PtrTable's ID), 89 "LeftField" (KeyField's ID), 90 "RightField"
// (PtrField's ID; field IDs are 16-bit).
//
// The fields and tables are held by plain pointers: the database owns them together
// with the link and they outlive it. The tables hold the link when it registered.
#pragma once

#include <cstdint>

#include "base/object/ForeignPlugin.h"
#include "base/object/I_Link.h"
#include "base/object/smart_ptr.h"
#include "base/sets/ArraySet.h"
#include "base/sets/BitSet.h"
#include "engine/interfaces/I_OneValueLink.h"
#include "engine/schema/links/Link2Ex_Imp.h"

namespace qmx
{

class I_Field;
class I_FieldEx;
class I_TableEx;
class I_Value;
class Set;

class Link_On_Values final : public Link2Ex_Imp,
                             public I_LinkOnValues,
                             public I_OneValueLink,
                             public ForeignPlugin_imp
{
public:
    // Registers the link with KeyTable and then PtrTable when `registerLink` is set.
    // The link is temporary when `temporary` is set or either table is temporary,
    // static exactly when both tables are. A missing field, one that is no engine
    // field or one without a table throws xInternalError ERR_INTERNAL_INVALID_PARAMETER
    // (0x99513) "Link_On_Values::Link_On_Values".
    Link_On_Values(const smart_ptr<I_DatabaseEx>& database, int32_t id, const String& name,
                   const smart_ptr<I_Field>& keyField, const smart_ptr<I_Field>& ptrField, EOnDeletion onDelete,
                   EOnUpdate onUpdate, bool registerLink, bool temporary);
    ~Link_On_Values() override;

    int32_t AddRef() const override { return ++mRefCount; }
    int32_t Release() const override;
    // 1001 I_Link, 1002 I_Link2, 1008 I_LinkOnValues, 1952 I_SchemaStorable,
    // 608 I_ForeignPlugin.
    void* QueryInterface(uint32_t id) const override;

    // ---- I_Link ----
    using Link2Ex_Imp::LinkRecords;
    using Link2Ex_Imp::UnlinkRecords;
    ELinkKind get_Kind() const override { return kLinkKind_OnValues; }
    // 1 KeyTable, 2 PtrTable; null for any other branch.
    smart_ptr<I_Table> get_Table(uint32_t branch) const override;
    smart_ptr<I_Table> get_Owner() const override;
    // Nothing for KeyTable; any other table throws xLinkError ERR_LINK_WRONG_OWNER
    // (0x81506) (table name or empty, link name).
    void put_Owner(smart_ptr<I_Table> table) override;
    // recIDs: {KeyTable record, PtrTable record}. True when both records exist, both
    // stored values are not NULL and they compare equal (SmartCompare).
    bool get_IsLinked(uint32_t* recIDs) const override;
    // Writes the key value into the pointer of PtrTable record recIDs[1]. The key value
    // is that of KeyTable record recIDs[0], or of KeyField's buffer when recIDs[0] is 0
    // (a record the table is adding). Checks come before any write, in this order:
    // xTableError ERR_TABLE_RECORD_NOT_FOUND (0x70504) (RecID, table name) for a missing
    // KeyTable record; xLinkError ERR_LINK_TO_NULL (0x81520) (link name, the two RecIDs)
    // for a NULL key; 0x70504 for a missing PtrTable record;
    // ERR_LINKED_RECORDS_ALREADY_LINKED (0x81518) (link name, the two RecIDs).
    void LinkRecords(uint32_t* recIDs) override;
    // Sets the pointer of recIDs[1] to NULL. xLinkError ERR_LINKED_RECORDS_NOT_LINKED
    // (0x81517) (link name, the two RecIDs) when the pair is not linked; xConstraintError
    // ERR_CONSTRAINT_VIOLATION (0x23000) when PtrField is not nullable.
    void UnlinkRecords(uint32_t* recIDs) override;
    // For a KeyTable record: the pointers of all its children become NULL
    // (0x23000 when there are some and PtrField is not nullable). Any other table:
    // nothing, and nothing is counted.
    void UnlinkRecords(uint32_t recID, smart_ptr<const I_Table> table, ERecursionDirection direction) override;
    // The ON DELETE rule for a record of `table` that is being deleted: for a
    // KeyTable record with children, Restrict throws xLinkError
    // ERR_LINK_RESTRICT_VIOLATION (0x81521) (link name), Cascade deletes the children
    // through PtrTable's DeleteRecord, SetNull writes NULL into their pointers (0x23000
    // when PtrField is not nullable) and Default PtrField's default value (an empty
    // value without one). On a link of a table to itself the record is not its own
    // child, and Cascade clears the children's pointers before it deletes them. A
    // record whose deletion is already under way further up the cascade (a cycle of
    // cascading links) is not deleted again. With `flag` false a PtrTable record is
    // deleted from PtrTable. A null table throws xInternalError 0x99513
    // "Link_On_Values::DeleteLinkedRecords".
    void DeleteLinkedRecords(uint32_t recID, smart_ptr<const I_Table> table, bool flag,
                             ERecursionDirection direction) override;
    // The same for all records of `table`: for KeyTable every record with children
    // in increasing order (Restrict refuses with 0x81521 when there is one); for
    // PtrTable every record with a pointer is deleted. A null table throws 0x99513
    // "Link_On_Values::DeleteAllLinkedRecords".
    void DeleteAllLinkedRecords(smart_ptr<const I_Table> table, bool flag, ERecursionDirection direction) override;
    // The ON UPDATE rule, before the table writes KeyTable record recID (0: the current
    // record) with a changed (dirty) key: the children found by the stored, old key
    // get, by the rule, the new key (Cascade; NULL when the new key is NULL), NULL
    // (SetNull) or PtrField's default (Default, an empty value without one). NULL
    // into a pointer that is not nullable throws xConstraintError 0x23000; Restrict,
    // reached with `allowed` true, throws ERR_CONSTRAINT_DEFAULT_NOT_FOUND (0x23506).
    // With `allowed` false nothing happens when IsUpdateAllowedFor refuses. A null
    // table throws 0x99513 "Link_On_Values::UpdateLinkedRecords".
    void UpdateLinkedRecords(uint32_t recID, smart_ptr<I_Table> table, bool allowed,
                             ERecursionDirection direction) override;
    // KeyTable: false only under Restrict when the key is changing (dirty) and the
    // record has children. PtrTable: true for a NULL pointer in PtrField's buffer, else
    // whether some key holds it. Any other table: false. A null table throws 0x99513
    // "Link_On_Values::IsUpdateAllowedFor".
    bool IsUpdateAllowedFor(smart_ptr<const I_Table> table, uint32_t recID,
                            ERecursionDirection direction) const override;
    // False for RecID 0; for a KeyTable record, false only under Restrict when it has
    // children (on a link of a table to itself, children other than itself); true
    // for PtrTable; false for any other table.
    bool IsDeletionAllowedFor(smart_ptr<const I_Table> table, uint32_t recID,
                              ERecursionDirection direction) const override;
    smart_ptr<I_ForeignPlugin> get_ForeignPlugin() override;

    // ---- Link_Imp ----
    // With a schema and not temporary: the common items, then 91, 92, 89, 90.
    void WriteLinkProperties() override;
    // The common items, then PtrTable's constraints are rebuilt (Refresh), and a static
    // link is checked against its stored description.
    void ReadLinkProperties() override;

    // ---- I_Link2 ----
    uint16_t get_LeftType() const override { return 1; }
    // 1 (One) for a unique pointer field, else 0 (Many).
    uint16_t get_RightType() const override;
    uint32_t CountLinkedFrom1ToMany(uint32_t recID) const override;
    uint32_t CountLinkedFromManyTo1(uint32_t recID) const override;
    // The linked records in increasing order; null, not empty, when there are none.
    smart_ptr<ArraySet> FindLinkedFrom1ToMany(uint32_t recID) const override;
    smart_ptr<ArraySet> FindLinkedFromManyTo1(uint32_t recID) const override;
    // Every PtrTable record whose pointer is not NULL, whether or not a key matches it.
    smart_ptr<BitSet> FindAllLinkedInManyTable() const override;
    // Every KeyTable record that has children; null when none has.
    smart_ptr<BitSet> FindAllLinkedIn1Table() const override;
    // The key records that some pointer names, sized for KeyTable; null when no
    // pointer is set.
    smart_ptr<BitSet> FindAllLinkedParents() const override;
    // Fills this (empty) link from a binary link or an ObjectPtr field over the same
    // tables: each parent's key value goes into its children's pointers. Another link
    // on values is refused with xFeatureError ERR_FEATURE_NOT_SUPPORTED (0xA000)
    // "Convert RDB to RDB"; other kinds copy nothing. The conversion checks throw
    // xLinkError; a source that is no link throws 0x99513 "Link_On_Values::CopyLinksFrom".
    void CopyLinksFrom(smart_ptr<I_Link2> source) override;
    using Link2Ex_Imp::CopyLinksFrom;

    // ---- Link2Ex_Imp ----
    // The iterator of the field `table` offers to a merge join: KeyField for KeyTable
    // (on a link of a table to itself, for side 1), else PtrField. The field's index
    // iterator when it has an index, the record iterator of a RecID field, else null.
    smart_ptr<I_IndexIterator> get_IndexIterator(smart_ptr<const I_Table> table, uint16_t side) const override;

    // ---- I_LinkOnValues ----
    uint16_t get_FieldCount() const override { return 1; }
    // KeyField (PtrField) whatever the position.
    smart_ptr<I_Field> get_PrimaryKeyField(uint16_t position) const override;
    smart_ptr<I_Field> get_ForeignKeyField(uint16_t position) const override;

    // ---- Own ----
    virtual smart_ptr<I_Field> get_KeyField() const;
    // The field of the referring table that holds the key value.
    smart_ptr<I_Field> get_PTRField() const override;

    // The records of `target`'s table whose value equals the stored value of record
    // recID of `source`'s table; null for RecID 0, a missing record, a NULL value or
    // no match.
    smart_ptr<BitSet> get_MatchedRecords(uint32_t recID, const I_FieldEx& source, const I_FieldEx& target) const;
    // Writes `value` into PtrField for every record of the set, keeping PtrField's
    // index in step; PtrField's dirty flag is left as it was.
    void UpdateRecordsInManyTable(const smart_ptr<const Set>& records, const smart_ptr<const I_Value>& value) const;

private:
    bool IsSelfLink() const { return mKeyTable == mPtrTable; }
    bool IsKeyTable(const I_Table* table) const;
    bool IsPtrTable(const I_Table* table) const;
    // A NULL value of PtrField's type; xConstraintError 0x23000 when PtrField is not
    // nullable.
    smart_ptr<I_Value> NullPointer() const;
    // PtrField's default value, or an empty value of its type without one.
    smart_ptr<I_Value> DefaultPointer() const;
    // Writes one pointer with its index pair moved; on failure record and index are
    // as before.
    void WritePointer(uint32_t recID, const smart_ptr<const I_Value>& value) const;
    // The children of a key record that the ON DELETE rule acts on: the record itself
    // and records already being deleted further up a cascade left out; null for none.
    smart_ptr<BitSet> ChildrenToDeleteFor(uint32_t recID) const;
    // The ON DELETE rule over the children (not Restrict).
    void ApplyDeletionRule(uint32_t recID, const smart_ptr<BitSet>& children);

    mutable int32_t mRefCount = 0;
    I_FieldEx* mKeyField;
    I_FieldEx* mPtrField;
    I_TableEx* mKeyTable;
    I_TableEx* mPtrTable;
};

// The link as a link on one value, or null when it is of another kind (not counted).
inline const Link_On_Values* AsLinkOnValues(const I_Link* link)
{
    return dynamic_cast<const Link_On_Values*>(link);
}

} // namespace qmx
