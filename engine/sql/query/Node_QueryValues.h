// qmx::zsql::Node_QueryValues: VALUES (row), ...: literal rows, each an array of the
// row's expressions in written order. Execution evaluates them into a cursor over a
// RAM result table; the statement's ORDER BY and LIMIT do not apply to it.
#pragma once

#include <cstdint>

#include "base/object/Array.h"
#include "base/object/smart_ptr.h"
#include "engine/expr/I_ENode.h"
#include "engine/sql/query/Node_QueryExpr.h"

namespace qmx
{
namespace zsql
{

class Node_QueryValues : public Node_QueryExpr
{
public:
    using Row = ArrayOfSmartPtrs<smart_ptr<I_ENode>>;
    using RowArray = ArrayOfSmartPtrs<smart_ptr<Row>>;

    // Copies the row pointers, in order, into an array of its own.
    explicit Node_QueryValues(const smart_ptr<RowArray>& rows);

    // Refuses a row shorter than the first with xCardinalitySQLError
    // ERR_TOO_FEW_VALUES (0x21501) and a longer one with ERR_TOO_MUCH_VALUES
    // (0x21502), without parameters; then prepares the expressions that are
    // statement nodes (scalar subqueries).
    void PreprocessSql(SqlEnvironment& environment) override;
    // The cursor over the evaluated rows becomes the environment's result.
    void ExecuteSql(SqlEnvironment& environment, smart_ptr<Node_Explain> explain) override;
    // The number of expressions of the first row; 0 without rows.
    uint32_t get_ColumnCount() override;
    // "QueryValues", then every expression of every row one step deeper.
    void Dump(I_OStream& stream) override;

    const smart_ptr<RowArray> mRows;
    smart_ptr<I_Cursor> mValuesCursor;
};

} // namespace zsql
} // namespace qmx
