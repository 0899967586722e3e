/*
 * Routes assignments to a target node that can be swapped. The first assignment shares the given
 * node as target; later ones write into it or replace it, until Unbind restores the placeholder
 * and the cycle restarts. mAssigned alone tells the two states apart.
 */
#include "engine/expr/ENode_Indirect.h"

#include "base/io/I_Stream.h"
#include "base/text/String.h"
#include "engine/expr/ENode_Const.h"
#include "engine/expr/ENode_ParameterDef.h"
#include "engine/expr/NodePrint.h"

namespace qmx
{

ENode_Indirect::ENode_Indirect() : ENode_Indirect(nullptr) {}

// mTarget copies mPlaceholder, so the class must keep declaring mPlaceholder first: members are
// initialised in declaration order.
ENode_Indirect::ENode_Indirect(const smart_ptr<I_ENode>& placeholder)
    : ENode_Forwarding(kNode_Other), mPlaceholder(placeholder ? placeholder : smart_ptr<I_ENode>(new ENode_Null)),
      mTarget(mPlaceholder)
{
}

void ENode_Indirect::Bind(const smart_ptr<I_ENode>& node)
{
    mTarget = node;
    mAssigned = true;
}

void ENode_Indirect::Unbind()
{
    mTarget = mPlaceholder;
    mAssigned = false;
}

void ENode_Indirect::IndirectAssign(const smart_ptr<I_ENode>& node)
{
    if (!mAssigned)
        Bind(node);
    else
        mTarget->Assign(node);
}

void ENode_Indirect::Assign(const smart_ptr<I_ENode>& node)
{
    if (!mAssigned)
    {
        Bind(node);
        return;
    }
    const bool writeInto = dynamic_cast<ENode_ParameterDef*>(mTarget.get()) != nullptr ||
                           (node && node->get_ResultType() == mTarget->get_ResultType()) ||
                           (node && node->FindChild(smart_ptr<I_ENode>(this)) != 0);
    if (writeInto)
        mTarget->Assign(node);
    else
        mTarget = node;
}

smart_ptr<I_ENode> ENode_Indirect::Preprocess(Environment* environment)
{
    smart_ptr<I_ENode> replacement = mTarget->Preprocess(environment);
    // mAssigned and mPlaceholder stay as they are, so an unbound node still binds on its next
    // assignment and Unbind drops the replacement.
    if (replacement)
        mTarget = replacement;
    return replacement;
}

void ENode_Indirect::Dump(I_OStream& stream)
{
    print(stream, "ENode_Indirect");
}

} // namespace qmx
