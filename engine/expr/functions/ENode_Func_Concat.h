// qmx::ENode_Func_Concat: CONCAT and the operator '||' (operator code 5 of
// make_enode): the texts of its arguments joined in order, at least one argument.
// The arguments are read from the first to the last; the first NULL one makes the
// value NULL and the later ones are not read. Neither form writes an argument once
// the room the caller allows is used up: the buffer form writes each argument
// straight after the previous one into the room that is left, the String form
// hands the caller's limit on to each argument and stops once the joined text is
// longer than the limit, then cuts it to the limit. The arguments past the room are
// still read with no room, as a NULL among them makes the value NULL (a room sized
// by the current lengths is used up before a NULL of length 0).
//
// Length: variable when any argument's is, else fixed; the maximum is the sum of
// the arguments' maximum lengths.
//
// Display name "CONCAT"; bounds 1 to no limit.
//
// Slot order: those of ENode_Func_String, with both str_val forms, define_length
// and setup_length_type overridden.
#pragma once

#include "engine/expr/functions/ENode_Func_String.h"

namespace qmx
{

class ENode_Func_Concat final : public ENode_Func_String
{
public:
    ENode_Func_Concat();
    ENode_Func_Concat(const smart_ptr<I_ENode>& left, const smart_ptr<I_ENode>& right);
    explicit ENode_Func_Concat(const smart_ptr<ArgArray>& texts);

    UChar* str_val(uint32_t recId, UChar* buffer, int32_t limit) override;
    String* str_val(uint32_t recId, int32_t limit) override;
    // -1 (unbounded) when one argument is unbounded.
    int32_t define_length(uint32_t recId) override;
    void setup_length_type() override;

private:
    void InitInfo();
    // Writes the argument's text at `at`, into `room` units (zero unit included; a
    // negative room does not cut); gives the position of the zero unit, or null.
    static UChar* WriteArgument(I_ENode& text, uint32_t recId, UChar* at, int32_t room);
    // Whether an argument from the first-th on is NULL (each is read with no room).
    bool AnyNullFrom(uint32_t first, uint32_t recId);
    // Units from `from` to `to`, a byte past a whole unit counting as one.
    static int32_t UnitsUsed(const UChar* from, const UChar* to);
};

} // namespace qmx
