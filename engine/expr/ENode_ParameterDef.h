// qmx::ENode_ParameterDef: the expression node of a named value that is not a
// field: a routine parameter or variable, a user variable (one leading at-sign) or
// a system variable (two). Names with an at-sign keep one value per client.
//
// This holds the declaration by name and the data node that carries the current
// value; the parameter node family (declared type, mode, the making of the data
// node, the client switch and the forwarding of every I_ENode operation to the
// data node) builds on it.
#pragma once

#include "base/object/smart_ptr.h"
#include "base/text/String.h"
#include "engine/expr/ENode.h"

namespace qmx
{

class ENode_ParameterDef : public ENode
{
public:
    // Node type 0; the name as declared, at-signs included.
    explicit ENode_ParameterDef(const String& name);

    const String& get_Name() const { return mName; }

    // The node that stands for the value in expressions: the parameter itself for a
    // name with an at-sign, otherwise the data node (null while there is none).
    smart_ptr<I_ENode> get_Param();

protected:
    const String mName;
    const bool mPerClient;
    smart_ptr<I_ENode> mData;
};

} // namespace qmx
