/*
 * Hands ENode the kind kNode_Other and moves the query into place.
 */
#include "engine/sql/ENode_QExpr.h"

#include <utility>

namespace qmx
{
namespace zsql
{

ENode_QExpr::ENode_QExpr(smart_ptr<Node_QueryExpr> query) : ENode(kNode_Other), mQuery(std::move(query)) {}

} // namespace zsql
} // namespace qmx
