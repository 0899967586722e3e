// The aggregate factories of the tree parser: the node of each aggregate kind. The
// quantifier flag is the tree parser's reading of the set quantifier, true for ALL
// or none written, false for DISTINCT; the node's DISTINCT flag is its negation.
// Each returns a new node without a reference held (the caller stores it in a
// smart pointer), or none for a kind without a node of that form.
#pragma once

#include "base/object/smart_ptr.h"
#include "engine/sql/aggregates/ENode_Func_Agr.h"

namespace qmx
{

class I_ENode;

namespace zsql
{

// One argument (ignored by COUNT(*)); STDDEV in its sample form.
I_ENode* make_enodeAgr(ENode_Agr kind, const smart_ptr<I_ENode>& arg, bool all);
// Two arguments in order: AVG, MAX, MIN and SUM (the flag is the DISTINCT flag
// itself; the second argument takes no part in the value), CORR and COVAR (the
// flag not used).
I_ENode* make_enodeAgr(ENode_Agr kind, const smart_ptr<I_ENode>& arg1, const smart_ptr<I_ENode>& arg2, bool distinct);
// STDDEV_POP over the argument, whatever the kind.
I_ENode* make_enodeAgrStdDev_Pop(ENode_Agr kind, const smart_ptr<I_ENode>& arg, bool all);

} // namespace zsql
} // namespace qmx
