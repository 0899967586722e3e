// qmx::zsql::ConvertToMaterialTable: copies a query result into a real table of the
// statement's database, so that the outer query of a derived table reads stored
// records of its own rather than a selection over some other table.
//
// The copy is an unnamed result table (kind 3, storage kind 1), in RAM for fewer than
// 1001 records and on disk from 1001 on. It has one column per source column, in
// order, under the source column's name: RecID (28) becomes Unsigned Long (9) with
// the flag 0x80, OID (29) Long Long (10), ObjectPtr (30) Unsigned Long; every other
// type stays. Flag 1 marks a nullable source column. The records follow the
// source's record order.
#pragma once

#include <cstdint>

#include "base/object/smart_ptr.h"

namespace qmx
{

class I_Database;
class I_Field;
class I_Table;
class I_TableEx;
class PropertyContainer;

namespace zsql
{

class SqlEnvironment;

// The copy, held by the database (the caller hands it to the cursor that drops it).
// Throws xInternalError ERR_INTERNAL_FUNC (0x99515) "ConvertToMaterialTable" when
// there is no source table; errors of table, field and record creation pass on,
// after the half-made copy was dropped again.
smart_ptr<I_TableEx> ConvertToMaterialTable(SqlEnvironment& environment, const smart_ptr<I_TableEx>& table);

// The rows of `table` in place of the copy's: the copy keeps its identity (what was
// bound to its fields stays bound). Throws xInternalError ERR_INTERNAL_FUNC (0x99515)
// "RefillMaterialTable" for no table or one of another column count.
void RefillMaterialTable(I_TableEx& copy, const smart_ptr<I_TableEx>& table);

// The type code and flags of a result-table column that copies the field of
// `table`: the system fields become plain unsigned columns (a RecID keeps its
// RecID-holder flag); the column takes NULL where the field does or the table is a
// join's result.
uint32_t CopiedType(const I_Table& table, const I_Field& field, uint16_t& flags);

// The column properties a copy of `field` with the type code `type` carries: the
// maximum length for String, VarChar, Fixed Binary and VarBinary (19-22), the segment
// size for BLOB, Text, Picture and Sound (23-26), none for the others.
smart_ptr<PropertyContainer> GetProperties(uint32_t type, const smart_ptr<I_Field>& field);

// The statement's database. Throws xInternalError ERR_INTERNAL_FUNC (0x99515) when
// the environment has none.
smart_ptr<I_Database> StatementDatabase(const SqlEnvironment& environment);

} // namespace zsql
} // namespace qmx
