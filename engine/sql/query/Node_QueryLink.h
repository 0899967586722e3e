// qmx::zsql::Node_QueryLink: a query over a link, named by the link. It is accepted
// and produces nothing: it prints nothing, and its preparation and execution (those
// of SqlNode) do nothing, so it leaves no cursor.
#pragma once

#include "base/text/String.h"
#include "engine/sql/query/Node_QueryExpr.h"

namespace qmx
{
namespace zsql
{

class Node_QueryLink : public Node_QueryExpr
{
public:
    Node_QueryLink() = default;

    // Writes nothing.
    void Dump(I_OStream& stream) override;

    // Set by the factory.
    String mLinkName;
};

} // namespace zsql
} // namespace qmx
