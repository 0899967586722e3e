/*
 * Holds the two operands of a set operation and refuses to prepare it. The three concrete kinds
 * differ only in the operator name they pass to the shared base, which uses it in the refusal.
 */
#include "engine/sql/Node_RelationalAlgebra.h"

#include "engine/sql/QueryFormRefusal.h"

namespace qmx
{
namespace zsql
{

// The name is kept as a bare pointer, not copied, so it must outlive the node; the kinds below
// pass string literals.
Node_RelationalAlgebra::Node_RelationalAlgebra(const smart_ptr<Node_QueryExpr>& left,
                                               const smart_ptr<Node_QueryExpr>& right, bool all, const char* name)
    : mLeft(left), mRight(right), mAll(all), mName(name)
{
}

void Node_RelationalAlgebra::PreprocessSql(SqlEnvironment&)
{
    RefuseQueryForm(mName);
}

Node_QueryUnion::Node_QueryUnion(const smart_ptr<Node_QueryExpr>& left, const smart_ptr<Node_QueryExpr>& right,
                                 bool all)
    : Node_RelationalAlgebra(left, right, all, "UNION")
{
}

Node_QueryExcept::Node_QueryExcept(const smart_ptr<Node_QueryExpr>& left, const smart_ptr<Node_QueryExpr>& right,
                                   bool all)
    : Node_RelationalAlgebra(left, right, all, "EXCEPT")
{
}

Node_QueryIntersect::Node_QueryIntersect(const smart_ptr<Node_QueryExpr>& left,
                                         const smart_ptr<Node_QueryExpr>& right, bool all)
    : Node_RelationalAlgebra(left, right, all, "INTERSECT")
{
}

} // namespace zsql
} // namespace qmx
