/*
 * Serves SET, GET and SHOW for a table's properties, with kTableNames as the common list of its
 * own names. Preparation finds the table first, derives its aspects with SetTargetsOf and then
 * turns each written name into an id. SET refuses the table's own names and leaves the remaining
 * work to ExecuteShared. GET and SHOW both read own values through TableValue, so they agree on
 * how a value is obtained. Each node keeps the table in mTable between preparation and execution,
 * so preparation has to come first.
 */
#include "engine/sql/properties/Node_Property_Table.h"

#include "base/io/I_Stream.h"
#include "base/object/I_Database.h"
#include "base/text/EnumNames.h"
#include "engine/diagnostics/EngineErrors.h"
#include "engine/expr/ENode_Const.h"
#include "engine/expr/NodePrint.h"
#include "engine/interfaces/I_TableStorage.h"
#include "engine/schema/tables/Table.h"
#include "engine/sql/frontend/SqlEnvironment.h"
#include "engine/sql/properties/Node_PropertyNames.h"
#include "engine/startup/PrimaryKeyText.h"

namespace qmx
{
namespace zsql
{

namespace
{

constexpr uint32_t kErrTableNotFound = 0x70503; // ERR_TABLE_NOT_FOUND

enum : int
{
    kFieldCount = 32,
    kMethodCount = 33,
    kPhysicalRecordCount = 37,
    kRecordCount = 38,
    kPrimaryKey = 39,
    kPrimaryKeyConstraint = 40,
    kTableKind = 41,
};

// SHOW lists its rows in this order. A new row also needs a case in TableValue, or it would report
// the count of custom properties.
constexpr PropertyName kTableNames[] = {
    {"ID", kPropID},
    {"TableKind", kTableKind},
    {"StorageType", kPropStorageType},
    {"FieldCount", kFieldCount},
    {"IndexCount", kPropIndexCount},
    {"LinkCount", kPropLinkCount},
    {"MethodCount", kMethodCount},
    {"PhysicalRecordCount", kPhysicalRecordCount},
    {"RecordCount", kRecordCount},
    {"Size", kPropSize},
    {"TriggerCount", kPropTriggerCount},
    {"PrimaryKey", kPrimaryKey},
    {"PrimaryKeyConstraint", kPrimaryKeyConstraint},
    {"PropertyCount", kPropPropertyCount},
};

smart_ptr<I_Table> FindTable(SqlEnvironment& environment, const String& name)
{
    // A null database, or one that is not an I_Database, ends in the same error as an unknown
    // table name.
    const I_Database* database = dynamic_cast<const I_Database*>(environment.mDatabase);
    smart_ptr<I_Table> table = database ? database->get_Table(name) : nullptr;
    if (!table)
        throw xTableError(kErrTableNotFound, name.c_str());
    return table;
}

// The value of the table's own property `id`, as GET PROPERTY reads it.
smart_ptr<ENode> TableValue(const smart_ptr<I_TableEx>& table, int id, int64_t customCount)
{
    // May be null; the kind and the storage type are then empty texts.
    const smart_ptr<I_TableStorage> storage = table->get_Storage();
    switch (id)
    {
    case kPropID:
        return PropertyInt(table->get_ID());
    case kTableKind:
        return PropertyText(storage ? TableKind2String(storage->get_TableKind()) : "");
    case kPropStorageType:
        return PropertyText(storage ? StorageType2String(storage->get_StorageType()) : "");
    case kFieldCount:
        return PropertyInt(table->get_FieldCount());
    case kPropIndexCount:
    {
        // The index count is asked of the engine's Table class; any other implementation reports
        // 0.
        const Table* engine = dynamic_cast<const Table*>(table.get());
        return PropertyInt(engine ? engine->get_IndexCount() : 0);
    }
    case kPropLinkCount:
        return PropertyInt(table->get_LinkCount());
    case kMethodCount:
        return PropertyInt(table->get_MethodCount());
    case kPhysicalRecordCount:
        return PropertyInt(table->get_PhysicalRecordCount());
    case kRecordCount:
        return PropertyInt(table->get_RecordCount());
    case kPropSize:
        return PropertyInt(static_cast<int64_t>(table->get_Size()));
    case kPropTriggerCount:
        return PropertyInt(table->get_TriggerCount());
    case kPrimaryKey:
        return PropertyText(TablePrimaryKeyFields2String(table));
    case kPrimaryKeyConstraint:
        return PropertyText(TablePrimaryKeyConstraint2String(table));
    // Of the ids in kTableNames only kPropPropertyCount has no case of its own and lands here.
    default:
        return PropertyInt(customCount);
    }
}

} // namespace

void Node_SetProperty_Table::PreprocessSql(SqlEnvironment& environment)
{
    mTable = FindTable(environment, mName);
    SetTargetsOf(mTable.get());
    Node_SetProperty::PreprocessSql(environment);
    for (uint32_t i = 1; i <= mNameCount; ++i)
    {
        // Each name must add exactly one entry, so that position i means the same name in every
        // list. A localizable name has already added its entry when this is true; an encryptable
        // one throws.
        if (PreprocessLocalizable(i) || PreprocessEncryptable(i))
            continue;
        // A negative result means the name is not in the list, and it becomes a custom property. A
        // misspelling such as RecordCout is therefore accepted as a custom name.
        if (FindPropertyId(NameAt(i), kTableNames) >= 0)
            RefuseAssignment();
        Append(kPropCustom, 0);
    }
}

void Node_SetProperty_Table::ExecuteSql(SqlEnvironment& environment, smart_ptr<Node_Explain>)
{
    // The query flag is added there, after the last assignment.
    ExecuteShared(environment);
}

void Node_SetProperty_Table::DumpOn(I_OStream& stream)
{
    print(stream, "Table");
    print(stream, mName);
}

void Node_GetProperty_Table::PreprocessSql(SqlEnvironment& environment)
{
    const smart_ptr<I_Table> table = FindTable(environment, mName);
    // The counts are read through I_TableEx, so a table without that interface is refused like a
    // missing one.
    mTable = smart_ptr<I_TableEx>(dynamic_cast<I_TableEx*>(table.get()));
    if (!mTable)
        throw xTableError(kErrTableNotFound, mName.c_str());
    SetTargetsOf(mTable.get());
    Node_GetProperty::PreprocessSql(environment);
    for (uint32_t i = 1; i <= mNameCount; ++i)
    {
        // These lookups come first, so a name they accept never reaches kTableNames.
        if (PreprocessLocalizable(i) || PreprocessEncryptable(i))
            continue;
        const int id = FindPropertyId(NameAt(i), kTableNames);
        Append(id < 0 ? kPropCustom : id);
    }
}

void Node_GetProperty_Table::ExecuteSql(SqlEnvironment& environment, smart_ptr<Node_Explain>)
{
    ExecuteRow(environment);
}

smart_ptr<ENode> Node_GetProperty_Table::GetOwnProperty(int id)
{
    return TableValue(mTable, id, CustomPropertyCount());
}

void Node_GetProperty_Table::DumpOn(I_OStream& stream)
{
    print(stream, "Table");
    print(stream, mName);
}

Node_ShowProperty_Table::Node_ShowProperty_Table(const String& name) : mName(name) {}

Node_ShowProperty_Table::~Node_ShowProperty_Table() = default;

void Node_ShowProperty_Table::Dump(I_OStream& stream)
{
    print(stream, "Show_Property_Table");
    stream.IndentRight();
    print(stream, mName);
    stream.IndentLeft();
}

// No names are written in SHOW, so there is nothing to count or resolve; only the table and its
// aspects are needed.
void Node_ShowProperty_Table::PreprocessSql(SqlEnvironment& environment)
{
    const smart_ptr<I_Table> table = FindTable(environment, mName);
    mTable = smart_ptr<I_TableEx>(dynamic_cast<I_TableEx*>(table.get()));
    if (!mTable)
        throw xTableError(kErrTableNotFound, mName.c_str());
    SetTargetsOf(mTable.get());
}

// The 0 passed as the custom count is never shown, because the one row that would return it is
// skipped.
void Node_ShowProperty_Table::MakeRow()
{
    // Every own name but PropertyCount, which the shared rows carry.
    for (const PropertyName& row : kTableNames)
        if (row.id != kPropPropertyCount)
            MakeRow_Value(row.name, TableValue(mTable, row.id, 0), true);
}

} // namespace zsql
} // namespace qmx
