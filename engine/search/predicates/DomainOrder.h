// The order of two texts as the comparisons evaluate it; the order of two operands'
// values in the comparison domain of a result type, as the folding of IN and
// BETWEEN reads their constants; and the binary operands,
// which have no result type of their own and are compared as values.
#pragma once

#include <cstdint>
#include <optional>

#include "base/object/smart_ptr.h"
#include "base/text/UChar.h"
#include "engine/expr/I_ENode.h"

namespace qmx
{

// The order of two texts of a comparison (negative, 0 or positive), the same order
// a search of the field gives: under the collator of the left operand, else of the
// right one (the collator of the field an operand reads), else the process-wide
// collator; by code point when there is none. A length of -1 stands for a
// zero-terminated text.
int32_t CollatedOrder(I_ENode& left, const UChar* leftText, int32_t leftLength, I_ENode& right,
                      const UChar* rightText, int32_t rightLength);

// The domain in which `domain`'s values compare with those of an operand of result
// type `other`: doubles when one is an integer and the other a double, so that
// numbers compare by value and neither is cut to an integer; `domain` otherwise.
I_ENode::ResultType NumericDomain(I_ENode::ResultType domain, I_ENode::ResultType other);

// -1, 0 or 1 as a is below, equal to or above b for the record: doubles for a double
// domain, texts by CollatedOrder for a string domain, signed 64-bit
// integers for an integer domain, and for any other domain too when
// `integersOtherwise` is set; none otherwise. NULL flags are not looked at.
std::optional<int> OrderInDomain(I_ENode& a, I_ENode& b, uint32_t recId, I_ENode::ResultType domain,
                                 bool integersOtherwise);

// A leaf of a Fixed Binary or VarBinary field, or a hexadecimal constant. Values of
// these operands order as binary values do (I_Value::Compare): by length first, then
// by the bytes as unsigned numbers, the order that an index over the field keeps its
// keys in; no two values of different lengths are equal.
bool IsBinaryOperand(const I_ENode& operand);

// The value for the record of an operand that IsBinaryOperand accepts (the typed
// binary predicates are made only over such operands, which the rows do not change):
// a field leaf's buffer (overwritten by the leaf's next read; the leaf's null flag
// set as by its accessors), a constant's value.
smart_ptr<I_Value> BinaryValueOf(I_ENode& operand, uint32_t recId);

// Both are field leaves (node type 5) that read the same field object.
bool SameFieldLeaves(I_ENode* a, I_ENode* b);

} // namespace qmx
