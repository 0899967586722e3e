// qmx::ZC_Gen_Encryptable: the stub of I_Encryptable, declared with its two bases so
// that object arguments and the final proxies can name it. Its methods come with
// its method table; until then every operation is left to the final proxy.
#pragma once

#include "base/object/I_Encryptable.h"
#include "remote/objects/ZC_Connectable_Imp.h"

namespace qmx
{

class ZC_Gen_Encryptable : public I_Encryptable, public ZC_Connectable_Imp
{
};

} // namespace qmx
