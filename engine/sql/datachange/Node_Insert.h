// INSERT INTO name [(columns)] source: qmx::zsql::Node_Insert and its three sources.
//
// - Node_Insert_Default: DEFAULT VALUES, one record of blank values.
// - Node_Insert_Source: a query without a column list; the targets are the table's
//   fields in order.
// - Node_Insert_Columns_Source: a column list and a query; the targets are the
//   listed fields.
// A query that is VALUES of exactly one row is evaluated straight into the record
// buffer (the row form of insertRecordAlgorithm); any other query is run and its
// cursor copied row by row (the query form).
//
// INSERT adds the records it added to the environment's affected count; on a view
// it runs the view's INSTEAD OF INSERT trigger and leaves the count alone.
#pragma once

#include <cstdint>
#include <memory>

#include "base/object/Array.h"
#include "base/object/smart_ptr.h"
#include "base/text/String.h"
#include "engine/expr/ENode_Field_Desc.h"
#include "engine/expr/I_ENode.h"
#include "engine/sql/datachange/InsertRow.h"
#include "engine/sql/datachange/Node_Insert_Action.h"
#include "engine/sql/datachange/Node_Insert_Target.h"
#include "engine/sql/frontend/CursorOnValues.h"
#include "engine/sql/query/Node_QueryExpr.h"

namespace qmx
{
namespace zsql
{

// The column references of a statement, replaced by the leaves of their fields
// when the statement is prepared.
using ColumnArray = ENodeArray;
using FieldExArray = I_ENode::FieldExArray;

class Node_Insert : public SqlNode
{
public:
    Node_Insert(const String& name, const smart_ptr<Node_Insert_Action>& source);

    // Resolves the name; a table is handed to the source, which prepares itself. A
    // view prepares nothing more. Throws xTableError ERR_TABLE_NOT_FOUND (0x70503)
    // with the name for neither.
    void PreprocessSql(SqlEnvironment& environment) override;
    // On a view: its INSTEAD OF INSERT trigger once (xViewError ERR_VIEW_READONLY,
    // 0x88506, when it has none). On a table: the source. Either way first
    // ERR_TABLE_NOT_FOUND when the object is gone from the database.
    void ExecuteSql(SqlEnvironment& environment, smart_ptr<Node_Explain> explain) override;
    // "Insert_Into_Table", then one level deeper the name and the source.
    void Dump(I_OStream& stream) override;

    DataChangeTarget mTarget;
    const smart_ptr<Node_Insert_Action> mSource;
};

class Node_Insert_Default : public Node_Insert_Action
{
public:
    Node_Insert_Default() = default;

    // SetBlank(2) and AddRecord; adds 1 to the affected count for a new record.
    void ExecuteSql(SqlEnvironment& environment, smart_ptr<Node_Explain> explain) override;
    // "Default".
    void Dump(I_OStream& stream) override;
};

class Node_Insert_Source : public Node_Insert_Action
{
public:
    explicit Node_Insert_Source(const smart_ptr<Node_QueryExpr>& query);

    // A VALUES query gives its one row as the value row (none: xCardinalitySQLError
    // ERR_TOO_FEW_VALUES 0x21501; several: ERR_TOO_MUCH_VALUES 0x21502), whose size
    // must equal the number of targets (more: 0x21502, fewer: 0x21501) and whose
    // values are prepared in place. Any other query is prepared as a query.
    void PreprocessSql(SqlEnvironment& environment) override;
    // The row form with the value row, else the query form; adds the records added
    // to the affected count.
    void ExecuteSql(SqlEnvironment& environment, smart_ptr<Node_Explain> explain) override;
    // "Query", then one level deeper the query.
    void Dump(I_OStream& stream) override;
    // Whether a target field is BLOB-like.
    bool get_IsAnyBLOB() override;

    const smart_ptr<Node_QueryExpr> mQuery;
    // Null unless the query is VALUES of one row; then that row (shared with the
    // query) with its targets, kept for the runs of the plan.
    std::unique_ptr<InsertRow> mInsertRow;

protected:
    // The column list (null: the table's fields) and the fields bound to it.
    Node_Insert_Source(const smart_ptr<ColumnArray>& columns, const smart_ptr<Node_QueryExpr>& query);
    // The preparation shared by both kinds, for that many targets.
    void PrepareQuery(SqlEnvironment& environment, uint32_t targetCount);

    const smart_ptr<ColumnArray> mColumns;
    smart_ptr<FieldExArray> mColumnFields;
};

class Node_Insert_Columns_Source : public Node_Insert_Source
{
public:
    Node_Insert_Columns_Source(const smart_ptr<ColumnArray>& columns, const smart_ptr<Node_QueryExpr>& query);

    // Binds the columns to the table (xInterruptError ERR_DUPLICATE_COLUMN, 0x57502,
    // for a column named twice), then prepares the query as Node_Insert_Source does
    // with the listed columns as targets.
    void PreprocessSql(SqlEnvironment& environment) override;
    // "Columns_Query", then one level deeper the columns and the query.
    void Dump(I_OStream& stream) override;

    const smart_ptr<ColumnArray>& get_Columns() const { return mColumns; }
};

// The row form: one record from the prepared row, whose targets are the fields bound
// to its columns (or the table's fields in order). A DEFAULT value leaves its target
// blank. Answers 1.
uint32_t insertRecordAlgorithm(SqlEnvironment& environment, const smart_ptr<I_TableEx>& table, InsertRow& row,
                               bool isAnyBLOB);
// The query form: runs the query and adds one record per row of its cursor, every
// source column copied into its target; the statement-level BEFORE INSERT trigger
// runs before the row loop and the AFTER one after it, neither for an empty result.
// Throws xCardinalitySQLError ERR_TOO_MUCH_VALUES (0x21502) or ERR_TOO_FEW_VALUES
// (0x21501) after the BEFORE trigger when the cursor's width differs from the
// targets', and xDataSQLError ERR_CONVERT_NOT_ALLOWED (0x22501) for a BLOB-like
// target fed by a column without BLOB data. Answers the number of records added.
uint32_t insertRecordAlgorithm(SqlEnvironment& environment, const smart_ptr<I_TableEx>& table,
                               const smart_ptr<FieldExArray>& columns, const smart_ptr<Node_QueryExpr>& query,
                               bool isAnyBLOB);

// The factories of the tree walk.
Node_Insert* make_insert(const std::string& name, const smart_ptr<Node_Insert_Action>& action);
Node_Insert_Action* make_insert_default();
Node_Insert_Action* make_insert_source(const smart_ptr<Node_QueryExpr>& query);
Node_Insert_Action* make_insert_columns_source(const smart_ptr<ColumnArray>& columns,
                                               const smart_ptr<Node_QueryExpr>& query);

} // namespace zsql
} // namespace qmx
