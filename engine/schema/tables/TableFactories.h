// The factories of a table's record storage and current record, by storage kind:
//   1 a disk table (TableStorage_Separate, Record_Separate)
//   2 a fixed-row table (TableStorage_Solid, Record_Solid)
//   3, 4 selections over a BitSet or an ArraySet (Record_Separate)
//   5 a join table: no storage until the join gives one (Record_Join)
// Any other kind gives neither.
#pragma once

#include <cstdint>

#include "base/object/Enumerations.h"
#include "base/object/smart_ptr.h"

namespace qmx
{

class I_Record;
class I_TableEx;
class I_TableStorage;

// The storage keeps `table` without a reference. Kind 2 is always built with table
// kind 0 and storage type 0; the selection storages (3, 4) start without a selection.
smart_ptr<I_TableStorage> CreateTableStorage(const smart_ptr<I_TableEx>& table, ETableKind kind,
                                             EStorageType storage, uint32_t storageKind);

} // namespace qmx

// A new record (a kind of Record_Imp, reference count 0) that keeps `table` without a
// reference, or null.
extern "C" qmx::I_Record* CreateRecord(uint32_t storageKind, qmx::I_TableEx* table);
