/*
 * Rounds or truncates a double at a decimal place by scaling with a power of ten, taking the floor
 * and scaling back.
 */
#include "engine/expr/functions/ENode_Func_Round.h"

#include <cmath>
#include <cstdint>

#include "engine/expr/Log10.h"

namespace qmx
{

ENode_Func_Round::ENode_Func_Round(bool truncate) : mTruncate(truncate)
{
    InitInfo();
}

ENode_Func_Round::ENode_Func_Round(const smart_ptr<I_ENode>& x, bool truncate)
    : ENode_Func_Double(x), mTruncate(truncate)
{
    InitInfo();
}

ENode_Func_Round::ENode_Func_Round(const smart_ptr<I_ENode>& x, const smart_ptr<I_ENode>& places, bool truncate)
    : ENode_Func_Double(x, places), mTruncate(truncate)
{
    InitInfo();
}

void ENode_Func_Round::InitInfo()
{
    ENode_Func::InitInfo("Round", 1, 2);
}

double ENode_Func_Round::double_val(uint32_t recId)
{
    // NULL until both arguments are read, so every early return leaves the flag set.
    mIsNull = true;
    if (get_ChildCount() == 0)
        return 0;
    I_ENode& xNode = *ChildAt(1);
    const double x = xNode.double_val(recId);
    if (xNode.is_null())
        return 0;
    int32_t places = 0;
    if (get_ChildCount() >= 2)
    {
        I_ENode& placesNode = *ChildAt(2);
        // Keeps the low 32 bits: a count of 4294967298 becomes 2 places.
        places = static_cast<int32_t>(static_cast<uint32_t>(placesNode.llong_val(recId)));
        if (placesNode.is_null())
            return 0;
    }
    mIsNull = false;
    // Negated unsigned, since the smallest int32_t has no positive counterpart; it gives
    // 2147483648.
    const uint32_t magnitude = places < 0 ? 0u - static_cast<uint32_t>(places) : static_cast<uint32_t>(places);
    const double factor = magnitude < 32 ? Log10[magnitude] : std::pow(10.0, static_cast<double>(magnitude));
    const long double half = mTruncate ? 0.0L : 0.5L;
    if (places >= 0)
    {
        // For 1.25 and 1 place: 12.5 + 0.5 has the floor 13, giving 1.3; truncating takes the
        // floor of 12.5, giving 1.2.
        const double floored = static_cast<double>(std::floor(static_cast<long double>(x) * factor + half));
        return floored / factor;
    }
    // For 1250 and -2 places: 12.5 + 0.5 has the floor 13, giving 1300; truncating gives 1200.
    const double floored = static_cast<double>(std::floor(static_cast<long double>(x) / factor + half));
    return floored * factor;
}

} // namespace qmx
