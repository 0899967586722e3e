// The field leaves of the fixed-width types: ENode_TypeField<T> reads the raw
// value of its buffer as a T and gives it through the number accessors (after the
// read of ENode_Field; a NULL value gives 0):
//   T          field types                          long_val / llong_val / double_val
//   bool       2 Boolean                            the byte, 0 to 255
//   uint8_t    1 Enum, 3 Byte                       the byte, 0 to 255
//   int16_t    4 Short                              sign-extended
//   uint16_t   5 Unsigned Short                     zero-extended
//   int32_t    6 Medium, 8 Long, 16 Date            the value; sign-extended; the value
//   uint32_t   7, 9 Unsigned Medium and Long,       the 32 bits as signed; zero-extended;
//              17 Time, 28 RecID, 30 ObjectPtr      the unsigned value
//   int64_t    10 Long Long, 18 DateTime            the low 32 bits (a date-time's time
//                                                   part); the value; the value
//   float, double  12 Float, 13 Double              truncated toward zero (saturating,
//                                                   NaN 0); the same; the value
// ENode_ULLongField (11 Unsigned Long Long, 29 OID) reads its 64 bits as Long Long
// does: the low 32 bits, the 64 bits, and the 64 bits as a signed number.
#pragma once

#include <cstdint>
#include <type_traits>

#include "engine/expr/ENode_Field.h"

namespace qmx
{

template <class T> class ENode_TypeField : public ENode_Field
{
public:
    ENode_TypeField(const smart_ptr<ENode_Field>& columnRef, const smart_ptr<I_FieldEx>& field,
                    ETriggerReferencing referencing)
        : ENode_Field(columnRef, field, referencing)
    {
    }

    int32_t long_val(uint32_t recId) override;
    int64_t llong_val(uint32_t recId) override;
    double double_val(uint32_t recId) override;

private:
    // A Boolean is stored as one byte, read as it is.
    using Stored = std::conditional_t<std::is_same_v<T, bool>, uint8_t, T>;

    // The buffer's storage; 0 for a storage narrower than a Stored.
    Stored Raw() const;
};

extern template class ENode_TypeField<bool>;
extern template class ENode_TypeField<uint8_t>;
extern template class ENode_TypeField<int16_t>;
extern template class ENode_TypeField<uint16_t>;
extern template class ENode_TypeField<int32_t>;
extern template class ENode_TypeField<uint32_t>;
extern template class ENode_TypeField<int64_t>;
extern template class ENode_TypeField<float>;
extern template class ENode_TypeField<double>;

class ENode_ULLongField : public ENode_TypeField<int64_t>
{
public:
    using ENode_TypeField<int64_t>::ENode_TypeField;
};

} // namespace qmx
