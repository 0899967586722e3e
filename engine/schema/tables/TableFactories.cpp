/*
 * Turns a storage kind into new objects: one switch builds the record storage, the other the
 * current record. Both must be kept in step when a kind is added. An unknown kind yields null
 * rather than an exception, so callers have to test the result.
 */
#include "engine/schema/tables/TableFactories.h"

#include "engine/schema/tables/Record_Join.h"
#include "engine/schema/tables/Record_Separate.h"
#include "engine/schema/tables/Record_Solid.h"
#include "engine/schema/tables/TableStorage_Indirect.h"
#include "engine/schema/tables/TableStorage_Separate.h"
#include "engine/schema/tables/TableStorage_Solid.h"

namespace qmx
{

smart_ptr<I_TableStorage> CreateTableStorage(const smart_ptr<I_TableEx>& table, ETableKind kind,
                                             EStorageType storage, uint32_t storageKind)
{
    switch (storageKind)
    {
    case 1:
        return smart_ptr<I_TableStorage>(new TableStorage_Separate(table.get(), kind, storage));
    case 2:
        return smart_ptr<I_TableStorage>(new TableStorage_Solid(table.get()));
    case 3:
        return smart_ptr<I_TableStorage>(new TableStorage_BitSet(table.get()));
    case 4:
        return smart_ptr<I_TableStorage>(new TableStorage_ArraySet(table.get()));
    default:
        // Kind 5 ends here too, although CreateRecord has a record for it.
        return smart_ptr<I_TableStorage>();
    }
}

} // namespace qmx

qmx::I_Record* CreateRecord(uint32_t storageKind, qmx::I_TableEx* table)
{
    switch (storageKind)
    {
    // Selections differ from a disk table in their storage only, so they share its record class.
    case 1:
    case 3:
    case 4:
        return new qmx::Record_Separate(table);
    case 2:
        return new qmx::Record_Solid(table);
    case 5:
        return new qmx::Record_Join(table);
    default:
        return nullptr;
    }
}
