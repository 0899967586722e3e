// qmx::Link_On_Values_N: the foreign key over several fields. A record of the Many
// table (the pointer table, PtrTable) is linked with a record of the 1 table (the key
// table, KeyTable) when each of its pointer fields holds the value of the key field at
// the same position. Like the one-field link it stores no pairs: every question is a
// table search built over all the field pairs (ValueLinkSearch), and linking and
// unlinking write pointer values. A record whose values are partly NULL has no
// partner; records that are all NULL never meet either.
//
// Writes into pointer fields go straight to the fields' storage and indexes: no
// record update of PtrTable, trigger, constraint or other link is involved.
//
// The ON DELETE rule acts when a KeyTable record is deleted (Restrict refuses a record
// with children, Cascade deletes them, SetNull and Default write their pointers); the
// ON UPDATE rule when a key field of a KeyTable record changes.
//
// Schema items, after the common ones: 91 "LeftTable" (KeyTable's ID), 92
// "RightTable" (PtrTable's ID), 89 "LeftField" and 90 "RightField": the 16-bit IDs of
// the key fields and of the pointer fields in pair order, as decimal numbers
// separated by "," (a one-field link stores a single number there).
//
// The fields and tables are held by plain pointers (the lists of fields are the link's
// own copies): the database owns them together with the link and they outlive it.
#pragma once

#include <cstdint>
#include <vector>

#include "base/object/Array.h"
#include "base/object/ForeignPlugin.h"
#include "base/object/I_Link.h"
#include "base/object/smart_ptr.h"
#include "base/sets/ArraySet.h"
#include "base/sets/BitSet.h"
#include "engine/schema/links/Link_Imp.h"

namespace qmx
{

class I_Field;
class I_TableEx;
class I_Value;
class String;

using FieldArray = ArrayOfSmartPtrs<smart_ptr<I_Field>>;

class Link_On_Values_N final : public Link_Imp, public I_LinkOnValues, public ForeignPlugin_imp
{
public:
    // `keys` and `ptrs`: arrays of the same count, at least 1, copied. KeyTable is the
    // table of the first key field, PtrTable that of the first pointer field. With
    // `registerLink` the link adds itself to KeyTable and then PtrTable and is static
    // exactly when both are. The link is temporary when `temporary` is set or either
    // table is temporary (a table that is not kept must not leave a stored link). A
    // missing field, one that is no engine field or has no table, or empty or unequal
    // arrays throw xInternalError ERR_INTERNAL_INVALID_PARAMETER (0x99513)
    // "Link_On_Values_N::Link_On_Values_N".
    Link_On_Values_N(const smart_ptr<I_DatabaseEx>& database, int32_t id, const String& name,
                     const smart_ptr<FieldArray>& keys, const smart_ptr<FieldArray>& ptrs, EOnDeletion onDelete,
                     EOnUpdate onUpdate, bool registerLink, bool temporary);
    ~Link_On_Values_N() override;

    int32_t AddRef() const override { return ++mRefCount; }
    int32_t Release() const override;
    // 1001 I_Link, 1008 I_LinkOnValues, 1952 I_SchemaStorable, 608 I_ForeignPlugin.
    void* QueryInterface(uint32_t id) const override;

