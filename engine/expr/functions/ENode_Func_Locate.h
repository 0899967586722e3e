// qmx::ENode_Func_Locate: LOCATE(needle, text [, start]) and the operator
// POSITION(needle IN text) (operator code 10 of make_enode), display name
// "Locate", bounds 2 to 3, function kind 3 (LOCATE).
//
// Value: the 1-based position, counted from the beginning of the text, of the
// first occurrence of the needle at or after the start position (1 without a third
// argument); 0 when there is none, when the start is below 1 or beyond the last
// place a match could begin. The start is read first, then the needle, then the
// text; any of them NULL gives NULL. Positions count UTF-16 units.
//
// Matching: under the collator that Preprocess chooses (the arguments' one, else
// the database's) a match is text that equals the needle under its rules; without
// one the units must be equal.
//
// Slot order: those of ENode_Func_Int, with get_FuncType, long_val, llong_val and
// Preprocess overridden.
#pragma once

#include "engine/expr/functions/ENode_Func_Int.h"

namespace qmx
{

class ENode_Func_Locate final : public ENode_Func_Int
{
public:
    ENode_Func_Locate();
    ENode_Func_Locate(const smart_ptr<I_ENode>& needle, const smart_ptr<I_ENode>& text);
    ENode_Func_Locate(const smart_ptr<I_ENode>& needle, const smart_ptr<I_ENode>& text,
                      const smart_ptr<I_ENode>& start);

    FuncKind get_FuncType() const override { return kFunc_Locate; }
    int32_t long_val(uint32_t recId) override;
    // The start is the low 32 bits of the third argument's llong_val.
    int64_t llong_val(uint32_t recId) override;
    // ENode_Func's preparation, then the collator. Gives none.
    smart_ptr<I_ENode> Preprocess(Environment* environment) override;

private:
    void InitInfo();
    // The position for the record with the start given.
    int32_t Position(uint32_t recId, int32_t start);
};

} // namespace qmx
