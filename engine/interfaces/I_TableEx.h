// qmx::I_TableEx: the engine's own side of a table, reached from its I_Table side
// through QueryInterface. It adds to I_Table only what the engine's callers need.
#pragma once

#include <cstdint>
#include <memory>

#include "base/object/Array.h"
#include "base/object/I_Table.h"
#include "base/object/InterfaceIds.h"
#include "engine/interfaces/I_Trigger.h"

namespace qmx
{

class I_DatabaseEx;
class Field_Imp;
class I_FieldEx;
class I_Link;
class I_Record;
class I_Trigger;
class I_TableStorage;
class LockConflict;
class Node_Explain;
class Set;
class Table_Statistics;

class I_TableEx : public I_Table
{
public:
    static constexpr uint32_t kIID = IID_I_TableEx;

    virtual smart_ptr<I_TableStorage> get_Storage() const = 0;
    // The field of that name, or null; a miss is logged as a warning while the
    // warnings mode is on.
    virtual smart_ptr<I_FieldEx> get_FieldEx(const String& name) const = 0;
    // Locks the records of `records` (every record when it is null) with lock kind
    // `kind` (1 shared, 2 exclusive) for `owner`, all or none; with `pointed` the
    // records they point to are locked first. The refusal, or null when granted. A
    // table without a lock file makes one first.
    virtual std::unique_ptr<LockConflict> LockSet(const smart_ptr<Set>& records, uint8_t kind, uint16_t owner,
                                                  bool pointed) = 0;
    // The counterpart of LockSet; true when every record was unlocked.
    virtual bool UnlockSet(const smart_ptr<Set>& records, uint16_t owner, bool pointed) = 0;
    // The table's current record; not counted (the table owns it).
    virtual I_Record* get_Record() const = 0;
    // The next field ID, advancing the counter; 0 once the counter has reached 0xFFFF.
    virtual uint16_t GetNextFieldID() = 0;
    // True for a table whose structure the host's code declares.
    virtual bool get_IsStatic() const = 0;
    virtual smart_ptr<I_DatabaseEx> get_DatabaseEx() const = 0;
    // Registers a link of the table, once however often it is given; the table then
    // applies it on every deletion and update of a record.
    virtual void AddLink(const smart_ptr<I_Link>& link) = 0;
    // Unregisters a link of the table; a foreign key standing on it leaves the table
    // first. A link not registered changes nothing.
    virtual void RemoveLink(const smart_ptr<I_Link>& link) = 0;
    // The table is being dropped: every link goes, last registered first.
    virtual void RemoveAllLinks() = 0;
    // Every existing record not in `selection` (all of them for null), as a new set
    // that may be null when none is left. With an entry: a child entry of it with
    // FOR "Table", the table's name, the start and end times, DO "InvertSelection"
    // and ROWS.
    virtual smart_ptr<BitSet> InvertSelection_WithExplain(smart_ptr<BitSet> selection,
                                                          Node_Explain* explain) const = 0;
    // The built-in fields ("RecID", "OID") at the head of the record's field list: 0
    // for a result table, else 2 once they are made.
    virtual uint16_t get_InternalFieldCount() const = 0;
    // The user-defined calculated fields.
    virtual uint16_t get_MethodCount() const = 0;
    // Replaces the record storage (a join table gets its storage this way).
    virtual void put_Storage(smart_ptr<I_TableStorage> storage) = 0;
    // True while a cursor or a statement holds the table.
    virtual bool get_InUse() const = 0;
    virtual void put_InUse(bool inUse) = 0;
    // The table's counters; not counted, lives as long as the table.
    virtual Table_Statistics* get_Statistics() = 0;
    // User field `position` (1-based, after the built-in fields), or null.
    virtual smart_ptr<I_FieldEx> get_FieldEx(uint16_t position) const = 0;
    // The user field of that ID, or null.
    virtual smart_ptr<I_FieldEx> GetFieldByID(uint16_t id) const = 0;
    virtual smart_ptr<I_FieldEx> CreateFieldEx(const String& name, uint32_t type, uint16_t flags,
                                               smart_ptr<const I_PropertyContainer> properties) = 0;
    // A new field takes the table's pair of ciphers.
    virtual void CopyEncryptorsTo(Field_Imp& field) = 0;
    // put_RecID reading only `fields` (all for null).
    virtual bool put_RecID_ex(uint32_t recId, smart_ptr<ArrayOfSmartPtrs<smart_ptr<I_FieldEx>>> fields) = 0;

