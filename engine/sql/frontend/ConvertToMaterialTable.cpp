/*
 * Copies a table's records into a new table in the statement's database, or refills such a copy.
 * ConvertToMaterialTable creates the table, gets each column's type and flags from CopiedType and
 * its length or segment size from GetProperties, then lets AppendRecords copy the rows.
 * RefillMaterialTable repeats only the last step on an emptied copy, so the columns made at first
 * must still match the source by position. Both move the source's current record.
 */
#include "engine/sql/frontend/ConvertToMaterialTable.h"

#include <vector>

#include "base/errors/xException.h"
#include "base/io/NamedProperties.h"
#include "base/io/PropertyContainer.h"
#include "base/object/I_Database.h"
#include "base/object/I_Field.h"
#include "base/object/I_TypedFields.h"
#include "base/values/I_Value.h"
#include "engine/interfaces/I_DatabaseEx.h"
#include "engine/interfaces/I_FieldEx.h"
#include "engine/interfaces/I_TableEx.h"
#include "engine/schema/tables/Table_Indirect.h"
#include "engine/sql/frontend/SqlEnvironment.h"

namespace qmx
{
namespace zsql
{

namespace
{

constexpr uint32_t kErrInternalFunc = 0x99515;
// Up to this many records the copy lives in RAM.
constexpr uint32_t kMaxRamRecords = 1000;
constexpr uint16_t kFlagNullable = 0x0001;
constexpr uint16_t kFlagRecIDHolder = 0x0080;
constexpr auto kWriteAccess = static_cast<EValueAccess>(2);

} // namespace

// Types 28 and 30 are copied as 9 and type 29 as 10; other types stay as they are. `flags` is
// overwritten, not added to: a nullable column of type 28 ends with 0x0081, nullable plus
// record-ID holder.
uint32_t CopiedType(const I_Table& table, const I_Field& field, uint16_t& flags)
{
    // A join's row fills the columns of a table without a match with NULL, NOT NULL
    // or not: a copy of a join's result takes NULL in every column.
    const Table_Indirect* result = dynamic_cast<const Table_Indirect*>(&table);
    flags = field.get_Nullable() || (result != nullptr && result->get_IsOverJoin()) ? kFlagNullable : 0;
    switch (const uint32_t type = field.get_Type())
    {
    case 28:
        flags |= kFlagRecIDHolder;
        return 9;
    case 29:
        return 10;
    case 30:
        return 9;
    default:
        return type;
    }
}

smart_ptr<I_Database> StatementDatabase(const SqlEnvironment& environment)
{
    // QueryInterface returns an untyped pointer, so the cast below must name the very interface
    // asked for. A missing database and a missing interface end in the same error.
    void* database = environment.mDatabase ? environment.mDatabase->QueryInterface(IID_I_Database) : nullptr;
    if (database == nullptr)
        throw xInternalError(kErrInternalFunc, "StatementDatabase");
    return smart_ptr<I_Database>(static_cast<I_Database*>(database));
}

// `type` is the type of the copy's column, as CopiedType gave it, while the length or segment size
// comes from the source field. Types outside 19 to 26 get an empty container.
smart_ptr<PropertyContainer> GetProperties(uint32_t type, const smart_ptr<I_Field>& field)
{
    smart_ptr<PropertyContainer> properties(new PropertyContainer());
    if (type >= 19 && type <= 22)
        properties->Add(smart_ptr<I_Property>(new Prop_MaxLen(field->get_MaxLength())));
    else if (type >= 23 && type <= 26)
    {
        const I_FldBlob* blob = static_cast<const I_FldBlob*>(field->QueryInterface(IID_I_FldBlob));
        if (blob != nullptr)
            properties->Add(smart_ptr<I_Property>(new Prop_SegmentSize(blob->get_SegmentSize())));
    }
    return properties;
}

namespace
{

// Every record of the source, in its order, appended to the copy, whose columns are
// the source's in the same order.
void AppendRecords(I_TableEx& source, I_TableEx& copy)
{
    // The loop runs by this count, so an empty source adds nothing and the end of the records
    // needs no test.
    const uint32_t records = source.get_RecordCount();
    std::vector<smart_ptr<I_Value>> values;
    const uint16_t columns = source.get_FieldCount();
    // The value objects are fetched once and read again for each record, which relies on them
    // following the source's current record. Fields count from 1 and the vector from 0, so field p
    // is values[p - 1].
    for (uint16_t i = 1; i <= columns; ++i)
        values.push_back(source.get_FieldEx(i)->get_Value());
    source.FirstRecord();
    for (uint32_t r = 0; r < records; ++r)
    {
        // The copy's row is blanked for writing before the values go in, and added only once all
        // its columns are filled.
        copy.SetBlank(kWriteAccess);
        for (uint16_t p = 1; p <= columns; ++p)
            copy.get_Field(p)->put_Value(smart_ptr<const I_Value>(values[p - 1].get()));
        copy.AddRecord();
        source.NextRecord();
    }
}

} // namespace

void RefillMaterialTable(I_TableEx& copy, const smart_ptr<I_TableEx>& table)
{
    // Checked before the old records are deleted, so a refused source leaves the copy as it was.
    // Only the number of columns is compared; matching types are up to the caller.
    if (!table || table->get_FieldCount() != copy.get_FieldCount())
        throw xInternalError(kErrInternalFunc, "RefillMaterialTable");
    copy.DeleteAllRecords(nullptr);
    AppendRecords(*table, copy);
}

smart_ptr<I_TableEx> ConvertToMaterialTable(SqlEnvironment& environment, const smart_ptr<I_TableEx>& table)
{
    if (!table)
        throw xInternalError(kErrInternalFunc, "ConvertToMaterialTable");
    // The count picks the storage: 1000 records still go to RAM, 1001 to disk. A later refill
    // keeps the storage chosen here, whatever its size.
    const uint32_t records = table->get_RecordCount();
    const smart_ptr<I_Database> database = StatementDatabase(environment);
    const smart_ptr<I_Table> made =
        database->CreateTable(String(), kTblResultTable, records <= kMaxRamRecords ? kStorage_RAM : kStorage_Disk, 1);
    smart_ptr<I_TableEx> copy(dynamic_cast<I_TableEx*>(made.get()));
    if (!copy)
        throw xInternalError(kErrInternalFunc, "ConvertToMaterialTable");
    // The new table already exists in the database, so a failure while adding columns or records
    // must drop it before the exception goes on; otherwise a half-filled table would stay behind.
    try
    {
        const uint16_t columns = table->get_FieldCount();
        for (uint16_t i = 1; i <= columns; ++i)
        {
            const smart_ptr<I_Field> column = smart_ptr<I_Field>(table->get_FieldEx(i).get());
            uint16_t flags = 0;
            // The source table is passed along with the column because a result over a join makes
            // every column of the copy nullable.
            const uint32_t type = CopiedType(*table, *column, flags);
            copy->CreateField(column->get_Name(), type, flags,
                              smart_ptr<const I_PropertyContainer>(GetProperties(type, column).get()));
        }
        AppendRecords(*table, *copy);
    }
    catch (...)
    {
        database->DropTable(made);
        throw;
    }
    return copy;
}

} // namespace zsql
} // namespace qmx
