// The null flag of the nullable time, date-time, Float and Double values, added on
// top of their plain class: Value_time_null is Value_NullFlag<Value_time> plus its
// constructors and Clone, and so on. The members are compiled once, in libzbase,
// for the four plain classes (each value header declares its instance extern):
// inlined into a caller's Compare of plain values as a speculative target, they
// made GCC warn about reading the null flag out of a plain value.
//
// - A null value holds 0 (put_IsNull(true) clears the content through the plain
//   class); put_IsNull(false) keeps the content.
// - Null sorts first: two null values are equal, null against a value is -1.
// - Text out of a null value: get_String(maxChars) gives the empty string; the
//   buffer forms write only a terminating zero and return the buffer when maxChars
//   is above 0, and otherwise print the stored content as the plain class does.
#pragma once

#include <cstdint>
#include <utility>

#include "base/values/I_Value.h"
#include "base/values/Value_Nullable.h"

namespace qmx
{

// Wraps a new clone for the caller (one reference); without copyData the clone is
// emptied by put_IsNull(true), which makes a nullable clone null.
inline smart_ptr<I_Value> AdoptClone(I_Value* clone, bool copyData)
{
    smart_ptr<I_Value> holder(clone);
    if (!copyData)
        clone->put_IsNull(true);
    return holder;
}

template <class Plain>
class Value_NullFlag : public Plain, private policyNullable<policyInPlace<type_traits<typename Plain::value_type>>>
{
public:
    Value_NullFlag& operator=(const Value_NullFlag&) = delete;

    bool get_IsNullable() const override;
    bool get_IsNull() const override;
    void put_IsNull(bool isNull) override;
    int32_t Compare(const I_Value& other, COMPARE_TYPE kind) const override;
    String get_String(int32_t maxChars) const override;
    char* get_String(char* out, int32_t maxChars) const override;
    UChar* get_String(UChar* out, int32_t maxChars) const override;

protected:
    // The plain class made from args, with the given null state.
    template <class... Args> explicit Value_NullFlag(bool isNull, Args&&... args) : Plain(std::forward<Args>(args)...)
    {
        this->mIsNull = isNull;
    }
    // For clones: content, settings, remote flag and null state; no reference.
    Value_NullFlag(const Value_NullFlag& other) = default;
};

} // namespace qmx
