// qmx::ZC_Gen_Storage: the stub of I_Storage, declared with its two bases so
// that object arguments and the final proxies can name it. Its methods come with
// its method table; until then every operation is left to the final proxy.
#pragma once

#include "base/io/I_Storage.h"
#include "remote/objects/ZC_Connectable_Imp.h"

namespace qmx
{

class ZC_Gen_Storage : public I_Storage, public ZC_Connectable_Imp
{
};

} // namespace qmx
