/*
 * Compiles both ObjectPtr proxies, the field-made and the link-made one.
 */
#include "remote/fields/ZC_ZObjectPtr.h"

namespace qmx
{

template class ZC_ZObjectPtr<ZC_ObjectPtr_BufferedPolicy>;
template class ZC_ZObjectPtr<ZC_ObjectPtr_DataBufferedPolicy>;

} // namespace qmx
