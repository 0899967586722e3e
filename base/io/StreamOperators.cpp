/*
 * Forwards the stream operators to the put or get overload chosen by the item's type.
 */
#include "base/io/StreamOperators.h"

#include <cstdint>

namespace qmx
{

template <class T> I_OStream& operator<<(I_OStream& stream, const T& item)
{
    return stream.put(item);
}

template <class T> I_IStream& operator>>(I_IStream& stream, T& item)
{
    return stream.get(item);
}

// The template bodies are visible only here, so a type used elsewhere needs its instantiation in
// this list or the program does not link.
template I_OStream& operator<< <int16_t>(I_OStream&, const int16_t&);
template I_OStream& operator<< <bool>(I_OStream&, const bool&);
template I_OStream& operator<< <int32_t>(I_OStream&, const int32_t&);
template I_OStream& operator<< <uint32_t>(I_OStream&, const uint32_t&);
template I_IStream& operator>><bool>(I_IStream&, bool&);
template I_IStream& operator>><int32_t>(I_IStream&, int32_t&);
template I_IStream& operator>><uint32_t>(I_IStream&, uint32_t&);

} // namespace qmx
