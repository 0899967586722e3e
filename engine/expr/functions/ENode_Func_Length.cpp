/*
 * Measures the text of one argument, in UTF-16 units or in UTF-8 bytes times a factor. In both
 * families llong_val reads the whole text and sets the null flag, and long_val only narrows its
 * result. The octet and bit nodes differ just in the name and factor they pass to
 * ENode_Func_Utf8Length.
 */
#include "engine/expr/functions/ENode_Func_Length.h"

#include <string>

#include "engine/expr/functions/ArgumentTexts.h"

namespace qmx
{

namespace
{

// The whole text of the node's only argument; false when it is NULL or missing.
bool ReadOnlyArgument(I_ENode* argument, uint32_t recId, std::u16string& text)
{
    return argument && ReadArgumentText(*argument, recId, -1, text);
}

// The length of the text in UTF-8 bytes.
int64_t Utf8Octets(const std::u16string& text)
{
    int64_t octets = 0;
    for (size_t i = 0; i < text.size(); ++i)
    {
        // The UTF-8 size follows from the ranges of the code point: below 0x80 one byte, below
        // 0x800 two, the rest of the 16-bit range three, a surrogate pair four.
        const char16_t unit = text[i];
        if (unit < 0x80)
            octets += 1;
        else if (unit < 0x800)
            octets += 2;
        else if (unit >= 0xD800 && unit <= 0xDBFF && i + 1 < text.size() && text[i + 1] >= 0xDC00 &&
                 text[i + 1] <= 0xDFFF)
        {
            octets += 4;
            // The low surrogate is already counted with its pair; without this step it would add
            // three more bytes.
            ++i;
        }
        else
            octets += 3;
    }
    return octets;
}

} // namespace

ENode_Func_Length::ENode_Func_Length()
{
    InitInfo();
}

ENode_Func_Length::ENode_Func_Length(const smart_ptr<I_ENode>& text) : ENode_Func_Int(text)
{
    InitInfo();
}

void ENode_Func_Length::InitInfo()
{
    ENode_Func::InitInfo("Char_Length", 1, 1);
}

int32_t ENode_Func_Length::long_val(uint32_t recId)
{
    return static_cast<int32_t>(llong_val(recId));
}

int64_t ENode_Func_Length::llong_val(uint32_t recId)
{
    std::u16string text;
    // A node without a child passes a null pointer, which reads as NULL, so ChildAt is not called
    // for a missing argument.
    mIsNull = !ReadOnlyArgument(get_ChildCount() ? ChildAt(1) : nullptr, recId, text);
    return mIsNull ? 0 : static_cast<int64_t>(text.size());
}

ENode_Func_Utf8Length::ENode_Func_Utf8Length(const char* name, int64_t unitsPerByte) : mUnitsPerByte(unitsPerByte)
{
    InitInfo(name, 1, 1);
}

ENode_Func_Utf8Length::ENode_Func_Utf8Length(const char* name, int64_t unitsPerByte, const smart_ptr<I_ENode>& text)
    : ENode_Func_Int(text), mUnitsPerByte(unitsPerByte)
{
    InitInfo(name, 1, 1);
}

int32_t ENode_Func_Utf8Length::long_val(uint32_t recId)
{
    return static_cast<int32_t>(llong_val(recId));
}

int64_t ENode_Func_Utf8Length::llong_val(uint32_t recId)
{
    std::u16string text;
    mIsNull = !ReadOnlyArgument(get_ChildCount() ? ChildAt(1) : nullptr, recId, text);
    // The product is formed in 64 bits. A text of one two-byte character gives 2 with factor 1 and
    // 16 with factor 8.
    return mIsNull ? 0 : mUnitsPerByte * Utf8Octets(text);
}

ENode_Func_OctetLength::ENode_Func_OctetLength() : ENode_Func_Utf8Length("Octet_Length", 1) {}

ENode_Func_OctetLength::ENode_Func_OctetLength(const smart_ptr<I_ENode>& text)
    : ENode_Func_Utf8Length("Octet_Length", 1, text)
{
}

ENode_Func_BitLength::ENode_Func_BitLength() : ENode_Func_Utf8Length("Bit_Length", 8) {}

ENode_Func_BitLength::ENode_Func_BitLength(const smart_ptr<I_ENode>& text) : ENode_Func_Utf8Length("Bit_Length", 8, text)
{
}

} // namespace qmx
