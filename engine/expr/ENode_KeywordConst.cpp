#include "engine/expr/ENode_KeywordConst.h"

#include "engine/expr/NodePrint.h"

namespace qmx
{

void ENode_User::DumpSelf(I_OStream& stream)
{
    print(stream, "User");
}

void ENode_Current_User::DumpSelf(I_OStream& stream)
{
    print(stream, "Current_User");
}

void ENode_Session_User::DumpSelf(I_OStream& stream)
{
    print(stream, "Session_User");
}

void ENode_System_User::DumpSelf(I_OStream& stream)
{
    print(stream, "System_User");
}

void ENode_Value::DumpSelf(I_OStream& stream)
{
    print(stream, "Value");
}

void ENode_Default::DumpSelf(I_OStream& stream)
{
    print(stream, "Default");
}

} // namespace qmx
