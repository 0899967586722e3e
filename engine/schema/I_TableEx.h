// qmx::I_TableEx: the engine's own side of a table, reached from its I_Table side
// through QueryInterface. It adds to I_Table only what the engine's callers need.
#pragma once

#include <cstdint>
#include <memory>

#include "base/object/I_Table.h"
#include "base/object/InterfaceIds.h"

namespace qmx
{

class I_DatabaseEx;
class I_FieldEx;
class I_Record;
class I_TableStorage;
class LockConflict;
class Node_Explain;
class Set;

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
    // Every existing record not in `selection` (all of them for null), as a new set
    // that may be null when none is left. With an entry: a child entry of it with
    // FOR "Table", the table's name, the start and end times, DO "InvertSelection"
    // and ROWS.
    virtual smart_ptr<BitSet> InvertSelection_WithExplain(smart_ptr<BitSet> selection,
                                                          Node_Explain* explain) const = 0;
};

} // namespace qmx
