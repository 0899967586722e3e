// qmx::zsql::ENode_QExpr: a scalar subquery used as a value. It holds the query node
// it was made over and checks nothing when it is made.
//
// Slot order: those of ENode.
#pragma once

#include "base/object/smart_ptr.h"
#include "engine/expr/ENode.h"
#include "engine/sql/Node_QueryExpr.h"

namespace qmx
{
namespace zsql
{

class ENode_QExpr : public ENode
{
public:
    explicit ENode_QExpr(smart_ptr<Node_QueryExpr> query);

    const smart_ptr<Node_QueryExpr>& get_Query() const { return mQuery; }

private:
    smart_ptr<Node_QueryExpr> mQuery;
};

} // namespace zsql
} // namespace qmx
