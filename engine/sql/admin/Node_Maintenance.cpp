/*
 * Implements the compact, defragment, reindex and repair nodes, and the helpers they share with
 * other administration statements. A database-wide command fetches the database through DatabaseOf
 * and calls one method on it. Reindexing tables checks all names in preparation and looks the
 * tables up again in execution. Reindexing columns turns the list into expressions at
 * construction, resolves them into mFields in preparation and works through those fields in
 * execution, so PreprocessSql has to run first.
 */
#include "engine/sql/admin/Node_Maintenance.h"

#include "base/io/I_Stream.h"
#include "base/object/I_Database.h"
#include "base/object/I_Field.h"
#include "base/object/I_Table.h"
#include "base/object/InterfaceIds.h"
#include "base/text/String.h"
#include "engine/diagnostics/EngineErrors.h"
#include "engine/expr/ENode_Field.h"
#include "engine/expr/Name_List.h"
#include "engine/expr/NodePrint.h"
#include "engine/interfaces/I_FieldEx.h"
#include "engine/sql/frontend/SqlEnvironment.h"

namespace qmx
{
namespace zsql
{

namespace
{

constexpr uint32_t kErrInternalError = 0x99000; // ERR_INTERNAL_ERROR
constexpr uint32_t kErrTableNotFound = 0x70503; // ERR_TABLE_NOT_FOUND

// Never returns normally; ExecuteSql relies on this when it uses the table right after its null
// test.
void ThrowTableNotFound(const String& name)
{
    throw xTableError(kErrTableNotFound, name.c_str());
}

} // namespace

namespace maintenance
{

// Throws an internal error both when the environment has no database and when the database does
// not offer I_Database, so callers can use the reference without a test of their own.
I_Database& DatabaseOf(const SqlEnvironment& environment)
{
    // The type of the cast and the interface id have to name the same interface: if one is
    // changed, the other has to follow.
    auto* database = environment.mDatabase
                         ? static_cast<I_Database*>(environment.mDatabase->QueryInterface(IID_I_Database))
                         : nullptr;
    if (!database)
        throw xInternalError(kErrInternalError);
    return *database;
}

// Gives an empty list for null columns, never a null one, which is why the nodes can dereference
// mColumns in Dump without a check. The list is filled with pointers to the same column nodes, not
// with copies.
smart_ptr<ENodeArray> ToExpressionList(const smart_ptr<ColumnFieldArray>& columns)
{
    const smart_ptr<ENodeArray> list(new ENodeArray(10, true));
    for (uint32_t i = 1; columns && i <= columns->get_Count(); ++i)
        list->AddItem(smart_ptr<I_ENode>(columns->get_ItemAt(i).get()));
    return list;
}

// Prints the list as one node, leaving its layout to the list itself.
void DumpList(I_OStream& stream, const char* title, const smart_ptr<I_Node>& list)
{
    print(stream, title);
    stream.IndentRight();
    print(stream, list);
    stream.IndentLeft();
}

// Prints the columns one by one under the title; an empty array leaves the title alone.
void DumpColumns(I_OStream& stream, const char* title, const ENodeArray& columns)
{
    print(stream, title);
    stream.IndentRight();
    for (uint32_t i = 1; i <= columns.get_Count(); ++i)
        print(stream, smart_ptr<I_Node>(columns.get_ItemAt(i).get()));
    stream.IndentLeft();
}

// Stops at the first name without a table: if only a exists, the list "a, x, y" gives x. The
// result points to a name held by the list, so it must not be used after the list is gone. Null
// means that every name was found, which is also the answer for an empty list.
const String* FirstMissingTable(I_Database& database, const TableName_List& tables)
{
    const NameArray& names = *tables.get_Names();
    for (uint32_t i = 1; i <= names.get_Count(); ++i)
        if (!database.get_Table(*names.get_ItemAt(i)))
            return names.get_ItemAt(i);
    return nullptr;
}

// One place for resolving columns, so that reindexing and diagnosing treat a column list alike.
smart_ptr<I_ENode::FieldExArray> ResolveColumns(const smart_ptr<ENodeArray>& columns, SqlEnvironment& environment)
{
    return Preprocess_ArrayOfFieldDesc(columns, &environment, true);
}

} // namespace maintenance

using maintenance::DatabaseOf;

void Node_Compact::Dump(I_OStream& stream) { print(stream, "Compact"); }
void Node_Compact::ExecuteSql(SqlEnvironment& environment, smart_ptr<Node_Explain>)
{
    DatabaseOf(environment).Compact();
}

void Node_Defragment::Dump(I_OStream& stream) { print(stream, "Defragment"); }
void Node_Defragment::ExecuteSql(SqlEnvironment& environment, smart_ptr<Node_Explain>)
{
    DatabaseOf(environment).Defragment();
}

void Node_ReindexDatabase::Dump(I_OStream& stream) { print(stream, "Reindex_Database"); }
void Node_ReindexDatabase::ExecuteSql(SqlEnvironment& environment, smart_ptr<Node_Explain>)
{
    DatabaseOf(environment).Reindex();
}

Node_ReindexTable::Node_ReindexTable(const smart_ptr<TableName_List>& tables) : mTables(tables) {}

void Node_ReindexTable::Dump(I_OStream& stream)
{
    maintenance::DumpList(stream, "Reindex_Table", smart_ptr<I_Node>(mTables.get()));
}

void Node_ReindexTable::PreprocessSql(SqlEnvironment& environment)
{
    // Checking the whole list first means that an unknown name is reported before any table has
    // been reindexed.
    if (const String* missing = maintenance::FirstMissingTable(DatabaseOf(environment), *mTables))
        ThrowTableNotFound(*missing);
}

void Node_ReindexTable::ExecuteSql(SqlEnvironment& environment, smart_ptr<Node_Explain>)
{
    I_Database& database = DatabaseOf(environment);
    const NameArray& names = *mTables->get_Names();
    for (uint32_t i = 1; i <= names.get_Count(); ++i)
    {
        // Preparation kept no tables, so each is fetched anew. A table that has disappeared since
        // then throws here, with those earlier in the list already reindexed; a name listed twice
        // is reindexed twice.
        const smart_ptr<I_Table> table = database.get_Table(*names.get_ItemAt(i));
        if (!table)
            ThrowTableNotFound(*names.get_ItemAt(i));
        table->Reindex();
    }
}

// Converts the columns once, so Dump can print them even before preparation has resolved any
// field.
Node_ReindexField::Node_ReindexField(const smart_ptr<ColumnFieldArray>& columns)
    : mColumns(maintenance::ToExpressionList(columns))
{
}

void Node_ReindexField::Dump(I_OStream& stream) { maintenance::DumpColumns(stream, "Reindex_Field", *mColumns); }

void Node_ReindexField::PreprocessSql(SqlEnvironment& environment)
{
    // Kept for ExecuteSql, which works on these fields alone and does not use the environment.
    mFields = maintenance::ResolveColumns(mColumns, environment);
}

void Node_ReindexField::ExecuteSql(SqlEnvironment&, smart_ptr<Node_Explain>)
{
    // Without preparation mFields is null and nothing is reindexed.
    for (uint32_t i = 1; mFields && i <= mFields->get_Count(); ++i)
        mFields->get_ItemAt(i)->Reindex();
}

void Node_RepairDatabase::Dump(I_OStream& stream) { print(stream, "Repair_Database"); }

Node_RepairTable::Node_RepairTable(const smart_ptr<TableName_List>& tables) : mTables(tables) {}

void Node_RepairTable::Dump(I_OStream& stream)
{
    maintenance::DumpList(stream, "Repair_Table", smart_ptr<I_Node>(mTables.get()));
}

// Takes the same conversion as Node_ReindexField, so null columns print as a bare title here too.
Node_RepairField::Node_RepairField(const smart_ptr<ColumnFieldArray>& columns)
    : mColumns(maintenance::ToExpressionList(columns))
{
}

void Node_RepairField::Dump(I_OStream& stream) { maintenance::DumpColumns(stream, "Repair_Field", *mColumns); }

smart_ptr<SqlNode> make_compact() { return smart_ptr<SqlNode>(new Node_Compact()); }
smart_ptr<SqlNode> make_defragment() { return smart_ptr<SqlNode>(new Node_Defragment()); }
smart_ptr<SqlNode> make_reindex() { return smart_ptr<SqlNode>(new Node_ReindexDatabase()); }
// The argument's type picks the node: a name list reindexes tables, a column list fields, and no
// argument the whole database.
smart_ptr<SqlNode> make_reindex(const smart_ptr<TableName_List>& tables)
{
    return smart_ptr<SqlNode>(new Node_ReindexTable(tables));
}
smart_ptr<SqlNode> make_reindex(const smart_ptr<ColumnFieldArray>& columns)
{
    return smart_ptr<SqlNode>(new Node_ReindexField(columns));
}
smart_ptr<SqlNode> make_repair() { return smart_ptr<SqlNode>(new Node_RepairDatabase()); }
// Chosen by argument type in the same way as the make_reindex overloads.
smart_ptr<SqlNode> make_repair(const smart_ptr<TableName_List>& tables)
{
    return smart_ptr<SqlNode>(new Node_RepairTable(tables));
}
smart_ptr<SqlNode> make_repair(const smart_ptr<ColumnFieldArray>& columns)
{
    return smart_ptr<SqlNode>(new Node_RepairField(columns));
}

} // namespace zsql
} // namespace qmx
