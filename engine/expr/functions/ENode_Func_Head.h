// The split nodes HEAD and TAIL (text, character set), display names "HEAD" and
// "TAIL", bounds 2 to 2: the text split after its leading run of characters that
// all occur in the set, or, when the set was written as NOT of a set (the node is
// then inverted), that all do not. HEAD gives the run, TAIL the rest, so that
// HEAD joined to TAIL is the text. The run counts whole code points (a surrogate
// pair is one character). Text, then set, are read whole; either NULL gives NULL.
//
// Slot order: those of ENode_Func_String, with Preprocess and BuildValue
// overridden.
#pragma once

#include "engine/expr/functions/ENode_Func_String.h"

namespace qmx
{

class ENode_Func_Head final : public ENode_Func_String
{
public:
    ENode_Func_Head();
    ENode_Func_Head(const smart_ptr<I_ENode>& text, const smart_ptr<I_ENode>& set);

    // The base's preparation; a NOT around the set is taken off and inverts the node.
    smart_ptr<I_ENode> Preprocess(Environment* environment) override;
    bool get_IsInverted() const { return mIsInverted; }

protected:
    bool BuildValue(uint32_t recId, int32_t limit, std::u16string& value) override;

private:
    void InitInfo();

    bool mIsInverted = false;
};

class ENode_Func_Tail final : public ENode_Func_String
{
public:
    ENode_Func_Tail();
    ENode_Func_Tail(const smart_ptr<I_ENode>& text, const smart_ptr<I_ENode>& set);

    // The base's preparation; a NOT around the set is taken off and inverts the node.
    smart_ptr<I_ENode> Preprocess(Environment* environment) override;
    bool get_IsInverted() const { return mIsInverted; }

protected:
    bool BuildValue(uint32_t recId, int32_t limit, std::u16string& value) override;

private:
    void InitInfo();

    bool mIsInverted = false;
};

} // namespace qmx
