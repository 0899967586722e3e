// Links between tables. Every link is an I_Link (id 1001), a storage of its own
// whose operations follow the nine of I_Storage; by its kind it also answers
// I_Link2 (1002: links between exactly two tables, one-to-one, one-to-many,
// many-to-many) or I_LinkOnValues (1008: links on key values, foreign keys).
// Slot orders are fixed.
//
// Record arguments are record ids of the table named beside them; searches answer
// records of the other (`toTable`) side.
#pragma once

#include <cstdint>

#include "base/io/I_Storage.h"
#include "base/object/Enumerations.h"
#include "base/object/I_Unknown.h"
#include "base/object/InterfaceTypes.h"
#include "base/object/smart_ptr.h"

namespace qmx
{

class I_Database;
class I_Field;
class I_Table;

class I_Link : public I_Storage
{
public:
    static constexpr uint32_t kIID = IID_I_Link;

    virtual uint16_t get_BranchCount() const = 0;
    virtual int32_t get_ID() const = 0;
    // True when the link joins these two tables.
    virtual bool get_IsBetween(smart_ptr<const I_Table> tableA, smart_ptr<const I_Table> tableB) const = 0;
    virtual smart_ptr<I_Database> get_Database() const = 0;
    virtual bool get_IsStatic() const = 0;
    virtual bool get_IsTemporary() const = 0;
    virtual ELinkKind get_Kind() const = 0;
    // A remote link answers a string shared by every link proxy: copy it before the
    // next call.
    virtual const String& get_LinkName() const = 0;
    virtual void put_LinkName(const String& name) = 0;
    virtual EOnDeletion get_OnDelete() const = 0;
    virtual void put_OnDelete(EOnDeletion rule) = 0;
    virtual EOnUpdate get_OnUpdate() const = 0;
    virtual void put_OnUpdate(EOnUpdate rule) = 0;
    // The table of a branch, 1 (left) to get_BranchCount(); null for other branches.
    virtual smart_ptr<I_Table> get_Table(uint32_t branch) const = 0;
    virtual smart_ptr<I_Table> get_Owner() const = 0;
    virtual void put_Owner(smart_ptr<I_Table> table) = 0;

    virtual uint32_t CountLinked(uint32_t recID, smart_ptr<const I_Table> fromTable, smart_ptr<const I_Table> toTable,
                                 ERecursionDirection direction) const = 0;
    virtual smart_ptr<ArraySet> FindLinked(uint32_t recID, smart_ptr<const I_Table> fromTable,
                                           smart_ptr<const I_Table> toTable, ERecursionDirection direction) const = 0;
    // The records linked to this record and to no other.
    virtual smart_ptr<ArraySet> FindExclusivelyLinked(uint32_t recID, smart_ptr<const I_Table> fromTable,
                                                      smart_ptr<const I_Table> toTable,
                                                      ERecursionDirection direction) const = 0;
    virtual smart_ptr<BitSet> FindAllLinked(smart_ptr<const I_Table> fromTable, smart_ptr<const I_Table> toTable,
                                            ERecursionDirection direction) const = 0;
    virtual smart_ptr<BitSet> FindLinkedAsBitSet(smart_ptr<Set> records, smart_ptr<const I_Table> fromTable,
                                                 smart_ptr<const I_Table> toTable,
                                                 ERecursionDirection direction) const = 0;
    // `recIDs`: one record id per branch, left branch first.
    virtual bool get_IsLinked(uint32_t* recIDs) const = 0;
    virtual void LinkRecords(uint32_t* recIDs) = 0;
    virtual void UnlinkRecords(uint32_t* recIDs) = 0;
    virtual void UnlinkRecords(uint32_t recID, smart_ptr<const I_Table> table, ERecursionDirection direction) = 0;
    virtual void DeleteLinkedRecords(uint32_t recID, smart_ptr<const I_Table> table, bool flag,
                                     ERecursionDirection direction) = 0;
    virtual void DeleteAllLinkedRecords(smart_ptr<const I_Table> table, bool flag, ERecursionDirection direction) = 0;
    virtual void UpdateLinkedRecords(uint32_t recID, smart_ptr<I_Table> table, bool flag,
                                     ERecursionDirection direction) = 0;
    virtual bool IsUpdateAllowedFor(smart_ptr<const I_Table> table, uint32_t recID,
                                    ERecursionDirection direction) const = 0;
    virtual bool IsDeletionAllowedFor(smart_ptr<const I_Table> table, uint32_t recID,
                                      ERecursionDirection direction) const = 0;
    virtual void FlushLink(bool flushTables) = 0;
    virtual void Compact() = 0;
    virtual void Defragment() = 0;
    // True when the report was written.
    virtual bool Diagnose(smart_ptr<I_OStream> report, EVerboseLevel level) = 0;
    virtual bool Diagnose(smart_ptr<I_Location> report, EVerboseLevel level) = 0;
    virtual void Repair() = 0;
    virtual smart_ptr<I_ForeignPlugin> get_ForeignPlugin() = 0;
};

class I_Link2 : public I_Unknown
{
public:
    static constexpr uint32_t kIID = IID_I_Link2;

