/*
 * Maps the parser's aggregate kind to a new node object, with one function for one argument, one
 * for two, and one for the population form of STDDEV. The functions only construct; binding and
 * checking the arguments is left to the node's Preprocess.
 */
#include "engine/sql/aggregates/ENode_Func_AgrFactory.h"

#include "engine/sql/aggregates/ENode_Func_Bit.h"
#include "engine/sql/aggregates/ENode_Func_Count.h"
#include "engine/sql/aggregates/ENode_Func_MinMax.h"
#include "engine/sql/aggregates/ENode_Func_Stat.h"
#include "engine/sql/aggregates/ENode_Func_Sum.h"

namespace qmx
{
namespace zsql
{

I_ENode* make_enodeAgr(ENode_Agr kind, const smart_ptr<I_ENode>& arg, bool all)
{
    const bool distinct = !all;
    switch (kind)
    {
    case kAgr_CountStar:
        return new ENode_Func_CountStar();
    case kAgr_Count:
        return new ENode_Func_Count(arg, distinct, kind);
    case kAgr_Max:
        return new ENode_Func_Max(arg, distinct, kind);
    case kAgr_Min:
        return new ENode_Func_Min(arg, distinct, kind);
    case kAgr_Avg:
        return new ENode_Func_Avg(arg, distinct, kind);
    case kAgr_Sum:
        return new ENode_Func_Sum(arg, distinct, kind);
    case kAgr_StdDev:
        // The last flag separates the two STDDEV forms: false here, true in
        // make_enodeAgrStdDev_Pop.
        return new ENode_Func_StdDev(arg, distinct, false);
    case kAgr_BitAnd:
        return new ENode_Func_Bit_And(arg);
    case kAgr_BitOr:
        return new ENode_Func_Bit_Or(arg);
    case kAgr_BitXor:
        return new ENode_Func_Bit_Xor(arg);
    // CORR and COVAR end here, as they need two arguments; the caller must be ready for null.
    default:
        return nullptr;
    }
}

I_ENode* make_enodeAgr(ENode_Agr kind, const smart_ptr<I_ENode>& arg1, const smart_ptr<I_ENode>& arg2, bool distinct)
{
    // The flag goes to the nodes without negation, the reverse of the one-argument form, so
    // passing an ALL flag here would switch DISTINCT on.
    switch (kind)
    {
    case kAgr_Avg:
        return new ENode_Func_Avg(arg1, arg2, distinct);
    case kAgr_Max:
        return new ENode_Func_Max(arg1, arg2, distinct);
    case kAgr_Min:
        return new ENode_Func_Min(arg1, arg2, distinct);
    case kAgr_Sum:
        return new ENode_Func_Sum(arg1, arg2, distinct);
    case kAgr_Corr:
        return new ENode_Func_Corr(arg1, arg2);
    case kAgr_Covar:
        return new ENode_Func_Covar(arg1, arg2);
    default:
        return nullptr;
    }
}

I_ENode* make_enodeAgrStdDev_Pop(ENode_Agr, const smart_ptr<I_ENode>& arg, bool all)
{
    return new ENode_Func_StdDev(arg, !all, true);
}

} // namespace zsql
} // namespace qmx
