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

class ENode_KeywordConst : public ENode_Const
{
public:
    void DumpSelf(I_OStream& stream) override;

protected:
    // `name` is a literal: the dump line.
    explicit ENode_KeywordConst(const char* name) : ENode_Const(kNode_Other), mName(name) {}

private:
    const char* mName;
};

class ENode_User final : public ENode_KeywordConst
{
public:
    ENode_User() : ENode_KeywordConst("User") {}
};

class ENode_Current_User final : public ENode_KeywordConst
{
public:
    ENode_Current_User() : ENode_KeywordConst("Current_User") {}
};

class ENode_Session_User final : public ENode_KeywordConst
{
public:
    ENode_Session_User() : ENode_KeywordConst("Session_User") {}
};

class ENode_System_User final : public ENode_KeywordConst
{
public:
    ENode_System_User() : ENode_KeywordConst("System_User") {}
};

// VALUE: the value a domain's or a LIKE's test is made on; LIKE refuses it.
class ENode_Value final : public ENode_KeywordConst
{
public:
    ENode_Value() : ENode_KeywordConst("Value") {}
};

// DEFAULT among the values of an INSERT, recognised there by its function kind 6: the
// column is left to its default.
class ENode_Default final : public ENode_KeywordConst
{
public:
    ENode_Default() : ENode_KeywordConst("Default") {}
    FuncKind get_FuncType() const override { return kFunc_Default; }
};

} // namespace qmx
