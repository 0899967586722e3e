// qmx::ZC_Gen_Database: the stub of I_Database, declared with its two bases so
// that object arguments and the final proxies can name it. Its methods come with
// its method table; until then every operation is left to the final proxy.
#pragma once

#include "base/object/I_Database.h"
#include "remote/objects/ZC_Connectable_Imp.h"

namespace qmx
{

class ZC_Gen_Database : public I_Database, public ZC_Connectable_Imp
{
};

} // namespace qmx
