/*
 * Compiles the BLOB, Text and Picture proxies the header declares extern.
 */
#include "remote/fields/ZC_ZBlob.h"

namespace qmx
{

template class ZC_ZBlob<ZC_Blob_BufferedPolicy>;
template class ZC_ZText<ZC_Text_BufferedPolicy>;
template class ZC_ZPicture<ZC_Picture_BufferedPolicy>;

} // namespace qmx
