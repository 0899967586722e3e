// Typed insertion and extraction on binary streams: `stream << item` calls the
// stream's put for the item's type, `stream >> item` its get. Defined for int16_t,
// bool, int32_t and uint32_t insertion and bool, int32_t and uint32_t extraction;
// the qmx::String forms are in base/io/StringStreamForm.h.
#pragma once

#include "base/io/I_Stream.h"

namespace qmx
{

template <class T> I_OStream& operator<<(I_OStream& stream, const T& item);
template <class T> I_IStream& operator>>(I_IStream& stream, T& item);

} // namespace qmx
