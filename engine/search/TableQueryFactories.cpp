// The search layer's factories for the tables, keys and value links below it
// (schema/TableQueries.h), registered when the library loads.

#include "base/object/smart_ptr.h"
#include "engine/expr/I_ENode.h"
#include "engine/interfaces/I_TableEx.h"
#include "engine/interfaces/I_TableQuery.h"
#include "engine/schema/TableQueries.h"
#include "engine/search/Query.h"
#include "engine/search/predicates/ENode_Pred_AndOr.h"
#include "engine/search/predicates/ENode_Pred_CmpOp.h"
#include "engine/search/predicates/ENode_Pred_IsNull.h"

namespace qmx
{

namespace
{

smart_ptr<I_TableQuery> NewQuery(const smart_ptr<I_TableEx>& table, const smart_ptr<I_ENode>& where)
{
    // The query is only constructed here; its first Execute does the planning.
    return smart_ptr<I_TableQuery>(new Query(table, where, false));
}

smart_ptr<I_ENode> NewEqual(const smart_ptr<I_ENode>& left, const smart_ptr<I_ENode>& right)
{
    return smart_ptr<I_ENode>(ENode_Pred_CmpOp::New_Pred_CmpOp(left, right, kPred_Equal));
}

smart_ptr<I_ENode> NewAnd(const smart_ptr<ENode_Func::ArgArray>& conditions)
{
    return smart_ptr<I_ENode>(new ENode_Pred_And(conditions));
}

smart_ptr<I_ENode> NewIsNull(const smart_ptr<I_ENode>& operand, bool notNull)
{
    return smart_ptr<I_ENode>(new ENode_Pred_IsNull(operand, notNull));
}

struct Registration
{
    // The braces fill the argument by position, so the four pointers must keep the order its type
    // expects: query, equality, conjunction, null test.
    Registration() { RegisterTableQueryFactories({&NewQuery, &NewEqual, &NewAnd, &NewIsNull}); }
};

// Its constructor runs during this source file's static initialisation, which registers the
// factories without a call from elsewhere. Static initialisers of other source files have no fixed
// order relative to it and cannot count on the factories being there.
const Registration gRegistration;

} // namespace

} // namespace qmx
