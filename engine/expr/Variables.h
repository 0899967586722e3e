// The engine's SQL variables: user variables (names with one leading at-sign) and
// system variables (two at-signs). Each kind is a process-wide list of variable
// definitions kept for the engine's whole run; a definition holds one value per
// client (gClientID). Names are unique within a list and compared exactly, case
// included; the same name may stand once in each list. A lookup of a name not yet
// listed makes the variable (no type, in-out, NULL), prepares it and lists it.
#pragma once

#include <cstdint>

#include "base/object/Array.h"
#include "base/object/smart_ptr.h"

namespace qmx
{

class ENode_ParameterDef;
class Environment;
class I_ENode;
class String;

using VariableList = ArrayOfSmartPtrs<smart_ptr<ENode_ParameterDef>>;

// Made by the first addition when start-up has not made them.
extern smart_ptr<VariableList> gUserVariables;
extern smart_ptr<VariableList> gSysVariables;

// Throws xZelkovaError ERR_ZELKOVA_PARAM_NAME_ALREADY_EXISTS (0x93501) with the
// name when a definition of `list` has the name of `definition`.
void CheckParamForUniqueNames(const smart_ptr<VariableList>& list, const smart_ptr<ENode_ParameterDef>& definition);
// Checked as above, then appended; a refused definition leaves the list unchanged.
void AddUserVariable(const smart_ptr<ENode_ParameterDef>& definition);
void AddSysVariable(const smart_ptr<ENode_ParameterDef>& definition);

// The node of the system variable of that name (two at-signs included).
smart_ptr<I_ENode> GetSystemVariable(Environment* environment, const String& name);
// The node of the user variable of that name (its at-sign included); with `warn`
// and the warnings mode 1, making it logs "Uninitialized variable <name> is used."
// under "Warning".
smart_ptr<I_ENode> GetUserVariable(Environment* environment, const String& name, bool warn);

// Sets gClientID: the client whose values the variables serve from now on.
void SetClientID(uint32_t clientId);
// A client left: every user variable forgets its value; system variables keep theirs.
void OnClientDdestroy(uint32_t clientId);

} // namespace qmx
