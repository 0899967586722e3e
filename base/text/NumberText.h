// Small buffers that hold one integer as zero-terminated decimal text, used where a
// number must be passed as a text pointer (error parameters, message texts).
#pragma once

#include <cstdint>
#include <type_traits>

#include "base/text/UChar.h"

namespace qmx
{

// Room for the longest 64-bit number ("-9223372036854775808", 20 characters) and the zero.
constexpr int kNumberTextSize = 21;

// 8-bit decimal text of any integer; the object is used as the text pointer itself.
class ToCharPtr
{
public:
    template <class T, std::enable_if_t<std::is_integral_v<T>, int> = 0>
    explicit ToCharPtr(T value)
    {
        if constexpr (std::is_signed_v<T>)
            Set(static_cast<int64_t>(value));
        else
            Set(static_cast<uint64_t>(value));
    }

    operator const char*() const { return mText; }
    const char* c_str() const { return mText; }

private:
    void Set(int64_t value);
    void Set(uint64_t value);

    char mText[kNumberTextSize];
};

// UTF-16 decimal text of any integer; the object is used as the text pointer itself.
class ToUCharPtr
{
public:
    template <class T, std::enable_if_t<std::is_integral_v<T>, int> = 0>
    explicit ToUCharPtr(T value)
    {
        Widen(ToCharPtr(value));
    }

    operator const UChar*() const { return mText; }
    const UChar* c_str() const { return mText; }

private:
    void Widen(const char* digits);

    UChar mText[kNumberTextSize];
};

} // namespace qmx
