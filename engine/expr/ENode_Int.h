// Integer constants: ENode_Int, and ENode_ErrorInt, which gives its value once.
//
// The text form (decimal, made on the first text or length request with room for
// 20 characters) is kept until the constant is destroyed; its length is the
// constant's fixed length.
#pragma once

#include <cstdint>
#include <memory>

#include "base/text/String.h"
#include "engine/expr/ENode_Const.h"

namespace qmx
{

class ENode_Int : public ENode_Const
{
public:
    // Node type 1, result type integer, fixed length worked out on first need.
    explicit ENode_Int(int64_t value);

    // The low 32 bits.
    int32_t long_val(uint32_t recId) override;
    int64_t llong_val(uint32_t recId) override;
    double double_val(uint32_t recId) override;
    // The decimal text; limit - 1 characters when the limit is below its length.
    UChar* str_val(uint32_t recId, UChar* buffer, int32_t limit) override;
    String* str_val(uint32_t recId, int32_t limit) override;
    // value := the source's long_val(0), widened with its sign.
    void Assign(const smart_ptr<I_ENode>& source) override;
    // The length of the decimal text.
    int32_t define_length(uint32_t recId) override;
    // A Long Long (type 10) value.
    smart_ptr<I_Value> toValue() override;
    // "ENode_Int( <value> )".
    void DumpSelf(I_OStream& stream) override;

    int64_t get_Value() const { return mValue; }

protected:
    // Sets the text form (made when missing) and the defined length from the value.
    void UpdateText();

    int64_t mValue;
    std::unique_ptr<String> mText;
};

// "@@LastErrorNumber" after a failed statement: each value accessor gives what
// ENode_Int gives and then the value becomes 0 (and a text form already made
// becomes "0"), so only the first read sees the error.
class ENode_ErrorInt : public ENode_Int
{
public:
    explicit ENode_ErrorInt(int64_t value) : ENode_Int(value) {}

    int32_t long_val(uint32_t recId) override;
    int64_t llong_val(uint32_t recId) override;
    double double_val(uint32_t recId) override;
    UChar* str_val(uint32_t recId, UChar* buffer, int32_t limit) override;
    String* str_val(uint32_t recId, int32_t limit) override;

private:
    void Reset();
};

} // namespace qmx