    // Trigger slots: one per event (insert, update, delete), action time (BEFORE,
    // AFTER) and level (row, statement). CheckTrigger throws xTriggerError
    // ERR_TRIGGER_EXISTS (0x91506) when a slot the trigger needs is taken and
    // ERR_TRIGGER_TIME (0x91504) for a time without slots (none, INSTEAD OF).
    virtual void CheckTrigger(smart_ptr<I_Trigger> trigger) = 0;
    // The trigger takes the slots of its event bits, time and level.
    virtual void RegisterTrigger(smart_ptr<I_Trigger> trigger) = 0;
    // Every slot that holds the trigger is emptied.
    virtual void UnRegisterTrigger(smart_ptr<I_Trigger> trigger) = 0;
    // The trigger of a slot; null when it is empty or for an event or time without slots.
    virtual smart_ptr<I_Trigger> get_Trigger(ETriggerEvent event, ETriggerActionTime time, bool forEachRow) const = 0;
    // The number of filled slots (0 to 12).
    virtual uint16_t get_TriggerCount() const = 0;

    // AddRecord, the record taking the id `recId` (0: AddRecord itself, the id the
    // storage picks). An id that a record holds, or any id on a storage that chooses
    // none, is refused with xConstraintError ERR_CONSTRAINT_UNIQUE_VIOLATION (0x23503)
    // naming the table, its identity field (else "RecID") and the id; an id past the
    // last slot that would leave the table more than 2^24 ids without a record (every
    // one of them a slot in each of its fields' files) with xInternalError
    // ERR_INTERNAL_INVALID_PARAMETER (0x99513) naming the id and the table. Both come
    // after the constraints' checks and before anything is written.
    virtual uint32_t AddRecordAt(uint32_t recId) = 0;
    // The per-row parts of AddRecordAt and UpdateRecord, for a caller that fires the
    // statement triggers itself; each checks only the read-only storage.
    virtual uint32_t AddRecord_WithOut_OnEachStatement_Triggers_ex(uint32_t recId) = 0;
    virtual void UpdateRecord_WithOut_OnEachStatement_Triggers_ex(uint32_t recId) = 0;
    // AddRecordAt's own work without any trigger or guard.
    virtual uint32_t AddRecord_WithOut_Triggers_ex(uint32_t recId) = 0;

    // Record locks of one record or a set (null: every record) for `owner`, lock kind
    // 1 shared or 2 exclusive. A refusal is a conflict (owned by the caller) naming
    // the table and the record, null when granted. The lock operations make the lock
    // file when there is none; get_LockType and get_Locked_Set never make it.
    // The kind held on the record; 0 when none or without a lock file.
    virtual uint8_t get_LockType(uint32_t recId) const = 0;
    virtual std::unique_ptr<LockConflict> LockRecord(uint32_t recId, uint8_t kind, uint16_t owner) = 0;
    virtual bool UnlockRecord(uint32_t recId, uint16_t owner) = 0;
    // False for a record that holds a shared lock (and on a read-only storage).
    virtual bool CanModifyRecord(uint32_t recId) = 0;
    // The records of the set that could not be locked so now, or null when none
    // (and without a lock file).
    virtual smart_ptr<Set> get_Locked_Set(const smart_ptr<Set>& records, uint8_t kind, uint16_t owner) = 0;
    // The records that the table's calculated fields reach in other tables from the
    // records of the set, locked or unlocked in those tables.
    virtual std::unique_ptr<LockConflict> Lock_PointedSet(const smart_ptr<Set>& records, uint8_t kind,
                                                          uint16_t owner) = 0;
    virtual bool Unlock_PointedSet(const smart_ptr<Set>& records, uint16_t owner) = 0;

    // FirstRecord and its siblings reading only `fields` (all for null).
    virtual bool FirstRecord_ex(smart_ptr<ArrayOfSmartPtrs<smart_ptr<I_FieldEx>>> fields) = 0;
    virtual bool LastRecord_ex(smart_ptr<ArrayOfSmartPtrs<smart_ptr<I_FieldEx>>> fields) = 0;
    virtual bool NextRecord_ex(smart_ptr<ArrayOfSmartPtrs<smart_ptr<I_FieldEx>>> fields) = 0;
    virtual bool PrevRecord_ex(smart_ptr<ArrayOfSmartPtrs<smart_ptr<I_FieldEx>>> fields) = 0;

    // Whether the database's first volume keeps numbers in the other byte order.
    virtual bool get_NeedSwap() const = 0;
};

} // namespace qmx
