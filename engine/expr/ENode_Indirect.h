// qmx::ENode_Indirect: stands in for another node, its target, and passes nearly
// every I_ENode operation on to it (ENode_Forwarding). It holds the value of every
// parameter and variable that is not an IN parameter: made unbound (the target is a
// NULL placeholder, of the declared type when there is one), bound by its first
// assignment, then either assigning into the bound node or rebinding (see Assign). Trees hold the indirect node, never the target,
// so a binding changes what they evaluate without changing them.
//
// Not forwarded: the object's own count and interfaces, put_CurrentRecID and
// AddChild (ENode's), and Dump (the line "ENode_Indirect").
#pragma once

#include "base/object/smart_ptr.h"
#include "engine/expr/ENode_Forwarding.h"

namespace qmx
{

class ENode_Indirect : public ENode_Forwarding
{
public:
    // Node type 0, bound to nothing: the target is a new NULL constant.
    ENode_Indirect();
    // The same with `placeholder` as the unbound target (a NULL of the declared type,
    // so that what is prepared before the first binding sees that type); none stands
    // for the NULL constant.
    explicit ENode_Indirect(const smart_ptr<I_ENode>& placeholder);

    // Unbound: the node becomes the target. Bound: the value is written into the
    // target (its Assign); never rebinds.
    void IndirectAssign(const smart_ptr<I_ENode>& node);
    // Unbound: as IndirectAssign. Bound: the value is written into the target when
    // the target is a parameter, when the node's result type equals the target's,
    // or when the node refers to this indirect node (binding would make it refer to
    // itself); otherwise the node becomes the new target.
    void Assign(const smart_ptr<I_ENode>& node) override;
    // Back to unbound (the placeholder target): the next assignment binds again. A
    // routine's parameter forgets its previous call's argument node this way.
    void Unbind();
    // The target's replacement, if any, becomes the target and is returned.
    smart_ptr<I_ENode> Preprocess(Environment* environment) override;
    void Dump(I_OStream& stream) override;

    const smart_ptr<I_ENode>& get_Target() const { return mTarget; }
    bool get_IsAssigned() const { return mAssigned; }

    // Not passed on: the target keeps its own record position.
    void put_CurrentRecID(uint32_t recId) override { ENode::put_CurrentRecID(recId); }

protected:
    I_ENode* get_Forward() const override { return mTarget.get(); }

private:
    void Bind(const smart_ptr<I_ENode>& node);

    smart_ptr<I_ENode> mPlaceholder;
    smart_ptr<I_ENode> mTarget;
    bool mAssigned = false;
};

} // namespace qmx
