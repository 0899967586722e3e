// The length nodes, integer results over one text argument:
// - qmx::ENode_Func_Length: LENGTH and the operator CHAR_LENGTH (operator code 11
//   of make_enode), display name "Char_Length": the number of UTF-16 units of the
//   argument's text (a character outside the Basic Multilingual Plane counts 2).
// - qmx::ENode_Func_OctetLength and qmx::ENode_Func_BitLength: the operators
//   OCTET_LENGTH and BIT_LENGTH (operator codes 12 and 13), display names
//   "Octet_Length" and "Bit_Length": the bytes, and the bits, of the argument's
//   text in UTF-8, the byte form the engine hands texts out in (an unpaired
//   surrogate counts as the three bytes of its replacement character).
// A NULL argument gives NULL. Bounds 1 to 1.
//
// Slot order: those of ENode_Func_Int, with long_val and llong_val overridden.
#pragma once

#include "engine/expr/functions/ENode_Func_Int.h"

namespace qmx
{

class ENode_Func_Length final : public ENode_Func_Int
{
public:
    ENode_Func_Length();
    explicit ENode_Func_Length(const smart_ptr<I_ENode>& text);

    int32_t long_val(uint32_t recId) override;
    int64_t llong_val(uint32_t recId) override;

private:
    void InitInfo();
};

// The UTF-8 length of the argument's text, times the units per byte.
class ENode_Func_Utf8Length : public ENode_Func_Int
{
public:
    int32_t long_val(uint32_t recId) override;
    int64_t llong_val(uint32_t recId) override;

protected:
    ENode_Func_Utf8Length(const char* name, int64_t unitsPerByte);
    ENode_Func_Utf8Length(const char* name, int64_t unitsPerByte, const smart_ptr<I_ENode>& text);

private:
    int64_t mUnitsPerByte;
};

class ENode_Func_OctetLength final : public ENode_Func_Utf8Length
{
public:
    ENode_Func_OctetLength();
    explicit ENode_Func_OctetLength(const smart_ptr<I_ENode>& text);
};

class ENode_Func_BitLength final : public ENode_Func_Utf8Length
{
public:
    ENode_Func_BitLength();
    explicit ENode_Func_BitLength(const smart_ptr<I_ENode>& text);
};

} // namespace qmx
