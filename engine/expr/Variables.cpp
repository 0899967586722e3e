/*
 * Keeps the two variable lists and serves lookups, additions and client changes on them. Lookups
 * of both kinds go through FindOrMake, which returns the listed variable's node or makes,
 * preprocesses and lists a new definition. Additions, whether direct or from a lookup, pass
 * through AddVariable, so the unique-name check covers each of them. The lists are plain globals,
 * and no lock is taken here.
 */
#include "engine/expr/Variables.h"

#include "base/text/String.h"
#include "engine/diagnostics/EngineErrors.h"
#include "engine/diagnostics/WarningLog.h"
#include "engine/expr/ClientID.h"
#include "engine/expr/ENode_ParameterDef.h"

namespace qmx
{

smart_ptr<VariableList> gUserVariables;
smart_ptr<VariableList> gSysVariables;

namespace
{

constexpr uint32_t kErrParamNameAlreadyExists = 0x93501; // ERR_ZELKOVA_PARAM_NAME_ALREADY_EXISTS
constexpr uint32_t kInitialCapacity = 10;

// Scans from the front, with positions counted from 1. A null list counts as empty, so lookups
// work before the first addition.
smart_ptr<ENode_ParameterDef> FindVariable(const smart_ptr<VariableList>& list, const String& name)
{
    if (list)
    {
        for (uint32_t i = 1; i <= list->get_Count(); ++i)
        {
            const smart_ptr<ENode_ParameterDef>& definition = list->get_ItemAt(i);
            if (definition->get_Name() == name)
                return definition;
        }
    }
    return nullptr;
}

void AddVariable(smart_ptr<VariableList>& list, const smart_ptr<ENode_ParameterDef>& definition)
{
    // Must come before the append and before the list is made: when it throws, a null list stays
    // null.
    CheckParamForUniqueNames(list, definition);
    if (!list)
        list = new VariableList(kInitialCapacity, true);
    list->AddItem(definition);
}

// Step one and two of a lookup; `made` tells whether the variable is new.
smart_ptr<I_ENode> FindOrMake(smart_ptr<VariableList>& list, Environment* environment, const String& name,
                              bool& made)
{
    made = false;
    if (const smart_ptr<ENode_ParameterDef> found = FindVariable(list, name))
        return found->get_Param();
    const smart_ptr<ENode_ParameterDef> definition(new ENode_ParameterDef(name, nullptr, kParam_InOut));
    // Runs before the definition is listed, so if it throws, the name stays unlisted and the next
    // lookup starts afresh.
    smart_ptr<I_ENode> node = definition->Preprocess(environment);
    // Without a node from Preprocess, the definition itself serves as the variable's node.
    if (!node)
        node = definition;
    AddVariable(list, definition);
    made = true;
    return node;
}

} // namespace

void CheckParamForUniqueNames(const smart_ptr<VariableList>& list, const smart_ptr<ENode_ParameterDef>& definition)
{
    if (FindVariable(list, definition->get_Name()))
        throw xZelkovaError(kErrParamNameAlreadyExists, definition->get_Name().c_str());
}

void AddUserVariable(const smart_ptr<ENode_ParameterDef>& definition)
{
    AddVariable(gUserVariables, definition);
}

void AddSysVariable(const smart_ptr<ENode_ParameterDef>& definition)
{
    AddVariable(gSysVariables, definition);
}

smart_ptr<I_ENode> GetSystemVariable(Environment* environment, const String& name)
{
    bool made = false;
    return FindOrMake(gSysVariables, environment, name, made);
}

smart_ptr<I_ENode> GetUserVariable(Environment* environment, const String& name, bool warn)
{
    bool made = false;
    smart_ptr<I_ENode> node = FindOrMake(gUserVariables, environment, name, made);
    // Only the lookup that makes the variable can warn. Later lookups of the name find it listed
    // and stay silent, even when the first one was made with `warn` false.
    if (made && warn && gWarningsMode == 1)
    {
        String text("Uninitialized variable ");
        text += name;
        text += " is used.";
        LogWarning("Warning", text.c_str(), false);
    }
    return node;
}

void SetClientID(uint32_t clientId)
{
    gClientID = clientId;
}

void OnClientDdestroy(uint32_t clientId)
{
    if (!gUserVariables)
        return;
    // Definitions stay in the list; each is only told which client left, so the positions do not
    // shift during the loop.
    for (uint32_t i = 1; i <= gUserVariables->get_Count(); ++i)
        gUserVariables->get_ItemAt(i)->OnClientDestroy(clientId);
}

} // namespace qmx
