/*
 * Compiles the Float and Double proxies that the header declares extern.
 */
#include "remote/fields/ZC_ZApproximate.h"

namespace qmx
{

template class ZC_ZApproximate<ZC_Float_BufferedPolicy>;
template class ZC_ZApproximate<ZC_Double_BufferedPolicy>;

} // namespace qmx