    // ---- I_Link ----
    uint16_t get_BranchCount() const override { return 2; }
    bool get_IsBetween(smart_ptr<const I_Table> tableA, smart_ptr<const I_Table> tableB) const override;
    ELinkKind get_Kind() const override { return kLinkKind_OnValues; }
    // 1 KeyTable, 2 PtrTable; null for any other branch.
    smart_ptr<I_Table> get_Table(uint32_t branch) const override;
    smart_ptr<I_Table> get_Owner() const override;
    // Nothing for KeyTable; any other table throws xLinkError ERR_LINK_WRONG_OWNER
    // (0x81506) (table name or empty, link name).
    void put_Owner(smart_ptr<I_Table> table) override;
    // `fromTable` KeyTable: the children of the record; `fromTable` not KeyTable and
    // either table PtrTable: its parents; otherwise 0 (null). The found records come
    // as an ArraySet in increasing order, empty (not null) when there are none. The
    // direction is not consulted.
    uint32_t CountLinked(uint32_t recID, smart_ptr<const I_Table> fromTable, smart_ptr<const I_Table> toTable,
                         ERecursionDirection direction) const override;
    smart_ptr<ArraySet> FindLinked(uint32_t recID, smart_ptr<const I_Table> fromTable, smart_ptr<const I_Table> toTable,
                                   ERecursionDirection direction) const override;
    // FindLinked.
    smart_ptr<ArraySet> FindExclusivelyLinked(uint32_t recID, smart_ptr<const I_Table> fromTable,
                                              smart_ptr<const I_Table> toTable,
                                              ERecursionDirection direction) const override;
    // `fromTable` KeyTable: the key records that have children (null when none has);
    // `fromTable` not KeyTable and either table PtrTable: the pointer records whose
    // pointers are all not NULL; otherwise null.
    smart_ptr<BitSet> FindAllLinked(smart_ptr<const I_Table> fromTable, smart_ptr<const I_Table> toTable,
                                    ERecursionDirection direction) const override;
    // Always null: the link answers searches record by record only.
    smart_ptr<BitSet> FindLinkedAsBitSet(smart_ptr<Set> records, smart_ptr<const I_Table> fromTable,
                                         smart_ptr<const I_Table> toTable,
                                         ERecursionDirection direction) const override;
    // recIDs: {KeyTable record, PtrTable record}. True when both records exist and
    // every stored pointer value compares equal (SmartCompare) to its key value.
    bool get_IsLinked(uint32_t* recIDs) const override;
    // Writes the key values into the pointers of PtrTable record recIDs[1]: those of
    // KeyTable record recIDs[0], or of the key fields' buffers for RecID 0.
    // xTableError ERR_TABLE_RECORD_NOT_FOUND (0x70504) (RecID, table name) for a
    // missing record, KeyTable's first; xLinkError ERR_LINK_TO_NULL (0x81520) (link
    // name, the two RecIDs) for a NULL key value, before anything is written.
    void LinkRecords(uint32_t* recIDs) override;
    // Sets every pointer of recIDs[1] to NULL. xLinkError ERR_LINKED_RECORDS_NOT_LINKED
    // (0x81517) (link name, the two RecIDs) when the pair is not linked;
    // xConstraintError ERR_CONSTRAINT_VIOLATION (0x23000) when a pointer field is not
    // nullable; both before anything is written.
    void UnlinkRecords(uint32_t* recIDs) override;
    // For a KeyTable record: the pointers of all its children become NULL (0x23000
    // when there are some and a pointer field is not nullable). Any other table:
    // nothing.
    void UnlinkRecords(uint32_t recID, smart_ptr<const I_Table> table, ERecursionDirection direction) override;
    // The ON DELETE rule for a KeyTable record that is being deleted, over its
    // children: Restrict throws xLinkError ERR_LINK_RESTRICT_VIOLATION (0x81521) (link
    // name), Cascade deletes them through PtrTable's DeleteRecord, SetNull writes NULL
    // into their pointers (0x23000 for a pointer that is not nullable) and Default the
    // pointer fields' defaults (an empty value for a field without one). On a link of
    // a table to itself the record is not its own child; a record whose deletion is
    // under way further up a cascade is not deleted again. A PtrTable record changes
    // no other record. A null table throws xInternalError 0x99513
    // "Link_On_Values_N::DeleteLinkedRecords".
    void DeleteLinkedRecords(uint32_t recID, smart_ptr<const I_Table> table, bool flag,
                             ERecursionDirection direction) override;
    // The same for every KeyTable record that has children, in increasing order.
    // Deleting all records of PtrTable changes no other record. A null table throws
    // 0x99513 "Link_On_Values_N::DeleteAllLinkedRecords".
    void DeleteAllLinkedRecords(smart_ptr<const I_Table> table, bool flag, ERecursionDirection direction) override;
    // The ON UPDATE rule, before KeyTable record recID (0: the current record) is
    // written with a changed key field (dirty, and a value other than the stored one): the children found by the
    // stored, old key values get the new key values (Cascade; nothing is written when one of them is NULL), NULL
    // (SetNull; 0x23000 for a pointer that is not nullable) or the pointer fields' defaults (Default). Restrict,
    // reached with `allowed` true, throws xConstraintError ERR_CONSTRAINT_DEFAULT_NOT_FOUND (0x23506). With `allowed`
    // false nothing happens when IsUpdateAllowedFor refuses.
    void UpdateLinkedRecords(uint32_t recID, smart_ptr<I_Table> table, bool allowed,
                             ERecursionDirection direction) override;
    // KeyTable: false only under Restrict when a key field is changing (dirty, to a
    // value other than the stored one) and the record has children. PtrTable: true when a pointer field's buffer value
    // is NULL, else whether some key record holds the buffer values. A null table on a link of a table to itself: as
    // PtrTable, the record being its own parent accepted. Any other table: false.
    bool IsUpdateAllowedFor(smart_ptr<const I_Table> table, uint32_t recID,
                            ERecursionDirection direction) const override;
    // KeyTable: false only under Restrict when the record has children (on a link of
    // a table to itself, children other than itself). PtrTable: true. Any other table:
    // false.
    bool IsDeletionAllowedFor(smart_ptr<const I_Table> table, uint32_t recID,
                              ERecursionDirection direction) const override;
    smart_ptr<I_ForeignPlugin> get_ForeignPlugin() override;

