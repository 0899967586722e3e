// A double of a link on values (kind 3) between the key field of one table (side 1)
// and the referencing field of another (side 2), over the tables' real fields. It
// keeps the contract the tables and the constraints rely on:
// - IsUpdateAllowedFor: a null table throws xInternalError 0x99513; on the
//   referencing table, true when the referencing field's pending value is NULL or a
//   key record holds it; on the key table, false only when the key's pending value is
//   not NULL, the key field is dirty, the ON UPDATE rule is Restrict and records refer
//   to the record's stored key;
// - IsDeletionAllowedFor: false for RecID 0 and for a table of neither side; on the
//   key table under ON DELETE Restrict, false while records refer to the record;
// - DeleteLinkedRecords on the key table: nothing without referring records; Restrict
//   throws xLinkError 0x81521 (the link's name); Cascade deletes the referring
//   records; on the referencing table nothing;
// - UpdateLinkedRecords: nothing unless the key table's key changes while records
//   refer to it, which this double does not carry out (an unexpected call).
// A NULL key is referred to by no record. The tables and fields are not counted. It
// keeps no files of its own: its storage operations do nothing.
// Like a stored link it is schema-storable (1952): an item of kind "Link" without a
// parent until it is given one, with no properties of its own.
#pragma once

#include <cstdint>

#include "engine/interfaces/I_FieldEx.h"
#include "engine/schema/I_SchemaStorable_Impl.h"
#include "tests/support/FakeLink.h"

namespace qmx
{
namespace test
{

class KeyValueLink : public FakeLink, public I_SchemaStorable_Impl
{
    QMX_IMPLEMENT_UNKNOWN

public:
    KeyValueLink(const UChar* name, I_FieldEx& key, I_FieldEx& pointer);
    ~KeyValueLink() override;

    // 1001 I_Link, 1952 I_SchemaStorable.
    const INTERFACE_ITEM* GetInterfaceTable() const;

    bool temporary = false;
    EOnDeletion onDelete = kOnDelete_Restrict;
    EOnUpdate onUpdate = kOnUpdate_Restrict;
    // Set to true when the link is destroyed.
    bool* destroyed = nullptr;

    void Create() override {}
    void Open() override {}
    void Close() override {}
    void Flush() override {}
    void FlushLink(bool) override {}
    bool get_IsTemporary() const override { return temporary; }
    EOnDeletion get_OnDelete() const override { return onDelete; }
    EOnUpdate get_OnUpdate() const override { return onUpdate; }
    smart_ptr<I_Table> get_Table(uint32_t branch) const override;
    bool IsUpdateAllowedFor(smart_ptr<const I_Table> table, uint32_t recId, ERecursionDirection) const override;
    bool IsDeletionAllowedFor(smart_ptr<const I_Table> table, uint32_t recId, ERecursionDirection) const override;
    void DeleteLinkedRecords(uint32_t recId, smart_ptr<const I_Table> table, bool, ERecursionDirection) override;
    void UpdateLinkedRecords(uint32_t recId, smart_ptr<I_Table> table, bool, ERecursionDirection) override;
    bool get_IsStatic() const override { return false; }
    smart_ptr<I_SchemaStorable> CreateElementInstance(SysItemKind, uint32_t) override { return nullptr; }

private:
    // The referencing records of key record `recId` (its stored key); null when none.
    smart_ptr<BitSet> Referring(uint32_t recId) const;

    I_FieldEx& mKey;
    I_FieldEx& mPointer;
    I_Table* mKeyTable;
    I_Table* mPointerTable;
};

} // namespace test
} // namespace qmx
