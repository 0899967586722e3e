// The maintenance statements of the statement's database: COMPACT and DEFRAGMENT
// of the whole database, REINDEX and REPAIR of the database, of a list of tables or
// of a list of columns. REINDEX rebuilds through the objects' own Reindex; REPAIR
// holds and prints its list and changes nothing (the objects have nothing to
// repair that Diagnose would not report). None gives a cursor or a count.
#pragma once

#include "base/object/Array.h"
#include "base/object/smart_ptr.h"
#include "engine/expr/ENode_Field_Desc.h"
#include "engine/sql/frontend/SqlNode.h"

namespace qmx
{

class ENode_Field;
class I_Database;
class TableName_List;

namespace zsql
{

using ColumnFieldArray = ArrayOfSmartPtrs<smart_ptr<ENode_Field>>;

// Helpers of the list forms of the maintenance statements.
namespace maintenance
{

// The statement's database; xInternalError ERR_INTERNAL_ERROR (0x99000) without one.
I_Database& DatabaseOf(const SqlEnvironment& environment);
// The column references as the expression list that resolution replaces in place.
smart_ptr<ENodeArray> ToExpressionList(const smart_ptr<ColumnFieldArray>& columns);
// The title line, then each item of the list one level deeper.
void DumpList(I_OStream& stream, const char* title, const smart_ptr<I_Node>& list);
void DumpColumns(I_OStream& stream, const char* title, const ENodeArray& columns);
// The name of the first table of the list that the database does not have, or
// null when it has them all.
const String* FirstMissingTable(I_Database& database, const TableName_List& tables);
// Resolves the column references in the statement's environment; the fields, in
// list order. A column that does not resolve or repeats throws.
smart_ptr<I_ENode::FieldExArray> ResolveColumns(const smart_ptr<ENodeArray>& columns, SqlEnvironment& environment);

} // namespace maintenance

class Node_Compact : public SqlNode
{
public:
    void Dump(I_OStream& stream) override;
    void ExecuteSql(SqlEnvironment& environment, smart_ptr<Node_Explain> explain) override;
};

class Node_Defragment : public SqlNode
{
public:
    void Dump(I_OStream& stream) override;
    void ExecuteSql(SqlEnvironment& environment, smart_ptr<Node_Explain> explain) override;
};

class Node_ReindexDatabase : public SqlNode
{
public:
    void Dump(I_OStream& stream) override;
    void ExecuteSql(SqlEnvironment& environment, smart_ptr<Node_Explain> explain) override;
};

class Node_ReindexTable : public SqlNode
{
public:
    explicit Node_ReindexTable(const smart_ptr<TableName_List>& tables);

    void Dump(I_OStream& stream) override;
    // Every name must name a table: the first that does not throws xTableError
    // ERR_TABLE_NOT_FOUND (0x70503) with it, before anything is rebuilt.
    void PreprocessSql(SqlEnvironment& environment) override;
    void ExecuteSql(SqlEnvironment& environment, smart_ptr<Node_Explain> explain) override;

    const smart_ptr<TableName_List>& get_Tables() const { return mTables; }

private:
    smart_ptr<TableName_List> mTables;
};

class Node_ReindexField : public SqlNode
{
public:
    explicit Node_ReindexField(const smart_ptr<ColumnFieldArray>& columns);

    void Dump(I_OStream& stream) override;
    void PreprocessSql(SqlEnvironment& environment) override;
    void ExecuteSql(SqlEnvironment& environment, smart_ptr<Node_Explain> explain) override;

    const smart_ptr<ENodeArray>& get_Columns() const { return mColumns; }

private:
    smart_ptr<ENodeArray> mColumns;
    smart_ptr<I_ENode::FieldExArray> mFields;
};

class Node_RepairDatabase : public SqlNode
{
public:
    void Dump(I_OStream& stream) override;
};

class Node_RepairTable : public SqlNode
{
public:
    explicit Node_RepairTable(const smart_ptr<TableName_List>& tables);

    void Dump(I_OStream& stream) override;

    const smart_ptr<TableName_List>& get_Tables() const { return mTables; }

private:
    smart_ptr<TableName_List> mTables;
};

class Node_RepairField : public SqlNode
{
public:
    explicit Node_RepairField(const smart_ptr<ColumnFieldArray>& columns);

    void Dump(I_OStream& stream) override;

    const smart_ptr<ENodeArray>& get_Columns() const { return mColumns; }

private:
    smart_ptr<ENodeArray> mColumns;
};

smart_ptr<SqlNode> make_compact();
smart_ptr<SqlNode> make_defragment();
smart_ptr<SqlNode> make_reindex();
smart_ptr<SqlNode> make_reindex(const smart_ptr<TableName_List>& tables);
smart_ptr<SqlNode> make_reindex(const smart_ptr<ColumnFieldArray>& columns);
smart_ptr<SqlNode> make_repair();
smart_ptr<SqlNode> make_repair(const smart_ptr<TableName_List>& tables);
smart_ptr<SqlNode> make_repair(const smart_ptr<ColumnFieldArray>& columns);

} // namespace zsql
} // namespace qmx
