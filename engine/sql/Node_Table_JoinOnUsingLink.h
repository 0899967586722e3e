// qmx::zsql::Node_Table_JoinOnUsingLink: the condition of a join through a link: the
// named one, or with an empty name the one link between the two operands. An operand
// that stands over a query is held as none. Finding and following the link is not
// offered yet, so its preparation refuses.
#pragma once

#include "base/object/smart_ptr.h"
#include "base/text/String.h"
#include "engine/search/ENode_Pred.h"
#include "engine/sql/Node_Table_Join.h"

namespace qmx
{
namespace zsql
{

class Node_Table_JoinOnUsingLink : public ENode_Pred
{
public:
    Node_Table_JoinOnUsingLink(const smart_ptr<Node_Table_Join::OperandArray>& operands,
                               const smart_ptr<Node_Table_NonJoin>& left, const smart_ptr<Node_Table_NonJoin>& right,
                               const String& linkName);
    ~Node_Table_JoinOnUsingLink() override;

    // Throws xFeatureError ERR_FEATURE_NOT_SUPPORTED (0xA000) "Join through a link".
    smart_ptr<I_ENode> Preprocess(Environment* environment) override;

    const smart_ptr<Node_Table_Join::OperandArray> mOperands;
    const smart_ptr<Node_Table_NonJoin> mLeft;
    const smart_ptr<Node_Table_NonJoin> mRight;
    const String mLinkName;
};

} // namespace zsql
} // namespace qmx
