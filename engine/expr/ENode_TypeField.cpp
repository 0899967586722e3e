/*
 * Turns the stored bytes of a fixed-width field into numbers. Each accessor loads the field into
 * mBuffer, gives 0 when the load reports NULL, and otherwise casts what Raw reads.
 */
#include "engine/expr/ENode_TypeField.h"

#include <cstddef>
#include <cstring>

#include "base/values/I_Value.h"
#include "base/values/NumberCast.h"

namespace qmx
{

template <class T> typename ENode_TypeField<T>::Stored ENode_TypeField<T>::Raw() const
{
    Stored raw = 0;
    const uint8_t* first = mBuffer->begin();
    // The size test comes before the copy: 2 stored bytes read as a 4-byte type leave raw at 0.
    // memcpy also works for unaligned storage.
    if (first && mBuffer->end() - first >= static_cast<ptrdiff_t>(sizeof raw))
        std::memcpy(&raw, first, sizeof raw);
    return raw;
}

template <class T> int32_t ENode_TypeField<T>::long_val(uint32_t recId)
{
    if (LoadValueFromField(recId))
        return 0;
    return NumberCast<int32_t>(Raw());
}

template <class T> int64_t ENode_TypeField<T>::llong_val(uint32_t recId)
{
    if (LoadValueFromField(recId))
        return 0;
    return NumberCast<int64_t>(Raw());
}

template <class T> double ENode_TypeField<T>::double_val(uint32_t recId)
{
    if (LoadValueFromField(recId))
        return 0.0;
    return NumberCast<double>(Raw());
}

// The member bodies are visible only here, so a new T needs a line here or its users fail to link.
template class ENode_TypeField<bool>;
template class ENode_TypeField<uint8_t>;
template class ENode_TypeField<int16_t>;
template class ENode_TypeField<uint16_t>;
template class ENode_TypeField<int32_t>;
template class ENode_TypeField<uint32_t>;
template class ENode_TypeField<int64_t>;
template class ENode_TypeField<float>;
template class ENode_TypeField<double>;

} // namespace qmx
