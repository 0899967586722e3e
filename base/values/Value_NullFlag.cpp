/*
 * Puts a null state in front of four plain value classes. Compare and the text getters look at
 * mIsNull first and fall back on the plain class, while put_IsNull sets the flag and has the plain
 * class clear its content.
 */
#include "base/values/Value_NullFlag.h"

#include "base/values/Value_approximate.h"
#include "base/values/Value_datetime.h"
#include "base/values/Value_time.h"

namespace qmx
{

template <class Plain> bool Value_NullFlag<Plain>::get_IsNullable() const
{
    return true;
}

template <class Plain> bool Value_NullFlag<Plain>::get_IsNull() const
{
    return this->mIsNull;
}

template <class Plain> void Value_NullFlag<Plain>::put_IsNull(bool isNull)
{
    // After put_IsNull(true) and then put_IsNull(false) the value is a non-null 0, not its earlier
    // content.
    this->mIsNull = isNull;
    if (isNull)
        Plain::put_IsNull(true);
}

template <class Plain> int32_t Value_NullFlag<Plain>::Compare(const I_Value& other, COMPARE_TYPE kind) const
{
    if (this->mIsNull)
        return other.get_IsNull() ? 0 : -1;
    return Plain::Compare(other, kind);
}

template <class Plain> String Value_NullFlag<Plain>::get_String(int32_t maxChars) const
{
    return this->mIsNull ? String::sEmpty() : Plain::get_String(maxChars);
}

template <class Plain> char* Value_NullFlag<Plain>::get_String(char* out, int32_t maxChars) const
{
    if (this->mIsNull && maxChars > 0)
    {
        *out = '\0';
        return out;
    }
    return Plain::get_String(out, maxChars);
}

template <class Plain> UChar* Value_NullFlag<Plain>::get_String(UChar* out, int32_t maxChars) const
{
    if (this->mIsNull && maxChars > 0)
    {
        *out = 0;
        return out;
    }
    return Plain::get_String(out, maxChars);
}

// The member bodies are visible only here, so another plain class needs its own line in this list.
template class Value_NullFlag<Value_time>;
template class Value_NullFlag<Value_datetime>;
template class Value_NullFlag<Value_float>;
template class Value_NullFlag<Value_double>;

} // namespace qmx
