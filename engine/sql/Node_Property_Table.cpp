/*
 * Implements setting and reading the properties of one table by name. For both statements,
 * PreprocessSql finds the table in the environment's database, passes it to SetTargetsOf, runs the
 * base preparation and then turns each property name into an id. ExecuteSql hands over to the
 * shared base code. GetOwnProperty answers one id by calling the table's getters, so it needs the
 * mTable that preparation stored.
 */
#include "engine/sql/Node_Property_Table.h"

#include "base/io/I_Stream.h"
#include "base/object/I_Database.h"
#include "base/text/EnumNames.h"
#include "engine/expr/ENode_Const.h"
#include "engine/expr/NodePrint.h"
#include "engine/schema/I_TableStorage.h"
#include "engine/schema/tables/Table.h"
#include "engine/sql/Node_PropertyNames.h"
#include "engine/sql/SqlEnvironment.h"
#include "engine/startup/EngineErrors.h"
#include "engine/startup/PrimaryKeyText.h"

namespace qmx
{
namespace zsql
{

namespace
{

constexpr uint32_t kErrTableNotFound = 0x70503; // ERR_TABLE_NOT_FOUND

// Shares one id space with the kProp constants: both appear as case labels in GetOwnProperty, so
// two equal values there would not compile.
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

// Serves both statements: a name listed here can be read and is refused on assignment. A new entry
// also needs a case in GetOwnProperty, otherwise it answers with the property count.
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
    // The cast gives null for a null mDatabase as well, so no usable database and no such table
    // end in the same error.
    const I_Database* database = dynamic_cast<const I_Database*>(environment.mDatabase);
    smart_ptr<I_Table> table = database ? database->get_Table(name) : nullptr;
    if (!table)
        throw xTableError(kErrTableNotFound, name.c_str());
    return table;
}

} // namespace

void Node_SetProperty_Table::PreprocessSql(SqlEnvironment& environment)
{
    mTable = FindTable(environment, mName);
    SetTargetsOf(mTable.get());
    Node_SetProperty::PreprocessSql(environment);
    for (uint32_t i = 1; i <= mNameCount; ++i)
    {
        if (PreprocessLocalizable(i) || PreprocessEncryptable(i))
            continue;
        // Built-in names are read-only here: FieldCount maps to 32 and is refused, while an
        // unlisted name gives a negative id and is appended as custom.
        if (FindPropertyId(NameAt(i), kTableNames) >= 0)
            RefuseAssignment();
        Append(kPropCustom, 0);
    }
}

void Node_SetProperty_Table::ExecuteSql(SqlEnvironment& environment, smart_ptr<Node_Explain>)
{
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
    // Reading needs I_TableEx; a table that is found but lacks that interface is reported as not
    // found.
    mTable = smart_ptr<I_TableEx>(dynamic_cast<I_TableEx*>(table.get()));
    if (!mTable)
        throw xTableError(kErrTableNotFound, mName.c_str());
    SetTargetsOf(mTable.get());
    Node_GetProperty::PreprocessSql(environment);
    for (uint32_t i = 1; i <= mNameCount; ++i)
    {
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
    // May be null, so the two cases that read it test it first.
    const smart_ptr<I_TableStorage> storage = mTable->get_Storage();
    switch (id)
    {
    case kPropID:
        return PropertyInt(mTable->get_ID());
    case kTableKind:
        return PropertyText(storage ? TableKind2String(storage->get_TableKind()) : "");
    case kPropStorageType:
        return PropertyText(storage ? StorageType2String(storage->get_StorageType()) : "");
    case kFieldCount:
        return PropertyInt(mTable->get_FieldCount());
    case kPropIndexCount:
    {
        // The index count comes from the concrete Table class; any other implementation reports 0.
        const Table* table = dynamic_cast<const Table*>(mTable.get());
        return PropertyInt(table ? table->get_IndexCount() : 0);
    }
    case kPropLinkCount:
        return PropertyInt(mTable->get_LinkCount());
    case kMethodCount:
        return PropertyInt(mTable->get_MethodCount());
    case kPhysicalRecordCount:
        return PropertyInt(mTable->get_PhysicalRecordCount());
    case kRecordCount:
        return PropertyInt(mTable->get_RecordCount());
    case kPropSize:
        return PropertyInt(static_cast<int64_t>(mTable->get_Size()));
    case kPropTriggerCount:
        return PropertyInt(mTable->get_TriggerCount());
    case kPrimaryKey:
        return PropertyText(TablePrimaryKeyFields2String(mTable));
    case kPrimaryKeyConstraint:
        return PropertyText(TablePrimaryKeyConstraint2String(mTable));
    // kPropPropertyCount has no case of its own and is answered here.
    default:
        return PropertyInt(CustomPropertyCount());
    }
}

void Node_GetProperty_Table::DumpOn(I_OStream& stream)
{
    print(stream, "Table");
    print(stream, mName);
}

} // namespace zsql
} // namespace qmx
