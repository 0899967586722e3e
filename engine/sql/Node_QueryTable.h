// qmx::zsql::Node_QueryTable: TABLE name, every record and field of one table. Running
// it is not offered yet, so its preparation refuses.
#pragma once

#include "base/text/String.h"
#include "engine/sql/Node_QueryExpr.h"

namespace qmx
{
namespace zsql
{

class Node_QueryTable : public Node_QueryExpr
{
public:
    explicit Node_QueryTable(const String& tableName) : mTableName(tableName) {}

    // Throws xFeatureError ERR_FEATURE_NOT_SUPPORTED (0xA000) "TABLE".
    void PreprocessSql(SqlEnvironment& environment) override;

    const String mTableName;
};

} // namespace zsql
} // namespace qmx
