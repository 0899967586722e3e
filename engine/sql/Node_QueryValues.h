// qmx::zsql::Node_QueryValues: VALUES (row), ...: literal rows, each an array of the
// row's expressions in written order. Running it is not offered yet, so its
// preparation refuses.
#pragma once

#include "base/object/Array.h"
#include "base/object/smart_ptr.h"
#include "engine/expr/I_ENode.h"
#include "engine/sql/Node_QueryExpr.h"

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

    // Throws xFeatureError ERR_FEATURE_NOT_SUPPORTED (0xA000) "VALUES".
    void PreprocessSql(SqlEnvironment& environment) override;

    const smart_ptr<RowArray> mRows;
};

} // namespace zsql
} // namespace qmx
