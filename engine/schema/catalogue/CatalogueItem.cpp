/*
 * Checks the numbers stored in a catalogue item before a schema object acts on them. Number, Table
 * and Field each fetch the value through Read, test it and hand a bad one to Refuse, which builds
 * the message and throws, so whatever they return has passed its test. IsCatalogueTable supplies
 * the test that Table needs for system tables, and IsDamagedFile lets a caller further up
 * recognise the error.
 */
#include "engine/schema/catalogue/CatalogueItem.h"

#include <algorithm>

#include "base/errors/ErrorCodes.h"
#include "base/errors/xException.h"
#include "base/io/I_Location.h"
#include "base/object/I_Database.h"
#include "engine/interfaces/I_DatabaseEx.h"
#include "engine/interfaces/I_FieldEx.h"
#include "engine/interfaces/I_TableEx.h"
#include "engine/schema/catalogue/SysItemDescription.h"

namespace qmx
{

namespace
{

String NumberText(int32_t value)
{
    String text;
    text.addInt(value);
    return text;
}

} // namespace

CatalogueItem::CatalogueItem(I_Schema& schema, const I_Database* database, uint32_t item)
    : mSchema(schema), mDatabase(database), mItem(item)
{
}

// The object must not be null, as its item ID is taken here. That ID serves the error message,
// while Read goes through the object itself.
CatalogueItem::CatalogueItem(I_Schema& schema, const I_Database* database, const smart_ptr<I_SchemaStorable>& object)
    : mSchema(schema), mDatabase(database), mObject(object), mItem(object->get_SchemaObjectID())
{
}

// An absent property reads as 0, so it passes Number when the range includes 0, whereas Table and
// Field refuse it.
int32_t CatalogueItem::Read(SysItemKind kind) const
{
    return mObject ? mSchema.GetPropertyAsLong(mObject, kind, nullptr)
                   : mSchema.GetPropertyAsLong(mItem, kind, nullptr);
}

int32_t CatalogueItem::Number(SysItemKind kind, int32_t first, int32_t last) const
{
    const int32_t value = Read(kind);
    if (value >= first && value <= last)
        return value;
    // A value of 7 outside 0 to 3 gives "which is not from 0 to 3"; where only 1 is allowed it
    // gives "which is not 1".
    String why(first == last ? "which is not " : "which is not from ");
    why += NumberText(first);
    if (first != last)
        (why += " to ") += NumberText(last);
    Refuse(kind, value, why);
}

smart_ptr<I_TableEx> CatalogueItem::Table(SysItemKind kind) const
{
    const int32_t id = Read(kind);
    // ID 0 is never looked up. Without a database the result is null as well, so both cases end in
    // the same refusal.
    const smart_ptr<I_TableEx> table(mDatabase && id != 0 ? mDatabase->GetTableByID(id) : nullptr);
    if (!table)
        Refuse(kind, id, String("which names no table"));
    if (IsCatalogueTable(*table))
        Refuse(kind, id, String("which names the catalogue table ") += table->get_Name());
    return table;
}

smart_ptr<I_FieldEx> CatalogueItem::Field(SysItemKind kind, const I_TableEx& table) const
{
    const int32_t id = Read(kind);
    // The range is tested before the cast, since 65537 would otherwise be cut to 1 and find an
    // unrelated field.
    const smart_ptr<I_FieldEx> field = id > 0 && id <= 0xFFFF ? table.GetFieldByID(static_cast<uint16_t>(id)) : nullptr;
    if (!field)
        Refuse(kind, id, String("which names no field of ") += table.get_Name());
    return field;
}

void CatalogueItem::Refuse(SysItemKind kind, int32_t value, const String& why) const
{
    Refuse(kind, NumberText(value), why);
}

void CatalogueItem::Refuse(SysItemKind kind, const String& value, const String& why) const
{
    String what("the catalogue item ");
    what.addUInt(mItem);
    what += " holds ";
    // The bounds test protects the array access; a kind outside the vocabulary leaves its name out
    // of the message.
    if (kind >= 0 && static_cast<uint32_t>(kind) < SysItemDescription::kRowCount)
        (what += SysItemDescription::sSysItemValues[kind].name) += " ";
    ((what += value) += ", ") += why;
    // Without a database or location the error carries an empty path.
    const smart_ptr<I_Location> location = mDatabase ? mDatabase->get_Location() : nullptr;
    const String* path = location ? location->get_Path() : nullptr;
    throw xOSFileError(ERR_OS_FILE_DAMAGED, path ? path->c_str() : u"", what.c_str());
}

bool IsCatalogueTable(const I_TableEx& table)
{
    const smart_ptr<I_DatabaseEx> database = table.get_DatabaseEx();
    const smart_ptr<TableExArray> tables = database ? database->get_Tables() : nullptr;
    const I_SchemaStorable* storable =
        database ? static_cast<const I_SchemaStorable*>(database->QueryInterface(IID_I_SchemaStorable)) : nullptr;
    const smart_ptr<I_Schema> schema = storable ? storable->get_Schema() : nullptr;
    // The smaller of the two counts keeps the loop inside a table list that is still shorter than
    // the number of system tables. A missing database, list or schema gives 0, and the answer is
    // false.
    const uint32_t count = tables && schema ? std::min(schema->get_SysTablesCount(), tables->get_Count()) : 0;
    // Positions in the list start at 1, and the table is recognised by its address, not by name or
    // ID.
    for (uint32_t i = 1; i <= count; ++i)
        if (tables->get_ItemAt(i).get() == &table)
            return true;
    return false;
}

bool IsDamagedFile(const xException& error)
{
    return error.get_ErrorCode() == ERR_OS_FILE_DAMAGED;
}

} // namespace qmx
