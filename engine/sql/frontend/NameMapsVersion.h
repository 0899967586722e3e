// qmx::zsql::NameMapsVersion: the change counts of a database's table and view name
// maps. A table or view made, dropped or renamed, by a schema statement or through
// an object's own interface, moves one of them, so two equal versions mean that every
// name still names the object it named.
#pragma once

#include <cstdint>

#include "engine/interfaces/I_DatabaseEx.h"
#include "engine/schema/HashMap.h"

namespace qmx
{
namespace zsql
{

struct NameMapsVersion
{
    uint32_t tables = 0;
    uint32_t views = 0;
    // False without a database, or for one that keeps no name maps: such a version
    // equals none.
    bool known = false;

    static NameMapsVersion Of(I_DatabaseEx* database)
    {
        NameMapsVersion version;
        const HashMap* tableNames = database ? database->get_HashOfTables() : nullptr;
        const HashMap* viewNames = database ? database->get_HashOfViews() : nullptr;
        if (tableNames && viewNames)
            version = {tableNames->get_Changes(), viewNames->get_Changes(), true};
        return version;
    }

    bool operator==(const NameMapsVersion& other) const
    {
        return known && other.known && tables == other.tables && views == other.views;
    }
    bool operator!=(const NameMapsVersion& other) const { return !(*this == other); }
};

} // namespace zsql
} // namespace qmx
