// qmx::ZObjectPtr: the field of type code 30 (ObjectPtr). Each record of the table
// that owns the field (the owner table) stores in it the RecID of one record of the
// target table, or 0 for none: a plain 4-byte slot a record in the column file. The
// same object is the link of kind 0 between the target table (the "1" side, table 1,
// the parents) and the owner table (the "many" side, table 2, the children): it is
// registered with both tables and the database and carries an ON DELETE rule that
// tables apply through I_Link when a target record goes away. It keeps no file of
// its own beyond the field's: every link operation reads and writes the pointers
// and searches the field's index (an ObjectPtr field is always indexed).
//
// The object has two schema parts: the field's (answered for 1952), an item of its
// table, and the link's, an item of the database holding, after the common link
// items, 91 "LeftTable" (owner table ID), 92 "RightTable" (target table ID) and
// 89 "LeftField" (the field's ID).
//
// The target table and the link's database are held without a reference: the
// database owns its tables, which own their fields.
#pragma once

#include <cstdint>

#include "base/object/ForeignPlugin.h"
#include "base/object/I_Link.h"
#include "base/object/I_TypedFields.h"
#include "base/sets/ArraySet.h"
#include "base/sets/BitSet.h"
#include "engine/schema/fields/Field_Imp.h"
#include "engine/schema/links/Link2Ex_Imp.h"

namespace qmx
{

class I_OStream;

// The link side of the field. The field and the link both have a Diagnose of the same
// form; this class sends the link's to DiagnoseLink so that each side keeps its own.
class ObjectPtrLink : public Link2Ex_Imp
{
public:
    // No database, link ID 0, an empty name, ON DELETE and ON UPDATE SetNull, not
    // temporary.
    ObjectPtrLink();

    using Link_Imp::Diagnose;
    bool Diagnose(smart_ptr<I_OStream> report, EVerboseLevel level) override { return DiagnoseLink(report, level); }
    virtual bool DiagnoseLink(const smart_ptr<I_OStream>& report, EVerboseLevel level) = 0;
};

class ZObjectPtr final : public I_FldObjectPtr, public Field_Imp, public ObjectPtrLink
{
    QMX_IMPLEMENT_UNKNOWN

public:
    explicit ZObjectPtr(const String& name);
    // Releases the foreign-plugin object only.
    ~ZObjectPtr() override;

    // 601 I_Field, 651 I_FieldEx, 502 I_Encryptable, 554 I_EncryptableEx, 1952 I_SchemaStorable and
    // 608 I_ForeignPlugin of the field, 604 I_FldObjectPtr, 1001 I_Link, 1002 I_Link2.
    const INTERFACE_ITEM* GetInterfaceTable() const;

    // ---- I_FldObjectPtr ----
    // Adds the link to the owner table and the target, takes the owner's database
    // (static while it is not open, temporary for a RAM or temporary owner), an ID
    // and a name ("Link_" and the ID) when it has none, registers with the database
    // and writes the link's item when the database has a catalogue. Calling it again
    // changes nothing but rewrites the item. A field of a system table (the
    // catalogue's own) registers with its tables only.
    void RegisterAsLink() override;
    smart_ptr<I_Table> get_Target() const override;
    // Every pointer of the owner table becomes 0 when a target was set (except while
    // the database reads its schema), the link leaves the old target and joins the
    // new one (null: none); then "RightTable" is written. A catalogue table is the
    // target of no user table's pointer: xLinkError ERR_LINK_WRONG_TABLE (0x81505,
    // its name, the link's name), nothing changed.
    void put_Target(smart_ptr<I_Table> table) override;
    EOnDeletion get_OnDelete() const override { return Link_Imp::get_OnDelete(); }
    // 4 (Default) is stored as 1 (SetNull): an ObjectPtr has no default to fall back
    // on. A rule outside 1 to 4 is refused as by every link. Then "DeletionControl".
    void put_OnDelete(EOnDeletion rule) override;
    // The pointer held by the current record's value; 0 for none (or NULL).
    uint32_t get_TargetValue() const override;
    // Throws xLinkError ERR_LINK_RESTRICT_VIOLATION (0x81521) with the link name,
    // leaving the value as it was, unless the target table has that record (so 0 and
    // a field without target are refused).
    void put_TargetValue(uint32_t recID) override;
    // Every owner record whose pointer field holds the key value of a record of the
    // key field's table gets that record's RecID.
    void ConvertFromRDB(smart_ptr<I_Field> keyField, smart_ptr<I_Field> pointerField) override;

