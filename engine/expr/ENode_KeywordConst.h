// The constants that SQL keywords stand for in expression trees: USER, CURRENT_USER,
// SESSION_USER, SYSTEM_USER, VALUE and DEFAULT. None carries a value: no user name or
// session is looked up, so every accessor reports NULL (the inherited ENode ones).
// A CHECK constraint comparing with one of the user keywords is therefore never
// false. Each dumps one line with its name.
//
// Slot order: those of ENode_Const.
#pragma once

#include "engine/expr/ENode_Const.h"

namespace qmx
{

class ENode_User : public ENode_Const
{
public:
    ENode_User() : ENode_Const(kNode_Other) {}
    void DumpSelf(I_OStream& stream) override;
};

class ENode_Current_User : public ENode_Const
{
public:
    ENode_Current_User() : ENode_Const(kNode_Other) {}
    void DumpSelf(I_OStream& stream) override;
};

class ENode_Session_User : public ENode_Const
{
public:
    ENode_Session_User() : ENode_Const(kNode_Other) {}
    void DumpSelf(I_OStream& stream) override;
};

class ENode_System_User : public ENode_Const
{
public:
    ENode_System_User() : ENode_Const(kNode_Other) {}
    void DumpSelf(I_OStream& stream) override;
};

// VALUE: the value a domain's or a LIKE's test is made on; LIKE refuses it.
class ENode_Value : public ENode_Const
{
public:
    ENode_Value() : ENode_Const(kNode_Other) {}
    void DumpSelf(I_OStream& stream) override;
};

// DEFAULT among the values of an INSERT, recognised there by its function kind 6: the
// column is left to its default.
class ENode_Default : public ENode_Const
{
public:
    ENode_Default() : ENode_Const(kNode_Other) {}
    FuncKind get_FuncType() const override { return kFunc_Default; }
    void DumpSelf(I_OStream& stream) override;
};

} // namespace qmx
