/*
 * Turns a name into the expression node that stands for it. The leading at-signs alone decide
 * between the two variable lookups and a walk outwards through the enclosing environments. The
 * list form runs the single lookup once per name and turns its null result into an error.
 */
#include "engine/expr/Get_Param.h"

#include "base/text/String.h"
#include "engine/diagnostics/EngineErrors.h"
#include "engine/expr/ENode_ParameterDef.h"
#include "engine/expr/Environment.h"
#include "engine/expr/Name_List.h"
#include "engine/expr/Variables.h"

namespace qmx
{

namespace
{

constexpr uint32_t kErrIdentifierNotFound = 0x51500; // ERR_DB_IDENTIFIER_NOT_FOUND

} // namespace

smart_ptr<I_ENode> Get_Param(Environment* environment, const String& name)
{
    if (!name.isEmpty() && name.charAt(0) == u'@')
    {
        // The length is tested before the second character is read; a lone "@" therefore goes to
        // the user variables.
        if (name.length() > 1 && name.charAt(1) == u'@')
            return GetSystemVariable(environment, name);
        return GetUserVariable(environment, name, false);
    }

    for (Environment* scope = environment; scope; scope = scope->mParent)
    {
        const smart_ptr<Environment::ParameterList>& declared = scope->mDeclaredParams;
        // An environment that declares no parameters does not end the search: its parent is still
        // tried.
        if (!declared)
            continue;
        const uint32_t count = declared->get_Count();
        for (uint32_t i = 1; i <= count; ++i)
        {
            ENode_ParameterDef* parameter = declared->get_ItemAt(i).get();
            // The first match ends the search, so an inner parameter hides an outer one of the
            // same name.
            if (parameter && parameter->get_Name() == name)
                return parameter->get_Param();
        }
    }
    return nullptr;
}

smart_ptr<ENodeArray> Get_Params(Environment* environment, const smart_ptr<Name_List>& names)
{
    const smart_ptr<NameArray> list = names ? names->get_Names() : smart_ptr<NameArray>();
    const uint32_t count = list ? list->get_Count() : 0;
    smart_ptr<ENodeArray> nodes(new ENodeArray(count, true));
    for (uint32_t i = 1; i <= count; ++i)
    {
        const String* name = list->get_ItemAt(i);
        const String& text = name ? *name : String::sEmpty();
        smart_ptr<I_ENode> node = Get_Param(environment, text);
        if (!node)
            throw xDBError(kErrIdentifierNotFound, text.c_str());
        nodes->AddItem(node);
    }
    return nodes;
}

} // namespace qmx
