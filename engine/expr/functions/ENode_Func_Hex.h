// Hexadecimal texts, text nodes (ENode_Func_String):
// - qmx::ENode_Func_RAWTOHEX ("RAWTOHEX", 1 argument): two upper-case hexadecimal
//   digits of the low byte of every UTF-16 unit of the text, up to its first zero
//   unit (the high byte is not shown). Maximum length 4 times the text's.
// - qmx::ENode_Func_HEX ("HEX", 1 argument): "0x" and the upper-case digits,
//   without leading zeros, of the low 32 bits of the integer value read unsigned
//   ("0x%X"): 255 gives 0xFF, -1 0xFFFFFFFF, 2^32 0x0. Length per record, at most 18.
// A NULL argument gives NULL.
//
// Slot order: those of ENode_Func_String, with BuildValue overridden, and
// define_length (both) and setup_length_type (HEX).
#pragma once

#include <string>

#include "engine/expr/functions/ENode_Func_String.h"

namespace qmx
{

class ENode_Func_RAWTOHEX final : public ENode_Func_String
{
public:
    ENode_Func_RAWTOHEX();
    explicit ENode_Func_RAWTOHEX(const smart_ptr<I_ENode>& text);

    int32_t define_length(uint32_t recId) override;

protected:
    bool BuildValue(uint32_t recId, int32_t limit, std::u16string& value) override;

private:
    void InitInfo();
};

class ENode_Func_HEX final : public ENode_Func_String
{
public:
    ENode_Func_HEX();
    explicit ENode_Func_HEX(const smart_ptr<I_ENode>& value);

    int32_t define_length(uint32_t recId) override;
    void setup_length_type() override;

protected:
    bool BuildValue(uint32_t recId, int32_t limit, std::u16string& value) override;

private:
    void InitInfo();
};

} // namespace qmx
