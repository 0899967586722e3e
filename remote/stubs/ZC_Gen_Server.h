// qmx::zsql::ZC_Gen_Server: the stub of I_Server, declared with its two bases so
// that object arguments and the final proxies can name it. Its methods come with
// its method table; until then every operation is left to the final proxy.
#pragma once

#include "base/errors/ZsqlInterfaces.h"
#include "remote/objects/ZC_Connectable_Imp.h"

namespace qmx
{
namespace zsql
{

class ZC_Gen_Server : public I_Server, public ZC_Connectable_Imp
{
};

} // namespace zsql
} // namespace qmx