    // ---- Field_Imp ----
    uint16_t get_FlagsAlwaysON() const override { return 0x0002; }
    uint16_t get_FlagsAlwaysOFF() const override { return 0x0160; }
    // The field's properties, then "OnUpdate" and "OnDeletion" ("Target" is not
    // reported).
    smart_ptr<I_PropertyContainer> get_Properties() const override;
    // Takes the owner's database and "LINK_NAME" (checked unique), then builds the
    // field; its properties give "Target" and "OnDeletion".
    void FinishCreate(smart_ptr<I_Table> table, uint32_t type, uint16_t flags,
                      smart_ptr<const I_PropertyContainer> properties) override;
    // A field converted into an ObjectPtr: database, ID and name first, then the
    // field's conversion, then the registrations and the link's item.
    void FinishConvert(smart_ptr<I_Table> table, uint32_t type, uint16_t flags,
                       smart_ptr<const I_PropertyContainer> properties) override;
    // The field's own properties, then "Target" (through put_Target) and "OnDeletion"
    // (stored as given: 4 stays 4).
    void ProcessProperties(const smart_ptr<const I_PropertyContainer>& properties) override;
    // What "Target" and "OnDeletion" give a field made without creation properties,
    // once it is built.
    void TakeTarget(smart_ptr<I_Table> target, EOnDeletion rule);
    // The field's ID, and the link item's "LeftField" with it: a converted field
    // takes its ID after its FinishConvert wrote the item.
    void put_ID(uint16_t id) override;
    // The twin that rebuilds the field's files is no link: it never registers.
    void InitConvertTwin(Field_Imp& twin) override;

