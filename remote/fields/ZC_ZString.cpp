/*
 * Compiles the String and VarChar proxies that the header declares extern.
 */
#include "remote/fields/ZC_ZString.h"

namespace qmx
{

template class ZC_ZString<ZC_String_BufferedPolicy>;
template class ZC_ZString<ZC_VarChar_BufferedPolicy>;

} // namespace qmx
