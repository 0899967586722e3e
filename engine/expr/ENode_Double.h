// Double constants. The text form (String::setDouble, made on the first text or
// length request with room for 40 characters) is kept until the constant is
// destroyed; its length is the constant's fixed length.
#pragma once

#include <memory>

#include "base/text/String.h"
#include "engine/expr/ENode_Const.h"

namespace qmx
{

class ENode_Double : public ENode_Const
{
public:
    // Node type 2, result type double, fixed length worked out on first need.
    explicit ENode_Double(double value);

    // Truncated toward zero; a value beyond the range saturates, a NaN gives 0.
    int32_t long_val(uint32_t recId) override;
    int64_t llong_val(uint32_t recId) override;
    double double_val(uint32_t recId) override;
    // The setDouble text; limit - 1 characters when the limit is below its length.
    UChar* str_val(uint32_t recId, UChar* buffer, int32_t limit) override;
    String* str_val(uint32_t recId, int32_t limit) override;
    // value := the source's double_val(0).
    void Assign(const smart_ptr<I_ENode>& source) override;
    int32_t define_length(uint32_t recId) override;
    // A Double (type 13) value with the default precision and scale.
    smart_ptr<I_Value> toValue() override;
    // The value as the stream writes a double; nothing for 0.
    void DumpSelf(I_OStream& stream) override;

private:
    void UpdateText();

    double mValue;
    std::unique_ptr<String> mText;
};

} // namespace qmx
