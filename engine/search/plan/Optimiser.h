// qmx::Optimiser: the optimisation of a whole condition tree, stateless.
#pragma once

#include "base/object/smart_ptr.h"

namespace qmx
{

class I_ENode;

class Optimiser
{
public:
    // The tree after its root's OptimiseSelf: the replacement that the root answers,
    // or the root itself (optimised in place) when it keeps its place; null for no
    // tree. Exceptions of the nodes pass through.
    smart_ptr<I_ENode> Execute(const smart_ptr<I_ENode>& where) const;
};

} // namespace qmx
