/*
 * Writes hexadecimal digits from a shared digit table, either for the units of a text or for an
 * integer. Each node announces its maximum length through define_length and makes the value in
 * BuildValue. RAWTOHEX reads only as much of its argument as the limit calls for, while HEX
 * ignores the limit.
 */
#include "engine/expr/functions/ENode_Func_Hex.h"

#include <cstdint>

#include "engine/expr/functions/ArgumentTexts.h"

namespace qmx
{

namespace
{

constexpr char kDigits[] = "0123456789ABCDEF";
constexpr int32_t kHexLength = 18;

} // namespace

ENode_Func_RAWTOHEX::ENode_Func_RAWTOHEX()
{
    InitInfo();
}

ENode_Func_RAWTOHEX::ENode_Func_RAWTOHEX(const smart_ptr<I_ENode>& text) : ENode_Func_String(text)
{
    InitInfo();
}

void ENode_Func_RAWTOHEX::InitInfo()
{
    ENode_Func::InitInfo("RAWTOHEX", 1, 1);
}

int32_t ENode_Func_RAWTOHEX::define_length(uint32_t recId)
{
    const int32_t text = ENode_Func_String::define_length(recId);
    // An unknown (negative) length, or one whose product would overflow int32_t, gives -1.
    if (text < 0 || text > INT32_MAX / 4)
        return -1;
    return text * 4;
}

bool ENode_Func_RAWTOHEX::BuildValue(uint32_t recId, int32_t limit, std::u16string& value)
{
    const smart_ptr<I_ENode> argument = get_Child(1);
    // Each unit gives two digits, so a limit of 5 reads 3 units, enough for 6 digits.
    std::u16string text;
    // The leading characters of the value come from the leading units alone.
    const int32_t units = limit < 0 ? -1 : limit / 2 + 1;
    if (!argument || !ReadArgumentText(*argument, recId, units, text))
        return false;
    value.clear();
    value.reserve(text.size() * 2);
    for (const char16_t unit : text)
    {
        if (unit == 0)
            break;
        // The mask drops the high byte: the unit 0x0141 gives 41.
        value += static_cast<char16_t>(kDigits[(unit >> 4) & 0xF]);
        value += static_cast<char16_t>(kDigits[unit & 0xF]);
    }
    return true;
}

ENode_Func_HEX::ENode_Func_HEX()
{
    InitInfo();
}

ENode_Func_HEX::ENode_Func_HEX(const smart_ptr<I_ENode>& value) : ENode_Func_String(value)
{
    InitInfo();
}

void ENode_Func_HEX::InitInfo()
{
    ENode_Func::InitInfo("HEX", 1, 1);
}

int32_t ENode_Func_HEX::define_length(uint32_t)
{
    return kHexLength;
}

void ENode_Func_HEX::setup_length_type()
{
    mLengthType = kLength_Variable;
}

bool ENode_Func_HEX::BuildValue(uint32_t recId, int32_t, std::u16string& value)
{
    const smart_ptr<I_ENode> argument = get_Child(1);
    if (!argument)
        return false;
    const int64_t number = argument->llong_val(recId);
    // The null flag belongs to the evaluation just made, so it is read after llong_val.
    if (argument->is_null())
        return false;
    const uint32_t low = static_cast<uint32_t>(number);
    value.assign(u"0x");
    int shift = 28;
    // Stopping at shift 0 keeps the last digit, so zero gives 0x0; for 255 the shift falls to 4
    // and two digits follow.
    while (shift > 0 && ((low >> shift) & 0xF) == 0)
        shift -= 4;
    for (; shift >= 0; shift -= 4)
        value += static_cast<char16_t>(kDigits[(low >> shift) & 0xF]);
    return true;
}

} // namespace qmx
