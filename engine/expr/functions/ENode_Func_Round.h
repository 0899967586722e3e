// qmx::ENode_Func_Round: ROUND and TRUNCATE ("Round" both), a double node over x
// and an optional number of decimal places d (the low 32 bits of its integer
// value, signed; 0 without it). f is 10 to the magnitude of d (from the Log10
// table up to 31 places, by pow beyond). ROUND takes floor(x * f + 0.5) / f for
// d >= 0 and floor(x / f + 0.5) * f for d < 0; TRUNCATE the same without the 0.5.
// So ROUND rounds halves upward and TRUNCATE rounds toward minus infinity, also
// for negative values (TRUNCATE(-1.5) is -2).
//
// The scaled value and its floor are worked out in extended precision and rounded
// to double before the final step, so that ROUND(2.835, 2) is 2.83: the double
// nearest 2.835 lies below it.
//
// A NULL x (d is then not read) or a NULL d gives NULL. 1 to 2 arguments.
//
// Slot order: those of ENode_Func_Double, with double_val overridden.
#pragma once

#include "engine/expr/functions/ENode_Func_Double.h"

namespace qmx
{

class ENode_Func_Round final : public ENode_Func_Double
{
public:
    explicit ENode_Func_Round(bool truncate);
    ENode_Func_Round(const smart_ptr<I_ENode>& x, bool truncate);
    ENode_Func_Round(const smart_ptr<I_ENode>& x, const smart_ptr<I_ENode>& places, bool truncate);

    double double_val(uint32_t recId) override;

    bool get_Truncate() const { return mTruncate; }

private:
    void InitInfo();

    bool mTruncate;
};

} // namespace qmx
