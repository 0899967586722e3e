/*
 * Supplies the bodies of the functions that create expression nodes, most of them expanded from
 * lists of function and class names and the rest written out by hand. A body does one thing: it
 * allocates a node and returns it as an ENode_Func pointer. No pointer is kept here, so the node
 * belongs to whoever called. Where one class serves several functions, the constructor argument
 * tells them apart, and it is fixed by which factory is called.
 */
#include "engine/expr/BuiltinFuncs.h"

#include "engine/expr/ENode_Pred_Not.h"
#include "engine/expr/functions/ENode_Func_Abs.h"
#include "engine/expr/functions/ENode_Func_Arithmetic.h"
#include "engine/expr/functions/ENode_Func_Bit.h"
#include "engine/expr/functions/ENode_Func_Cipher.h"
#include "engine/expr/functions/ENode_Func_Concat.h"
#include "engine/expr/functions/ENode_Func_Conditional.h"
#include "engine/expr/functions/ENode_Func_DateArith.h"
#include "engine/expr/functions/ENode_Func_DateConvert.h"
#include "engine/expr/functions/ENode_Func_DateName.h"
#include "engine/expr/functions/ENode_Func_DateParts.h"
#include "engine/expr/functions/ENode_Func_Head.h"
#include "engine/expr/functions/ENode_Func_Hex.h"
#include "engine/expr/functions/ENode_Func_LastRecID.h"
#include "engine/expr/functions/ENode_Func_Length.h"
#include "engine/expr/functions/ENode_Func_LetterCase.h"
#include "engine/expr/functions/ENode_Func_Locate.h"
#include "engine/expr/functions/ENode_Func_Math.h"
#include "engine/expr/functions/ENode_Func_Round.h"
#include "engine/expr/functions/ENode_Func_Span.h"
#include "engine/expr/functions/ENode_Func_SubStr.h"
#include "engine/expr/functions/ENode_Func_TextBuild.h"
#include "engine/expr/functions/ENode_Func_Trim.h"
#include "engine/expr/functions/ENode_Func_UDF.h"
#include "engine/expr/functions/ENode_Func_Version.h"
#include "engine/expr/functions/ENode_Link_Aggregate.h"

namespace qmx
{

// A factory that makes a new node of the class, without arguments.
#define QMX_DEFINE_NEW_NODE_FACTORY(factory, type)                                                                     \
    ENode_Func* factory()                                                                                              \
    {                                                                                                                  \
        return new type;                                                                                               \
    }

ENode_Func* make_mod()
{
    return new ENode_Func_Mod;
}

// Turns each row into a whole function: X(make_abs, ENode_Func_Abs) becomes make_abs() returning
// new ENode_Func_Abs. The generated bodies need complete classes, so a new row also needs its
// class header included above.
QMX_NUMERIC_FUNC_FACTORIES(QMX_DEFINE_NEW_NODE_FACTORY)

QMX_DATETIME_FUNC_FACTORIES(QMX_DEFINE_NEW_NODE_FACTORY)

ENode_Func* make_dateround()
{
    // The flag is the truncating one, so false rounds; make_datetrunc passes true to the same
    // class.
    return new ENode_Func_DateRound(false);
}

ENode_Func* make_datetrunc()
{
    return new ENode_Func_DateRound(true);
}

ENode_Func* make_round()
{
    return new ENode_Func_Round(false);
}

ENode_Func* make_truncate()
{
    return new ENode_Func_Round(true);
}

// The helper macro has to stay defined until the link list below has been expanded too, so its
// #undef must come after the last list.
QMX_TEXT_FUNC_FACTORIES(QMX_DEFINE_NEW_NODE_FACTORY)

QMX_LINK_FUNC_FACTORIES(QMX_DEFINE_NEW_NODE_FACTORY)

#undef QMX_DEFINE_NEW_NODE_FACTORY

ENode_Func* make_if()
{
    return new ENode_Func_If;
}

ENode_Func* make_ifnull()
{
    return new ENode_Func_IfNull;
}

ENode_Func* make_not()
{
    return new ENode_Pred_Not();
}

ENode_Func* make_user_defined_func_null()
{
    // The seven user-defined variants differ in this constant alone; nothing here looks at the
    // function's declaration.
    return new ENode_Func_UDF(I_ENode::kResult_Unknown);
}

ENode_Func* make_user_defined_func_int()
{
    return new ENode_Func_UDF(I_ENode::kResult_Int);
}

ENode_Func* make_user_defined_func_double()
{
    return new ENode_Func_UDF(I_ENode::kResult_Double);
}

ENode_Func* make_user_defined_func_str()
{
    return new ENode_Func_UDF(I_ENode::kResult_String);
}

ENode_Func* make_user_defined_func_datetime()
{
    return new ENode_Func_UDF(I_ENode::kResult_DateTime);
}

ENode_Func* make_user_defined_func_date()
{
    return new ENode_Func_UDF(I_ENode::kResult_Date);
}

ENode_Func* make_user_defined_func_time()
{
    return new ENode_Func_UDF(I_ENode::kResult_Time);
}

} // namespace qmx
