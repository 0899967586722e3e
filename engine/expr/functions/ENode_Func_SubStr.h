// The substring nodes; positions and counts are UTF-16 units, positions 1-based,
// integer arguments read with long_val:
// - qmx::ENode_Func_SubStr: SUBSTR(text, position [, count]), also the operator of
//   code 14 of make_enode, display name "SUBSTR", bounds 2 to 3: the characters
//   from position on, at most count of them. Position, then count, then text are
//   read; NULL gives NULL; a position or count below 1, or a text shorter than the
//   position, gives the empty text. Maximum length: the text's, narrowed by
//   position and count when the node is constant.
// - qmx::ENode_Func_Left: LEFT(text, count), display name "LEFT", function kind 1:
//   the first count characters. The count is read first: NULL gives NULL, a
//   negative count the empty text without reading the text.
// - qmx::ENode_Func_Right: RIGHT(text, count), display name "RIGHT", function
//   kind 2: the last count characters. The text is read first, whole.
// LEFT and RIGHT have bounds 2 to 2; their maximum is the text's, or, for a
// constant count, that count (0 below 1) when it is smaller.
//
// Slot order: those of ENode_Func_String, with define_length and BuildValue
// overridden; LEFT and RIGHT also override get_FuncType (after str_val).
#pragma once

#include "engine/expr/functions/ENode_Func_String.h"

namespace qmx
{

class ENode_Func_SubStr final : public ENode_Func_String
{
public:
    ENode_Func_SubStr();
    ENode_Func_SubStr(const smart_ptr<I_ENode>& text, const smart_ptr<I_ENode>& position);
    ENode_Func_SubStr(const smart_ptr<I_ENode>& text, const smart_ptr<I_ENode>& position,
                      const smart_ptr<I_ENode>& count);

    int32_t define_length(uint32_t recId) override;

protected:
    bool BuildValue(uint32_t recId, int32_t limit, std::u16string& value) override;

private:
    void InitInfo();
};

class ENode_Func_Left final : public ENode_Func_String
{
public:
    ENode_Func_Left();
    ENode_Func_Left(const smart_ptr<I_ENode>& text, const smart_ptr<I_ENode>& count);

    FuncKind get_FuncType() const override { return kFunc_Left; }
    int32_t define_length(uint32_t recId) override;

protected:
    bool BuildValue(uint32_t recId, int32_t limit, std::u16string& value) override;

private:
    void InitInfo();
};

class ENode_Func_Right final : public ENode_Func_String
{
public:
    ENode_Func_Right();
    ENode_Func_Right(const smart_ptr<I_ENode>& text, const smart_ptr<I_ENode>& count);

    FuncKind get_FuncType() const override { return kFunc_Right; }
    int32_t define_length(uint32_t recId) override;

protected:
    bool BuildValue(uint32_t recId, int32_t limit, std::u16string& value) override;

private:
    void InitInfo();
};

} // namespace qmx