    // The kind of each side: 0 many, 1 one.
    virtual uint16_t get_LeftType() const = 0;
    virtual uint16_t get_RightType() const = 0;
    virtual void LinkRecords(uint32_t leftRecID, uint32_t rightRecID) = 0;
    virtual void UnlinkRecords(uint32_t leftRecID, uint32_t rightRecID) = 0;
    virtual uint32_t CountLinkedFrom1ToMany(uint32_t recID) const = 0;
    virtual uint32_t CountLinkedFromManyTo1(uint32_t recID) const = 0;
    virtual smart_ptr<ArraySet> FindLinkedFrom1ToMany(uint32_t recID) const = 0;
    virtual smart_ptr<ArraySet> FindLinkedFromManyTo1(uint32_t recID) const = 0;
    virtual smart_ptr<BitSet> FindAllLinkedInManyTable() const = 0;
    virtual smart_ptr<BitSet> FindAllLinkedIn1Table() const = 0;
    virtual uint32_t CountLinkedChildren(uint32_t recID) const = 0;
    virtual uint32_t CountLinkedParents(uint32_t recID) const = 0;
    virtual smart_ptr<ArraySet> FindLinkedChildren(uint32_t recID) const = 0;
    virtual smart_ptr<ArraySet> FindLinkedParents(uint32_t recID) const = 0;
    virtual smart_ptr<BitSet> FindAllLinkedChildren() const = 0;
    virtual smart_ptr<BitSet> FindAllLinkedParents() const = 0;
    virtual int32_t DetectLinkDirection(smart_ptr<const I_Table> first, smart_ptr<const I_Table> second) const = 0;
    // The table on the other side from `table`.
    virtual smart_ptr<I_Table> get_OppositeTable(smart_ptr<const I_Table> table) const = 0;
    virtual void CopyLinksFrom(smart_ptr<I_Link2> source) = 0;
    virtual void CopyLinksFrom(smart_ptr<I_Link2> first, smart_ptr<I_Link2> second) = 0;
    virtual void CopyLinksTo(smart_ptr<I_Link2> first, smart_ptr<I_Link2> second) = 0;
};

class I_LinkOnValues : public I_Unknown
{
public:
    static constexpr uint32_t kIID = IID_I_LinkOnValues;

    // The number of key-field pairs that the link compares.
    virtual uint16_t get_FieldCount() const = 0;
    virtual smart_ptr<I_Field> get_PrimaryKeyField(uint16_t position) const = 0;
    virtual smart_ptr<I_Field> get_ForeignKeyField(uint16_t position) const = 0;
};

} // namespace qmx
