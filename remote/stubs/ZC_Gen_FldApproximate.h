// qmx::ZC_Gen_FldApproximate: the stub of I_FldApproximate, declared with its two bases so
// that object arguments and the final proxies can name it. Its methods come with
// its method table; until then every operation is left to the final proxy.
#pragma once

#include "base/object/I_TypedFields.h"
#include "remote/objects/ZC_Connectable_Imp.h"

namespace qmx
{

class ZC_Gen_FldApproximate : public I_FldApproximate, public ZC_Connectable_Imp
{
};

} // namespace qmx
