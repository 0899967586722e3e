#include "engine/expr/ENode_ParameterDef.h"

namespace qmx
{

ENode_ParameterDef::ENode_ParameterDef(const String& name)
    : ENode(kNode_Other), mName(name), mPerClient(!name.isEmpty() && name.charAt(0) == u'@')
{
}

smart_ptr<I_ENode> ENode_ParameterDef::get_Param()
{
    if (mPerClient)
        return smart_ptr<I_ENode>(this);
    return mData;
}

} // namespace qmx
