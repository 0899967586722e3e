// What both CREATE TABLE statements do alike: the table kind and storage type their
// head asks for, the IF NOT EXISTS lookup, and building a new table whole or not at
// all.
#pragma once

#include "base/object/Enumerations.h"
#include "base/object/I_Table.h"
#include "base/object/smart_ptr.h"
#include "base/text/String.h"
#include "engine/sql/schema/Node_TabledDef.h"

namespace qmx
{
namespace zsql
{

class SqlEnvironment;

// 2 for SYSTEM; 1 for every TEMPORARY form; else 0.
ETableKind CreatedTableKind(ETmpLocation location, bool system);
// RAM (2) for a RAM table, else the database's default (0).
EStorageType CreatedStorageType(bool ram);
// Whether the database has a table of that name; the lookup logs no warning.
bool CreatedTableExists(const SqlEnvironment& environment, const String& name);
// A new table with every field in files of its own.
smart_ptr<I_Table> CreateStatementTable(SqlEnvironment& environment, const String& name, ETableKind kind,
                                        EStorageType storage);
void DropStatementTable(SqlEnvironment& environment, const smart_ptr<I_Table>& table);

// Runs `build` on a new table; any failure drops the table again and goes on as it
// came.
template <class Build> void BuildOrDrop(SqlEnvironment& environment, const smart_ptr<I_Table>& table, Build build)
{
    try
    {
        build();
    }
    catch (...)
    {
        DropStatementTable(environment, table);
        throw;
    }
}

} // namespace zsql
} // namespace qmx
