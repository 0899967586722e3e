// qmx::ZC_Gen_Localizable: the stub of I_Localizable, declared with its two bases so
// that object arguments and the final proxies can name it. Its methods come with
// its method table; until then every operation is left to the final proxy.
#pragma once

#include "base/text/I_Localizable.h"
#include "remote/objects/ZC_Connectable_Imp.h"

namespace qmx
{

class ZC_Gen_Localizable : public I_Localizable, public ZC_Connectable_Imp
{
};

} // namespace qmx