    // ---- I_Link ----
    using Field_Imp::get_Table;
    using Link2Ex_Imp::CopyLinksFrom;
    using Link2Ex_Imp::LinkRecords;
    using Link2Ex_Imp::UnlinkRecords;
    ELinkKind get_Kind() const override { return kLinkKind_ObjectPtr; }
    // 1 the target table, 2 the owner table; null for any other branch.
    smart_ptr<I_Table> get_Table(uint32_t branch) const override;
    // The target: the link is owned by its target.
    smart_ptr<I_Table> get_Owner() const override;
    // Only the target is accepted (nothing happens); any other table throws
    // xLinkError ERR_LINK_WRONG_OWNER (0x81506) (its name or empty, link name).
    void put_Owner(smart_ptr<I_Table> table) override;
    // recIDs: {target RecID, owner RecID}. True when the owner record exists and
    // points at the target record.
    bool get_IsLinked(uint32_t* recIDs) const override;
    // Points owner record recIDs[1] at target record recIDs[0], keeping the index in
    // step. Every check runs before anything is written: xLinkError
    // ERR_LINK_WRONG_OWNER ("NULL", link name) without target; xTableError
    // ERR_TABLE_RECORD_NOT_FOUND (0x70504) (RecID, table name) for a missing target,
    // then owner record; ERR_LINKED_RECORDS_ALREADY_LINKED (0x81518) (link name, the
    // two RecIDs); xConstraintError ERR_CONSTRAINT_UNIQUE_VIOLATION (0x23503) (owner
    // table name, index name) when a unique field's parent has a child already.
    void LinkRecords(uint32_t* recIDs) override;
    // Gives owner record recIDs[1] the empty value (0, NULL for a nullable field);
    // ERR_LINKED_RECORDS_NOT_LINKED (0x81517) (link name, the two RecIDs) when the
    // pair is not linked.
    void UnlinkRecords(uint32_t* recIDs) override;
    // For a target record: every owner record pointing at it gets the empty value.
    // Any other table: nothing. A null table throws xInternalError
    // ERR_INTERNAL_INVALID_PARAMETER (0x99513) "ZObjectPtr::UnlinkRecords".
    void UnlinkRecords(uint32_t recID, smart_ptr<const I_Table> table, ERecursionDirection direction) override;
    // An ObjectPtr has no action on update of a parent.
    void UpdateLinkedRecords(uint32_t, smart_ptr<I_Table>, bool, ERecursionDirection) override {}
    // A target record being deleted (also on a self-pointing field): its children
    // are deleted (Cascade; on a self-pointing field their pointers become 0 first),
    // refused with xLinkError ERR_LINK_RESTRICT_VIOLATION (0x81521) (link name)
    // before anything changes (Restrict), or given the empty value (SetNull, and
    // Default, which an ObjectPtr has none of); other rules do nothing. A record
    // pointing at itself, or one whose deletion a cascade further up has begun (a
    // cycle of cascading links), is not deleted again. An owner record being deleted
    // gets pointer 0 unless `keepOwnPointer`. Other tables: nothing. A null table
    // throws 0x99513 "ZObjectPtr::DeleteLinkedRecords". A failing cascade leaves the
    // children deleted before it deleted.
    void DeleteLinkedRecords(uint32_t recID, smart_ptr<const I_Table> table, bool keepOwnPointer,
                             ERecursionDirection direction) override;
    // The same for all records of `table`; the children are deleted as one set. For
    // the owner table without `keepOwnPointers` every set pointer becomes 0. A null
    // table throws 0x99513 "ZObjectPtr::DeleteAllLinkedRecords".
    void DeleteAllLinkedRecords(smart_ptr<const I_Table> table, bool keepOwnPointers,
                                ERecursionDirection direction) override;
    // True while the field's value is unchanged; otherwise false exactly when the
    // current value is a non-zero RecID that the target table does not have (a
    // field without target accepts only 0). A null table throws 0x99513
    // "ZObjectPtr::IsUpdateAllowedFor".
    bool IsUpdateAllowedFor(smart_ptr<const I_Table> table, uint32_t recID,
                            ERecursionDirection direction) const override;
    // False for RecID 0. For the target table (and the owner when it is the target
    // too): false exactly under Restrict with children. For the owner table of a
    // field pointing elsewhere, or without target: true. Other tables: false. A null
    // table throws 0x99513 "ZObjectPtr::IsDeletionAllowedFor".
    bool IsDeletionAllowedFor(smart_ptr<const I_Table> table, uint32_t recID,
                              ERecursionDirection direction) const override;
    smart_ptr<I_ForeignPlugin> get_ForeignPlugin() override;

    // ---- I_Link2 ----
    uint16_t get_LeftType() const override { return 1; }
    // 1 for a unique pointer, else 0.
    uint16_t get_RightType() const override { return get_Unique() ? 1 : 0; }
    // The number of owner records pointing at target record `recID`.
    uint32_t CountLinkedFrom1ToMany(uint32_t recID) const override;
    // 1 when owner record `recID` points somewhere, else 0.
    uint32_t CountLinkedFromManyTo1(uint32_t recID) const override;
    // The owner records pointing at `recID`; null without target or when the target
    // table has no such record.
    smart_ptr<ArraySet> FindLinkedFrom1ToMany(uint32_t recID) const override;
    // The pointer of owner record `recID` as a set of one; null for pointer 0 or a
    // missing owner record.
    smart_ptr<ArraySet> FindLinkedFromManyTo1(uint32_t recID) const override;
    // The owner records with a non-zero pointer.
    smart_ptr<BitSet> FindAllLinkedInManyTable() const override;
    smart_ptr<BitSet> FindAllLinkedChildren() const override { return FindAllLinkedInManyTable(); }
    // Every target record some pointer names, sized for the target table (an empty
    // set when none, null without target), read from the field's index.
    smart_ptr<BitSet> FindAllLinkedIn1Table() const override;
    smart_ptr<BitSet> FindAllLinkedParents() const override;
    // Takes over the pairs of a link between the same tables (ConvertLink_Checks,
    // then Convert_LinkData_To_ObjectPtr). A source that is no link throws 0x99513
    // "ZObjectPtr::CopyLinksFrom".
    void CopyLinksFrom(smart_ptr<I_Link2> source) override;

