// qmx::zsql::Node_QueryTable: TABLE name, every record and field of one stored table
// (views are not looked at), through a cursor with the statement's cursor options.
// The statement's ORDER BY and LIMIT do not apply to it. The node holds no reference
// to the table: the database keeps it alive while the statement runs.
#pragma once

#include <cstdint>

#include "base/text/String.h"
#include "engine/sql/query/Node_QueryExpr.h"

namespace qmx
{

class I_TableEx;

namespace zsql
{

class Node_QueryTable : public Node_QueryExpr
{
public:
    explicit Node_QueryTable(const String& tableName) : mTableName(tableName) {}

    // Throws xTableError ERR_TABLE_NOT_FOUND (0x70503, the name) when the database
    // holds no table of that name.
    void PreprocessSql(SqlEnvironment& environment) override;
    // A cursor over the table becomes the environment's result.
    void ExecuteSql(SqlEnvironment& environment, smart_ptr<Node_Explain> explain) override;
    // The table's user fields; 0 before preparation.
    uint32_t get_ColumnCount() override;
    // "QueryTable", then the name one step deeper.
    void Dump(I_OStream& stream) override;

    const String mTableName;
    I_TableEx* mTable = nullptr;
};

} // namespace zsql
} // namespace qmx
