// qmx::ZC_Gen_Table: the stub of I_Table, declared with its two bases so
// that object arguments and the final proxies can name it. Its methods come with
// its method table; until then every operation is left to the final proxy.
#pragma once

#include "base/object/I_Table.h"
#include "remote/objects/ZC_Connectable_Imp.h"

namespace qmx
{

class ZC_Gen_Table : public I_Table, public ZC_Connectable_Imp
{
};

} // namespace qmx