    // ---- Link2Ex_Imp / Link_Imp ----
    // The target side (the target table given, or side 1 of a self-pointing field):
    // the target's existing records in RecID order; otherwise the field's index.
    smart_ptr<I_IndexIterator> get_IndexIterator(smart_ptr<const I_Table> table, uint16_t side) const override;
    // Nothing for a temporary owner table; else the common items, 91 owner ID,
    // 92 target ID (with a target) and 89 the field's ID.
    void WriteLinkProperties() override;
    // Restores the target and rule from the link's item and registers the link with
    // the owner table and the database. A field declared while its database was
    // closed (static) must agree with the item: xLinkError ERR_LINK_WRONG_TABLE
    // (0x81505) (current target's name or empty, GetStrDescriptor) or
    // ERR_LINK_WRONG_ON_DELETE_FLAG (0x81522) (GetStrDescriptor), nothing registered.
    // A target that is not there or is a catalogue table, or a rule out of range,
    // refuses the database (CatalogueItem).
    void ReadLinkProperties() override;
    // Checks that every non-zero pointer names a live target record; a report
    // section with one line per dangling pointer above verbose level 2.
    bool DiagnoseLink(const smart_ptr<I_OStream>& report, EVerboseLevel level) override;

    // ---- Own ----
    // Sets the static flag of both schema parts.
    void put_IsStatic(bool isStatic);
    // "<link name> (<owner>.<field> )", the text of link errors.
    String GetStrDescriptor() const;
    // Every record of the set gets the value, through an ApplyFormula task.
    void UpdateValue(const smart_ptr<const Set>& records, const smart_ptr<const I_Value>& value);

private:
    I_TableEx* OwnerTable() const;
    bool IsTarget(const I_Table* table) const { return table && mTarget && table == TargetAsTable(); }
    bool IsOwner(const I_Table* table) const;
    const I_Table* TargetAsTable() const;
    // Link part of the object as its schema-storable side.
    I_SchemaStorable_Impl& LinkPart() { return *static_cast<Link_Imp*>(this); }
    const I_SchemaStorable_Impl& LinkPart() const { return *static_cast<const Link_Imp*>(this); }
    I_SchemaStorable_Impl& FieldPart() { return *static_cast<Field_Imp*>(this); }
    const I_SchemaStorable_Impl& FieldPart() const { return *static_cast<const Field_Imp*>(this); }
    // The target change behind put_Target, ProcessProperties and ReadLinkProperties.
    void ChangeTarget(const smart_ptr<I_Table>& table);
    // The link takes the owner table's database.
    void TakeOwnerDatabase();
    // "LINK_NAME" of the properties, checked unique, becomes the link name.
    void TakeLinkName(const smart_ptr<const I_PropertyContainer>& properties);
    // A type-30 value holding `recID`, not nullable.
    static smart_ptr<I_Value> PointerValue(uint32_t recID);
    // A clone of the field's value holding `recID`: searches take the field's kind.
    smart_ptr<I_Value> SearchValue(uint32_t recID) const;
    // A fresh clone of the field's value: 0, or NULL for a nullable field.
    smart_ptr<I_Value> EmptyValue() const;
    // The pointer stored for owner record `recID`.
    uint32_t StoredPointer(uint32_t recID) const;
    // Every owner record pointing at target record `recID`; null when none.
    smart_ptr<BitSet> Children(uint32_t recID) const;
    // Writes `value` as owner record `recID`'s pointer, the index pair moved.
    void WritePointer(uint32_t recID, const smart_ptr<I_Value>& value);
    // ON DELETE for the children of one parent, or of all parents.
    void ApplyDeletionRule(const smart_ptr<BitSet>& children, bool asSet);

    I_TableEx* mTarget = nullptr;
    smart_ptr<ForeignPlugin> mForeignPlugin;
    // A twin of ConvertStorage: its FinishConvert builds files only.
    bool mFilesTwin = false;
};

} // namespace qmx