    // ---- Link_Imp ----
    // With a schema and not temporary: the common items, then 91, 92, 89, 90.
    void WriteLinkProperties() override;
    // The common items, then PtrTable's constraints are rebuilt (Refresh).
    void ReadLinkProperties() override;

    // ---- I_LinkOnValues ----
    uint16_t get_FieldCount() const override;
    // The field at that position (1-based); null outside 1 to get_FieldCount.
    smart_ptr<I_Field> get_PrimaryKeyField(uint16_t position) const override;
    smart_ptr<I_Field> get_ForeignKeyField(uint16_t position) const override;

    // ---- Own ----
    // The fields of the table whose IDs the text of item 89 or 90 lists, in its order:
    // decimal IDs of up to five digits separated by ",". An empty text gives an empty
    // array; anything else, or an ID the table does not hold, throws xFieldError
    // ERR_FIELD_NOT_FOUND (0x8050B).
    static smart_ptr<FieldArray> FieldsFromIDs(const I_TableEx& table, const String& text);

    virtual uint16_t get_LeftType() const { return 1; }
    // 0 (Many), whatever the pointer fields' unique flags.
    virtual uint16_t get_RightType() const { return 0; }
    // New arrays of the fields, each field with a new reference.
    virtual smart_ptr<FieldArray> get_KeyFields() const { return ArrayOf(mKeyFields); }
    virtual smart_ptr<FieldArray> get_PtrFields() const { return ArrayOf(mPtrFields); }

private:
    bool IsSelfLink() const { return mKeyTable == mPtrTable; }
    bool IsKeyTable(const I_Table* table) const;
    bool IsPtrTable(const I_Table* table) const;
    // Whether a key field is dirty and its buffer value differs from the stored value
    // of KeyTable record recID.
    bool KeyIsChanging(uint32_t recID) const;
    // The children of a key record, the parents of a pointer record; null for none.
    smart_ptr<BitSet> ChildrenOf(uint32_t recID) const;
    smart_ptr<BitSet> ParentsOf(uint32_t recID) const;
    // The children that the ON DELETE rule acts on: the record itself and records
    // already being deleted further up a cascade left out; null for none.
    smart_ptr<BitSet> ChildrenToDeleteFor(uint32_t recID) const;
    void ApplyDeletionRule(uint32_t recID, const smart_ptr<BitSet>& children);
    // One value per pointer field: NULL (0x23000 when a field is not nullable), its
    // default, or the key fields' buffer values.
    smart_ptr<ArrayOfSmartPtrs<smart_ptr<I_Value>>> NullPointers() const;
    smart_ptr<ArrayOfSmartPtrs<smart_ptr<I_Value>>> DefaultPointers() const;
    // Writes the values into the pointer fields of every record of the set, keeping
    // each field's index in step.
    void WritePointers(const smart_ptr<BitSet>& records, const ArrayOfSmartPtrs<smart_ptr<I_Value>>& values) const;
    void WritePointer(uint32_t field, uint32_t recID, const smart_ptr<I_Value>& value) const;

    mutable int32_t mRefCount = 0;
    // The fields by plain pointers, like the tables: a counted field would outlive
    // its table while the other table still holds the link.
    using Fields = std::vector<I_Field*>;
    static smart_ptr<FieldArray> ArrayOf(const Fields& fields);

    Fields mKeyFields;
    Fields mPtrFields;
    I_TableEx* mKeyTable;
    I_TableEx* mPtrTable;
};

} // namespace qmx
