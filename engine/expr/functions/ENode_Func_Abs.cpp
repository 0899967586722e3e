/*
 * Computes absolute value, sign and square for one-argument nodes. Each accessor passes its
 * argument and the node's mIsNull to a shared template, which reads the argument, sets the flag
 * and returns the result. The flag therefore describes the latest read and is meaningful only
 * after an accessor has run. A NULL or missing argument yields 0 along with the flag.
 */
#include "engine/expr/functions/ENode_Func_Abs.h"

#include <cmath>
#include <type_traits>

#include "engine/expr/functions/ENode_Func_Oper.h"

namespace qmx
{

namespace
{

// The one argument's value in T, its null flag copied to `isNull` (also set
// without an argument).
template <class T> T ReadArgument(I_ENode* argument, uint32_t recId, bool& isNull)
{
    if (!argument)
    {
        isNull = true;
        return T{};
    }
    // The value is read before is_null, because the flag reports on the latest read.
    const T value = oper_detail::ValueOf<T>(*argument, recId);
    isNull = argument->is_null();
    return isNull ? T{} : value;
}

// Integer arithmetic done unsigned, so that it wraps instead of overflowing.
template <class T> T WrappingNegate(T value)
{
    using Unsigned = std::make_unsigned_t<T>;
    // The smallest value maps to itself: in 32 bits, 0 - 0x80000000 is 0x80000000 again, that is
    // -2147483648.
    return static_cast<T>(Unsigned{0} - static_cast<Unsigned>(value));
}

template <class T> T WrappingSquare(T value)
{
    using Unsigned = std::make_unsigned_t<T>;
    // Keeps the low bits of the product: 65536 squared is 0 in 32 bits and 4294967296 in 64.
    return static_cast<T>(static_cast<Unsigned>(value) * static_cast<Unsigned>(value));
}

template <class T> T Absolute(I_ENode* argument, uint32_t recId, bool& isNull)
{
    const T value = ReadArgument<T>(argument, recId, isNull);
    if constexpr (std::is_floating_point_v<T>)
        return std::fabs(value);
    else
        return value < 0 ? WrappingNegate(value) : value;
}

// -1, 0 or 1 by the argument's own value: a double (or a text read as a number)
// as a double, so -0.5 is negative; anything else in 64 bits, so a wide integer
// keeps its sign in either width of the result.
int32_t SignOf(I_ENode* argument, uint32_t recId, bool& isNull)
{
    // Without an argument the type is unknown, so the 64-bit read below runs, sets isNull and
    // gives 0.
    const I_ENode::ResultType type = argument ? argument->get_ResultType() : I_ENode::kResult_Unknown;
    if (type == I_ENode::kResult_Double || type == I_ENode::kResult_String)
    {
        const double value = ReadArgument<double>(argument, recId, isNull);
        // The two comparisons count as 0 or 1: -0.5 gives 0 - 1 = -1, and 0 gives 0 - 0. A NaN
        // fails both and gives 0.
        return (value > 0) - (value < 0);
    }
    const int64_t value = ReadArgument<int64_t>(argument, recId, isNull);
    return (value > 0) - (value < 0);
}

template <class T> T Squared(I_ENode* argument, uint32_t recId, bool& isNull)
{
    const T value = ReadArgument<T>(argument, recId, isNull);
    if constexpr (std::is_floating_point_v<T>)
        return value * value;
    else
        return WrappingSquare(value);
}

} // namespace

ENode_Func_Abs::ENode_Func_Abs()
{
    InitInfo();
}

ENode_Func_Abs::ENode_Func_Abs(const smart_ptr<I_ENode>& x) : ENode_Func_Num(x)
{
    InitInfo();
}

// ChildAt is called only once a child exists; the null returned otherwise becomes a NULL result in
// ReadArgument.
I_ENode* ENode_Func_Abs::Argument() const
{
    return get_ChildCount() ? ChildAt(1) : nullptr;
}

void ENode_Func_Abs::InitInfo()
{
    // Qualified, because this class's own InitInfo hides the base one. The numbers are the least
    // and greatest argument counts.
    ENode_Func::InitInfo("ABS", 1, 1);
}

int32_t ENode_Func_Abs::long_val(uint32_t recId)
{
    return Absolute<int32_t>(Argument(), recId, mIsNull);
}

int64_t ENode_Func_Abs::llong_val(uint32_t recId)
{
    return Absolute<int64_t>(Argument(), recId, mIsNull);
}

double ENode_Func_Abs::double_val(uint32_t recId)
{
    return Absolute<double>(Argument(), recId, mIsNull);
}

ENode_Func_Sign::ENode_Func_Sign()
{
    InitInfo();
}

ENode_Func_Sign::ENode_Func_Sign(const smart_ptr<I_ENode>& x) : ENode_Func_Int(x)
{
    InitInfo();
}

I_ENode* ENode_Func_Sign::Argument() const
{
    return get_ChildCount() ? ChildAt(1) : nullptr;
}

void ENode_Func_Sign::InitInfo()
{
    ENode_Func::InitInfo("Sign", 1, 1);
}

int32_t ENode_Func_Sign::long_val(uint32_t recId)
{
    // The sign is worked out the same way for both widths, so a 64-bit argument of 4294967296
    // gives 1 here, although its low 32 bits are 0.
    return SignOf(Argument(), recId, mIsNull);
}

int64_t ENode_Func_Sign::llong_val(uint32_t recId)
{
    return SignOf(Argument(), recId, mIsNull);
}

ENode_Func_Square::ENode_Func_Square()
{
    InitInfo();
}

ENode_Func_Square::ENode_Func_Square(const smart_ptr<I_ENode>& x) : ENode_Func_Double(x)
{
    InitInfo();
}

I_ENode* ENode_Func_Square::Argument() const
{
    return get_ChildCount() ? ChildAt(1) : nullptr;
}

void ENode_Func_Square::InitInfo()
{
    ENode_Func::InitInfo("Square", 1, 1);
}

int32_t ENode_Func_Square::long_val(uint32_t recId)
{
    // Squares the argument's 32-bit value, not the double result: an argument read as 1 here gives
    // 1, whatever fraction double_val sees.
    return Squared<int32_t>(Argument(), recId, mIsNull);
}

int64_t ENode_Func_Square::llong_val(uint32_t recId)
{
    return Squared<int64_t>(Argument(), recId, mIsNull);
}

double ENode_Func_Square::double_val(uint32_t recId)
{
    return Squared<double>(Argument(), recId, mIsNull);
}

} // namespace qmx
