/*
 * Evaluates the mathematical functions on doubles. One template serves the unary functions:
 * double_val reads the argument, asks the function type's InDomain and then calls its Apply. A
 * NULL argument or a value outside the domain sets mIsNull and returns 0, so callers must look at
 * the flag before using the number. Pow and Log have nodes of their own because they can take two
 * arguments.
 */
#include "engine/expr/functions/ENode_Func_Math.h"

#include <cmath>
#include <mutex>

namespace qmx
{

namespace
{

constexpr double kPi = 3.141592653589793;

bool Positive(double x)
{
    // Written as a negation so that NaN passes: it is not taken for a domain error, and the
    // logarithm returns NaN instead of NULL.
    return !(x <= 0);
}

bool WithinUnit(double x)
{
    // Both ends, -1 and 1, are inside; NaN passes here too.
    return !(x < -1 || x > 1);
}

double Ln2()
{
    static std::once_flag once;
    static double ln2 = 0;
    // The logarithm is computed on first use, and call_once makes concurrent first callers wait
    // for the finished value.
    std::call_once(once, [] { ln2 = std::log(2.0); });
    return ln2;
}

// The argument's double for the record, its null flag copied into `isNull`.
double ReadDouble(I_ENode* argument, uint32_t recId, bool& isNull)
{
    if (!argument)
    {
        isNull = true;
        return 0;
    }
    // The value is asked for first, since evaluating is what sets the argument's null flag.
    const double value = argument->double_val(recId);
    isNull = argument->is_null();
    return isNull ? 0 : value;
}

} // namespace

bool SqrtFunction::InDomain(double x)
{
    // Zero is in the domain, unlike for the logarithms, where it would give minus infinity.
    return !(x < 0);
}

double SqrtFunction::Apply(double x)
{
    return std::sqrt(x);
}

double CeilFunction::Apply(double x)
{
    return std::ceil(x);
}

double FloorFunction::Apply(double x)
{
    return std::floor(x);
}

double ExpFunction::Apply(double x)
{
    // A large argument overflows to infinity, which is returned as a value and not as NULL.
    return std::exp(x);
}

bool LnFunction::InDomain(double x)
{
    return Positive(x);
}

double LnFunction::Apply(double x)
{
    return std::log(x);
}

bool Log2Function::InDomain(double x)
{
    return Positive(x);
}

double Log2Function::Apply(double x)
{
    // For 8 this is about 2.079 / 0.693, that is 3 up to rounding.
    return std::log(x) / Ln2();
}

bool Log10Function::InDomain(double x)
{
    return Positive(x);
}

double Log10Function::Apply(double x)
{
    return std::log10(x);
}

double RadiansFunction::Apply(double x)
{
    // For 90 this gives 0.5 * kPi, about 1.5708.
    return x / 180 * kPi;
}

double SinFunction::Apply(double x)
{
    return std::sin(x);
}

double CosFunction::Apply(double x)
{
    return std::cos(x);
}

double TanFunction::Apply(double x)
{
    return std::tan(x);
}

bool ASinFunction::InDomain(double x)
{
    return WithinUnit(x);
}

double ASinFunction::Apply(double x)
{
    return std::asin(x);
}

bool ACosFunction::InDomain(double x)
{
    return WithinUnit(x);
}

double ACosFunction::Apply(double x)
{
    return std::acos(x);
}

double ATanFunction::Apply(double x)
{
    return std::atan(x);
}

double SinhFunction::Apply(double x)
{
    return std::sinh(x);
}

double CoshFunction::Apply(double x)
{
    return std::cosh(x);
}

double TanhFunction::Apply(double x)
{
    return std::tanh(x);
}

template <class F> ENode_Func_UnaryMath<F>::ENode_Func_UnaryMath()
{
    InitInfo();
}

template <class F> ENode_Func_UnaryMath<F>::ENode_Func_UnaryMath(const smart_ptr<I_ENode>& x) : ENode_Func_Double(x)
{
    InitInfo();
}

template <class F> void ENode_Func_UnaryMath<F>::InitInfo()
{
    ENode_Func::InitInfo(F::kName, 1, 1);
}

template <class F> double ENode_Func_UnaryMath<F>::double_val(uint32_t recId)
{
    // mIsNull is passed by reference and written on each call, so a NULL from an earlier record
    // does not linger.
    const double x = ReadDouble(get_ChildCount() ? ChildAt(1) : nullptr, recId, mIsNull);
    if (mIsNull)
        return 0;
    // Tested before Apply, so the square root of -1 gives NULL where std::sqrt would return NaN.
    if (!F::InDomain(x))
    {
        mIsNull = true;
        return 0;
    }
    return F::Apply(x);
}

// The template's members are defined in this source file, so other files can link only against the
// instantiations listed here; a new function type needs its own line.
template class ENode_Func_UnaryMath<SqrtFunction>;
template class ENode_Func_UnaryMath<CeilFunction>;
template class ENode_Func_UnaryMath<FloorFunction>;
template class ENode_Func_UnaryMath<ExpFunction>;
template class ENode_Func_UnaryMath<LnFunction>;
template class ENode_Func_UnaryMath<Log2Function>;
template class ENode_Func_UnaryMath<Log10Function>;
template class ENode_Func_UnaryMath<RadiansFunction>;
template class ENode_Func_UnaryMath<SinFunction>;
template class ENode_Func_UnaryMath<CosFunction>;
template class ENode_Func_UnaryMath<TanFunction>;
template class ENode_Func_UnaryMath<ASinFunction>;
template class ENode_Func_UnaryMath<ACosFunction>;
template class ENode_Func_UnaryMath<ATanFunction>;
template class ENode_Func_UnaryMath<SinhFunction>;
template class ENode_Func_UnaryMath<CoshFunction>;
template class ENode_Func_UnaryMath<TanhFunction>;

ENode_Func_Pow::ENode_Func_Pow()
{
    InitInfo();
}

ENode_Func_Pow::ENode_Func_Pow(const smart_ptr<I_ENode>& x, const smart_ptr<I_ENode>& y) : ENode_Func_Double(x, y)
{
    InitInfo();
}

void ENode_Func_Pow::InitInfo()
{
    ENode_Func::InitInfo("Pow", 2, 2);
}

double ENode_Func_Pow::double_val(uint32_t recId)
{
    // Set ahead of the count test, so a node with too few arguments gives NULL.
    mIsNull = true;
    if (get_ChildCount() < 2)
        return 0;
    const double x = ReadDouble(ChildAt(1), recId, mIsNull);
    if (mIsNull)
        return 0;
    const double y = ReadDouble(ChildAt(2), recId, mIsNull);
    // There is no domain test: a negative x with a fractional y gives NaN, and 0 to the power of
    // -1 gives infinity, neither of them NULL.
    return mIsNull ? 0 : std::pow(x, y);
}

ENode_Func_Log::ENode_Func_Log()
{
    InitInfo();
}

ENode_Func_Log::ENode_Func_Log(const smart_ptr<I_ENode>& x) : ENode_Func_Double(x)
{
    InitInfo();
}

ENode_Func_Log::ENode_Func_Log(const smart_ptr<I_ENode>& base, const smart_ptr<I_ENode>& x)
    : ENode_Func_Double(base, x)
{
    InitInfo();
}

void ENode_Func_Log::InitInfo()
{
    ENode_Func::InitInfo("LOG", 1, 2);
}

double ENode_Func_Log::double_val(uint32_t recId)
{
    // The first argument has two roles: alone it is the number whose natural logarithm is taken,
    // with a second one it is the base.
    const double x = ReadDouble(get_ChildCount() ? ChildAt(1) : nullptr, recId, mIsNull);
    if (!mIsNull && !Positive(x))
        mIsNull = true;
    if (mIsNull)
        return 0;
    if (get_ChildCount() < 2)
        return std::log(x);
    const double y = ReadDouble(ChildAt(2), recId, mIsNull);
    // A base of 1 has the logarithm 0 and would make the quotient below divide by zero. The test
    // applies only with two arguments; LOG of 1 alone gives 0.
    if (!mIsNull && (!Positive(y) || x == 1))
        mIsNull = true;
    // Change of base: the base 2 and the number 8 give ln 8 / ln 2, about 3.
    return mIsNull ? 0 : std::log(y) / std::log(x);
}

} // namespace qmx
