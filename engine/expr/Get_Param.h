// Resolution of parameter and variable names in an environment.
#pragma once

#include "base/object/Array.h"
#include "base/object/smart_ptr.h"

namespace qmx
{

class Environment;
class I_ENode;
class Name_List;
class String;

using ENodeArray = ArrayOfSmartPtrs<smart_ptr<I_ENode>>;

// The node that stands for the parameter or variable of that name, or null:
//   "@@name"  the system variable (GetSystemVariable; made when it does not exist);
//   "@name"   the user variable (GetUserVariable without warning; made likewise);
//   other     the first declared parameter of the environment whose name equals it
//             (String equality) gives its get_Param; else the same search in the
//             parent, and so on up the chain.
// A name with an at-sign never reaches the declared parameters or the parents.
smart_ptr<I_ENode> Get_Param(Environment* environment, const String& name);

// One node per name of the list, in its order, in an array with room for exactly
// that many. Throws xDBError ERR_DB_IDENTIFIER_NOT_FOUND (0x51500) with the name for
// the first name that resolves to nothing.
smart_ptr<ENodeArray> Get_Params(Environment* environment, const smart_ptr<Name_List>& names);

} // namespace qmx
