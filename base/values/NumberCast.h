// NumberCast<R>(a): the one arithmetic conversion between the number kinds of the
// values (bool, the 8- to 64-bit integers, float, double), shared by the typed
// puts and gets of the numeric values and by the conversion between types.
//
// - To bool: a != 0 (for floating a, a NaN gives true).
// - Integer to integer: a is widened to 64 bits (sign-extended when its type is
//   signed, zero-extended otherwise) and the low bits that fit R are kept.
// - Floating to integer: truncation toward zero into a signed intermediate of 16
//   bits (R of 8 or signed 16 bits), 32 bits (unsigned 16 or signed 32 bits) or 64
//   bits (unsigned 32 or signed 64 bits), whose low bits are kept; R unsigned 64
//   bits takes the unsigned truncation. A number beyond the intermediate's range
//   saturates at its nearest end and a NaN gives 0, so no conversion is undefined.
// - To floating: the nearest representable number (unsigned 64-bit numbers stay
//   positive; a float widens exactly).
#pragma once

#include <cstdint>
#include <limits>
#include <type_traits>

namespace qmx
{

namespace number_cast_detail
{

// The signed intermediate of a floating-to-integer conversion into R.
template <class R>
using FloatIntermediate = std::conditional_t<
    std::is_same_v<R, uint64_t>, uint64_t,
    std::conditional_t<
        (sizeof(R) == 1 || std::is_same_v<R, int16_t>), int16_t,
        std::conditional_t<(std::is_same_v<R, uint16_t> || std::is_same_v<R, int32_t>), int32_t, int64_t>>>;

template <class I> inline I TruncateSaturated(double x)
{
    if (x != x)
        return 0;
    // kUpper is 2^(N-1) for a signed and 2^N for an unsigned N-bit I, an exact
    // double. For signed I the lower bound min - 1 is exact for 16 and 32 bits and
    // rounds to min for 64 bits, where saturating min itself gives min as well.
    constexpr double kUpper = static_cast<double>(std::numeric_limits<I>::max() / 2 + 1) * 2.0;
    if (x >= kUpper)
        return std::numeric_limits<I>::max();
    if constexpr (std::is_signed_v<I>)
    {
        if (x <= static_cast<double>(std::numeric_limits<I>::min()) - 1.0)
            return std::numeric_limits<I>::min();
    }
    else
    {
        if (x <= -1.0)
            return 0;
    }
    return static_cast<I>(x);
}

} // namespace number_cast_detail

template <class R, class A> inline R NumberCast(A a)
{
    static_assert(std::is_arithmetic_v<R> && std::is_arithmetic_v<A>, "numbers only");
    if constexpr (std::is_same_v<R, bool>)
        return a != 0;
    else if constexpr (std::is_floating_point_v<R>)
        return static_cast<R>(a);
    else if constexpr (std::is_floating_point_v<A>)
        return static_cast<R>(
            number_cast_detail::TruncateSaturated<number_cast_detail::FloatIntermediate<R>>(static_cast<double>(a)));
    else if constexpr (std::is_signed_v<A>)
        return static_cast<R>(static_cast<int64_t>(a));
    else
        return static_cast<R>(static_cast<uint64_t>(a));
}

} // namespace qmx
