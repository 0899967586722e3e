// The engine's user variables (names with one leading at-sign) and system
// variables (two at-signs). Each is a variable definition kept in a process-wide
// list for the engine's whole run; a lookup of a name that is not listed yet makes
// the variable (in-out, NULL), prepares it in the environment and lists it.
//
// The variable store binds the two lookups into qmx::internal when the engine
// starts; until then a lookup throws xInternalError
// ERR_INTERNAL_FUNC_MUST_NOT_BE_CALLED (0x99514) with the name.
#pragma once

#include "base/object/smart_ptr.h"

namespace qmx
{

class Environment;
class I_ENode;
class String;

// The node of the system variable of that name (two at-signs included).
smart_ptr<I_ENode> GetSystemVariable(Environment* environment, const String& name);
// The node of the user variable of that name (its at-sign included); with `warn`
// and the warnings mode 1, making it logs "Uninitialized variable <name> is used."
// under "Warning".
smart_ptr<I_ENode> GetUserVariable(Environment* environment, const String& name, bool warn);

namespace internal
{

using SystemVariableLookup = smart_ptr<I_ENode> (*)(Environment* environment, const String& name);
using UserVariableLookup = smart_ptr<I_ENode> (*)(Environment* environment, const String& name, bool warn);

// Null until the variable store binds itself.
extern SystemVariableLookup pGetSystemVariable;
extern UserVariableLookup pGetUserVariable;

} // namespace internal

} // namespace qmx
