// The field leaves of text and binary fields. ENode_StringField (19 String,
// 20 VarChar, 21 Fixed Binary, 22 VarBinary) reads its value's text as a number:
// long_val decimal, llong_val as "%lli" does (a 0x prefix hexadecimal, a leading 0
// octal), double_val as a floating-point number; leading white space is skipped,
// reading stops at the first character that does not fit, and text without a
// number gives 0. The text is the value's characters, or for a binary value its
// bytes taken as 8-bit characters, never beyond the value's length. Its collator
// is that of its text value's locale.
//
// ENode_TextField (24 Text) has a variable length: the length of the text that a
// read gives.
#pragma once

#include <cstdint>

#include "engine/expr/ENode_Field.h"

namespace qmx
{

class ENode_StringField : public ENode_Field
{
public:
    ENode_StringField(const smart_ptr<ENode_Field>& columnRef, const smart_ptr<I_FieldEx>& field,
                      ETriggerReferencing referencing)
        : ENode_Field(columnRef, field, referencing)
    {
    }

    int32_t long_val(uint32_t recId) override;
    int64_t llong_val(uint32_t recId) override;
    double double_val(uint32_t recId) override;
    // Found once: the locale collator of a text buffer; none for binary values.
    I_Collator* DefineUsedCollator() override;
};

class ENode_TextField : public ENode_StringField
{
public:
    ENode_TextField(const smart_ptr<ENode_Field>& columnRef, const smart_ptr<I_FieldEx>& field,
                    ETriggerReferencing referencing);

    // Reads the record as the accessors do (RecID 0: the current value) and gives
    // the characters of its text, 0 for NULL.
    int32_t define_length(uint32_t recId) override;
};

} // namespace qmx
