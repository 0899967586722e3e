// qmx::Value_Numeric_Nullable: the numeric value of a code (2 to 11 and 30) with a
// null flag. It holds, in order, the number, the reference count, the remote flag
// and the null flag; a new value is null and holds 0.
//
// Null state: every typed put, put_String (a null text too: it only clears the flag),
// Assign from a non-null value, CopyFromIndex and Init make the value non-null;
// put_IsNull(true) and Assign from a null value make it null and its number 0.
// Increment and the stream and packet readers change the number only, so a null
// value can hold a number that its getters still return. The forms are the numeric
// value's (the number alone, 0 for a new null value): the null flag travels in the
// caller's framing. The index comparisons do not consult null flags.
#pragma once

#include <cstdint>

#include "base/values/Value_Numeric.h"

namespace qmx
{

// The null flag of a nullable value, true after construction. The storage policy
// argument ties it to the number it qualifies.
template <class Policy> class policyNullable
{
protected:
    bool mIsNull = true;
};

template <uint32_t kCode, VALUE_CATEGORY kCategory, class Policy>
class Value_Numeric_Nullable : public Value_Numeric<kCode, kCategory, Policy>, private policyNullable<Policy>
{
    using Base = Value_Numeric<kCode, kCategory, Policy>;

public:
    Value_Numeric_Nullable() = default;
    Value_Numeric_Nullable& operator=(const Value_Numeric_Nullable&) = delete;

    // A null 0; with copyData and a non-null source, the source's number, not null.
    // The remote flag is this value's.
    smart_ptr<I_Value> Clone(bool copyData) const override
    {
        Value_Numeric_Nullable* clone = new Value_Numeric_Nullable(*this);
        smart_ptr<I_Value> holder(clone);
        if (!copyData || this->mIsNull)
            clone->put_IsNull(true);
        return holder;
    }

    bool get_IsNullable() const override { return true; }
    bool get_IsNull() const override { return this->mIsNull; }
    void put_IsNull(bool isNull) override
    {
        this->mIsNull = isNull;
        if (isNull)
            Base::put_IsNull(true);
    }

    // Null sorts first: two null values are equal.
    int32_t Compare(const I_Value& other, COMPARE_TYPE kind) const override
    {
        if (this->mIsNull)
            return other.get_IsNull() ? 0 : -1;
        return Base::Compare(other, kind);
    }

    // A null value gives the empty string, and writes nothing to a buffer (not even
    // a terminator), returning out.
    using Base::get_String;
    String get_String(int32_t maxChars) const override { return this->mIsNull ? String() : Base::get_String(maxChars); }
    char* get_String(char* out, int32_t maxChars) const override
    {
        return this->mIsNull ? out : Base::get_String(out, maxChars);
    }
    UChar* get_String(UChar* out, int32_t maxChars) const override
    {
        return this->mIsNull ? out : Base::get_String(out, maxChars);
    }

    // A null text clears the null flag and keeps the number; any other text is
    // parsed as the numeric value parses it, then the flag is cleared.
    using Base::put_String;
    void put_String(const UChar* first, const UChar* last) override
    {
        Base::put_String(first, last);
        this->mIsNull = false;
    }
    void put_String(const char* first, const char* last) override
    {
        Base::put_String(first, last);
        this->mIsNull = false;
    }

    // Each typed put clears the flag, then stores as the numeric value does.
    void put_Boolean(bool value) override
    {
        this->mIsNull = false;
        Base::put_Boolean(value);
    }
    void put_Byte(uint8_t value) override
    {
        this->mIsNull = false;
        Base::put_Byte(value);
    }
    void put_Short(int16_t value) override
    {
        this->mIsNull = false;
        Base::put_Short(value);
    }
    void put_UShort(uint16_t value) override
    {
        this->mIsNull = false;
        Base::put_UShort(value);
    }
    void put_Medium(int32_t value) override
    {
        this->mIsNull = false;
        Base::put_Medium(value);
    }
    void put_Long(int32_t value) override
    {
        this->mIsNull = false;
        Base::put_Long(value);
    }
    void put_ULong(uint32_t value) override
    {
        this->mIsNull = false;
        Base::put_ULong(value);
    }
    void put_LLong(int64_t value) override
    {
        this->mIsNull = false;
        Base::put_LLong(value);
    }
    void put_ULLong(uint64_t value) override
    {
        this->mIsNull = false;
        Base::put_ULLong(value);
    }
    void put_Float(float value) override
    {
        this->mIsNull = false;
        Base::put_Float(value);
    }
    void put_Double(double value) override
    {
        this->mIsNull = false;
        Base::put_Double(value);
    }

private:
    Value_Numeric_Nullable(const Value_Numeric_Nullable& other) : Base(other), policyNullable<Policy>(other) {}
};

// The standard instances are compiled once, in libzbase.
extern template class Value_Numeric_Nullable<kTypeBoolean, kCategoryUnsigned, policyInPlace<type_traits<bool>>>;
extern template class Value_Numeric_Nullable<kTypeByte, kCategoryUnsigned, policyInPlace<type_traits<uint8_t>>>;
extern template class Value_Numeric_Nullable<kTypeShort, kCategorySigned, policyInPlace<type_traits<int16_t>>>;
extern template class Value_Numeric_Nullable<kTypeUShort, kCategoryUnsigned, policyInPlace<type_traits<uint16_t>>>;
extern template class Value_Numeric_Nullable<kTypeMedium, kCategorySigned, policyInPlace<type_traits<int32_t>>>;
extern template class Value_Numeric_Nullable<kTypeUMedium, kCategoryUnsigned, policyInPlace<type_traits<uint32_t>>>;
extern template class Value_Numeric_Nullable<kTypeLong, kCategorySigned, policyInPlace<type_traits<int32_t>>>;
extern template class Value_Numeric_Nullable<kTypeULong, kCategoryUnsigned, policyInPlace<type_traits<uint32_t>>>;
extern template class Value_Numeric_Nullable<kTypeLLong, kCategorySigned, policyInPlace<type_traits<int64_t>>>;
extern template class Value_Numeric_Nullable<kTypeULLong, kCategoryUnsigned, policyInPlace<type_traits<uint64_t>>>;
extern template class Value_Numeric_Nullable<kTypeObjectPtr, kCategoryUnsigned, policyInPlace<type_traits<uint32_t>>>;

} // namespace qmx
