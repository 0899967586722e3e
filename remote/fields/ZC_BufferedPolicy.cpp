/*
 * Compiles the column page class once for each listed element type; the header declares the same
 * list as extern, so a new element type needs a line in both places.
 */
#include "remote/fields/ZC_BufferedPolicy.h"

namespace qmx
{

// The element types of every column kind.
template class ZC_BufferedPolicy<bool>;
template class ZC_BufferedPolicy<uint8_t>;
template class ZC_BufferedPolicy<int16_t>;
template class ZC_BufferedPolicy<uint16_t>;
template class ZC_BufferedPolicy<int32_t>;
template class ZC_BufferedPolicy<uint32_t>;
template class ZC_BufferedPolicy<int64_t>;
template class ZC_BufferedPolicy<uint64_t>;
template class ZC_BufferedPolicy<float>;
template class ZC_BufferedPolicy<double>;
template class ZC_BufferedPolicy<StringValue>;
template class ZC_BufferedPolicy<BinaryRecord>;

} // namespace qmx
