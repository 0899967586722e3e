// The mathematical functions of one double argument, and POW and LOG. Each is a
// double node (ENode_Func_Double): its integer forms truncate the double toward
// zero, its text is "%g". A NULL argument gives NULL (a later argument is then not
// read); so does an argument outside the function's domain, never an error.
// Bounds are ordered comparisons, so a NaN passes them and gives what the
// mathematics library gives for it; overflows are the library's infinities.
//
// One argument each, display names as the class names without the prefix:
//   Sqrt (NULL below 0), Ceil, Floor, Exp, Ln (NULL not above 0), Log2 and Log10
//   (NULL not above 0), Radians (x / 180 * pi), Sin, Cos, Tan, ASin and ACos (NULL
//   outside -1 .. 1), ATan, Sinh, Cosh, Tanh.
// ENode_Func_Pow ("Pow", 2): x to the power y; x equal to 0 is NULL at once,
//   before x's null flag is consulted and without reading y.
// ENode_Func_Log ("LOG", 1 to 2): ln x; with two arguments the logarithm of y to
//   the base x, NULL when x is not above 0 or is 1, or y is not above 0.
//
// Slot order: those of ENode_Func_Double, with double_val overridden.
#pragma once

#include "engine/expr/functions/ENode_Func_Double.h"

namespace qmx
{

// F: kName, InDomain(x), Apply(x). Instantiated for the functions below only
// (ENode_Func_Math.cpp).
template <class F> class ENode_Func_UnaryMath final : public ENode_Func_Double
{
public:
    ENode_Func_UnaryMath();
    explicit ENode_Func_UnaryMath(const smart_ptr<I_ENode>& x);

    double double_val(uint32_t recId) override;

private:
    void InitInfo();
};

// The functions of one argument: display name, domain and value.
struct UnaryMathFunction
{
    // Every argument by default.
    static bool InDomain(double) { return true; }
};

struct SqrtFunction : UnaryMathFunction
{
    static constexpr const char* kName = "Sqrt";
    static bool InDomain(double x);
    static double Apply(double x);
};

struct CeilFunction : UnaryMathFunction
{
    static constexpr const char* kName = "Ceil";
    static double Apply(double x);
};

struct FloorFunction : UnaryMathFunction
{
    static constexpr const char* kName = "Floor";
    static double Apply(double x);
};

struct ExpFunction : UnaryMathFunction
{
    static constexpr const char* kName = "Exp";
    static double Apply(double x);
};

struct LnFunction : UnaryMathFunction
{
    static constexpr const char* kName = "Ln";
    static bool InDomain(double x);
    static double Apply(double x);
};

struct Log2Function : UnaryMathFunction
{
    static constexpr const char* kName = "Log2";
    static bool InDomain(double x);
    static double Apply(double x);
};

struct Log10Function : UnaryMathFunction
{
    static constexpr const char* kName = "Log10";
    static bool InDomain(double x);
    static double Apply(double x);
};

struct RadiansFunction : UnaryMathFunction
{
    static constexpr const char* kName = "Radians";
    static double Apply(double x);
};

struct SinFunction : UnaryMathFunction
{
    static constexpr const char* kName = "Sin";
    static double Apply(double x);
};

struct CosFunction : UnaryMathFunction
{
    static constexpr const char* kName = "Cos";
    static double Apply(double x);
};

struct TanFunction : UnaryMathFunction
{
    static constexpr const char* kName = "Tan";
    static double Apply(double x);
};

struct ASinFunction : UnaryMathFunction
{
    static constexpr const char* kName = "ASin";
    static bool InDomain(double x);
    static double Apply(double x);
};

struct ACosFunction : UnaryMathFunction
{
    static constexpr const char* kName = "ACos";
    static bool InDomain(double x);
    static double Apply(double x);
};

struct ATanFunction : UnaryMathFunction
{
    static constexpr const char* kName = "ATan";
    static double Apply(double x);
};

struct SinhFunction : UnaryMathFunction
{
    static constexpr const char* kName = "Sinh";
    static double Apply(double x);
};

struct CoshFunction : UnaryMathFunction
{
    static constexpr const char* kName = "Cosh";
    static double Apply(double x);
};

struct TanhFunction : UnaryMathFunction
{
    static constexpr const char* kName = "Tanh";
    static double Apply(double x);
};

using ENode_Func_Sqrt = ENode_Func_UnaryMath<SqrtFunction>;
using ENode_Func_Ceil = ENode_Func_UnaryMath<CeilFunction>;
using ENode_Func_Floor = ENode_Func_UnaryMath<FloorFunction>;
using ENode_Func_Exp = ENode_Func_UnaryMath<ExpFunction>;
using ENode_Func_Ln = ENode_Func_UnaryMath<LnFunction>;
using ENode_Func_Log2 = ENode_Func_UnaryMath<Log2Function>;
using ENode_Func_Log10 = ENode_Func_UnaryMath<Log10Function>;
using ENode_Func_Radians = ENode_Func_UnaryMath<RadiansFunction>;
using ENode_Func_Sin = ENode_Func_UnaryMath<SinFunction>;
using ENode_Func_Cos = ENode_Func_UnaryMath<CosFunction>;
using ENode_Func_Tan = ENode_Func_UnaryMath<TanFunction>;
using ENode_Func_ASin = ENode_Func_UnaryMath<ASinFunction>;
using ENode_Func_ACos = ENode_Func_UnaryMath<ACosFunction>;
using ENode_Func_ATan = ENode_Func_UnaryMath<ATanFunction>;
using ENode_Func_Sinh = ENode_Func_UnaryMath<SinhFunction>;
using ENode_Func_Cosh = ENode_Func_UnaryMath<CoshFunction>;
using ENode_Func_Tanh = ENode_Func_UnaryMath<TanhFunction>;

class ENode_Func_Pow final : public ENode_Func_Double
{
public:
    ENode_Func_Pow();
    ENode_Func_Pow(const smart_ptr<I_ENode>& x, const smart_ptr<I_ENode>& y);

    double double_val(uint32_t recId) override;

private:
    void InitInfo();
};

class ENode_Func_Log final : public ENode_Func_Double
{
public:
    ENode_Func_Log();
    explicit ENode_Func_Log(const smart_ptr<I_ENode>& x);
    ENode_Func_Log(const smart_ptr<I_ENode>& base, const smart_ptr<I_ENode>& x);

    double double_val(uint32_t recId) override;

private:
    void InitInfo();
};

} // namespace qmx
