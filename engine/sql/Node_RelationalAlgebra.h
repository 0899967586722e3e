// qmx::zsql::Node_RelationalAlgebra: UNION, EXCEPT and INTERSECT over two query
// expressions, with or without ALL. The kinds hold their operands; combining the
// results is not offered yet, so their preparation refuses with the operator's name.
#pragma once

#include "base/object/smart_ptr.h"
#include "engine/sql/Node_QueryExpr.h"

namespace qmx
{
namespace zsql
{

class Node_RelationalAlgebra : public Node_QueryExpr
{
public:
    // Throws xFeatureError ERR_FEATURE_NOT_SUPPORTED (0xA000) with the operator's name.
    void PreprocessSql(SqlEnvironment& environment) override;

    const smart_ptr<Node_QueryExpr> mLeft;
    const smart_ptr<Node_QueryExpr> mRight;
    const bool mAll;

protected:
    Node_RelationalAlgebra(const smart_ptr<Node_QueryExpr>& left, const smart_ptr<Node_QueryExpr>& right, bool all,
                           const char* name);

private:
    const char* const mName;
};

class Node_QueryUnion : public Node_RelationalAlgebra
{
public:
    Node_QueryUnion(const smart_ptr<Node_QueryExpr>& left, const smart_ptr<Node_QueryExpr>& right, bool all);
};

class Node_QueryExcept : public Node_RelationalAlgebra
{
public:
    Node_QueryExcept(const smart_ptr<Node_QueryExpr>& left, const smart_ptr<Node_QueryExpr>& right, bool all);
};

class Node_QueryIntersect : public Node_RelationalAlgebra
{
public:
    Node_QueryIntersect(const smart_ptr<Node_QueryExpr>& left, const smart_ptr<Node_QueryExpr>& right, bool all);
};

} // namespace zsql
} // namespace qmx
