/*
 * Compiles the field proxy for the fixed-width column policies, so files that see an extern
 * declaration in the header link to the code made here.
 */
#include "remote/fields/ZC_ZField.h"

namespace qmx
{

// Explicit instantiation compiles the class's members even if nobody calls them, so an unsuitable
// policy fails to build here.
template class ZC_ZField<ZC_Bool_BufferedPolicy>;
template class ZC_ZField<ZC_Byte_BufferedPolicy>;
template class ZC_ZField<ZC_Short_BufferedPolicy>;
template class ZC_ZField<ZC_UShort_BufferedPolicy>;
template class ZC_ZField<ZC_Medium_BufferedPolicy>;
template class ZC_ZField<ZC_UMedium_BufferedPolicy>;
template class ZC_ZField<ZC_Long_BufferedPolicy>;
template class ZC_ZField<ZC_ULong_BufferedPolicy>;
template class ZC_ZField<ZC_LLong_BufferedPolicy>;
template class ZC_ZField<ZC_ULLong_BufferedPolicy>;
template class ZC_ZField<ZC_Date_BufferedPolicy>;
template class ZC_ZField<ZC_Time_BufferedPolicy>;
template class ZC_ZField<ZC_DateTime_BufferedPolicy>;
template class ZC_ZField<ZC_FixedBinary_BufferedPolicy>;
template class ZC_ZField<ZC_VarBinary_BufferedPolicy>;
template class ZC_ZField<ZC_RecID_BufferedPolicy>;
template class ZC_ZField<ZC_OID_BufferedPolicy>;

} // namespace qmx
